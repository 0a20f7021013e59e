/*
 * Measures Shift-JIS characters and decides which may stand in an identifier. The size from
 * char_bytes fixes the slice to hand to is_identifier_char, whose length then selects the
 * single-byte or the double-byte rule.
 */
#include "kanjiconvert/identifier_chars.h"

#include "platform/dos_text.h"

namespace zeb {

namespace {

bool is_ascii_identifier_byte(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
           b == '_' || b == '$' || b == '@' || b == '?';
}

bool is_halfwidth_katakana(unsigned char b) { return b >= 0xA6 && b <= 0xDF; }

// ヽ ヾ ゝ ゞ 〃 々 〆 〇 ー: marks that stand inside words.
bool is_word_mark(unsigned char trail) { return trail >= 0x52 && trail <= 0x5B && trail != 0x57; }

bool is_double_byte_letter(unsigned char lead, unsigned char trail) {
    if (lead == 0x81) return is_word_mark(trail);
    if (lead == 0x84) return trail < 0x9F || trail > 0xBE;  // not the box-drawing pairs
    // Lead bytes 0x85 to 0x87 are refused, while 0x82, 0x83 and those from 0x88 up pass whatever
    // their trail byte.
    return (lead >= 0x82 && lead <= 0x83) || lead >= 0x88;
}

}  // namespace

// A lead byte at the end or before an invalid trail byte counts as 1, so a scan always advances.
std::size_t char_bytes(std::string_view text, std::size_t at) {
    if (at + 1 < text.size() && is_sjis_lead(static_cast<unsigned char>(text[at])) &&
        is_sjis_trail(static_cast<unsigned char>(text[at + 1]))) {
        return 2;
    }
    return 1;
}

// The character must not be empty, as its first byte is read unchecked.
bool is_identifier_char(std::string_view character) {
    unsigned char first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return is_ascii_identifier_byte(first) || is_halfwidth_katakana(first);
    return is_double_byte_letter(first, static_cast<unsigned char>(character[1]));
}

}  // namespace zeb
