// One table of characters for both encodings of the streams: the CP932 form
// of a code point, the code point of a CP932 unit, the columns a character
// takes on a terminal, and its Unicode general category. The data is
// platform/char_table.cpp, written by platform/make_char_table.py; every
// lookup here is a few array reads.
#pragma once

#include <cstddef>
#include <cstdint>

// clang-format off
enum class GeneralCategory : std::uint8_t {
    lu, ll, lt, lm, lo,          // letters
    mn, mc, me,                  // marks
    nd, nl, no,                  // numbers
    pc, pd, ps, pe, pi, pf, po,  // punctuation
    sm, sc, sk, so,              // symbols
    zs, zl, zp,                  // separators
    cc, cf, cs, co, cn,          // control, format, surrogate, private use, unassigned
};
// clang-format on

namespace char_table_data {
inline constexpr int property_block_shift = 8;
inline constexpr int form_block_shift = 5;
extern const std::uint16_t cp932_pairs[60 * 189];
extern const std::uint8_t property_index[0x110000 >> property_block_shift];
extern const std::uint8_t properties[];
extern const std::uint16_t form_index[0x10000 >> form_block_shift];
extern const std::uint16_t forms[];

inline std::uint8_t property(char32_t code_point) {
    if (code_point > 0x10FFFF) return static_cast<std::uint8_t>(GeneralCategory::cn) | 1 << 5;
    std::size_t block = property_index[code_point >> property_block_shift];
    return properties[(block << property_block_shift) +
                      (code_point & ((1u << property_block_shift) - 1))];
}
}  // namespace char_table_data

// No code point: what a CP932 unit that is no character reads as.
inline constexpr char32_t no_code_point = 0xFFFFFFFF;

// The CP932 form of a code point, 0 to 2 bytes; length 0 when it has none
// that reads back as the same code point.
struct Cp932Form {
    unsigned char bytes[2];
    std::size_t length;
};

inline Cp932Form cp932_form(char32_t code_point) {
    if (code_point < 0x80) return {{static_cast<unsigned char>(code_point), 0}, 1};
    if (code_point > 0xFFFF) return {{0, 0}, 0};
    using namespace char_table_data;
    std::size_t block = form_index[code_point >> form_block_shift];
    std::uint16_t code =
        forms[(block << form_block_shift) + (code_point & ((1u << form_block_shift) - 1))];
    if (code == 0) return {{0, 0}, 0};
    if (code < 0x100) return {{static_cast<unsigned char>(code), 0}, 1};
    return {{static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)}, 2};
}

// The code point of a single-byte CP932 character, or no_code_point (for a
// lead byte too).
inline char32_t cp932_byte_code_point(unsigned char byte) {
    if (byte < 0x80) return byte;
    if (byte >= 0xA1 && byte <= 0xDF) return 0xFF61 + (byte - 0xA1u);  // half-width kana
    return no_code_point;
}

// The code point of a double-byte CP932 character, or no_code_point.
inline char32_t cp932_pair_code_point(unsigned char lead, unsigned char trail) {
    if (trail < 0x40 || trail > 0xFC) return no_code_point;
    std::size_t row;
    if (lead >= 0x81 && lead <= 0x9F) {
        row = lead - 0x81u;
    } else if (lead >= 0xE0 && lead <= 0xFC) {
        row = lead - 0xE0u + 0x1F;
    } else {
        return no_code_point;
    }
    std::uint16_t value = char_table_data::cp932_pairs[row * 189 + (trail - 0x40u)];
    return value == 0 ? no_code_point : value;
}

// Columns on a terminal: a character with a CP932 form as many as that form
// has bytes, so that rows line up as they do in Shift-JIS; any other by its
// East Asian Width, W and F two, a non-spacing or enclosing mark (Mn, Me)
// none, the rest one.
inline int display_columns(char32_t code_point) {
    return char_table_data::property(code_point) >> 5;
}

inline GeneralCategory general_category(char32_t code_point) {
    return static_cast<GeneralCategory>(char_table_data::property(code_point) & 0x1F);
}

// L*: a letter of any kind.
inline bool is_letter_category(GeneralCategory category) { return category <= GeneralCategory::lo; }
