#include "dunex/file_search.h"

#include <cstdint>
#include <vector>

#include "dunex/page_layout.h"
#include "platform/dos_text.h"
#include "platform/start_directory.h"
#include "platform/std_output.h"
#include "platform/walk.h"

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

// The file pass searches directory_text + name_pattern (which begins with its
// backslash), the directory pass directory_text + "\*.*"; a subdirectory's
// text is directory_text, a backslash and its name.
// The number of files listed; walked, when given, takes the directories entered.
std::int64_t search_and_list(const std::string& start, const std::string& name_pattern,
                             const ListingOptions& options, ListingState& state, WalkRules* rules,
                             WalkedDirectories* walked) {
    Walk walk;
    walk_start(walk, start, name_pattern, WalkSpelling{"\\", ""}, rules);
    bool keep = walked != nullptr && keeps_walk(rules);
    if (walked != nullptr) {
        walked->kept = false;
        walked->texts.clear();
        walked->ends.clear();
    }
    std::int64_t found = 0;
    while (walk_next(walk)) {
        if (walk.event == WalkEvent::directory_entered && keep) {
            walked->texts += *walk.directory_text;
            walked->ends.push_back(walked->texts.size());
            keep = walked->texts.size() <= most_walked_bytes;
        }
        if (walk.event != WalkEvent::file_found) continue;
        ++found;
        write_file_header(*walk.directory_text, walk.record->name);
        list_file(*walk.directory_text, walk.record->name, options, state);
    }
    if (keep) {
        walked->kept = true;
        walked->start = start;
        walked->rules = rules;
    }
    return found;
}

// The file pass of every directory the walk entered, in its order.
std::int64_t search_walked(const WalkedDirectories& walked, const std::string& name_pattern,
                           const ListingOptions& options, ListingState& state) {
    TransferArea area;
    area.names_only = true;
    std::string path;
    std::int64_t found = 0;
    std::size_t begin = 0;
    for (std::size_t end : walked.ends) {
        std::string_view directory_text(walked.texts.data() + begin, end - begin);
        begin = end;
        path.assign(directory_text);
        path += name_pattern;
        set_transfer_area(&area);
        for (bool more = find_first(path, 0); more; more = find_next()) {
            ++found;
            write_file_header(directory_text, area.record.name);
            list_file(directory_text, area.record.name, options, state);
            set_transfer_area(&area);
        }
    }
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
                        ListingState& state, WalkRules* rules, WalkedDirectories* walked) {
    PathParts parts = split_path(argument);
    std::string name_pattern = "\\" + parts.name + "." + parts.extension;
    // A start directory that is not there is the host's problem, told on
    // standard error; the search then finds nothing, as designed.
    bool start_exists = check_start_directory(parts.drive + parts.directory + name_pattern);
    std::string start = parts.drive + parts.directory;
    std::int64_t found = walked_from(walked, start, rules)
                             ? search_walked(*walked, name_pattern, options, state)
                             : search_and_list(start, name_pattern, options, state, rules, walked);
    return !start_exists || found > 0;
}

}  // namespace dunex
