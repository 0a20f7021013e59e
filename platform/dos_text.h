// Byte texts as DOS and the host see them: Shift-JIS double-byte characters,
// UTF-8 sequences, and comparisons that ignore the case of ASCII letters only.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Whether the text is UTF-8 throughout.
bool is_valid_utf8(std::string_view text);

// Bytes taken by the character that starts at text[at]: a UTF-8 sequence when
// the text is valid UTF-8, otherwise a Shift-JIS pair or a single byte.
std::size_t char_length(std::string_view text, std::size_t at, bool utf8);

// For each byte of a typed text, whether it stands inside a character, after
// its first byte: the text split by its own encoding, UTF-8 when it is valid
// UTF-8, else Shift-JIS pairs classified from the first byte on. So a 0x5C that
// is the second byte of a Shift-JIS character is never taken for a "\".
std::vector<bool> inside_characters(std::string_view text);

// Each text is split into characters by its own encoding; single-byte ASCII
// letters match without regard to case, every other character byte for byte.
bool names_equal_ignoring_case(std::string_view a, std::string_view b);

// Two characters, each given as its bytes: equal, ASCII letters without case.
bool same_char_ignoring_case(std::string_view a, std::string_view b);

bool is_ascii_letter(unsigned char byte);

// "0" to "9": the only digits of the numbers the programs read.
constexpr bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }
