#include "platform/walk_exclude.h"

#include "platform/dos_text.h"
#include "platform/process.h"
#include "platform/wildcard.h"

namespace {

// A "\\" or "/" of the typed text that is no second byte of a character
// (ソ is 83 5C).
bool separator_at(std::string_view text, const std::vector<bool>& inside, std::size_t at) {
    return (text[at] == '\\' || text[at] == '/') && !inside[at];
}

// The directories the path names, as the DOS search finds them: their
// entries in the listings above them, which the walk meets them by. Only the
// directories above are read, never the named one.
void resolve_path(WalkExclude& exclude) {
    exclude.resolved = true;
    std::string_view path = exclude.pattern;
    std::vector<bool> inside = inside_characters(path);
    while (path.size() > 1 && separator_at(path, inside, path.size() - 1)) path.remove_suffix(1);
    TransferArea* previous = get_transfer_area();
    TransferArea area;
    set_transfer_area(&area);
    for (bool found = find_first(path, attribute_directory); found; found = find_next()) {
        EntryPlace place = last_found_place(area);
        bool directory = (area.record.attribute & attribute_directory) != 0;
        if (directory && place.directory >= 0) exclude.places.insert(place);
    }
    set_transfer_area(previous);
}

bool excludes_directory(WalkExclude& exclude, const SearchRecord& entry, EntryPlace place) {
    if (!exclude.is_path) return dos_match(exclude.pattern, entry.name);
    if (!exclude.resolved) resolve_path(exclude);
    return exclude.places.count(place) != 0;
}

}  // namespace

void add_walk_exclude(WalkExcludes& excludes, std::string_view pattern) {
    WalkExclude exclude;
    exclude.pattern.assign(pattern);
    std::vector<bool> inside = inside_characters(pattern);
    for (std::size_t at = 0; at < pattern.size() && !exclude.is_path; ++at) {
        exclude.is_path = separator_at(pattern, inside, at);
    }
    excludes.excludes.push_back(std::move(exclude));
}

bool skip_if_excluded(WalkExcludes& excludes, Walk& walk) {
    // The start directory has no level above it: it is never excluded.
    if (excludes.excludes.empty() || walk.event != WalkEvent::directory_entered ||
        walk.levels.size() < 2) {
        return false;
    }
    // The level above has just found the directory in its listing.
    const TransferArea& above = walk.levels[walk.levels.size() - 2].area;
    EntryPlace place = last_found_place(above);
    bool excluded = false;
    for (WalkExclude& exclude : excludes.excludes) {
        if (excludes_directory(exclude, above.record, place)) {
            exclude.matched = true;
            excluded = true;
        }
    }
    if (excluded) walk_skip(walk);
    return excluded;
}

void note_unmatched_excludes(const WalkExcludes& excludes) {
    for (const WalkExclude& exclude : excludes.excludes) {
        if (!exclude.matched) write_note("--exclude " + exclude.pattern + " matched no directory");
    }
}
