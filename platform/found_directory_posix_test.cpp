// The found directories of POSIX hosts, where a directory may be held by its
// path and opened by another thread.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/found_directory.h"
#include "platform/host/host_directory.h"
#include "platform/testing.h"
#include "tests/temp_tree.h"

namespace {

// A directory whose descriptor the search does not hold (its listing read
// ahead, or its descriptor given back) is held by its path below the drive's
// root and opened by the thread that counts it first: as it stands then, and
// never through a link. Renamed away or swapped for a link out of the tree
// after the search, it does not open, and nothing outside is opened.
TEST(FoundDirectory, ADirectoryHeldByItsPathOpensAsItStandsAtItsOpen) {
    enum class Change { none, renamed_away, linked_outside };
    for (Change change : {Change::none, Change::renamed_away, Change::linked_outside}) {
        TempTree tree;
        tree.write("OUT/SUB/F.ASM", "outside\n");
        tree.write("IN/SUB/F.ASM", "f\n");
        WorkingDirectory here(tree.root());
        TransferArea area;
        set_transfer_area(&area);
        ASSERT_TRUE(find_first("IN\\SUB\\*.ASM", 0));
        // The descriptors the search holds are given back, as at the limit.
        out_of_descriptors(EMFILE);
        FoundDirectory directory;
        FoundAnchor anchor;
        ASSERT_TRUE(hold_found_directory(area, anchor, directory));
        set_transfer_area(nullptr);
        EXPECT_EQ(directory.handle, -1) << "the searching thread opened it";
        std::filesystem::path in(tree.path("IN"));
        if (change != Change::none) std::filesystem::rename(in, tree.path("GONE"));
        if (change == Change::linked_outside) tree.symlink("OUT", "IN");
        bool opened = open_held_directory(directory);
        EXPECT_EQ(opened, change == Change::none);
        if (opened) {
            OpenedFile file;
            std::uint64_t size = 0;
            EXPECT_TRUE(open_found_file(directory, "F.ASM", file, size));
            EXPECT_EQ(size, 2u);
            TextStream stream;
            text_start(stream, file, LineEnds::keep_every_byte);
            text_close(stream);
        }
        release_found_directory(directory);
        reset_platform_state();
    }
}

}  // namespace
