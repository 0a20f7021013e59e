#include "platform/std_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StdOutput, LineFeedsGoOutAsCrLfAndCrPasses) {
    out_capture_begin();
    out_text("a\nb\rc\n");
    out_byte('\n');
    write_line("line");
    write_line("ends\n");
    EXPECT_EQ(out_capture_end(), "a\r\nb\rc\r\n\r\nline\r\nends\r\n\r\n");
}

TEST(StdOutput, FormatsAsPrintfDoes) {
    out_capture_begin();
    out_printf("%-25s|%-8s.%-3s|%6d|%12d|%4d\n", "a:\\", "MAIN", "", -32768, 0, 12345);
    out_printf("%4d: %s\n", 7, "text");
    out_printf("%s %c%%\n", "a long field wider than its width", 'x');
    out_decimal(-5, 4);
    EXPECT_EQ(out_capture_end(),
              "a:\\                      |MAIN    .   "
              "|-32768|           0|12345\r\n"
              "   7: text\r\n"
              "a long field wider than its width x%\r\n"
              "  -5");
}

TEST(StdOutput, LongWritesPassWhole) {
    std::string big(300000, 'x');
    big[100000] = '\n';
    out_capture_begin();
    out_text(big);
    std::string out = out_capture_end();
    ASSERT_EQ(out.size(), big.size() + 1);
    EXPECT_EQ(out.substr(99999, 4), "x\r\nx");
}

}  // namespace
