#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DosText, Utf8ValidityDecidesHowCharactersSplit) {
    EXPECT_TRUE(is_valid_utf8("plain"));
    EXPECT_TRUE(is_valid_utf8("\xe8\xa1\xa8"));
    EXPECT_FALSE(is_valid_utf8("\x95\x5c"));      // Shift-JIS 表
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // surrogate
    EXPECT_FALSE(is_valid_utf8("\xe8\xa1"));      // cut short

    EXPECT_EQ(char_length("\x95\x5c", 0, false), 2u);
    EXPECT_EQ(char_length("\x95"
                          "A",
                          0, false),
              2u);
    EXPECT_EQ(char_length("\x95\x20", 0, false), 1u);  // no second byte follows
    EXPECT_EQ(char_length("\x95", 0, false), 1u);
    EXPECT_EQ(char_length("\xb1", 0, false), 1u);  // half-width katakana
    EXPECT_EQ(char_length("\xe8\xa1\xa8", 0, true), 3u);
}

// Where a typed argument may be split: 1 marks a byte inside a character.
TEST(DosText, InsideCharactersByTheTextsOwnEncoding) {
    auto marks = [](std::string_view text) {
        std::string shown;
        for (bool inside : inside_characters(text)) shown += inside ? '1' : '0';
        return shown;
    };
    EXPECT_EQ(marks("A\\B"), "000");
    EXPECT_EQ(marks("\x95\x5c\\"), "010");       // Shift-JIS 表, then a separator
    EXPECT_EQ(marks("\xe3\x83\x89\\"), "0110");  // UTF-8 ド: its 0x89 leads nothing
    // Not UTF-8 as a whole: Shift-JIS pairs from the first byte on, E3 83 and 89 95.
    EXPECT_EQ(marks("\xe3\x83\x89\x95\x5c"), "01010");
    EXPECT_EQ(marks("\xb1\x5c"), "00");  // half-width ｱ is one byte
    EXPECT_EQ(marks("\x80\x5c"), "00");  // neither encoding
    EXPECT_EQ(marks(""), "");
}

TEST(DosText, NamesCompareWithoutAsciiCaseOnly) {
    EXPECT_TRUE(names_equal_ignoring_case("Src", "SRC"));
    EXPECT_FALSE(names_equal_ignoring_case("SRC", "SRC1"));
    EXPECT_TRUE(
        names_equal_ignoring_case("\x95\x5c"
                                  "a",
                                  "\x95\x5c"
                                  "A"));
    EXPECT_FALSE(names_equal_ignoring_case("\x82\x61", "\x82\x41"));
}

}  // namespace
