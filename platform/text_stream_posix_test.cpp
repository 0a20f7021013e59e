// What only a POSIX host reaches: a pipe through the links of /dev/fd.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/host.h"
#include "platform/text_stream.h"

namespace {

TEST(TextStreamPosix, AHostPathMayReachAPipeThroughLinks) {
    reset_platform_state();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "piped\r\n", 7), 7);
    close(ends[1]);
    std::string path = "/dev/fd/" + std::to_string(ends[0]);  // /dev/fd is a link
    TextStream stream;
    ASSERT_TRUE(text_open(stream, path, LineEnds::drop_cr_before_lf));
    std::string spill;
    std::string_view line;
    ASSERT_TRUE(text_read_whole_line(stream, spill, line));
    EXPECT_EQ(line, "piped\n");
    EXPECT_FALSE(text_read_whole_line(stream, spill, line));
    text_close(stream);
    close(ends[0]);
}

}  // namespace
