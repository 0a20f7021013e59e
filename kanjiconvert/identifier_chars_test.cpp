/*
 * Checks which Shift-JIS characters may stand in an identifier and how many bytes each takes. One
 * table runs through char_bytes and is_identifier_char together, so a row tests both width and
 * classification. A second test covers lead bytes whose second byte is absent or invalid.
 */
#include "kanjiconvert/identifier_chars.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/sjis.h"

namespace {

TEST(IdentifierChars, LettersMarksAndKatakanaButNoPunctuation) {
    struct Case {
        std::string character;
        bool identifier;
    };
    // The 0x84 row is probed around its box drawing: 0x849E and 0x84BF belong to identifiers,
    // 0x84BE does not.
    const Case cases[] = {
        {"a", true}, {"Z", true}, {"7", true}, {"_", true}, {"$", true}, {"@", true},
        {"?", true}, {" ", false}, {",", false}, {"+", false}, {"[", false}, {";", false},
        {"\xa6", true},  // ｦ
        {"\xdf", true},  // ﾟ
        {"\xa5", false},  // ･
        {"\xa1", false},  // ｡
        {sjis("あ"), true}, {sjis("ア"), true}, {sjis("漢"), true}, {sjis("Ａ"), true},
        {sjis("９"), true}, {sjis("α"), true}, {sjis("Я"), true}, {sjis("ー"), true},
        {sjis("々"), true}, {sjis("〃"), true}, {sjis("〆"), true}, {sjis("〇"), true},
        {sjis("ゝ"), true}, {sjis("ゞ"), true}, {sjis("ヽ"), true}, {sjis("ヾ"), true},
        {"\xfa\x40", true},  // an extension kanji
        {"\xf0\x40", true},  // user-defined
        {sjis("仝"), false}, {sjis("、"), false}, {sjis("。"), false}, {sjis("・"), false},
        {sjis("（"), false}, {sjis("「"), false}, {sjis("　"), false}, {sjis("＿"), false},
        {sjis("─"), false}, {"\x84\xbe", false}, {"\x84\x9e", true}, {"\x84\xbf", true},
        {sjis("①"), false}, {sjis("㍉"), false},
    };
    for (const Case& c : cases) {
        // The width is compared with the whole string, so a row must hold exactly one character.
        EXPECT_EQ(zeb::char_bytes(c.character, 0), c.character.size()) << c.character;
        EXPECT_EQ(zeb::is_identifier_char(c.character), c.identifier) << c.character;
    }
}

TEST(IdentifierChars, ALeadByteWithoutItsSecondByteStandsAlone) {
    // With the text's end, an LF or a space after it, the lead byte counts alone, so a scan by
    // char_bytes still meets that LF or space.
    EXPECT_EQ(zeb::char_bytes("\x88", 0), 1u);
    EXPECT_EQ(zeb::char_bytes("\x88\n", 0), 1u);
    EXPECT_EQ(zeb::char_bytes("\x88\x20", 0), 1u);
    EXPECT_FALSE(zeb::is_identifier_char("\x88"));
}

}  // namespace
