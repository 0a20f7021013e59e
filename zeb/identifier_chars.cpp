#include "zeb/identifier_chars.h"

#include "platform/char_table.h"

namespace zeb {

bool is_identifier_code_point(char32_t code_point) {
    if (code_point < 0x80) return detail::byte_kinds[code_point] == ByteKind::identifier;
    // As in Shift-JIS: 〃 is punctuation (Po) to Unicode but a mark inside
    // words, and 仝, a letter (Lo) to Unicode, stands among the symbols.
    if (code_point == 0x3003) return true;
    if (code_point == 0x4EDD) return false;
    GeneralCategory category = general_category(code_point);
    return is_letter_category(category) || category == GeneralCategory::nd ||
           category == GeneralCategory::nl || category == GeneralCategory::co;
}

SourceChar utf8_char_at(std::string_view text, std::size_t at) {
    unsigned char first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) return {1, detail::byte_kinds[first] == ByteKind::identifier};
    std::size_t bytes = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    // Not at the start of a sequence of the text: never so in valid UTF-8.
    if (first < 0xC2 || at + bytes > text.size()) return {1, false};
    char32_t code_point = first & (0x7Fu >> bytes);
    for (std::size_t i = 1; i < bytes; ++i) {
        code_point = code_point << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    }
    return {bytes, is_identifier_code_point(code_point)};
}

}  // namespace zeb
