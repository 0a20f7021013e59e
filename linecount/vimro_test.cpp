#include "linecount/vimro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/allocation_failure.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace vimro {

namespace {

TEST(Vimro, EveryFailedAllocationWritesItsMessageAndEndsWithStatusOne) {
    TempTree tree;
    tree.write("A.ASM", "\tnop\n; note\n\n");
    tree.write("SUB/A.ASM", "x\n");
    tree.write("SUB/DEEP/B.ASM", "\tmov\tax,1\t; one\n");
    tree.write("SUB/NOTE.TXT", "not counted\n");
    std::string large;  // large enough to be counted by a worker
    for (int i = 0; i < 2000; ++i) large += "\tnop\n";
    tree.write("SUB/LARGE.ASM", large);
    const LinkedProgram vimro{vimro_main, "vimro", out_of_memory_message};
    const std::string collecting = crlf(sjis("ファイル名抽出中・・・\n"));
    const std::string no_memory = crlf(sjis("メモリが足りません\n"));
    // On every CPU a failure may meet a worker counting a file; on one alone
    // the files are counted without workers.
    for (bool one_cpu : {false, true}) {
        RunOptions options;
        options.working_directory = tree.root();
        if (one_cpu) options.cpus = {first_usable_cpu()};
        std::vector<std::string> outputs =
            expect_every_allocation_failure_ends_the_run(vimro, {"*.ASM"}, options);
        ASSERT_FALSE(outputs.empty());
        EXPECT_EQ(outputs.front(), no_memory);  // the head sentinel
        // During the walk, and during the report, after some of its rows.
        EXPECT_NE(std::find(outputs.begin(), outputs.end(), collecting + no_memory), outputs.end());
        EXPECT_GT(outputs.back().size(), collecting.size() + no_memory.size());
    }
}

}  // namespace

}  // namespace vimro
