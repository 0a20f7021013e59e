// Which characters of a Shift-JIS source make up identifiers.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zeb {

// What one byte can start: the scan of a source looks at every byte once.
enum class ByteKind : unsigned char {
    other,       // a single byte outside identifiers
    identifier,  // ASCII letter, digit, "_", "$", "@", "?", half-width katakana
    lead,        // a Shift-JIS lead byte
    semicolon,
    quote  // ', " and nasm's `
};

struct SourceChar {
    std::size_t bytes;  // 2 for a lead byte with a valid second byte, else 1
    bool identifier;
};

namespace detail {

constexpr std::array<ByteKind, 256> byte_kinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int b = 0; b < 256; ++b) {
        bool ascii_identifier = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '_' || b == '$' || b == '@' ||
                                b == '?';
        if (ascii_identifier || (b >= 0xA6 && b <= 0xDF)) kinds[b] = ByteKind::identifier;
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) kinds[b] = ByteKind::lead;
        if (b == ';') kinds[b] = ByteKind::semicolon;
        if (b == '\'' || b == '"' || b == '`') kinds[b] = ByteKind::quote;
    }
    return kinds;
}();

constexpr bool is_trail(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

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

inline ByteKind byte_kind(char byte) {
    return detail::byte_kinds[static_cast<unsigned char>(byte)];
}

// The character that starts at text[at].
inline SourceChar char_at(std::string_view text, std::size_t at) {
    unsigned char first = static_cast<unsigned char>(text[at]);
    ByteKind kind = detail::byte_kinds[first];
    if (kind == ByteKind::lead && at + 1 < text.size()) {
        unsigned char second = static_cast<unsigned char>(text[at + 1]);
        if (detail::is_trail(second)) return {2, detail::is_double_byte_letter(first, second)};
    }
    return {1, kind == ByteKind::identifier};
}

}  // namespace zeb
