#include "zeb/identifier_chars.h"

#include "platform/char_decoder.h"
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
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    if (p[0] < 0x80) return {1, detail::byte_kinds[p[0]] == ByteKind::identifier};
    // Never other than a character in valid UTF-8, which a UTF-8 source is.
    DecodedChar c = decode_utf8(p, text.size() - at);
    if (c.status != DecodeStatus::character) return {1, false};
    return {c.length, is_identifier_code_point(c.code_point)};
}

}  // namespace zeb
