/*
 * Decodes one UTF-8 character at a time. The lead byte gives the length and the first bits, then
 * each following byte is checked against its range before its six bits are added. The caller must
 * supply at least one byte and moves on by the returned length.
 */
#include "platform/char_decoder.h"

namespace {

constexpr DecodedChar invalid_byte{DecodeStatus::invalid, 1, 0};

// The smallest and largest second byte for a lead: what rules out overlong
// forms, surrogates and code points past U+10FFFF.
struct SecondRange {
    unsigned char low, high;
};

SecondRange second_range(unsigned char lead) {
    // E0 followed by 80 to 9F would encode a value below U+0800, which has a shorter form.
    if (lead == 0xE0) return {0xA0, 0xBF};
    if (lead == 0xED) return {0x80, 0x9F};
    if (lead == 0xF0) return {0x90, 0xBF};
    if (lead == 0xF4) return {0x80, 0x8F};
    return {0x80, 0xBF};
}

}  // namespace

DecodedChar decode_utf8(const unsigned char* p, std::size_t available) {
    unsigned char lead = p[0];
    if (lead < 0x80) return {DecodeStatus::character, 1, lead};
    std::size_t length;
    char32_t code_point;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
    } else {
        return invalid_byte;
    }
    SecondRange range = second_range(lead);
    for (std::size_t k = 1; k < length; ++k) {
        // Reached only when the bytes present have passed their checks, so E0 alone is incomplete
        // but E0 80 is invalid.
        if (k == available) return {DecodeStatus::incomplete, k, 0};
        unsigned char byte = p[k];
        unsigned char low = k == 1 ? range.low : 0x80;
        unsigned char high = k == 1 ? range.high : 0xBF;
        if (byte < low || byte > high) return invalid_byte;
        // For C3 A9 the lead leaves 3, and 3 shifted by six bits with 0x29 added gives U+00E9.
        code_point = code_point << 6 | (byte & 0x3Fu);
    }
    return {DecodeStatus::character, length, code_point};
}
