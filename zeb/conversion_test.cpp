#include "zeb/conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/sjis.h"

namespace {

std::string kanji(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += sjis("漢");
    return text;
}

TEST(Conversion, ReplacesKanjiIdentifiersAndLeavesTheRest) {
    struct Case {
        const char* label;
        std::string source;
        std::string converted;
        std::string table;
    };
    const Case cases[] = {
        {"kanji", sjis("合計\tdw\t0\r\n"), "_KNJ_000\tdw\t0\r\n", sjis("合計\r\n")},
        {"kana", sjis("\tcall\tかうんと\n"), "\tcall\t_KNJ_000\n", sjis("かうんと\r\n")},
        {"half-width katakana", sjis("ｶｳﾝﾀ:\tinc\tax"), "_KNJ_000:\tinc\tax", sjis("ｶｳﾝﾀ\r\n")},
        {"ASCII and kanji in one run", sjis("mov ax,値_1+cnt値2\r\n"),
         "mov ax,_KNJ_000+_KNJ_001\r\n", sjis("値_1\r\ncnt値2\r\n")},
        {"ASCII identifiers stay", "mov ax,count_1 ; total\r\n", "mov ax,count_1 ; total\r\n", ""},
        {"full-width punctuation ends a run", sjis("表示、合計。数（回数）\r\n"),
         sjis("_KNJ_000、_KNJ_001。_KNJ_002（_KNJ_003）\r\n"),
         sjis("表示\r\n合計\r\n数\r\n回数\r\n")},
        {"marks inside a word", sjis("データ々〇\r\n"), "_KNJ_000\r\n", sjis("データ々〇\r\n")},
        {"a comment stays", sjis("値 ; 値を「合計」に\r\n"), sjis("_KNJ_000 ; 値を「合計」に\r\n"),
         sjis("値\r\n")},
        {"both strings stay", sjis("db '値;x', \"合計\", 値\r\n"),
         sjis("db '値;x', \"合計\", _KNJ_000\r\n"), sjis("値\r\n")},
        {"an open quote runs to the line end", sjis("db '値\r\n値\r\n"),
         sjis("db '値\r\n_KNJ_000\r\n"), sjis("値\r\n")},
        {"the other quote inside a string", sjis("db \"it's 値\" ,値\r\n"),
         sjis("db \"it's 値\" ,_KNJ_000\r\n"), sjis("値\r\n")},
        {"the same identifier twice", sjis("値 合計 値\r\n合計\r\n"),
         "_KNJ_000 _KNJ_001 _KNJ_000\r\n_KNJ_001\r\n", sjis("値\r\n合計\r\n")},
        {"28 bytes: one record", kanji(14) + " " + sjis("次"), "_KNJ_000 _KNJ_001",
         kanji(14) + "\r\n" + sjis("次\r\n")},
        {"29 bytes: two records", "a" + kanji(14) + " " + sjis("次"), "_KNJ_000_KNJ_001 _KNJ_002",
         "a" + kanji(14) + "\r\n" + sjis("次\r\n")},
        {"57 bytes: two records", "a" + kanji(28) + " " + sjis("次"), "_KNJ_000_KNJ_001 _KNJ_002",
         "a" + kanji(28) + "\r\n" + sjis("次\r\n")},
        {"58 bytes: three records", kanji(29) + " " + sjis("次") + " " + kanji(29),
         "_KNJ_000_KNJ_001_KNJ_002 _KNJ_003 _KNJ_000_KNJ_001_KNJ_002",
         kanji(29) + "\r\n" + sjis("次\r\n")},
        {"a double-byte non-letter keeps its second byte", "\x81\x40x\x81\x51_",
         "\x81\x40x\x81\x51_", ""},
        {"a stray lead byte", "\x88\n\x88", "\x88\n\x88", ""},
        {"NUL and CR pass", std::string("\0a\r", 3) + sjis("値") + "\r\r\n",
         std::string("\0a\r", 3) + "_KNJ_000\r\r\n", sjis("値\r\n")},
    };
    for (const Case& c : cases) {
        zeb::Conversion result = zeb::convert_source(c.source);
        EXPECT_EQ(result.refusal, "") << c.label;
        EXPECT_EQ(result.converted, c.converted) << c.label;
        EXPECT_EQ(result.table, c.table) << c.label;
    }
}

// Identifiers of two kanji each, distinct: the nth is sjis("漢") + a kana.
std::string identifiers(int count) {
    std::string source;
    for (int i = 0; i < count; ++i) {
        source += sjis("値");
        source += static_cast<char>('A' + i / 26 / 26 % 26);
        source += static_cast<char>('A' + i / 26 % 26);
        source += static_cast<char>('A' + i % 26);
        source += "\r\n";
    }
    return source;
}

TEST(Conversion, ExactlyAThousandRecordsFitOneMoreIsRefused) {
    zeb::Conversion full = zeb::convert_source(identifiers(1000));
    EXPECT_EQ(full.refusal, "");
    EXPECT_EQ(full.record_count, 1000);
    EXPECT_NE(full.converted.find("_KNJ_999\r\n"), std::string::npos);

    zeb::Conversion over = zeb::convert_source(identifiers(1001));
    EXPECT_EQ(over.refusal, "line 1001: the table holds 0 records and the source needs 1001 more, MOXI holds 1000");
    EXPECT_EQ(over.converted, "");
    EXPECT_EQ(over.table, "");

    // Two records for the last identifier where one is left.
    zeb::Conversion long_last = zeb::convert_source(identifiers(999) + kanji(15));
    EXPECT_EQ(long_last.refusal, "line 1000: the table holds 0 records and the source needs 1001 more, MOXI holds 1000");
}

TEST(Conversion, RefusesWhatMoxiWouldNotGiveBack) {
    struct Case {
        std::string source;
        std::string refusal;
    };
    const Case cases[] = {
        {"x\r\n; see _KNJ_001\r\n",
         "line 2: the source holds \"_KNJ_\", which MOXI would take for a placeholder"},
        {sjis("値") + "_KNJ_",
         "line 1: the source holds \"_KNJ_\", which MOXI would take for a placeholder"},
        // The second byte of ＿ (0x8151) does not hide a prefix from MOXI.
        {"\r\n\r\n\x81\x5fKNJ_",
         "line 3: the source holds \"_KNJ_\", which MOXI would take for a placeholder"},
        {"a\n\x1a\n", "line 2: a 0x1A before the end of the source, where MOXI stops reading"},
        {"\x1a\x1a", "line 1: a 0x1A before the end of the source, where MOXI stops reading"},
    };
    for (const Case& c : cases) {
        zeb::Conversion result = zeb::convert_source(c.source);
        EXPECT_EQ(result.refusal, c.refusal) << c.source;
        EXPECT_EQ(result.converted, "");
        EXPECT_EQ(result.table, "");
    }
}

TEST(Conversion, RecordsAsMoxiLoadsALineOfThatLength) {
    EXPECT_EQ(zeb::records_for(1), 1);
    EXPECT_EQ(zeb::records_for(28), 1);
    EXPECT_EQ(zeb::records_for(29), 2);
    EXPECT_EQ(zeb::records_for(57), 2);
    EXPECT_EQ(zeb::records_for(58), 3);
}

}  // namespace
