/*
 * Tests the line report at three levels: the class of a single line, the counts of a whole file,
 * and the printed report. The fixture's count writes its text to the same file name each time,
 * reads it back through count_file_lines and returns fresh counts, so one test can call it
 * repeatedly. The report test captures the output and compares it with Shift-JIS text with CRLF
 * line ends.
 */
#include "linecount/line_report.h"

#include <gtest/gtest.h>

#include <string>

#include "linecount/file_collection.h"
#include "platform/host.h"
#include "platform/std_output.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

struct ClassifyCase {
    std::string line;
    LineClass line_class;
    bool commented;
};

TEST(ClassifyLine, ByTheFirstNonBlankByte) {
    const ClassifyCase cases[] = {
        {"\tmov ax,1\n", LineClass::statement, false},
        {"\tmov ax,1 ; one\n", LineClass::statement, true},
        {"\tdb ';', 0 ; two\n", LineClass::statement, true},
        {"\tdb ';'\n", LineClass::statement, true},  // no quotes are recognised
        {"label:", LineClass::statement, false},
        {"; comment\n", LineClass::comment_line, false},
        {" \t ; indented comment; with more\n", LineClass::comment_line, false},
        {"\n", LineClass::blank_line, false},
        {"", LineClass::blank_line, false},
        {" \t \n", LineClass::blank_line, false},
        {" \t ", LineClass::blank_line, false},
        {"\fpage\n", LineClass::statement, false},
        {"\x81\x40x\n", LineClass::statement, false},  // a full-width space is no blank
        {std::string("  \0; x\n", 7), LineClass::blank_line, false},
        {std::string("nop\0;x\n", 7), LineClass::statement, false},
        {"\x83\x5c;x\n", LineClass::statement, true},  // ソ ends in 0x5C, ";" still counts
    };
    for (const ClassifyCase& c : cases) {
        // The size goes along with the pointer, so the rows with a NUL inside reach classify_line
        // in full length.
        LineKind kind = classify_line(c.line.c_str(), c.line.size());
        EXPECT_EQ(kind.line_class, c.line_class) << c.line;
        EXPECT_EQ(kind.commented, c.commented) << c.line;
    }
}

class LineCountTest : public ::testing::Test {
  protected:
    LineCounts count(const std::string& bytes) {
        tree.write("F.ASM", bytes);
        LineCounts counts;
        TextStream stream;
        // An ASSERT would not compile here, as it returns without a value from a function that
        // must return counts.
        EXPECT_TRUE(count_file_lines("F.ASM", stream, counts));
        return counts;
    }
    TempTree tree;
    // Initialised from tree's root, so it must be declared after tree; it is also destroyed before
    // it.
    WorkingDirectory here{tree.root()};
};

TEST_F(LineCountTest, PiecesOfAtMost1023BytesAreLinesOfTheirOwn) {
    // 1022 bytes and the LF fill a piece of 1023 exactly, so they are one line.
    LineCounts counts = count(std::string(1022, 'x') + "\n");
    EXPECT_EQ(counts.total_lines, 1);
    // One byte more leaves the LF alone in a second piece, which counts as a blank line.
    counts = count(std::string(1023, 'x') + "\n");
    EXPECT_EQ(counts.total_lines, 2);
    EXPECT_EQ(counts.statements, 1);
    EXPECT_EQ(counts.blank_lines, 1);
    // 1023, 1023 and 454 bytes: a comment line, then two statements.
    counts = count(";" + std::string(2499, 'x') + "\n");
    EXPECT_EQ(counts.total_lines, 3);
    EXPECT_EQ(counts.comment_lines, 1);
    EXPECT_EQ(counts.statements, 2);
}

TEST_F(LineCountTest, CrOnlyFilesCtrlZAndCrLf) {
    std::string cr_only;
    for (int i = 0; i < 600; ++i) cr_only += "ab\r";
    // The pieces are 1023 and 177 bytes long.
    LineCounts counts = count(cr_only);  // 1200 bytes once the CRs are dropped
    EXPECT_EQ(counts.total_lines, 2);
    // "a", an empty line and ";c" stand before the 0x1A; the two lines after it are not read.
    counts = count(
        "a\r\n\r\n;c\r\n\x1a"
        "more\nlines\n");
    EXPECT_EQ(counts.total_lines, 3);
    EXPECT_EQ(counts.statements, 1);
    EXPECT_EQ(counts.blank_lines, 1);
    EXPECT_EQ(counts.comment_lines, 1);
    // The literal is in two parts because "\x1a" would otherwise take the following "a" as a
    // further hex digit.
    counts = count(
        "\x1a"
        "a\n");
    EXPECT_EQ(counts.total_lines, 0);
}

TEST_F(LineCountTest, CountersWrapAt16Bits) {
    std::string lines;
    for (int i = 0; i < 32768; ++i) lines += "x\n";
    // The 32768th line takes the counter from 32767 to -32768; twice as many lines, 65536, bring
    // it back to 0.
    EXPECT_EQ(count(lines).total_lines, -32768);
    EXPECT_EQ(count(lines + lines).total_lines, 0);
}

TEST_F(LineCountTest, EmptyReportAndAFileThatVanishedBeforeItsRow) {
    tree.write("A.ASM", "a\n");
    tree.write("B.ASM", "b\n;\n");
    std::string out;
    {
        // The inner block ends the list's life before heap_release_all runs; out is declared
        // outside it so that it can be compared afterwards.
        FileList list;
        ASSERT_TRUE(start_file_list(list));
        out_capture_begin();
        // Nothing has been collected yet, so the header is followed directly by the total row.
        report_line_counts(list);
        EXPECT_EQ(out_capture_end(),
                  crlf(sjis("                                      総行数 実行文 ｺﾒﾝﾄ行 "
                            "ｺﾒﾝﾄ付実行文 空行\n\nトータル                                   "
                            "0      0      0            0    0\n")));
        ASSERT_TRUE(collect_files("", "*.ASM", list));
        // The entry is already in the list, so the file is missed only when the report opens it.
        // Its row is left out, and the total holds just the two lines of B.ASM.
        tree.remove("A.ASM");
        out_capture_begin();
        report_line_counts(list);
        out = out_capture_end();
    }
    heap_release_all();
    EXPECT_EQ(out, crlf(sjis("                                      総行数 実行文 ｺﾒﾝﾄ行 "
                             "ｺﾒﾝﾄ付実行文 空行\n"
                             "                         B       .ASM      2      1      1"
                             "            0    0\n\nトータル                                   "
                             "2      1      1            0    0\n")));
    // The one problem is the failed opening of A.ASM.
    EXPECT_EQ(host_problem_count(), 1);
}

}  // namespace
