// One character at a time, as the streams' two encodings read it: a UTF-8
// sequence or a Shift-JIS unit (one byte, or a lead byte and its second
// byte), with its code point from the character table. Every reader of
// characters in the programs and the platform takes its characters here.
#pragma once

#include <cstddef>

#include "platform/char_table.h"

// The bytes that lead a Shift-JIS pair, and those that may follow a lead.
constexpr bool is_sjis_lead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

constexpr bool is_sjis_trail(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

enum class DecodeStatus {
    character,   // length bytes are one character, code_point holds it
    invalid,     // length bytes are no character (1, or a CP932 pair that has none)
    incomplete,  // the bytes that there are begin a character that needs more
};

struct DecodedChar {
    DecodeStatus status;
    std::size_t length;  // bytes taken; for incomplete, the bytes present
    char32_t code_point;
};

namespace char_decoder_detail {

// The smallest and largest second byte for a lead: what rules out overlong
// forms, surrogates and code points past U+10FFFF.
struct SecondRange {
    unsigned char low, high;
};

inline SecondRange second_range(unsigned char lead) {
    if (lead == 0xE0) return {0xA0, 0xBF};
    if (lead == 0xED) return {0x80, 0x9F};
    if (lead == 0xF0) return {0x90, 0xBF};
    if (lead == 0xF4) return {0x80, 0x8F};
    return {0x80, 0xBF};
}

}  // namespace char_decoder_detail

// The bytes of the UTF-8 sequence that a byte leads: 1 to 4, 0 for a byte
// that leads none (a continuation byte, C0, C1, F5 to FF).
inline std::size_t utf8_lead_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The UTF-8 character at p of the available bytes (at least 1): overlong
// forms, surrogates and code points past U+10FFFF are invalid.
inline DecodedChar decode_utf8(const unsigned char* p, std::size_t available) {
    unsigned char lead = p[0];
    std::size_t length = utf8_lead_length(lead);
    if (length == 1) return {DecodeStatus::character, 1, lead};
    if (length == 0) return {DecodeStatus::invalid, 1, 0};
    char32_t code_point = lead & (0x7Fu >> length);
    char_decoder_detail::SecondRange range = char_decoder_detail::second_range(lead);
    for (std::size_t k = 1; k < length; ++k) {
        if (k == available) return {DecodeStatus::incomplete, k, 0};
        unsigned char byte = p[k];
        unsigned char low = k == 1 ? range.low : 0x80;
        unsigned char high = k == 1 ? range.high : 0xBF;
        if (byte < low || byte > high) return {DecodeStatus::invalid, 1, 0};
        code_point = code_point << 6 | (byte & 0x3Fu);
    }
    return {DecodeStatus::character, length, code_point};
}

// The bytes of the Shift-JIS unit at p of the available bytes (at least 1):
// 2 for a lead byte with a byte that can be second, else 1; 0 for a lead
// byte at the end.
inline std::size_t sjis_unit_length(const unsigned char* p, std::size_t available) {
    if (!is_sjis_lead(p[0])) return 1;
    if (available < 2) return 0;
    return is_sjis_trail(p[1]) ? 2 : 1;
}

// The Shift-JIS unit at p of the available bytes (at least 1). A lead byte
// with a byte that can be second is a unit of 2 bytes, invalid when CP932
// assigns it nothing; a lead byte at the end is incomplete.
inline DecodedChar decode_sjis(const unsigned char* p, std::size_t available) {
    std::size_t length = sjis_unit_length(p, available);
    if (length == 0) return {DecodeStatus::incomplete, 1, 0};
    char32_t code_point =
        length == 1 ? cp932_byte_code_point(p[0]) : cp932_pair_code_point(p[0], p[1]);
    if (code_point == no_code_point) return {DecodeStatus::invalid, length, 0};
    return {DecodeStatus::character, length, code_point};
}
