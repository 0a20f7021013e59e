// The four programs under the host's small limits: a small stack, and an
// address space from the least that the loader needs up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sanitizers.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

constexpr std::size_t kibibyte = 1024;

// A program's run in the tree, as the user runs it; before each run the
// tree is put back as it was (ZEB writes its table).
struct LimitedRun {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    std::string input;
    std::string out_of_memory_line;  // the program's own on standard output, or empty
    std::function<void(const TempTree&)> reset;
};

RunResult run_limited(const TempTree& tree, const LimitedRun& run, const RunOptions& limits) {
    if (run.reset) run.reset(tree);
    RunOptions options = limits;
    options.working_directory = tree.root();
    options.input = run.input;
    return run_program(run.program, run.arguments, options);
}

// What each program is given: a tree of a few levels, 60 deep in one place,
// for vimro and dunex; a table and a source with placeholders for MOXI; a
// source with kanji names for ZEB.
void write_fixture(const TempTree& tree) {
    tree.write("A.ASM", "\tnop\r\n; c\r\n");
    tree.write("SUB/B.ASM", "\tmov\tax,bx\r\n\r\n");
    std::string deep = "DEEP";
    for (int level = 0; level < 60; ++level) deep += "/D" + std::to_string(level);
    tree.write(deep + "/C.ASM", "\tret\r\n");
    tree.write("T.TXT", sjis("漢字\r\n値\r\n"));
}

std::vector<LimitedRun> every_program() {
    std::string placeholders;
    for (int line = 0; line < 200; ++line) placeholders += "\tmov\t_KNJ_000,_KNJ_001\r\n";
    return {
        {"vimro", VIMRO_PATH, {"*.ASM"}, "", crlf(sjis("メモリが足りません\n")), nullptr},
        {"dunex", DUNEX_PATH, {"*.ASM"}, "", "", nullptr},
        {"MOXI", MOXI_PATH, {"T.TXT"}, placeholders, "", nullptr},
        {"ZEB",
         ZEB_PATH,
         {"Z.TXT"},
         sjis("\tmov\t漢字,ax\r\n\tcall\t値\r\n"),
         "",
         [](const TempTree& tree) { unlink(tree.path("Z.TXT").c_str()); }},
    };
}

TEST(HostLimits, EveryProgramGivesItsWholeOutputOnA64KiBStack) {
    TempTree tree;
    write_fixture(tree);
    // 3000 levels for the walks, and enough files and input for the workers
    // to take part.
    tree.deep_tree("LEVELS", 3000, "F.ASM", "x\r\n", 500);
    for (int file = 0; file < 300; ++file) {
        char name[32];
        std::snprintf(name, sizeof name, "MANY/F%03d.ASM", file);
        tree.write(name, std::string(static_cast<std::size_t>(file), '\n'));
    }
    std::vector<LimitedRun> runs = every_program();
    std::string input;
    while (input.size() < 1'500'000) input += runs[2].input;
    runs[2].input = input;
    // And beside a build, a line at a time.
    runs.push_back({"MOXI", MOXI_PATH, {"--follow", "T.TXT"}, input, "", nullptr});
    RunOptions small_stack;
    small_stack.stack_kib = 64;
    for (const LimitedRun& run : runs) {
        RunResult whole = run_limited(tree, run, RunOptions());
        ASSERT_EQ(whole.status, 0) << run.name << ": " << whole.err;
        RunResult limited = run_limited(tree, run, small_stack);
        EXPECT_EQ(limited.status, 0) << run.name;
        EXPECT_EQ(limited.err, whole.err) << run.name;
        EXPECT_TRUE(limited.out == whole.out) << run.name;
    }
}

// The dynamic loader's own failure, before the program runs: it could not
// map a library, or the first thread's TLS.
bool loader_failed(const RunResult& result) {
    return result.status == 127 && result.out.empty() &&
           (result.err.find("error while loading shared libraries") != std::string::npos ||
            result.err.find("cannot allocate TLS data structures") != std::string::npos);
}

// The output of a run that ran out of memory: what the whole run writes, up to
// some place, then the program's own line.
bool ends_as_out_of_memory(const LimitedRun& run, const RunResult& whole, const RunResult& result) {
    if (result.status != 1 || result.err != std::string(run.name) + ": out of memory\n") {
        return false;
    }
    const std::string& line = run.out_of_memory_line;
    if (result.out.size() < line.size() ||
        result.out.compare(result.out.size() - line.size(), line.size(), line) != 0) {
        return false;
    }
    std::size_t produced = result.out.size() - line.size();
    return whole.out.compare(0, produced, result.out, 0, produced) == 0;
}

TEST(HostLimits, EveryProgramEndsAsOutOfMemoryAtEveryLimitFromTheLoadersLeast) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory cannot run under an address-space limit";
#endif
    TempTree tree;
    write_fixture(tree);
    for (const LimitedRun& run : every_program()) {
        RunResult whole = run_limited(tree, run, RunOptions());
        ASSERT_EQ(whole.status, 0) << run.name << ": " << whole.err;
        RunOptions limits;
        // The least the loader maps the program and its libraries in, to 64 KiB.
        std::size_t low = 0;
        std::size_t high = 256 * 1024 * kibibyte;
        while (high - low > 64 * kibibyte) {
            limits.address_space_limit = (low + high) / 2;
            (loader_failed(run_limited(tree, run, limits)) ? low : high) =
                limits.address_space_limit;
        }
        // From there up, 8 KiB a step, until the whole output comes: each run
        // either gives it or ends as out of memory.
        bool whole_seen = false;
        for (std::size_t limit = low; limit < high + 8192 * kibibyte && !whole_seen;
             limit += 8 * kibibyte) {
            limits.address_space_limit = limit;
            RunResult result = run_limited(tree, run, limits);
            if (loader_failed(result)) continue;
            whole_seen = result.status == 0 && result.out == whole.out && result.err == whole.err;
            EXPECT_TRUE(whole_seen || ends_as_out_of_memory(run, whole, result))
                << run.name << " under " << limit / kibibyte << " KiB: status " << result.status
                << ", " << result.err;
        }
        EXPECT_TRUE(whole_seen) << run.name;
    }
}

// The whole output of a run under limit, as the unlimited run gave it.
bool whole_under(const TempTree& tree, const LimitedRun& run, const RunResult& whole,
                 std::size_t limit, const std::vector<int>& cpus) {
    RunOptions limits;
    limits.address_space_limit = limit;
    limits.cpus = cpus;
    RunResult result = run_limited(tree, run, limits);
    return result.status == 0 && result.out == whole.out && result.err == whole.err;
}

// Threads need room of their own: under a limit a run on every CPU has fewer
// of them, or none, so that each limit at which one CPU gives the whole output
// gives it on every CPU too. A file large enough to be listed and counted in
// pieces where there are threads, and many small ones.
TEST(HostLimits, EveryCpuGivesTheWholeOutputAtEachLimitThatOneCpuGivesItAt) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory cannot run under an address-space limit";
#endif
    TempTree tree;
    std::string big;
    for (int line = 0; big.size() < 3'000'000; ++line) {
        big += "\tmov\tax," + std::to_string(line) + "\t; a line\r\n";
    }
    tree.write("BIG.ASM", big);
    for (int file = 0; file < 200; ++file) {
        char name[32];
        std::snprintf(name, sizeof name, "D%d/F%03d.ASM", file / 100, file);
        tree.write(name, "\tnop\r\n; c\r\n");
    }
    const std::vector<int> one_cpu = {first_usable_cpu()};
    const std::vector<LimitedRun> runs = {
        {"vimro", VIMRO_PATH, {"*.ASM"}, "", "", nullptr},
        {"dunex", DUNEX_PATH, {"*.ASM"}, "", "", nullptr},
    };
    for (const LimitedRun& run : runs) {
        RunResult whole = run_limited(tree, run, RunOptions());
        ASSERT_EQ(whole.status, 0) << run.name << ": " << whole.err;
        // The least limit at which one CPU gives the whole output, to 8 KiB.
        std::size_t low = 0;
        std::size_t high = 256 * 1024 * kibibyte;
        while (high - low > 8 * kibibyte) {
            std::size_t middle = (low + high) / 2;
            (whole_under(tree, run, whole, middle, one_cpu) ? high : low) = middle;
        }
        // Close above it in steps of 16 KiB, then up to 40 MiB in steps of
        // 2 MiB, where threads start.
        for (std::size_t limit = high; limit < 40 * 1024 * kibibyte;
             limit += limit < high + 256 * kibibyte ? 16 * kibibyte : 2048 * kibibyte) {
            if (!whole_under(tree, run, whole, limit, one_cpu)) continue;
            EXPECT_TRUE(whole_under(tree, run, whole, limit, {}))
                << run.name << " on every CPU under " << limit / kibibyte
                << " KiB, which one CPU lists whole under";
        }
    }
}

}  // namespace
