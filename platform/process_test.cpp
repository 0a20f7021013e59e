#include "platform/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/host/host_report.h"
#include "platform/std_output.h"
#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

// The host itself out of memory (a directory stream's buffer, say), after some output.
int host_runs_out(int, char**) {
    write_line("listed so far");
    report_host_problem("./SUB", ENOMEM);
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

// Every problem one line: the bytes that would break it, and no other, escaped.
TEST(Host, APathOnStandardErrorShowsItsControlBytesEscaped) {
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {"./SUB/X.ASM", "./SUB/X.ASM"},
        {"./A\nB\tC\rD", "./A\\nB\\tC\\rD"},
        {std::string("./\x00\x01\x1b\x1f\x7f", 7), "./\\x00\\x01\\x1b\\x1f\\x7f"},
        {"a:\\SUB\\X.ASM", "a:\\SUB\\X.ASM"},  // a backslash stays one
        {"./x\\\n", "./x\\\\n"},
        {" ~\x80\x95\x5c\xff", " ~\x80\x95\x5c\xff"},  // Shift-JIS and UTF-8 bytes pass
    };
    for (const auto& c : cases) EXPECT_EQ(path_for_message(c.path), c.shown) << c.shown;
}

}  // namespace
