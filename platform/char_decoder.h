// One character at a time, as the streams' two encodings read it: a UTF-8
// sequence or a Shift-JIS unit (one byte, or a lead byte and its second
// byte), with its code point from the character table. Every reader of
// characters in the programs and the platform takes its characters here.
#pragma once

#include <cstddef>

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
// assigns it nothing; a lead byte at the end is incomplete.
DecodedChar decode_sjis(const unsigned char* p, std::size_t available);
