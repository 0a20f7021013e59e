/*
 * Runs a small linked program to check that a reported ENOMEM ends the run at once with status 1.
 * The output so far is kept, the program's own line follows if it has one, and standard error
 * speaks of memory, not of ./SUB.
 */
#include "platform/host.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/host_report.h"
#include "platform/std_output.h"
#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

// The host itself out of memory (a directory stream's buffer, say), after some output.
int host_runs_out(int, char**) {
    write_line("listed so far");
    report_host_problem("./SUB", ENOMEM);
    // Reached only if the report returned; the exact comparison of out would then fail.
    write_line("never written");
    return 0;
}

TEST(Host, TheHostRunningOutOfMemoryEndsTheProgramAsAFailedAllocationDoes) {
    SKIP_UNLESS_POSIX("a linked program run in a forked child");
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    struct Case {
        const char* own_line;
        const char* out;
    };
    const Case cases[] = {
        {nullptr, "listed so far\r\n"},
        {"NO MEMORY", "listed so far\r\nNO MEMORY\r\n"},
    };
    for (const Case& c : cases) {
        RunResult result = run_linked({host_runs_out, "prog", c.own_line}, {}, options, -1);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "prog: out of memory\n");
    }
}

}  // namespace
