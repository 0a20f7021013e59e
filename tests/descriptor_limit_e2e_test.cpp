// vimro where the process may hold only a few descriptors: the files that the
// workers would read wait for descriptors instead of failing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/run_program.h"
#include "tests/sanitizers.h"
#include "tests/temp_tree.h"

namespace {

// Files large enough to be counted by the workers, most in one directory, a
// few in a subdirectory; the report on every CPU and on one, with at most
// limit descriptors (0: as many as the test has).
RunResult vimro_with_descriptors(const TempTree& tree, unsigned limit, const char* form) {
    RunOptions options;
    options.working_directory = tree.root();
    options.descriptor_limit = limit;
    std::vector<std::string> arguments = {"*.ASM"};
    if (form != nullptr) arguments.insert(arguments.begin(), form);
    return run_on_every_cpu_and_one(VIMRO_PATH, arguments, options);
}

TEST(DescriptorLimit, VimroCountsEveryFileFromEightDescriptorsAsFromAllOfThem) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own";
#endif
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += "\tmov\tax,bx\t; c\n";
    for (int file = 0; file < 60; ++file) {
        char name[32];
        std::snprintf(name, sizeof name, file < 50 ? "F%03d.ASM" : "SUB/F%03d.ASM", file);
        tree.write(name, lines + std::string(static_cast<std::size_t>(file), '\n'));
    }
    for (const char* form : {static_cast<const char*>(nullptr), "--json"}) {
        RunResult whole = vimro_with_descriptors(tree, 0, form);
        ASSERT_EQ(whole.status, 0) << whole.err;
        // Standard input, output and error, the drive root, the directories
        // on the way: a few left for the files.
        for (unsigned limit : {8u, 16u}) {
            RunResult few = vimro_with_descriptors(tree, limit, form);
            EXPECT_EQ(few.status, 0) << limit << ": " << few.err;
            EXPECT_EQ(few.err, "") << limit;
            EXPECT_TRUE(few.out == whole.out) << limit;
        }
    }
}

}  // namespace
