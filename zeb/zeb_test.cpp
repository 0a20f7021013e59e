#include "zeb/zeb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/allocation_failure.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// Every allocation comes before the writing: a run that runs out of memory
// leaves standard output empty and writes no table.
TEST(Zeb, EveryFailedAllocationEndsTheRunBeforeAnythingIsWritten) {
    TempTree tree;
    tree.make_dir("Sub");
    RunOptions options;
    options.working_directory = tree.root();
    options.input = crlf(sjis("開始:\tmov\tax,合計値 ; 合計値\n\tdb\t'表示'\n")) +
                    std::string(40, 'a') + sjis("長い名前の識別子は二つの記録になる") + "\r\n";
    const LinkedProgram zeb{zeb::zeb_main, "ZEB", nullptr};
    std::vector<std::string> outputs =
        expect_every_allocation_failure_ends_the_run(zeb, {"SUB\\T.TXT"}, options);
    ASSERT_FALSE(outputs.empty());
    for (const std::string& out : outputs) EXPECT_EQ(out, "");
}

}  // namespace
