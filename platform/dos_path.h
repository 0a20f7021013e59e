// A DOS path text taken apart into its drive, its directories and its last
// component, by DOS's separators read character by character. No host access.
#pragma once

#include <string_view>
#include <vector>

struct ParsedPath {
    bool valid = false;
    bool from_host_root = false;
    bool utf8 = false;  // the whole text is valid UTF-8: every 0x5C separates
    // The components before the last, "." and empty ones passed over, ".." kept.
    std::vector<std::string_view> directories;
    // The last component: a name or pattern; empty when the path ends in a separator.
    std::string_view last;
    // The text in front of the last component, drive included.
    std::string_view directory_text;
};

// "\" and "/" separate, except a 0x5C that is the second byte of a Shift-JIS
// character in a text that is not valid UTF-8. A leading letter and ":" name a
// drive; any other ":" in front of the first separator makes the path invalid.
// A first byte "/" starts at the host's root.
// A valid UTF-8 text is taken as a name the host stores, in which every 0x5C
// separates (read as Shift-JIS, "\xe3\x81\x81\\" would hide one).
ParsedPath parse_dos_path(std::string_view path);
