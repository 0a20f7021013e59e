// The programs under a low limit of open files (ulimit -n), as find meets it:
// the walk gives back the descriptors it holds for speed and finishes.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

// The sanitizers' runtime tests memory through a pipe of its own, and does so
// as each worker starts: a sanitized run has two descriptors more, and counts
// on one CPU where descriptors are as few as a program's own files need.
#ifdef __SANITIZE_ADDRESS__
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// 60 levels with a file at each, and every tenth level a side directory, so
// that the walk climbs back up and enters another directory below one it gave back.
void write_deep_tree(const TempTree& tree) {
    std::string directory;
    for (int level = 1; level <= 60; ++level) {
        directory += "L" + std::to_string(level) + "/";
        tree.write(directory + "F" + std::to_string(level) + ".ASM", "\tnop\n; level\n");
        if (level % 10 == 0) tree.write(directory + "SIDE/S.ASM", "\tnop\n\n");
    }
}

TEST(OpenFiles, ADeepTreeIsWalkedToItsEndUnderSixteenDescriptors) {
    TempTree tree;
    write_deep_tree(tree);
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        const char* last;  // the deepest file, as the output shows it
    };
    const Case cases[] = {
        {VIMRO_PATH, {"*.ASM"}, "F60     .ASM      2"},
        {VIMRO_PATH, {"--json", "*.ASM"}, "L60/F60.ASM"},
        {DUNEX_PATH, {"*.ASM"}, "L59\\L60\\F60.ASM\r\n      1: \tnop\r\n"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.working_directory = tree.root();
        RunResult unlimited = run_program(c.program, c.arguments, options);
        ASSERT_EQ(unlimited.status, 0) << c.program << unlimited.err;
        ASSERT_NE(unlimited.out.find(c.last), std::string::npos) << unlimited.out;
        options.open_files = 16;
        RunResult limited = run_on_every_cpu_and_one(c.program, c.arguments, options);
        EXPECT_EQ(limited.status, 0) << c.program;
        EXPECT_EQ(limited.err, "") << c.program;
        EXPECT_EQ(limited.out, unlimited.out) << c.program;
    }
}

// The standard three and as many as the program's own files need: one for the
// walk, the listed file, the table; three for the written table (its
// directory, the directory's lock and the temporary file).
TEST(OpenFiles, EachProgramNeedsNoMoreDescriptorsThanItsOwnFiles) {
    TempTree tree;
    write_deep_tree(tree);
    tree.write("T.TXT", "ZERO\nONE\n");
    const std::string source = "\tmov\t\x8a\xbf\x8e\x9a,1\r\n";  // 漢字 as an identifier
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        std::string input;
        unsigned own_files;
    };
    const Case cases[] = {
        {VIMRO_PATH, {"*.ASM"}, "", 1},
        {DUNEX_PATH, {"-2", "*.ASM"}, "", 1},
        {MOXI_PATH, {"t.txt"}, "_KNJ_001 _KNJ_000\n", 1},
        {ZEB_PATH, {"L1\\OUT.TXT"}, source, 3},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.working_directory = tree.root();
        options.input = c.input;
        RunResult unlimited = run_program(c.program, c.arguments, options);
        ASSERT_EQ(unlimited.status, 0) << c.program << unlimited.err;
        std::string written = read_file(tree.path("L1/OUT.TXT"));
        options.open_files = 3 + c.own_files + (sanitized ? 2 : 0);
        if (sanitized) options.cpus = {first_usable_cpu()};
        RunResult limited = run_on_every_cpu_and_one(c.program, c.arguments, options);
        EXPECT_EQ(limited.status, 0) << c.program;
        EXPECT_EQ(limited.err, "") << c.program;
        EXPECT_EQ(limited.out, unlimited.out) << c.program;
        EXPECT_EQ(read_file(tree.path("L1/OUT.TXT")), written) << c.program;
    }
}

// Files large enough to be counted by the workers, most in one directory, a
// few in a subdirectory; the report on every CPU and on one, with at most
// limit descriptors (0: as many as the test has).
RunResult vimro_with_open_files(const TempTree& tree, unsigned limit, const char* form) {
    RunOptions options;
    options.working_directory = tree.root();
    options.open_files = limit;
    std::vector<std::string> arguments = {"*.ASM"};
    if (form != nullptr) arguments.insert(arguments.begin(), form);
    return run_on_every_cpu_and_one(VIMRO_PATH, arguments, options);
}

// The report under each limit is the report with no limit, without a message.
void expect_whole_under_limits(const TempTree& tree, const char* form,
                               std::initializer_list<unsigned> limits) {
    RunResult whole = vimro_with_open_files(tree, 0, form);
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (unsigned limit : limits) {
        RunResult few = vimro_with_open_files(tree, limit, form);
        EXPECT_EQ(few.status, 0) << limit << ": " << few.err;
        EXPECT_EQ(few.err, "") << limit;
        EXPECT_TRUE(few.out == whole.out) << limit;
    }
}

// The files that the workers would read wait for descriptors instead of
// failing: each is opened in its turn once the files before it are closed.
TEST(OpenFiles, VimroCountsEveryFileFromEightDescriptorsAsFromAllOfThem) {
    if (sanitized) GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own";
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += "\tmov\tax,bx\t; c\n";
    for (int file = 0; file < 60; ++file) {
        char name[32];
        std::snprintf(name, sizeof name, file < 50 ? "F%03d.ASM" : "SUB/F%03d.ASM", file);
        tree.write(name, lines + std::string(static_cast<std::size_t>(file), '\n'));
    }
    // Standard input, output and error, the drive root, the directories on
    // the way: a few left for the files.
    for (const char* form : {static_cast<const char*>(nullptr), "--json"}) {
        expect_whole_under_limits(tree, form, {8u, 16u});
    }
}

// Each directory whose files the workers open keeps a descriptor of its own
// until its files are counted: with more directories than the limit leaves
// for that, the walk waits for one to be let go, or leaves a directory's
// files to be opened by their paths in their turn.
TEST(OpenFiles, VimroHoldsNoMoreDirectoriesThanItsDescriptorsLeaveRoomFor) {
    if (sanitized) GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own";
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "\tmov\tax,bx\t; c\n";
    for (int directory = 0; directory < 40; ++directory) {
        for (int file = 0; file < 3; ++file) {
            char name[32];
            std::snprintf(name, sizeof name, "D%02d/F%d.ASM", directory, file);
            tree.write(name, lines + std::string(static_cast<std::size_t>(directory), '\n'));
        }
    }
    expect_whole_under_limits(tree, nullptr, {20u, 30u, 48u, 80u});
}

// Where the listings are read ahead (from 256 descriptors on), a directory is
// held by its path and opened by the thread that counts its first file: with
// more directories of a file or two than the limit leaves room for, the
// walk still waits for one to be let go, and a thread that finds no
// descriptor for a directory leaves its files to their paths.
TEST(OpenFiles, VimroHoldsDirectoriesByTheirPathsWithinTheLimit) {
    if (sanitized) GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own";
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "\tmov\tax,bx\t; c\n";
    for (int directory = 0; directory < 600; ++directory) {
        char name[32];
        std::snprintf(name, sizeof name, "D%02d/S%02d/F%03d.ASM", directory / 20, directory % 20,
                      directory);
        tree.write(name, lines + std::string(static_cast<std::size_t>(directory % 50), '\n'));
    }
    expect_whole_under_limits(tree, nullptr, {256u, 300u});
}

// dunex lists the files on its workers, each opened in the directory held
// for it: under a few descriptors it holds fewer directories, waits for one
// to be let go, or lists a file by its path in its turn; the listing is the
// same, on every CPU and on one.
TEST(OpenFiles, DunexListsEveryFileUnderFewDescriptorsAsUnderAllOfThem) {
    if (sanitized) GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own";
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "\tmov\tax,bx\t; c\n";
    for (int directory = 0; directory < 30; ++directory) {
        for (int file = 0; file < 4; ++file) {
            char name[32];
            std::snprintf(name, sizeof name, "D%02d/F%d.ASM", directory, file);
            tree.write(name, lines + std::string(static_cast<std::size_t>(directory), '\n'));
        }
    }
    RunOptions options;
    options.working_directory = tree.root();
    RunResult whole = run_program(DUNEX_PATH, {"*.ASM"}, options);
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (unsigned limit : {8u, 12u, 16u, 24u, 48u}) {
        options.open_files = limit;
        RunResult few = run_on_every_cpu_and_one(DUNEX_PATH, {"*.ASM"}, options);
        EXPECT_EQ(few.status, 0) << limit << ": " << few.err;
        EXPECT_EQ(few.err, "") << limit;
        EXPECT_TRUE(few.out == whole.out) << limit;
    }
}

}  // namespace
