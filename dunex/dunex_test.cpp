#include "dunex/dunex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/allocation_failure.h"
#include "tests/temp_tree.h"

namespace dunex {

namespace {

TEST(Dunex, EveryFailedAllocationEndsTheListingWithStatusOne) {
    TempTree tree;
    tree.write("A.TXT", "one\ntwo\n");
    // At -L40 these 300 bytes fold into eight rows, the last of 20.
    tree.write("SUB/B.TXT", std::string(300, 'b') + "\n");
    tree.write("SUB/DEEP/C.TXT", "c\n");
    RunOptions options;
    options.working_directory = tree.root();
    const LinkedProgram dunex{dunex_main, "dunex", nullptr};
    std::vector<std::string> outputs =
        expect_every_allocation_failure_ends_the_run(dunex, {"-L40", "*.TXT", "*.*"}, options);
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs.front(), "");
    EXPECT_NE(outputs.back(), "");  // some files were listed before
}

// A file cut into pieces: a worker whose memory runs out hands its piece to
// the writing thread, and the listing is whole; else the run ends as out of
// memory, with what it wrote kept.
TEST(Dunex, EveryFailedAllocationOfAListingInPiecesEndsItWholeOrWithStatusOne) {
    TempTree tree;
    std::string text;
    for (int k = 0; k < 300; ++k) text += "\tmov\tax," + std::to_string(k) + "\r\n";
    tree.write("BIG.ASM", text);
    RunOptions options;
    options.working_directory = tree.root();
    set_text_piece_bytes(4 * 256);
    const LinkedProgram dunex{dunex_main, "dunex", nullptr};
    std::vector<std::string> outputs = expect_every_allocation_failure_ends_the_run(
        dunex, {"--page", "9", "-L6", "BIG.ASM"}, options);
    set_text_piece_bytes(0);
    ASSERT_FALSE(outputs.empty());
}

// With files enough for the workers: an allocation refused on a worker is
// its file listed in its turn by the main thread, one refused there the end.
TEST(Dunex, EveryFailedAllocationOnTheWorkersEndsTheListingOrListsItWhole) {
    TempTree tree;
    for (int file = 0; file < 24; ++file) {
        tree.write((file < 16 ? "D/F" : "D/SUB/F") + std::to_string(file) + ".TXT",
                   std::string(static_cast<std::size_t>(file) * 40, 'x') + "\n" +
                       std::to_string(file) + "\n");
    }
    RunOptions options;
    options.working_directory = tree.root();
    const LinkedProgram dunex{dunex_main, "dunex", nullptr};
    std::vector<std::string> outputs =
        expect_every_allocation_failure_ends_the_run(dunex, {"-L30", "*.TXT"}, options);
    ASSERT_FALSE(outputs.empty());
}

}  // namespace

}  // namespace dunex
