// What only a POSIX host has: descriptors reused by number, a pipe through the
// links of /dev/fd.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/testing.h"
#include "platform/text_stream.h"
#include "tests/temp_tree.h"

namespace {

bool descriptor_open(std::intptr_t fd) { return fcntl(static_cast<int>(fd), F_GETFD) != -1; }

TEST(TextStreamPosix, AStreamClosesItsFileOnceWhenItGoesOrOpensAgain) {
    TempTree tree;
    WorkingDirectory here(tree.root());
    tree.write("A", "a\n");
    tree.write("B", "b\n");
    std::intptr_t first = -1;
    {
        TextStream stream;
        ASSERT_TRUE(text_open(stream, "A", LineEnds::drop_every_cr));
        first = stream.handle;
        ASSERT_TRUE(text_open(stream, "B", LineEnds::drop_every_cr));  // A's file is closed
        EXPECT_FALSE(descriptor_open(first));
        EXPECT_TRUE(descriptor_open(stream.handle));
        first = stream.handle;
    }
    EXPECT_FALSE(descriptor_open(first));  // closed as the stream went
    int reused = -1;
    {
        TextStream stream;
        ASSERT_TRUE(text_open(stream, "A", LineEnds::drop_every_cr));
        text_close(stream);
        reused = open("/dev/null", O_RDONLY);  // takes the number just given back
    }
    EXPECT_TRUE(descriptor_open(reused));  // a closed stream closes nothing more
    close(reused);
}

TEST(TextStreamPosix, AHostPathMayReachAPipeThroughLinks) {
    reset_platform_state();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "piped\r\n", 7), 7);
    close(ends[1]);
    std::string path = "/dev/fd/" + std::to_string(ends[0]);  // /dev/fd is a link
    TextStream stream;
    ASSERT_TRUE(text_open(stream, path, LineEnds::drop_cr_before_lf));
    std::string_view bytes;
    ASSERT_TRUE(text_read_block(stream, bytes));
    EXPECT_EQ(bytes, "piped\n");
    EXPECT_FALSE(text_read_block(stream, bytes));
    text_close(stream);
    close(ends[0]);
}

}  // namespace
