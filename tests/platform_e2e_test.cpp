// How the programs meet the host's own problems: a full disk, unreadable
// directories and files, and their own output file.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

TEST(HostProblems, AFailedWriteEndsTheProgramWithStatusOne) {
    TempTree tree;
    tree.write("A.ASM", "x\n");
    tree.write("T.TXT", "AAA\n");
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        const char* name;
    };
    const Case cases[] = {
        {VIMRO_PATH, {}, "vimro"},
        {VIMRO_PATH, {"*.ASM"}, "vimro"},
        {DUNEX_PATH, {"*.ASM"}, "dunex"},
        {MOXI_PATH, {"T.TXT"}, "MOXI"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.working_directory = tree.root();
        options.stdout_path = "/dev/full";
        options.input = "_KNJ_000\n";
        RunResult result = run_program(c.program, c.arguments, options);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, std::string(c.name) + ": write error: No space left on device\n");
    }
}

TEST(HostProblems, UnreadableDirectoriesAndFilesAreReportedAndTheRunGoesOn) {
    if (!permissions_can_be_tested()) GTEST_SKIP() << "no unprivileged user to run as";
    TempTree tree;
    tree.write("A.ASM", "a\n");
    tree.write("LOCKED/X.ASM", "x\n");
    tree.write("SHUT.ASM", "s\n");
    tree.write("Z/Z.ASM", "z\n");
    tree.chmod("LOCKED", 0);
    tree.chmod("SHUT.ASM", 0);
    RunOptions options;
    options.working_directory = tree.root();
    options.unprivileged = true;

    RunResult vimro = run_program(VIMRO_PATH, {"*.ASM"}, options);
    EXPECT_EQ(vimro.status, 1);
    EXPECT_EQ(vimro.err,
              "vimro: ./LOCKED: Permission denied\n"
              "vimro: ./SHUT.ASM: Permission denied\n");
    EXPECT_NE(vimro.out.find("A       .ASM      1"), std::string::npos);
    EXPECT_NE(vimro.out.find("Z       .ASM      1"), std::string::npos);
    EXPECT_EQ(vimro.out.find("SHUT"), std::string::npos);

    RunResult dunex = run_program(DUNEX_PATH, {"*.ASM"}, options);
    EXPECT_EQ(dunex.status, 1);
    EXPECT_EQ(dunex.err,
              "dunex: ./SHUT.ASM: Permission denied\n"
              "dunex: ./LOCKED: Permission denied\n");
    EXPECT_EQ(dunex.out,
              "\f   \r\n\\A.ASM\r\n      1: a\r\n"
              "\f   \r\n\\SHUT.ASM\r\n   "
              "\f   \r\n\\Z\\Z.ASM\r\n      1: z\r\n");
}

TEST(HostProblems, TheProgramsOwnOutputFileIsNeverFound) {
    TempTree tree;
    tree.write("A.TXT", "a\n");
    RunOptions options;
    options.working_directory = tree.root();
    options.stdout_path = tree.path("LIST.TXT");
    RunResult result = run_program(DUNEX_PATH, {"*.TXT"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(tree.path("LIST.TXT")), "\f   \r\n\\A.TXT\r\n      1: a\r\n");
}

}  // namespace
