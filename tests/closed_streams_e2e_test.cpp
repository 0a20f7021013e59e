// A standard stream the program was started without: reading or writing it is
// a host problem, on POSIX and on Windows alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

// Starts the programs with descriptor 0 or 1 closed and checks that they end with status 1 and one
// line naming the failure. Both tests take their options from in_tree, so that tables and patterns
// are looked up in the fixture tree, and then name the descriptor to close before run_program
// starts the child.
constexpr int standard_input = 0;
constexpr int standard_output = 1;

RunOptions in_tree(const TempTree& tree) {
    RunOptions options;
    options.working_directory = tree.root();
    return options;
}

TEST(StandardStreams, AClosedStandardInputIsAReadErrorNotTheFileOpenedFirst) {
    TempTree tree;
    // POSIX open gives the lowest free descriptor, so with 0 closed the table could land there;
    // its own _KNJ_000 line would then pass for input.
    tree.write("T.TXT", "AAA\n_KNJ_000\n");
    RunOptions options = in_tree(tree);
    options.closed = {standard_input};
    RunResult result = run_program(MOXI_PATH, {"T.TXT"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");  // the table was not read as the input
    EXPECT_EQ(result.err, "MOXI: standard input: Bad file descriptor\n");
}

TEST(StandardStreams, WritingAClosedStandardOutputEndsTheProgramWithStatusOne) {
    TempTree tree;
    tree.write("A.ASM", "x\n");
    tree.write("T.TXT", "AAA\n");
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        const char* name;
    };
    const Case cases[] = {
        {VIMRO_PATH, {"*.ASM"}, "vimro"},
        {DUNEX_PATH, {"*.ASM"}, "dunex"},
        {MOXI_PATH, {"T.TXT"}, "MOXI"},
    };
    for (const Case& c : cases) {
        RunOptions options = in_tree(tree);
        // Only a program with something to write meets the closed descriptor: A.ASM serves the
        // patterns, this line MOXI.
        options.input = "_KNJ_000\n";
        options.closed = {standard_output};
        RunResult result = run_program(c.program, c.arguments, options);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, std::string(c.name) + ": write error: Bad file descriptor\n");
    }
}

}  // namespace
