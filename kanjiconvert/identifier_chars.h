// Which characters of a Shift-JIS source make up identifiers.
#pragma once

#include <cstddef>
#include <string_view>

namespace zeb {

// Bytes taken by the character at text[at]: 2 for a Shift-JIS lead byte with
// a valid second byte after it, else 1.
std::size_t char_bytes(std::string_view text, std::size_t at);

// ASCII letters, digits, "_", "$", "@", "?"; half-width katakana; the
// double-byte letters (kana, full-width Latin, Greek, Cyrillic, kanji, the
// extension and user-defined characters) and nine marks of the 0x81 row, such
// as the long vowel mark. Punctuation, box drawing and the 0x87 row are not.
bool is_identifier_char(std::string_view character);

}  // namespace zeb
