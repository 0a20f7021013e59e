// vimro, MOXI and ZEB where the host itself runs out of memory: under an
// address-space limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sanitizers.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

RunResult vimro_limited(const TempTree& tree, std::size_t limit,
                        const std::vector<int>& cpus = {}) {
    RunOptions options;
    options.working_directory = tree.root();
    options.address_space_limit = limit;
    options.cpus = cpus;
    return run_program(VIMRO_PATH, {"*.ASM"}, options);
}

// The smallest limit, to a quarter MiB, under which vimro counts a small tree:
// what the program, its libraries and one file's reading take.
std::size_t smallest_working_limit() {
    TempTree small;
    small.write("A.ASM", "x\n");
    small.write("SUB/B.ASM", "y\n");
    std::size_t low = 0;                // fails
    std::size_t high = 256 * mebibyte;  // works
    if (vimro_limited(small, high).status != 0) return 0;
    while (high - low > mebibyte / 4) {
        std::size_t middle = (low + high) / 2;
        (vimro_limited(small, middle).status == 0 ? high : low) = middle;
    }
    return high;
}

TEST(OutOfMemory, VimroRunningOutDuringTheWalkWritesItsMessageAndStatusOne) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory cannot run under an address-space limit";
#endif
    std::size_t limit = smallest_working_limit();
    ASSERT_GT(limit, 0u);
    // 40000 entries hold several MiB, well beyond the one MiB left to the walk.
    TempTree tree;
    for (int directory = 0; directory < 40; ++directory) {
        char name[32];
        for (int file = 0; file < 1000; ++file) {
            std::snprintf(name, sizeof name, "D%02d/F%02d%04d.ASM", directory, directory, file);
            tree.write(name, "");
        }
    }
    RunResult result = vimro_limited(tree, limit + mebibyte);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, crlf(sjis("ファイル名抽出中・・・\nメモリが足りません\n")));
    EXPECT_EQ(result.err, "vimro: out of memory\n");
}

// The smallest limit, to a quarter MiB, under which run succeeds: 0 when it
// fails even with 256 MiB.
std::size_t smallest_limit_that_works(const std::function<bool(std::size_t)>& works) {
    std::size_t low = 0;                // fails
    std::size_t high = 256 * mebibyte;  // works
    if (!works(high)) return 0;
    while (high - low > mebibyte / 4) {
        std::size_t middle = (low + high) / 2;
        (works(middle) ? high : low) = middle;
    }
    return high;
}

// Every limit from the lowest under which one thread works alone up to 256
// MiB, a MiB apart: threads, their stacks and their buffers run out at some
// of them, and the run still gives the whole output.
template <class Run>
void expect_whole_at_every_limit(std::size_t lowest, const RunResult& whole, Run run) {
    for (std::size_t limit = lowest; limit <= 256 * mebibyte; limit += mebibyte) {
        RunResult result = run(limit);
        EXPECT_EQ(result.status, 0) << "limit " << limit / 1024 << " KiB: " << result.err;
        EXPECT_EQ(result.err, "") << "limit " << limit / 1024 << " KiB";
        EXPECT_TRUE(result.out == whole.out) << "limit " << limit / 1024 << " KiB";
    }
}

TEST(OutOfMemory, VimroCountsEveryFileAtEveryLimitUnderWhichItWorksAlone) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory cannot run under an address-space limit";
#endif
    // Files large enough to be counted by the workers, in a few directories.
    TempTree tree;
    std::string lines;
    for (int i = 0; i < 1500; ++i) lines += "\tmov\tax,bx\t; c\n";
    for (int directory = 0; directory < 4; ++directory) {
        for (int file = 0; file < 10; ++file) {
            char name[32];
            std::snprintf(name, sizeof name, "D%d/F%03d.ASM", directory, file);
            tree.write(name, lines + std::string(static_cast<std::size_t>(file), '\n'));
        }
    }
    RunResult whole = vimro_limited(tree, 0);
    ASSERT_EQ(whole.status, 0);
    const std::vector<int> one = {first_usable_cpu()};
    std::size_t lowest = smallest_limit_that_works(
        [&](std::size_t limit) { return vimro_limited(tree, limit, one).out == whole.out; });
    ASSERT_GT(lowest, 0u);
    expect_whole_at_every_limit(lowest, whole,
                                [&](std::size_t limit) { return vimro_limited(tree, limit); });
}

// A run of vimro or dunex under a limit, on every CPU the test may use or
// on one.
RunResult walk_limited(const std::string& program, const TempTree& tree, std::size_t limit,
                       const std::vector<int>& cpus) {
    RunOptions options;
    options.working_directory = tree.root();
    options.address_space_limit = limit;
    options.cpus = cpus;
    return run_program(program, {"*.ASM"}, options);
}

TEST(OutOfMemory, EveryCpuGivesTheWholeReportAtEveryLimitUnderWhichOneCpuGivesIt) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory cannot run under an address-space limit";
#endif
    // 6000 small files in 60 directories: the walk's lists take MiBs, and
    // every thread's stack and arena would take more.
    TempTree tree;
    for (int directory = 0; directory < 60; ++directory) {
        for (int file = 0; file < 100; ++file) {
            char name[32];
            std::snprintf(name, sizeof name, "D%02d/F%03d.ASM", directory, file);
            tree.write(name, std::string(static_cast<std::size_t>(file % 7), '\n'));
        }
    }
    const std::vector<int> one = {first_usable_cpu()};
    for (const std::string& program : {std::string(VIMRO_PATH), std::string(DUNEX_PATH)}) {
        RunResult whole = walk_limited(program, tree, 0, {});
        ASSERT_EQ(whole.status, 0) << program << ": " << whole.err;
        std::size_t lowest = smallest_limit_that_works([&](std::size_t limit) {
            return walk_limited(program, tree, limit, one).out == whole.out;
        });
        ASSERT_GT(lowest, 0u) << program;
        std::vector<std::size_t> limits = {lowest, lowest + mebibyte / 4, lowest + mebibyte / 2,
                                           lowest + mebibyte, lowest + 2 * mebibyte};
        for (std::size_t mib : {16, 32, 96, 256, 512}) limits.push_back(mib * mebibyte);
        for (std::size_t limit : limits) {
            if (walk_limited(program, tree, limit, one).out != whole.out) continue;
            RunResult every = walk_limited(program, tree, limit, {});
            EXPECT_EQ(every.status, 0) << program << " under " << limit / 1024 << " KiB";
            EXPECT_EQ(every.err, "") << program << " under " << limit / 1024 << " KiB";
            EXPECT_TRUE(every.out == whole.out) << program << " under " << limit / 1024 << " KiB";
        }
    }
}

RunResult moxi_limited(const TempTree& tree, const std::string& input, std::size_t limit,
                       const std::vector<int>& cpus = {}) {
    RunOptions options;
    options.working_directory = tree.root();
    options.input = input;
    options.address_space_limit = limit;
    options.cpus = cpus;
    return run_program(MOXI_PATH, {"T.TXT"}, options);
}

TEST(OutOfMemory, MoxiRestoresTheWholeInputAtEveryLimitUnderWhichItWorksAlone) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory cannot run under an address-space limit";
#endif
    TempTree tree;
    std::string table;
    for (int record = 0; record < 1000; ++record)
        table += "\x8a\xbf" + std::to_string(record) + "\r\n";
    tree.write("T.TXT", table);
    // 1.5 MB of lines with placeholders: a dozen pieces for the workers.
    std::string input;
    for (int line = 0; input.size() < 1'500'000; ++line) {
        char text[64];
        std::snprintf(text, sizeof text, "\tmov\t_KNJ_%03d,ax\t; _KNJ_%03d\r\n", line % 1000,
                      (line * 7) % 1000);
        input += text;
    }
    RunResult whole = moxi_limited(tree, input, 0);
    ASSERT_EQ(whole.status, 0);
    ASSERT_NE(whole.out.find("\tmov\t\x8a\xbf"
                             "999,ax"),
              std::string::npos);
    const std::vector<int> one = {first_usable_cpu()};
    std::size_t lowest = smallest_limit_that_works(
        [&](std::size_t limit) { return moxi_limited(tree, input, limit, one).out == whole.out; });
    ASSERT_GT(lowest, 0u);
    expect_whole_at_every_limit(
        lowest, whole, [&](std::size_t limit) { return moxi_limited(tree, input, limit); });
}

// ZEB on a source of several blocks, its table made afresh each run.
RunResult zeb_limited(const TempTree& tree, const std::string& source, std::size_t limit,
                      const std::vector<int>& cpus = {}) {
    std::remove(tree.path("T.TXT").c_str());
    RunOptions options;
    options.working_directory = tree.root();
    options.input = source;
    options.address_space_limit = limit;
    options.cpus = cpus;
    RunResult result = run_program(ZEB_PATH, {"T.TXT"}, options);
    result.out += read_file(tree.path("T.TXT"));
    return result;
}

// The worker of the second reading, and its blocks, start only where the
// address space has room for them; else ZEB converts alone.
TEST(OutOfMemory, ZebConvertsTheWholeSourceAtEveryLimitUnderWhichItWorksAlone) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory cannot run under an address-space limit";
#endif
    TempTree tree;
    const std::string lines =
        crlf(sjis("開始:\tmov\tax,合計値 ; 合計値を\n\tdb\t'表示'\n\tjmp\t開始\n"));
    std::string source;
    while (source.size() < 2'200'000) source += lines;
    RunResult whole = zeb_limited(tree, source, 0);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<int> one = {first_usable_cpu()};
    std::size_t lowest = smallest_limit_that_works(
        [&](std::size_t limit) { return zeb_limited(tree, source, limit, one).out == whole.out; });
    ASSERT_GT(lowest, 0u);
    expect_whole_at_every_limit(
        lowest, whole, [&](std::size_t limit) { return zeb_limited(tree, source, limit); });
}

}  // namespace
