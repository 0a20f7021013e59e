/*
 * Checks which characters may stand in an identifier and how many bytes each takes, first by the
 * Shift-JIS rule, then by the UTF-8 rule, and last by comparing the two. The Shift-JIS rule goes
 * by lead and second byte, the UTF-8 rule by Unicode category with a few exceptions, so the two
 * could drift apart unnoticed. The last test runs both over the double-byte characters of CP932
 * and holds their differences to a fixed list.
 */
#include "zeb/identifier_chars.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/char_table.h"
#include "tests/sjis.h"

namespace {

TEST(IdentifierChars, LettersMarksAndKatakanaButNoPunctuation) {
    struct Case {
        std::string character;
        bool identifier;
    };
    // Many cases sit at the edge of a range. 0xA6 and 0xDF are the ends of the half-width katakana
    // that count, and 0xA5 lies just below. In row 0x84 the excluded block runs from 0x9F to 0xBE,
    // so 0x849E and 0x84BF are letters again. 仝 is 0x8157, a hole in the accepted stretch of row
    // 0x81.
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
        // The scan moves on by this length, so a wrong one would make it read a second byte as a
        // character of its own.
        EXPECT_EQ(found.bytes, c.character.size()) << c.character;
        EXPECT_EQ(found.identifier, c.identifier) << c.character;
    }
}

TEST(IdentifierChars, ALeadByteWithoutItsSecondByteStandsAlone) {
    // A lead byte counts as a pair only with a valid second byte after it. The end of the text, LF
    // and space are none, and neither is 0x7F, the gap within the range of second bytes. The
    // length of 1 keeps the LF from being swallowed, which would join two lines.
    for (std::string text : {"\x88", "\x88\n", "\x88 ", "\x81\x7f"}) {
        EXPECT_EQ(zeb::char_at(text, 0).bytes, 1u) << text;
        EXPECT_FALSE(zeb::char_at(text, 0).identifier) << text;
    }
    // The position must be the start of a character, as the function does not look back: from 1 it
    // sees 0x9F with nothing after it, from 0 the whole kanji.
    EXPECT_EQ(zeb::char_at("\x88\x9f", 1).bytes, 1u);  // a second byte alone
    EXPECT_TRUE(zeb::char_at("\x88\x9f", 0).identifier);
}

TEST(IdentifierChars, InUtf8TheLettersDigitsAndMarksThatShiftJisAdmitsToo) {
    struct Case {
        std::string character;
        bool identifier;
    };
    // The private use characters are accepted because CP932's user-defined characters are. The
    // combining mark is refused although it is used with kana, since marks are not among the
    // accepted categories.
    const Case cases[] = {
        {"a", true},
        {"_", true},
        {"@", true},
        {"?", true},
        {" ", false},
        {"`", false},
        {"あ", true},
        {"ア", true},
        {"漢", true},
        {"Ａ", true},
        {"９", true},
        {"α", true},
        {"Я", true},
        {"ｱ", true},
        {"ﾟ", true},
        {"ｰ", true},
        {"ー", true},
        {"々", true},
        {"〃", true},
        {"〆", true},
        {"〇", true},
        {"ゝ", true},
        {"ゞ", true},
        {"ヽ", true},
        {"ヾ", true},
        {"Ⅻ", true},
        {"ⅲ", true},
        {"\ue000", true},
        {"\U000F0000", true},  // private use, 4
                               // bytes
        {"𠀋", true},
        {"𝟘", true},  // outside the BMP: a kanji, a digit
        {"é", true},
        {"한", true},
        {"ß", true},  // letters CP932 lacks
        {"仝", false},
        {"、", false},
        {"。", false},
        {"・", false},
        {"（", false},
        {"「", false},
        {"　", false},
        {"＿", false},
        {"─", false},
        {"①", false},
        {"㍉", false},
        {"★", false},
        {"×", false},
        {"€", false},
        {"｡", false},
        {"･", false},
        {"\u3099", false},  // a combining mark
        {"😀", false},
        {"\u00a0", false},
    };
    for (const Case& c : cases) {
        zeb::SourceChar found = zeb::utf8_char_at(c.character, 0);
        // ASCII takes one byte, the other characters here two to four, so this also covers each
        // length of a UTF-8 sequence.
        EXPECT_EQ(found.bytes, c.character.size()) << c.character;
        EXPECT_EQ(found.identifier, c.identifier) << c.character;
    }
}

TEST(IdentifierChars, Utf8AndShiftJisAgreeOnTheCharactersOfCp932ButAFew) {
    // Where they differ: the Shift-JIS rule goes by rows, and so leaves out
    // Å and the Roman numerals of the NEC row, letters to Unicode, and takes
    // the symbols of the extension rows.
    const std::set<char32_t> expected = {
        0x212B,                                                          // Å
        0x2160, 0x2161, 0x2162, 0x2163, 0x2164, 0x2165, 0x2166, 0x2167,  // Ⅰ to Ⅷ
        0x2168, 0x2169,                                                  // Ⅸ Ⅹ
        0xFFE2, 0xFFE4, 0xFF07, 0xFF02, 0x3231, 0x2116, 0x2121, 0x2235,  // ￢￤＇＂㈱№℡∵
    };
    // A set, because CP932 holds some characters more than once. ∵ stands at 0x81E6, where both
    // rules refuse it, and again at 0xFA5B, which the Shift-JIS rule accepts for its lead byte;
    // one disagreeing pair is enough to list it.
    std::set<char32_t> differ;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            char32_t code_point = cp932_pair_code_point(static_cast<unsigned char>(lead),
                                                        static_cast<unsigned char>(trail));
            // Pairs without a character are left out, as there is no code point to ask the UTF-8
            // rule about.
            if (code_point == no_code_point) continue;
            std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            if (zeb::char_at(pair, 0).identifier != zeb::is_identifier_code_point(code_point)) {
                differ.insert(code_point);
            }
        }
    }
    // Equality works both ways: a new difference fails, and so does a listed one that has gone, so
    // a change to either rule means updating the list.
    EXPECT_EQ(differ, expected);
}

}  // namespace
