/*
 * Splits pattern and name at their last dot and compares base with base and extension with
 * extension, each in one pass from left to right without backtracking, a whole character of one or
 * more bytes at a time.
 */
#include "platform/wildcard.h"

#include "platform/dos_text.h"

namespace {

// The encoding is judged on the whole text before the split, so both parts are stepped through
// alike.
struct Text {
    std::string_view bytes;
    bool utf8;
};

bool match_part(Text pattern, Text name) {
    std::size_t p = 0;
    std::size_t n = 0;
    while (p < pattern.bytes.size()) {
        char c = pattern.bytes[p];
        if (c == '*') return true;
        if (c == '?') {
            if (n < name.bytes.size()) n += char_length(name.bytes, n, name.utf8);
            ++p;
            continue;
        }
        if (n >= name.bytes.size()) return false;
        std::size_t p_length = char_length(pattern.bytes, p, pattern.utf8);
        std::size_t n_length = char_length(name.bytes, n, name.utf8);
        if (!same_char_ignoring_case(pattern.bytes.substr(p, p_length),
                                     name.bytes.substr(n, n_length))) {
            return false;
        }
        p += p_length;
        n += n_length;
    }
    return n == name.bytes.size();
}

void split_at_last_dot(Text whole, Text& base, Text& extension) {
    // A byte search will do: no trailing byte of a Shift-JIS or UTF-8 character equals a dot.
    std::size_t dot = whole.bytes.rfind('.');
    base = whole;
    extension = Text{std::string_view(), whole.utf8};
    if (dot != std::string_view::npos) {
        base.bytes = whole.bytes.substr(0, dot);
        extension.bytes = whole.bytes.substr(dot + 1);
    }
}

}  // namespace

bool dos_match(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return false;
    Text pattern_base, pattern_extension, name_base, name_extension;
    split_at_last_dot(Text{pattern, is_valid_utf8(pattern)}, pattern_base, pattern_extension);
    split_at_last_dot(Text{name, is_valid_utf8(name)}, name_base, name_extension);
    return match_part(pattern_base, name_base) && match_part(pattern_extension, name_extension);
}
