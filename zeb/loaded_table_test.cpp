/*
 * Checks that a table file already there is numbered as MOXI numbers it, and that a new source
 * then extends it without moving a number. The first tests look at load_table alone, the later
 * ones hand its result to convert_source. A LoadedTable holds views into the bytes it was loaded
 * from, so each test keeps those bytes in a variable that outlives the table.
 */
#include "zeb/loaded_table.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/sjis.h"
#include "zeb/conversion.h"

namespace {

std::string kanji(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += sjis("漢");
    return text;
}

// Puts the first record before each identifier, as in "0=a 2=b ", so that a number used up without
// an identifier shows as a gap. Each entry, the last one too, ends in a space.
std::string numbered(const zeb::LoadedTable& table) {
    std::string text;
    for (const zeb::TableIdentifier& known : table.identifiers) {
        text += std::to_string(known.first_record) + "=" + std::string(known.text) + " ";
    }
    return text;
}

TEST(LoadedTable, NumbersEveryLineAsMoxiDoes) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string numbered;
        int record_count;
        bool needs_line_end;
    };
    // The record count can exceed what the identifiers show. An empty line and a repeated one each
    // use up a record but add no identifier, so "a", "b", "a" gives two identifiers and a count of
    // 3. Of several CRs before an LF, just the last belongs to the line end.
    const Case cases[] = {
        {"empty", "", "", 0, false},
        {"CR LF and LF", "a\r\nb\nc\r\n", "0=a 1=b 2=c ", 3, false},
        {"an empty line uses up a number", "a\r\n\r\nb\r\n", "0=a 2=b ", 3, false},
        {"29 bytes take two records", "a" + kanji(14) + "\r\nb\r\n", "0=a" + kanji(14) + " 2=b ", 3,
         false},
        {"58 bytes take three", kanji(29) + "\r\nb\r\n", "0=" + kanji(29) + " 3=b ", 4, false},
        {"the first of two keeps its numbers", "a\r\nb\r\na\r\n", "0=a 1=b ", 3, false},
        {"no line end at the end", "a\r\nb", "0=a 1=b ", 2, true},
        // Numbered as it stands once CR LF follows it: MOXI gives the LF a record.
        {"29 bytes at the end without a line end", "a\r\nb" + kanji(14),
         "0=a 1=b" + kanji(14) + " ", 3, true},
        {"a lone CR stays in the line", "a\rb\r\r\n", "0=a\rb\r ", 1, false},
    };
    for (const Case& c : cases) {
        zeb::LoadedTable table = zeb::load_table(c.bytes);
        EXPECT_EQ(table.refusal, "") << c.label;
        EXPECT_EQ(numbered(table), c.numbered) << c.label;
        EXPECT_EQ(table.record_count, c.record_count) << c.label;
        EXPECT_EQ(table.needs_line_end, c.needs_line_end) << c.label;
    }
}

TEST(LoadedTable, ALineMoxiWouldNotGiveBackWholeIsRefusedWithItsNumber) {
    // The lines x0 to x999 fill the table exactly. The last, x999 with its CR LF, is six bytes
    // long, and cutting it off below leaves 999 records, so the 30-byte line put in its place
    // needs two where one is left.
    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += "x" + std::to_string(i) + "\r\n";
    struct Case {
        std::string bytes;
        std::string refusal;
    };
    const Case cases[] = {
        {std::string("a\r\nb\0c\r\n", 7),
         "line 2 of the table: a NUL byte, where MOXI cuts the line short"},
        {"a\r\nb\r\n\x1a", "line 3 of the table: a 0x1A, where MOXI stops reading the table"},
        {"a\r\nb\x1a\r\nc\r\n", "line 2 of the table: a 0x1A, where MOXI stops reading the table"},
        {thousand + "y\r\n", "line 1001 of the table: past the 1000 records that MOXI loads"},
        {thousand.substr(0, thousand.size() - 6) + kanji(15) + "\r\n",
         "line 1000 of the table: past the 1000 records that MOXI loads"},
    };
    for (const Case& c : cases) {
        zeb::LoadedTable table = zeb::load_table(c.bytes);
        EXPECT_EQ(table.refusal, c.refusal);
        // Lines before the bad one were already collected, so load_table has to clear them; a
        // refused table offers no numbers.
        EXPECT_TRUE(table.identifiers.empty());
    }
    EXPECT_EQ(zeb::load_table(thousand).refusal, "");
}

TEST(LoadedTable, ASourceExtendsItWithoutMovingANumber) {
    const std::string bytes = sjis("値\r\n") + kanji(15) + sjis("\r\n合計");
    zeb::LoadedTable table = zeb::load_table(bytes);
    ASSERT_EQ(table.refusal, "");
    zeb::Conversion conversion =
        zeb::convert_source(sjis("合計 新 値 ") + kanji(15) + sjis(" 次 新\r\n"), table);
    EXPECT_EQ(conversion.refusal, "");
    EXPECT_EQ(conversion.converted,
              "_KNJ_003 _KNJ_004 _KNJ_000 _KNJ_001_KNJ_002 _KNJ_005 _KNJ_004\r\n");
    // The old bytes come first and unchanged, then the missing CR LF; without it 新 would be joined
    // to 合計 and become part of its line.
    EXPECT_EQ(conversion.table, bytes + sjis("\r\n新\r\n次\r\n"));
    EXPECT_EQ(conversion.record_count, 6);

    zeb::Conversion nothing_new = zeb::convert_source(sjis("値 合計\r\n"), table);
    EXPECT_EQ(nothing_new.converted, "_KNJ_000 _KNJ_003\r\n");
    EXPECT_EQ(nothing_new.record_count, table.record_count);
}

TEST(LoadedTable, TheThousandRecordsCountTheWholeTable) {
    std::string bytes;
    for (int i = 0; i < 999; ++i) bytes += "x" + std::to_string(i) + "\r\n";
    zeb::LoadedTable table = zeb::load_table(bytes);
    // The 999 lines leave record 999 free for 値. x5 is in the table but stays as it is, because an
    // identifier in ASCII alone is not replaced.
    zeb::Conversion last = zeb::convert_source(sjis("x5 値\r\n"), table);
    EXPECT_EQ(last.refusal, "");
    EXPECT_EQ(last.converted, "x5 _KNJ_999\r\n");
    zeb::Conversion over = zeb::convert_source(sjis("x5 値\r\n\r\n合計 値 三\r\n"), table);
    EXPECT_EQ(over.refusal,
              "line 3: the table holds 999 records and the source needs 3 more, "
              "MOXI holds 1000");
    EXPECT_EQ(over.converted, "");
    EXPECT_EQ(over.table, "");
}

}  // namespace
