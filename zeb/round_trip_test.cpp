/*
 * Converts sources with convert_source and passes the result to check_round_trip, which must
 * answer with an empty string, or with the first differing line once a test has altered the table
 * or the converted text by hand. The notes are tested apart, on raw sources without a conversion.
 */
#include "zeb/round_trip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sjis.h"

namespace {

using namespace std::string_literals;

TEST(RoundTrip, MoxiGivesBackWhatWasConverted) {
    // The s suffix keeps the bytes after the NUL, where a plain literal would end. For the empty
    // source both cursors run out on the first step.
    const std::string sources[] = {
        "",
        sjis("開始:\tmov\tax,合計値 ; 合計値\r\n\tdb\t'表示',\"値\"\r\n\r\n"),
        sjis("値\n合計\r\nlast 値"),
        sjis("値\r\n") + std::string(30, 'a') +
            sjis("長い名前の識別子はいくつかの記録に分かれる\r\n"),
        "a\0b\r\x80\xfd\xff\r\n"s,  // the NUL inside, none after
        sjis("@@ループ:\tdb\t`ソ`,値\r\n\t.局所 db `\\`値`\r\n\x1a\r\n\x1a"),
    };
    for (const std::string& source : sources) {
        zeb::Conversion conversion = zeb::convert_source(source);
        EXPECT_EQ(conversion.encoding, zeb::SourceEncoding::shift_jis) << source;
        ASSERT_EQ(conversion.refusal, "");
        EXPECT_EQ(zeb::check_round_trip(source, conversion), "") << source;
    }
}

TEST(RoundTrip, AUtf8TableCutInsideCharactersGivesTheSourceBack) {
    const std::string source =
        "開始:\tcall\t十進数で画面の左上に表示する長い名前\r\n𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋 dw 値\r\n\x1a";
    zeb::Conversion conversion = zeb::convert_source(source);
    ASSERT_EQ(conversion.refusal, "");
    EXPECT_EQ(conversion.encoding, zeb::SourceEncoding::utf8);
    // Four names make six records, so some are split; without a split the round trip would try no
    // cut.
    EXPECT_EQ(conversion.record_count, 6);
    EXPECT_EQ(zeb::check_round_trip(source, conversion), "");
}

TEST(RoundTrip, NamesTheFirstLineMoxiWouldChange) {
    std::string source = sjis("x\r\n値\r\n合計\r\n");
    zeb::Conversion conversion = zeb::convert_source(source);
    conversion.table = sjis("値\r\n合\r\n");
    EXPECT_EQ(zeb::check_round_trip(source, conversion),
              "line 3: MOXI would not give this line back");
    // The full table again, so that only the extra line, a fourth against three, can fail.
    conversion.table = sjis("値\r\n合計\r\n");
    conversion.converted += "extra\r\n";
    EXPECT_EQ(zeb::check_round_trip(source, conversion),
              "line 4: MOXI would not give this line back");

    // The length is given because the constructor would otherwise stop at the NUL.
    std::string with_nul("a\r\nb\0c\r\n", 8);
    zeb::Conversion changed = zeb::convert_source(with_nul);
    changed.converted = std::string("a\r\nb\0\r\n", 7);
    EXPECT_EQ(zeb::check_round_trip(with_nul, changed),
              "line 2: a NUL byte that MOXI would not give back");
}

TEST(RoundTrip, NotesTheDifferencesMoxiMakesOnPurpose) {
    struct Case {
        std::string source;
        std::vector<std::string> notes;
    };
    // Whole lists are compared, so order counts: LF line ends, then the missing last one, then the
    // mark.
    const Case cases[] = {
        {"a\r\nb\r\n", {}},
        {"", {}},
        {"a\r\nb\nc\n", {"line 2: LF line end (2 lines), MOXI gives back CR LF"}},
        {"\n", {"line 1: LF line end (1 line), MOXI gives back CR LF"}},
        {"a\r\nb", {"line 2: the last line has no line end, MOXI gives it one"}},
        {"a\r\n\x1a",
         {"line 2: the 0x1A at the end marks the end of the file, MOXI leaves it out"}},
        {sjis("値\r\n\x1a\r\n"),
         {"line 2: the 0x1A marks the end of the file, MOXI leaves it and the 2 bytes after it "
          "out"}},
        {"a\x1a\x1a",
         {"line 1: the last line has no line end, MOXI gives it one",
          "line 1: the 0x1A marks the end of the file, MOXI leaves it and the 1 byte after it "
          "out"}},
        {"a\nb\x1a",
         {"line 1: LF line end (1 line), MOXI gives back CR LF",
          "line 2: the last line has no line end, MOXI gives it one",
          "line 2: the 0x1A at the end marks the end of the file, MOXI leaves it out"}},
    };
    for (const Case& c : cases) EXPECT_EQ(zeb::noted_differences(c.source), c.notes) << c.source;
}

}  // namespace
