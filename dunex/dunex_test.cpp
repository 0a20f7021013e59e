/*
 * Runs the program through dunex_main over three small files with failing allocations, then looks
 * at the outputs gathered from the runs: the first is empty, the last is not.
 */
#include "dunex/dunex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace

}  // namespace dunex
