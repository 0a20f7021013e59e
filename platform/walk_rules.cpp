#include "platform/walk_rules.h"

#include <algorithm>

#include "platform/dos_text.h"
#include "platform/process.h"
#include "platform/wildcard.h"

namespace {

// A "\\" or "/" of the typed text that is no second byte of a character
// (ソ is 83 5C).
bool separator_at(std::string_view text, const std::vector<bool>& inside, std::size_t at) {
    return (text[at] == '\\' || text[at] == '/') && !inside[at];
}

// The one directory the path names, resolved as a path to search in is: the
// directories above it are read, never the named one.
void resolve_path(WalkExclude& exclude) {
    std::string_view path = exclude.pattern;
    std::vector<bool> inside = inside_characters(path);
    while (path.size() > 1 && separator_at(path, inside, path.size() - 1)) path.remove_suffix(1);
    exclude.path.assign(path);
    std::size_t last = path.size();
    while (last > 0 && !separator_at(path, inside, last - 1)) --last;
    exclude.last.assign(path.substr(last));
    directory_identities_of_path(path, exclude.identities);
}

// Whether the path names the found directory: by the identity taken at the
// start, or, for a directory whose name the last component matches, by the
// path looked up now (it was removed and made again, or made after the start).
bool path_names(WalkExclude& exclude, const std::string& identity, std::string_view name) {
    if (identity.empty()) return false;
    const std::vector<std::string>& named = exclude.identities;
    if (std::find(named.begin(), named.end(), identity) != named.end()) return true;
    if (exclude.last.empty() || !dos_match(exclude.last, name)) return false;
    std::vector<std::string> now;
    directory_identities_of_path(exclude.path, now);
    return std::find(now.begin(), now.end(), identity) != now.end();
}

bool has_paths(const WalkRules& rules) {
    for (const WalkExclude& exclude : rules.excludes) {
        if (exclude.is_path) return true;
    }
    return false;
}

}  // namespace

void add_walk_exclude(WalkRules& rules, std::string_view pattern) {
    WalkExclude exclude;
    exclude.pattern.assign(pattern);
    std::vector<bool> inside = inside_characters(pattern);
    for (std::size_t at = 0; at < pattern.size() && !exclude.is_path; ++at) {
        exclude.is_path = separator_at(pattern, inside, at);
    }
    rules.excludes.push_back(std::move(exclude));
}

WalkRules walk_rules_given(const HostCommandLine& line) {
    WalkRules rules;
    for (std::string_view pattern : option_values(line, exclude_option.name)) {
        add_walk_exclude(rules, pattern);
    }
    std::vector<std::string_view> depths = option_values(line, max_depth_option.name);
    if (!depths.empty()) rules.max_depth = static_cast<long>(option_number(depths.back()));
    return rules;
}

void start_walk_rules(WalkRules* rules) {
    if (rules == nullptr) {
        set_read_ahead_rules({}, {}, every_level);
        return;
    }
    std::vector<std::string> names;
    std::vector<std::string> directories;
    for (WalkExclude& exclude : rules->excludes) {
        if (exclude.is_path && !rules->resolved) resolve_path(exclude);
        if (!exclude.is_path) names.push_back(exclude.pattern);
        directories.insert(directories.end(), exclude.identities.begin(), exclude.identities.end());
    }
    rules->resolved = true;
    set_read_ahead_rules(std::move(names), std::move(directories), rules->max_depth);
}

bool rules_enter(WalkRules& rules, const TransferArea& above, std::size_t depth) {
    if (rules.max_depth != every_level && depth > static_cast<std::size_t>(rules.max_depth)) {
        return false;
    }
    if (rules.excludes.empty()) return true;
    std::string identity;
    if (has_paths(rules)) found_directory_identity(above, identity);
    bool entered = true;
    for (WalkExclude& exclude : rules.excludes) {
        bool excluded = exclude.is_path ? path_names(exclude, identity, above.record.name)
                                        : dos_match(exclude.pattern, above.record.name);
        if (excluded) exclude.matched = true;
        entered = entered && !excluded;
    }
    return entered;
}

void note_unmatched_excludes(const WalkRules& rules) {
    for (const WalkExclude& exclude : rules.excludes) {
        if (!exclude.matched) write_note("--exclude " + exclude.pattern + " matched no directory");
    }
}
