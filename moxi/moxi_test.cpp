#include "moxi/moxi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/allocation_failure.h"
#include "tests/temp_tree.h"

namespace moxi {

namespace {

TEST(Moxi, EveryFailedAllocationEndsTheFilterWithStatusOne) {
    TempTree tree;
    tree.write("T.TXT", "AAA\r\nABC\r\n");
    RunOptions options;
    options.working_directory = tree.root();
    std::string long_line;
    for (int i = 0; i < 5000; ++i) long_line += "_KNJ_001 ";
    options.input = "x=_KNJ_000;\r\n" + long_line + "\n_KNJ_001\n";
    const LinkedProgram moxi{moxi_main, "MOXI", nullptr};
    // On every CPU a failure may meet a worker restoring a piece; on one alone
    // the input is restored without workers.
    for (bool one_cpu : {false, true}) {
        if (one_cpu) options.cpus = {first_usable_cpu()};
        std::vector<std::string> outputs =
            expect_every_allocation_failure_ends_the_run(moxi, {"T.TXT"}, options);
        ASSERT_FALSE(outputs.empty());
        EXPECT_EQ(outputs.front(), "");
    }
}

}  // namespace

}  // namespace moxi
