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

// The file pass searches directory_text + name_pattern (which begins with its
// backslash), the directory pass directory_text + "\*.*"; a subdirectory's
// text is directory_text, a backslash and its name.
// The number of files listed.
std::int64_t search_and_list(const std::string& drive, const std::string& directory,
                             const std::string& name_pattern, const ListingOptions& options,
                             ListingState& state, WalkRules* rules) {
    Walk walk;
    walk_start(walk, drive + directory, name_pattern, WalkSpelling{"\\", ""}, rules);
    std::int64_t found = 0;
    while (walk_next(walk)) {
        if (walk.event != WalkEvent::file_found) continue;
        ++found;
        write_file_header(*walk.directory_text, walk.record->name);
        list_file(*walk.directory_text, walk.record->name, options, state);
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
                        ListingState& state, WalkRules* rules) {
    PathParts parts = split_path(argument);
    std::string name_pattern = "\\" + parts.name + "." + parts.extension;
    // A start directory that is not there is the host's problem, told on
    // standard error; the search then finds nothing, as designed.
    bool start_exists = check_start_directory(parts.drive + parts.directory + name_pattern);
    std::int64_t found =
        search_and_list(parts.drive, parts.directory, name_pattern, options, state, rules);
    return !start_exists || found > 0;
}

}  // namespace dunex
