#include "dunex/file_search.h"

#include <vector>

#include "dunex/page_layout.h"
#include "platform/dos_text.h"
#include "platform/std_output.h"
#include "platform/walk.h"

namespace dunex {

namespace {

// For each byte, whether it is the second byte of a double-byte character,
// classified from the first byte on.
std::vector<bool> second_bytes_of(std::string_view text) {
    std::vector<bool> second(text.size(), false);
    for (std::size_t i = 0; i < text.size(); i += char_length(text, i, false)) {
        if (char_length(text, i, false) == 2) second[i + 1] = true;
    }
    return second;
}

// The file pass searches directory_text + name_pattern (which begins with its
// backslash), the directory pass directory_text + "\*.*"; a subdirectory's
// text is directory_text, a backslash and its name.
void search_and_list(const std::string& drive, const std::string& directory,
                     const std::string& name_pattern, const ListingOptions& options,
                     ListingState& state, WalkExcludes* excludes) {
    Walk walk;
    walk_start(walk, drive + directory, name_pattern, WalkSpelling{"\\", ""});
    while (walk_next(walk)) {
        if (excludes != nullptr && skip_if_excluded(*excludes, walk)) continue;
        if (walk.event != WalkEvent::file_found) continue;
        write_file_header(*walk.directory_text, walk.record->name);
        list_file(*walk.directory_text, walk.record->name, options, state);
    }
}

}  // namespace

PathParts split_path(std::string_view argument) {
    PathParts parts;
    std::vector<bool> second = second_bytes_of(argument);
    auto is_separator = [&](std::size_t i) {
        char c = argument[i];
        return c == '/' || c == ':' || (c == '\\' && !second[i]);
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

void list_file_argument(std::string_view argument, const ListingOptions& options,
                        ListingState& state, WalkExcludes* excludes) {
    PathParts parts = split_path(argument);
    std::string name_pattern = "\\" + parts.name + "." + parts.extension;
    search_and_list(parts.drive, parts.directory, name_pattern, options, state, excludes);
}

}  // namespace dunex
