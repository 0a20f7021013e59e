// vimro where the host itself runs out of memory: under an address-space limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#endif

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

RunResult vimro_limited(const TempTree& tree, std::size_t limit) {
    RunOptions options;
    options.working_directory = tree.root();
    options.address_space_limit = limit;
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

}  // namespace
