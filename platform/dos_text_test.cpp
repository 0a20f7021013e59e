#include "platform/dos_text.h"

#include <gtest/gtest.h>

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
