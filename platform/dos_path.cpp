/*
 * Splits a DOS path in one pass from left to right. Each separator closes a component, which
 * add_directory keeps or drops, and what follows the final separator becomes the last component.
 * The components are views into the caller's text, which must outlive them.
 */
#include "platform/dos_path.h"

#include "platform/dos_text.h"

namespace {

bool is_separator_char(std::string_view path, std::size_t at, std::size_t length) {
    return length == 1 && (path[at] == '\\' || path[at] == '/');
}

void add_directory(ParsedPath& parsed, std::string_view component) {
    // A doubled separator or a leading one arrives here as an empty component.
    if (component.empty() || component == ".") return;
    parsed.directories.push_back(component);
}

}  // namespace

ParsedPath parse_dos_path(std::string_view path) {
    ParsedPath parsed;
    std::size_t start = 0;
    if (path.size() >= 2 && is_ascii_letter(static_cast<unsigned char>(path[0])) &&
        path[1] == ':') {
        start = 2;
    } else if (!path.empty() && path[0] == '/') {
        parsed.from_host_root = true;
    }
    bool utf8 = is_valid_utf8(path);
    // One allocation for the directories of any common depth.
    parsed.directories.reserve(16);
    bool first_component = true;
    std::size_t component_start = start;
    std::size_t at = start;
    while (at < path.size()) {
        // An ASCII byte is a character of its own in either encoding.
        std::size_t length =
            static_cast<unsigned char>(path[at]) < 0x80 ? 1 : char_length(path, at, utf8);
        if (is_separator_char(path, at, length)) {
            add_directory(parsed, path.substr(component_start, at - component_start));
            first_component = false;
            component_start = at + 1;
        } else if (first_component && length == 1 && path[at] == ':') {
            // A drive's own colon never gets here, since the scan starts behind it; "AB:X" does
            // and is invalid.
            return ParsedPath();
        }
        at += length;
    }
    parsed.valid = true;
    parsed.utf8 = utf8;
    // For "C:\A\.\B" the directories hold just A, last is "B" and directory_text is "C:\A\.\",
    // with the dot kept.
    parsed.last = path.substr(component_start);
    parsed.directory_text = path.substr(0, component_start);
    return parsed;
}
