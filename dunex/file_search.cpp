#include "dunex/file_search.h"

#include <cstdint>
#include <vector>

#include "dunex/listed_files.h"
#include "dunex/page_layout.h"
#include "platform/dos_text.h"
#include "platform/start_directory.h"
#include "platform/std_output.h"
#include "platform/walk.h"
#include "platform/worker_threads.h"

namespace dunex {

namespace {

// The most bytes of directory texts kept for the next pattern: far more
// than any DOS tree holds, and little beside the listings themselves.
constexpr std::size_t most_walked_bytes = 8 << 20;

bool keeps_walk(const WalkRules* rules) {
    if (rules == nullptr) return true;
    for (const WalkExclude& exclude : rules->excludes) {
        if (exclude.is_path) return false;
    }
    return true;
}

bool walked_from(const WalkedDirectories* walked, std::string_view start, const WalkRules* rules) {
    return walked != nullptr && walked->kept && walked->start == start && walked->rules == rules;
}

// A file found, listed now or handed to the listing on the workers.
void list_found(FileListing* listing, const TransferArea& area, std::string_view directory_text,
                std::string_view name, const ListingOptions& options, ListingState& state) {
    if (listing != nullptr) {
        list_found_file(*listing, area, directory_text, name);
        return;
    }
    write_file_header(directory_text, name);
    list_file(directory_text, name, options, state);
}

// One search step: the problems it reports wait for the files found before
// it while they are in flight, so that standard error keeps its order.
template <class Step>
bool search_after_found(FileListing* listing, std::string& held, Step step) {
    bool hold = listing != nullptr && files_in_flight(*listing);
    if (!hold) return step();
    hold_host_problems(&held);
    bool more = step();
    hold_host_problems(nullptr);
    after_found_files(*listing, held);
    return more;
}

// The file pass searches directory_text + name_pattern (which begins with its
// backslash), the directory pass directory_text + "\*.*"; a subdirectory's
// text is directory_text, a backslash and its name.
// The number of files listed; walked, when given, takes the directories entered.
std::int64_t search_and_list(const std::string& start, const std::string& name_pattern,
                             const ListingOptions& options, ListingState& state, WalkRules* rules,
                             WalkedDirectories* walked, FileListing* listing) {
    Walk walk;
    walk_start(walk, start, name_pattern, WalkSpelling{"\\", ""}, rules);
    bool keep = walked != nullptr && keeps_walk(rules);
    if (walked != nullptr) {
        walked->kept = false;
        walked->texts.clear();
        walked->ends.clear();
    }
    std::int64_t found = 0;
    std::string held;
    while (search_after_found(listing, held, [&] { return walk_next(walk); })) {
        if (walk.event == WalkEvent::directory_entered && keep) {
            walked->texts += *walk.directory_text;
            walked->ends.push_back(walked->texts.size());
            keep = walked->texts.size() <= most_walked_bytes;
        }
        if (walk.event != WalkEvent::file_found) continue;
        ++found;
        list_found(listing, walk.levels.back().area, *walk.directory_text, walk.record->name,
                   options, state);
    }
    if (listing != nullptr) write_found_files(*listing);
    if (keep) {
        walked->kept = true;
        walked->start = start;
        walked->rules = rules;
    }
    return found;
}

// The file pass of every directory the walk entered, in its order.
std::int64_t search_walked(const WalkedDirectories& walked, const std::string& name_pattern,
                           const ListingOptions& options, ListingState& state,
                           FileListing* listing) {
    TransferArea area;
    area.names_only = true;
    std::string path;
    std::string held;
    std::int64_t found = 0;
    std::size_t begin = 0;
    for (std::size_t end : walked.ends) {
        std::string_view directory_text(walked.texts.data() + begin, end - begin);
        begin = end;
        path.assign(directory_text);
        path += name_pattern;
        bool more = search_after_found(listing, held, [&] {
            set_transfer_area(&area);
            return find_first(path, 0);
        });
        while (more) {
            ++found;
            list_found(listing, area, directory_text, area.record.name, options, state);
            more = search_after_found(listing, held, [&] {
                set_transfer_area(&area);
                return find_next();
            });
        }
    }
    if (listing != nullptr) write_found_files(*listing);
    return found;
}

}  // namespace

PathParts split_path(std::string_view argument) {
    PathParts parts;
    std::vector<bool> inside = inside_characters(argument);
    auto is_separator = [&](std::size_t i) {
        char c = argument[i];
        return !inside[i] && (c == '/' || c == ':' || c == '\\');
    };
    std::size_t left = argument.size();
    for (std::size_t i = left; i-- > 0;) {
        if (is_separator(i)) break;
        if (argument[i] == '.') {
            parts.extension.assign(argument.substr(i + 1));
            left = i;
            break;
        }
    }
    std::size_t i = left;
    while (i > 0 && !is_separator(i - 1)) --i;
    parts.name.assign(argument.substr(i, left - i));
    if (i == 0) return parts;
    std::size_t rest = argument[i - 1] == ':' ? i : i - 1;
    std::string_view front = argument.substr(0, rest);
    std::size_t colon = front.rfind(':');
    if (colon == std::string_view::npos) {
        parts.directory.assign(front);
    } else {
        parts.drive.assign(front.substr(0, colon + 1));
        parts.directory.assign(front.substr(colon + 1));
    }
    return parts;
}

bool list_file_argument(std::string_view argument, const ListingOptions& options,
                        ListingState& state, WalkRules* rules, WalkedDirectories* walked,
                        FileListing* listing) {
    PathParts parts = split_path(argument);
    std::string name_pattern = "\\" + parts.name + "." + parts.extension;
    // A start directory that is not there is the host's problem, told on
    // standard error; the search then finds nothing, as designed.
    bool start_exists = check_start_directory(parts.drive + parts.directory + name_pattern);
    std::string start = parts.drive + parts.directory;
    std::int64_t found =
        walked_from(walked, start, rules)
            ? search_walked(*walked, name_pattern, options, state, listing)
            : search_and_list(start, name_pattern, options, state, rules, walked, listing);
    return !start_exists || found > 0;
}

}  // namespace dunex
