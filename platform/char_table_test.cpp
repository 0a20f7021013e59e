/*
 * Checks both directions of the CP932 lookup, then the terminal columns and the general
 * categories, which share one property byte for each code point. Tables of chosen cases pin single
 * values, and one sweep over every single byte and every pair of bytes proves that the two
 * directions agree. No test leaves state behind, so they can run in any order.
 */
#include "platform/char_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joins bytes and length into one value to compare: a code point without a form gives an empty
// string.
std::string form_bytes(char32_t code_point) {
    Cp932Form form = cp932_form(code_point);
    // The explicit length keeps the zero byte that is the form of U+0000 and leaves out the unused
    // second byte of a one-byte form.
    return std::string(reinterpret_cast<const char*>(form.bytes), form.length);
}

TEST(CharTable, Cp932FormsReadBackExactly) {
    struct Case {
        char32_t code_point;
        std::string form;
    };
    // Where two codes read as one character, the case fixes which of them cp932_form must choose.
    // The form of U+0000 is built by count, since a literal "\0" would convert to an empty string.
    const Case cases[] = {
        {U'A', "A"},
        {U'\\', "\\"},
        {U'~', "~"},
        {U'\0', std::string(1, '\0')},
        {U'ｶ', "\xb6"},
        {U'ﾟ', "\xdf"},
        {U'表', "\x95\x5c"},
        {U'α', "\x83\xbf"},
        {U'Ж', "\x84\x47"},
        {U'○', "\x81\x9b"},
        {U'※', "\x81\xa6"},
        {U'～', "\x81\x60"},
        {U'①', "\x87\x40"},
        {U'≒', "\x81\xe0"},       // also 87 90 in NEC's row 13
        {U'纊', "\xfa\x5c"},      // also ED 40, NEC's copy of the IBM rows
        {U'ⅰ', "\xfa\x40"},       // also EE EF
        {U'\uE000', "\xf0\x40"},  // the user-defined area
        {U'〜', ""},
        {U'¬', ""},
        {U'¥', ""},  // best fits only
        {U'é', ""},
        {U'😀', ""},
        {U'\u0080', ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form_bytes(c.code_point), c.form) << static_cast<unsigned>(c.code_point);
    }
}

// Counts codes, not distinct characters: a character with two codes adds two.
TEST(CharTable, EveryCp932CharacterHasAFormThatReadsBackAsIt) {
    int characters = 0;
    for (unsigned lead = 0; lead < 0x100; ++lead) {
        char32_t single = cp932_byte_code_point(static_cast<unsigned char>(lead));
        if (single != no_code_point) {
            ++characters;
            Cp932Form form = cp932_form(single);
            ASSERT_EQ(form.length, 1u) << lead;
            EXPECT_EQ(form.bytes[0], lead);
        }
        // Runs for leads that are single characters too. Such pairs read as no_code_point and add
        // nothing to the count.
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            char32_t pair = cp932_pair_code_point(static_cast<unsigned char>(lead),
                                                  static_cast<unsigned char>(trail));
            if (pair == no_code_point) continue;
            ++characters;
            Cp932Form form = cp932_form(pair);
            ASSERT_EQ(form.length, 2u) << lead << " " << trail;
            // Compares code points, not bytes: 87 90 reads as ≒, whose form is 81 E0, so the bytes
            // may differ while the character is the same.
            EXPECT_EQ(cp932_pair_code_point(form.bytes[0], form.bytes[1]), pair);
        }
    }
    // 128 ASCII, 63 half-width kana, 7724 pairs of JIS X 0208 and the NEC
    // and IBM rows, 1880 user-defined codes.
    EXPECT_EQ(characters, 128 + 63 + 7724 + 1880);
}

TEST(CharTable, UnitsThatAreNoCharacters) {
    for (unsigned byte : {0x80u, 0x81u, 0x9fu, 0xa0u, 0xe0u, 0xfdu, 0xffu}) {
        EXPECT_EQ(cp932_byte_code_point(static_cast<unsigned char>(byte)), no_code_point) << byte;
    }
    EXPECT_EQ(cp932_pair_code_point(0x82, 0x7f), no_code_point);  // 7F is no second byte
    EXPECT_EQ(cp932_pair_code_point(0x85, 0x40), no_code_point);  // an unassigned code
    EXPECT_EQ(cp932_pair_code_point(0x82, 0x3f), no_code_point);
    EXPECT_EQ(cp932_pair_code_point(0x82, 0xfd), no_code_point);
    EXPECT_EQ(cp932_pair_code_point(0xa0, 0x40), no_code_point);  // A0 leads nothing
    // Lead FC is row 0xFC - 0xE0 + 0x1F = 59, the last of 60, and trail 4B is cell 11, so the
    // entry read is 59 * 189 + 11 = 11162 of 11340.
    EXPECT_EQ(cp932_pair_code_point(0xfc, 0x4b), U'黑');          // the last assigned code
    EXPECT_EQ(cp932_pair_code_point(0xfc, 0x4c), no_code_point);
}

TEST(CharTable, DisplayColumnsCountShiftJisBytesThenEastAsianWidth) {
    struct Case {
        char32_t code_point;
        int columns;
    };
    // 0x110000 is written as a number because no character literal can name it. Its property is 29
    // | 32 = 61, and 61 >> 5 gives one column.
    const Case
        cases[] =
            {
                {U'A', 1},      {U'ｶ', 1},      {U'サ', 2},
                {U'表', 2},     {U'α', 2},      {U'Ж', 2},
                {U'○', 2},      {U'※', 2},  // ambiguous, but 2 bytes
                {U'é', 1},      {U'ä', 1},      {U'〜', 2},
                {U'가', 2},  // no CP932 form: by width
                {U'😀', 2},      {U'\uFF5F', 2}, {U'\u0301', 0},
                {U'\u20DD', 0}, {U'\u0903', 1},  // a spacing mark takes its column
                {0xE0100, 0},   {0x110000, 1},   // a variation selector; beyond Unicode
            };
    for (const Case& c : cases) {
        EXPECT_EQ(display_columns(c.code_point), c.columns) << static_cast<unsigned>(c.code_point);
    }
}

TEST(CharTable, GeneralCategoriesTellLettersAndDigitsFromTheRest) {
    struct Case {
        char32_t code_point;
        GeneralCategory category;
    };
    const Case cases[] = {
        {U'A', GeneralCategory::lu},          {U'a', GeneralCategory::ll},
        {U'ǅ', GeneralCategory::lt},          {U'ー', GeneralCategory::lm},
        {U'表', GeneralCategory::lo},         {U'ｶ', GeneralCategory::lo},
        {U'\U00020B9F', GeneralCategory::lo},  // a kanji beyond the BMP
        {U'0', GeneralCategory::nd},          {U'０', GeneralCategory::nd},
        {U'Ⅻ', GeneralCategory::nl},          {U'〇', GeneralCategory::nl},
        {U'①', GeneralCategory::no},          {U'_', GeneralCategory::pc},
        {U'、', GeneralCategory::po},         {U'「', GeneralCategory::ps},
        {U'○', GeneralCategory::so},          {U'¥', GeneralCategory::sc},
        {U'　', GeneralCategory::zs},         {U'\u0301', GeneralCategory::mn},
        {U'\n', GeneralCategory::cc},         {U'\uE000', GeneralCategory::co},
        {0xD800, GeneralCategory::cs},        {0x0378, GeneralCategory::cn},
        {0x110000, GeneralCategory::cn},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(general_category(c.code_point), c.category)
            << static_cast<unsigned>(c.code_point);
    }
    // The test for letters is a comparison with lo, so it holds only while the five letter
    // categories stay first in the enum: lm is 3, lo 4 and mn 5.
    EXPECT_TRUE(is_letter_category(GeneralCategory::lm));
    EXPECT_FALSE(is_letter_category(GeneralCategory::mn));
}

}  // namespace
