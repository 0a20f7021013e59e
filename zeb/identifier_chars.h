// Which characters of a source make up identifiers, in Shift-JIS or in UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/char_decoder.h"

namespace zeb {

// A source is read in one encoding from its first byte to its last.
enum class SourceEncoding : unsigned char { shift_jis, utf8 };

// What one byte can start: the scan of a source looks at every byte once.
enum class ByteKind : unsigned char {
    other,       // a single byte outside identifiers
    identifier,  // ASCII letter, digit, "_", "$", "@", "?", half-width katakana
    lead,        // a Shift-JIS lead byte, or any byte past ASCII in UTF-8
    semicolon,
    quote  // ', " and nasm's `
};

struct SourceChar {
    // Shift-JIS: 2 for a lead byte with a valid second byte, else 1. UTF-8:
    // the bytes of the sequence.
    std::size_t bytes;
    bool identifier;
};

namespace detail {

constexpr std::array<ByteKind, 256> make_byte_kinds(SourceEncoding encoding) {
    std::array<ByteKind, 256> kinds{};
    for (unsigned b = 0; b < 256; ++b) {
        bool ascii_identifier = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '_' || b == '$' || b == '@' ||
                                b == '?';
        if (ascii_identifier) kinds[b] = ByteKind::identifier;
        if (b == ';') kinds[b] = ByteKind::semicolon;
        if (b == '\'' || b == '"' || b == '`') kinds[b] = ByteKind::quote;
        if (encoding == SourceEncoding::utf8) {
            if (b >= 0x80) kinds[b] = ByteKind::lead;
        } else {
            if (b >= 0xA6 && b <= 0xDF) kinds[b] = ByteKind::identifier;  // half-width katakana
            if (is_sjis_lead(static_cast<unsigned char>(b))) kinds[b] = ByteKind::lead;
        }
    }
    return kinds;
}

constexpr std::array<ByteKind, 256> byte_kinds = make_byte_kinds(SourceEncoding::shift_jis);
constexpr std::array<ByteKind, 256> utf8_byte_kinds = make_byte_kinds(SourceEncoding::utf8);

// The double-byte letters: kana, full-width Latin, Greek, Cyrillic, kanji, the
// extension and user-defined characters; of the 0x81 row only ヽ ヾ ゝ ゞ 〃 々
// 〆 〇 ー (0x8152-0x815B without 仝); not the box drawing of 0x849F-0x84BE,
// nor the 0x87 row (circled numbers, units).
constexpr bool is_double_byte_letter(unsigned char lead, unsigned char trail) {
    if (lead == 0x81) return trail >= 0x52 && trail <= 0x5B && trail != 0x57;
    if (lead == 0x84) return trail < 0x9F || trail > 0xBE;
    return (lead >= 0x82 && lead <= 0x83) || lead >= 0x88;
}

}  // namespace detail

inline ByteKind byte_kind(char byte, SourceEncoding encoding) {
    const auto& kinds =
        encoding == SourceEncoding::utf8 ? detail::utf8_byte_kinds : detail::byte_kinds;
    return kinds[static_cast<unsigned char>(byte)];
}

// The identifier characters past ASCII in UTF-8: the letters (L*), the
// decimal digits and letter numbers (Nd, Nl), the private use area and 〃
// but not 仝: the characters that the Shift-JIS rule admits and the letters
// that CP932 lacks. Punctuation, symbols, separators, marks and the other
// numbers (circled ones) end a run, as in Shift-JIS.
bool is_identifier_code_point(char32_t code_point);

// The character that starts at text[at] of a UTF-8 source, which is valid
// UTF-8 as a whole.
SourceChar utf8_char_at(std::string_view text, std::size_t at);

// The character that starts at text[at] of a Shift-JIS source.
inline SourceChar char_at(std::string_view text, std::size_t at) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    if (sjis_unit_length(p, text.size() - at) == 2) {
        return {2, detail::is_double_byte_letter(p[0], p[1])};
    }
    return {1, detail::byte_kinds[p[0]] == ByteKind::identifier};
}

inline SourceChar char_at(std::string_view text, std::size_t at, SourceEncoding encoding) {
    return encoding == SourceEncoding::utf8 ? utf8_char_at(text, at) : char_at(text, at);
}

}  // namespace zeb
