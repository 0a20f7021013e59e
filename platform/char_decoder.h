// One character at a time, as the streams' two encodings read it: a UTF-8
// sequence or a Shift-JIS unit (one byte, or a lead byte and its second
// byte), with its code point from the character table. Every reader of
// characters in the programs and the platform takes its characters here.
#pragma once

#include <cstddef>

#include "platform/char_table.h"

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

// The UTF-8 character at p of the available bytes (at least 1): overlong
// forms, surrogates and code points past U+10FFFF are invalid.
DecodedChar decode_utf8(const unsigned char* p, std::size_t available);

// The Shift-JIS unit at p of the available bytes (at least 1). A lead byte
// with a byte that can be second is a unit of 2 bytes, invalid when CP932
// assigns it nothing; a lead byte at the end is incomplete. Inline: the
// conversion of every Shift-JIS line to the host form takes its characters here.
inline DecodedChar decode_sjis(const unsigned char* p, std::size_t available) {
    unsigned char lead = p[0];
    bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!is_lead) {
        char32_t code_point = cp932_byte_code_point(lead);
        if (code_point == no_code_point) return {DecodeStatus::invalid, 1, 0};
        return {DecodeStatus::character, 1, code_point};
    }
    if (available < 2) return {DecodeStatus::incomplete, 1, 0};
    unsigned char trail = p[1];
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return {DecodeStatus::invalid, 1, 0};
    char32_t code_point = cp932_pair_code_point(lead, trail);
    if (code_point == no_code_point) return {DecodeStatus::invalid, 2, 0};
    return {DecodeStatus::character, 2, code_point};
}
