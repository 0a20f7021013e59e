#include "zeb/identifier_chars.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/sjis.h"

namespace {

TEST(IdentifierChars, LettersMarksAndKatakanaButNoPunctuation) {
    struct Case {
        std::string character;
        bool identifier;
    };
    const Case cases[] = {
        {"a", true},         {"Z", true},         {"7", true},         {"_", true},
        {"$", true},         {"@", true},         {"?", true},         {" ", false},
        {",", false},        {"+", false},        {"[", false},        {";", false},
        {"\xa6", true},   // ｦ
        {"\xdf", true},   // ﾟ
        {"\xa5", false},  // ･
        {"\xa1", false},  // ｡
        {sjis("あ"), true},  {sjis("ア"), true},  {sjis("漢"), true},  {sjis("Ａ"), true},
        {sjis("９"), true},  {sjis("α"), true},   {sjis("Я"), true},   {sjis("ー"), true},
        {sjis("々"), true},  {sjis("〃"), true},  {sjis("〆"), true},  {sjis("〇"), true},
        {sjis("ゝ"), true},  {sjis("ゞ"), true},  {sjis("ヽ"), true},  {sjis("ヾ"), true},
        {"\xfa\x40", true},  // an extension kanji
        {"\xf0\x40", true},  // user-defined
        {sjis("仝"), false}, {sjis("、"), false}, {sjis("。"), false}, {sjis("・"), false},
        {sjis("（"), false}, {sjis("「"), false}, {sjis("　"), false}, {sjis("＿"), false},
        {sjis("─"), false},  {"\x84\xbe", false}, {"\x84\x9e", true},  {"\x84\xbf", true},
        {sjis("①"), false},  {sjis("㍉"), false},
    };
    for (const Case& c : cases) {
        zeb::SourceChar found = zeb::char_at(c.character, 0);
        EXPECT_EQ(found.bytes, c.character.size()) << c.character;
        EXPECT_EQ(found.identifier, c.identifier) << c.character;
    }
}

TEST(IdentifierChars, ALeadByteWithoutItsSecondByteStandsAlone) {
    for (std::string text : {"\x88", "\x88\n", "\x88 ", "\x81\x7f"}) {
        EXPECT_EQ(zeb::char_at(text, 0).bytes, 1u) << text;
        EXPECT_FALSE(zeb::char_at(text, 0).identifier) << text;
    }
    EXPECT_EQ(zeb::char_at("\x88\x9f", 1).bytes, 1u);  // a second byte alone
    EXPECT_TRUE(zeb::char_at("\x88\x9f", 0).identifier);
}

}  // namespace
