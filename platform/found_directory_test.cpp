#include "platform/found_directory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "tests/temp_tree.h"

namespace {

// A found file swapped for a link between its search and its open, on
// whichever thread opens it: the link is not followed, and its reason is
// the host's. The file beside it, and the one the link points to outside
// the directory, open as regular files.
TEST(FoundDirectory, AFileSwappedForALinkAfterItsSearchIsNotOpened) {
    SKIP_UNLESS_POSIX("symbolic links");
    TempTree tree;
    tree.write("OUT/F.ASM", "outside\n");
    tree.write("IN/A.ASM", "a\n");
    tree.write("IN/F.ASM", "f\n");
    WorkingDirectory here(tree.root());
    TransferArea area;
    set_transfer_area(&area);
    ASSERT_TRUE(find_first("IN\\*.ASM", 0));
    FoundDirectory directory;
    FoundAnchor anchor;
    ASSERT_TRUE(hold_found_directory(area, anchor, directory));
    ASSERT_TRUE(open_held_directory(directory));
    set_transfer_area(nullptr);
    tree.remove("IN/F.ASM");
    tree.symlink("../OUT/F.ASM", "IN/F.ASM");
    testing::internal::CaptureStderr();
    OpenedFile file;
    std::uint64_t size = 0;
    EXPECT_FALSE(open_found_file(directory, "F.ASM", file, size));
    EXPECT_EQ(file.problem, "Too many levels of symbolic links");
    EXPECT_FALSE(file.short_of_handles);
    OpenedFile beside;
    EXPECT_TRUE(open_found_file(directory, "A.ASM", beside, size));
    EXPECT_EQ(size, 2u);
    TextStream stream;
    text_start(stream, beside, LineEnds::keep_every_byte);
    text_close(stream);
    release_found_directory(directory);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dos: ./IN/F.ASM: Too many levels of symbolic links\n");
    reset_platform_state();
}

}  // namespace
