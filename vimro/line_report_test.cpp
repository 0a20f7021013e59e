/*
 * Runs the designed report from files on disk to its captured output and compares the bytes,
 * Shift-JIS text and CRLF line ends included. A list is started, filled by collect_files and
 * reported between out_capture_begin and out_capture_end. It goes out of scope before
 * heap_release_all, so that it does not outlive that release.
 */
#include "vimro/line_report.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/heap.h"
#include "platform/host/host_report.h"
#include "platform/process.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"
#include "vimro/file_collection.h"

namespace vimro {

namespace {

class LineReportTest : public ::testing::Test {
  protected:
    TempTree tree;
    WorkingDirectory here{tree.root()};
};

std::string repeated(const std::string& line, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += line;
    return all;
}

TEST_F(LineReportTest, EmptyReportAndAFileThatVanishedBeforeItsRow) {
    tree.write("A.ASM", "a\n");
    tree.write("B.ASM", "b\n;\n");
    std::string out;
    {
        FileList list;
        ASSERT_TRUE(start_file_list(list));
        out_capture_begin();
        report_line_counts(list, ReportForm::designed);
        EXPECT_EQ(out_capture_end(),
                  crlf(sjis("                                      総行数 実行文 ｺﾒﾝﾄ行 "
                            "ｺﾒﾝﾄ付実行文 空行\n\nトータル                                   "
                            "0      0      0            0    0\n")));
        ASSERT_TRUE(collect_files("", "*.ASM", list));
        // The entry is already in the list, so the file is missed only when the report comes to
        // open it. It gets no row and adds nothing to the total, which is B.ASM's 2, 1 and 1
        // alone.
        tree.remove("A.ASM");
        out_capture_begin();
        report_line_counts(list, ReportForm::designed);
        out = out_capture_end();
    }
    heap_release_all();
    EXPECT_EQ(out, crlf(sjis("                                      総行数 実行文 ｺﾒﾝﾄ行 "
                             "ｺﾒﾝﾄ付実行文 空行\n"
                             "                         B       .ASM      2      1      1"
                             "            0    0\n\nトータル                                   "
                             "2      1      1            0    0\n")));
    // The missing file is told of as a host problem instead.
    EXPECT_EQ(host_problem_count(), 1);
}

// A printf width is a minimum: the 7 digits of 1000000 overrun the 6 of the total and the 4 of the
// blank lines, and are written in full.
TEST_F(LineReportTest, CountsWiderThanTheirFieldsMoveTheRestOfTheRow) {
    tree.write("A.ASM", repeated("\n", 1'000'000));
    std::string out;
    {
        FileList list;
        ASSERT_TRUE(start_file_list(list));
        ASSERT_TRUE(collect_files("", "*.ASM", list));
        out_capture_begin();
        report_line_counts(list, ReportForm::designed);
        out = out_capture_end();
    }
    heap_release_all();
    // Skips the header, which ends at the first CRLF.
    EXPECT_EQ(out.substr(out.find("\r\n") + 2),
              crlf(sjis("                         A       .ASM 1000000      0      0            0 "
                        "1000000\n\nトータル                              1000000      0      0"
                        "            0 1000000\n")));
}

}  // namespace

}  // namespace vimro
