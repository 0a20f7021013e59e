// ZEB on the sources of a whole tree: the table made first from a list of
// sources with --add, trees that mix encodings, and the notes about strings.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// These tests run the ZEB and MOXI programs on small sources in a temporary tree and compare exit
// status, output, messages and the table file with exact expected text. ZEB takes its source from
// standard input, or from named files with --add, and keeps the kanji names in a table on disk.
// Its converted text then goes to MOXI with that same table, which has to give back the source
// byte for byte. So the order matters: the table must hold a source's names before its converted
// text can be restored.
RunResult zeb(const TempTree& tree, const std::vector<std::string>& arguments,
              const std::string& input = "") {
    return run_in(tree.root(), ZEB_PATH, arguments, input);
}

RunResult moxi(const TempTree& tree, const std::vector<std::string>& arguments,
               const std::string& input) {
    return run_in(tree.root(), MOXI_PATH, arguments, input);
}

std::filesystem::file_time_type modified(const std::string& path) {
    return std::filesystem::last_write_time(std::filesystem::u8path(path));
}

// An hour back, so that a rewrite cannot hide in the clock's resolution.
void make_old(const std::string& path) {
    // The new stamp is worked out from the present one, so a test has to call this before it
    // records the stamp it will compare against.
    std::filesystem::last_write_time(std::filesystem::u8path(path),
                                     modified(path) - std::chrono::hours(1));
}

// Both names here also stand in main_source, so the two sources together need four records, not
// six.
const std::string defs = crlf(sjis("画面幅\tequ\t80\n行数\tequ\t25\n"));
const std::string main_source = crlf(sjis(
    "%include \"DEFS.INC\"\n開始:\tmov\tax,画面幅\n\tcall\t合計\n合計:\tmov\tbx,行数\n\tret\n"));

TEST(ZebAdd, AddsTheNamesOfEverySourceInTheOrderGivenAndLaterRunsAddNothing) {
    TempTree tree;
    tree.make_dir("BUILD");
    tree.write("SRC/DEFS.INC", defs);
    tree.write("SRC/MAIN.ASM", main_source);
    // The sources are DOS paths, as the table is: any case.
    RunResult added = zeb(tree, {"--add", "BUILD\\KANJI.TXT", "src\\main.asm", "src\\defs.inc"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "");
    EXPECT_EQ(added.err, "");
    // The order is that of first appearance, with MAIN.ASM read first: 開始, 画面幅, 合計, 行数. DEFS.INC
    // then finds both of its names present. Had it been read first, 画面幅 would head the table and
    // the numbers expected below would change.
    const std::string table = crlf(sjis("開始\n画面幅\n合計\n行数\n"));
    ASSERT_EQ(read_file(tree.path("BUILD/KANJI.TXT")), table);

    // Converting each source, or adding them again in any order, adds nothing
    // and leaves the table's time stamp alone.
    make_old(tree.path("BUILD/KANJI.TXT"));
    // The stamp is read back from the file, not computed, so any rounding by the file system is
    // the same on both sides of the later comparison.
    auto stamp = modified(tree.path("BUILD/KANJI.TXT"));
    // The sources come in the opposite order here: a table built anew would start with 画面幅, while
    // one that is kept stays equal to the text above.
    RunResult again = zeb(tree, {"--add", "BUILD\\KANJI.TXT", "SRC\\DEFS.INC", "SRC\\MAIN.ASM"});
    EXPECT_EQ(again.status, 0) << again.err;
    RunResult converted = zeb(tree, {"BUILD\\KANJI.TXT"}, main_source);
    ASSERT_EQ(converted.status, 0) << converted.err;
    // A placeholder's number is the name's position in the table counted from zero: 開始 on the
    // first line is _KNJ_000, 行数 on the fourth is _KNJ_003.
    EXPECT_EQ(converted.out,
              "%include \"DEFS.INC\"\r\n_KNJ_000:\tmov\tax,_KNJ_001\r\n\tcall\t_KNJ_002\r\n"
              "_KNJ_002:\tmov\tbx,_KNJ_003\r\n\tret\r\n");
    EXPECT_EQ(zeb(tree, {"BUILD\\KANJI.TXT"}, defs).out,
              "_KNJ_001\tequ\t80\r\n_KNJ_003\tequ\t25\r\n");
    EXPECT_EQ(read_file(tree.path("BUILD/KANJI.TXT")), table);
    EXPECT_EQ(modified(tree.path("BUILD/KANJI.TXT")), stamp);
    EXPECT_EQ(moxi(tree, {"BUILD\\KANJI.TXT"}, converted.out).out, main_source);

    // A table that stands already is extended, its numbers kept; a source
    // without names makes an empty table where there was none.
    tree.write("SRC/NEW.ASM", sjis("新しい:\tcall\t合計\r\n"));
    tree.write("SRC/PLAIN.ASM", "\tret\r\n");
    EXPECT_EQ(zeb(tree, {"--add", "BUILD\\KANJI.TXT", "SRC\\NEW.ASM"}).status, 0);
    // 合計 is known already, so 新しい is the one line appended, after the four that earlier converted
    // text relies on.
    EXPECT_EQ(read_file(tree.path("BUILD/KANJI.TXT")), table + sjis("新しい\r\n"));
    EXPECT_EQ(zeb(tree, {"--add", "EMPTY.TXT", "SRC\\PLAIN.ASM"}).status, 0);
    EXPECT_EQ(read_file(tree.path("EMPTY.TXT")), "");
}

TEST(ZebAdd, ARefusedSourceIsNamedWithItsLineAndNothingIsWritten) {
    const std::string table = crlf(sjis("値\n"));
    struct Case {
        std::vector<std::string> arguments;
        std::string message;  // the whole of standard error, or a part of it
    };
    const Case cases[] = {
        {{"--add", "T.TXT", "GOOD.ASM", "SUB\\BAD.ASM"},
         "ZEB: SUB\\BAD.ASM: line 2: the source holds \"_KNJ_\", which MOXI would take for a "
         "placeholder\n"},
        {{"--add", "T.TXT", "GOOD.ASM", "UTF8.ASM"},
         "ZEB: UTF8.ASM: line 1: a UTF-8 identifier, and the table T.TXT is Shift-JIS (its line "
         "1), so that the same kanji would get two numbers: UTF-8 sources need a build folder "
         "and a table of their own, restored by a MOXI run of their own\n"},
        {{"--add", "T.TXT", "GOOD.ASM", "NOPE.ASM"}, "NOPE.ASM: No such file or directory\n"},
        {{"--add", "T.TXT", "SUB"}, "SUB: Is a directory\n"},
        {{"--add"}, "ZEB: --add: name the table, then the sources to add\n"},
    };
    // A fresh tree for each case keeps one case's files from reaching the next.
    for (const Case& c : cases) {
        TempTree tree;
        tree.write("T.TXT", table);
        // GOOD.ASM brings a name the table lacks, so a table written before the later source was
        // refused would show in the final comparison.
        tree.write("GOOD.ASM", sjis("合計:\tret\r\n"));
        tree.write("SUB/BAD.ASM", sjis("新:\tret\r\n; _KNJ_000\r\n"));
        // This literal does not go through sjis(), so its bytes stay UTF-8.
        tree.write("UTF8.ASM", "値:\tret\r\n");
        RunResult result = zeb(tree, c.arguments);
        EXPECT_EQ(result.status, 1) << c.message;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The first line feed must be the last byte, so exactly one message line is printed. With
        // empty standard error both sides would wrap to npos and match; the search above fails in
        // that case.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_EQ(read_file(tree.path("T.TXT")), table);
    }
}

// Sources in both encodings in one tree: those without kanji names go with
// either table, those with names only with a table in their own encoding.
TEST(ZebMixedTree, ASourceWithoutKanjiNamesGoesWithEitherTable) {
    const std::string sjis_table = crlf(sjis("値\n"));
    const std::string utf8_table = "値\r\n";
    const std::string sjis_names = crlf(sjis("合計:\tmov\tax,値\n"));
    const std::string utf8_names = "合計:\tmov\tax,値\r\n";
    const std::string sjis_comments = crlf(sjis("\tret\t; 合計を返す\n\tdb\t'表示'\n"));
    const std::string utf8_comments = "\tret\t; 合計を返す\r\n\tdb\t'表示'\r\n";
    // The part both refusals share; the expected messages put the table's encoding and line number
    // before it and the advice after it.
    const std::string refused = "), so that the same kanji would get two numbers: ";
    struct Case {
        const char* label;
        std::string table;  // empty: none yet
        std::string source;
        // This one field gives both the expected output and the expected status, so a case that is
        // accepted must have output that is not empty.
        std::string converted;  // empty: refused
        std::string message;
    };
    const Case cases[] = {
        {"UTF-8 comments, Shift-JIS table", sjis_table, utf8_comments, utf8_comments, ""},
        {"Shift-JIS comments, UTF-8 table", utf8_table, sjis_comments, sjis_comments, ""},
        {"ASCII alone, UTF-8 table", utf8_table, "\tret\r\n", "\tret\r\n", ""},
        {"Shift-JIS names, Shift-JIS table", sjis_table, sjis_names,
         "_KNJ_001:\tmov\tax,_KNJ_000\r\n", ""},
        {"UTF-8 names, UTF-8 table", utf8_table, utf8_names, "_KNJ_001:\tmov\tax,_KNJ_000\r\n",
         "ZEB: the source is UTF-8: its identifiers are read as UTF-8, and the table is UTF-8\n"},
        {"UTF-8 names, Shift-JIS table", sjis_table, utf8_names, "",
         "ZEB: line 1: a UTF-8 identifier, and the table T.TXT is Shift-JIS (its line 1" + refused +
             "UTF-8 sources need a build folder and a table of their own, restored by a MOXI run "
             "of their own\n"},
        {"Shift-JIS names, UTF-8 table", utf8_table, "\r\n" + sjis_names, "",
         "ZEB: line 2: a Shift-JIS identifier, and the table T.TXT is UTF-8 (its line 1" + refused +
             "Shift-JIS sources need a build folder and a table of their own, restored by a MOXI "
             "run of their own\n"},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.write("T.TXT", c.table);
        RunResult result = zeb(tree, {"T.TXT"}, c.source);
        EXPECT_EQ(result.status, c.converted.empty() ? 1 : 0) << c.label;
        EXPECT_EQ(result.out, c.converted) << c.label;
        EXPECT_EQ(result.err, c.message) << c.label;
        if (c.converted.empty()) {
            EXPECT_EQ(read_file(tree.path("T.TXT")), c.table) << c.label;
        } else {
            // MOXI reads the table as ZEB has just left it, with 合計 added where the source had
            // names.
            EXPECT_EQ(moxi(tree, {"T.TXT"}, result.out).out, c.source) << c.label;
        }
    }
}

TEST(ZebNotes, ASecondByteThatNasmTakesForABackslashIsNotedAndConvertedAsBefore) {
    TempTree tree;
    // In Shift-JIS 表 is 95 5C and ソ is 83 5C, so both end in the byte of a backslash. On the first
    // line 表 stands in backquotes with no backslash after it. On the second it is followed by
    // backslashes, and ソ is in single quotes.
    const std::string source = crlf(sjis("表示:\tdb\t`表示`\n\tdb\t`表\\\\示`,'ソ'\n"));
    RunResult result = zeb(tree, {"T.TXT"}, source);
    EXPECT_EQ(result.status, 0);
    // The label 表示 is replaced, but the same word inside a string stays, since those are bytes to
    // be assembled.
    EXPECT_EQ(result.out, crlf(sjis("_KNJ_000:\tdb\t`表示`\n\tdb\t`表\\\\示`,'ソ'\n")));
    // The whole of standard error is compared, so this also checks that the second line gets no
    // note.
    EXPECT_EQ(result.err,
              "ZEB: line 1: the character 95 5C in a backquote string: nasm reads its 0x5C as a "
              "backslash that escapes the next byte, so the string assembles to other bytes; "
              "write one backslash after the character (95 5C 5C, which nasm reads as 95 5C), "
              "or use a quoted string\n");
    EXPECT_EQ(moxi(tree, {"T.TXT"}, result.out).out, source);
}

}  // namespace
