// Standard input, output and error as the programs find them: closed, a
// directory, or failing part way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// access follows symbolic links, so a link whose target is missing counts as absent.
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

RunOptions in_tree(const TempTree& tree) {
    RunOptions options;
    options.working_directory = tree.root();
    return options;
}

TEST(StandardStreams, AClosedStandardErrorTakesNoFileAndKeepsTheStatus) {
    TempTree tree;
    tree.write("T.TXT", "AAA\n");
    tree.make_dir("D");
    RunOptions options = in_tree(tree);
    // With descriptor 2 free, the next file the child opens could receive that number, and a
    // message meant for standard error would then be written into it. The table is compared
    // afterwards for this reason.
    options.closed = {STDERR_FILENO};
    options.input = "_KNJ_000\n";
    RunResult result = run_program(MOXI_PATH, {"T.TXT"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "AAA\r\n");
    EXPECT_EQ(read_file(tree.path("T.TXT")), "AAA\n");  // no message landed in the table
    int directory = open(tree.path("D").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    // Standard error is still closed in this second run, so the status is the only sign of the
    // failure.
    options.input_fd = directory;
    result = run_program(MOXI_PATH, {"T.TXT"}, options);
    close(directory);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
}

TEST(StandardStreams, ADirectoryAsStandardInputIsAReadError) {
    TempTree tree;
    tree.write("T.TXT", "AAA\n");
    tree.make_dir("D");
    // A directory can be opened for reading; it is the read itself that fails, with EISDIR.
    int directory = open(tree.path("D").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    RunOptions options = in_tree(tree);
    options.input_fd = directory;
    RunResult result = run_program(MOXI_PATH, {"T.TXT"}, options);
    close(directory);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "MOXI: standard input: Is a directory\n");
}

// The test's own memory through /proc/self/mem: one page of lines, then an
// address where nothing is mapped, so that the read after the page fails.
TEST(StandardStreams, AReadErrorPartWayKeepsTheLinesRestoredBeforeIt) {
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages are mapped and the second is given back, which leaves a hole right behind the
    // first. With one page alone, another mapping might happen to follow it.
    char* pages = static_cast<char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(munmap(pages + page, page), 0);
    const std::string line = "xx=_KNJ_000 ;yy\n";  // 16 bytes: the page holds whole lines
    // A page of 4096 bytes holds 256 of these lines, so the failing read comes at a line boundary
    // and no partial line is left over.
    for (long at = 0; at < page; at += 16) std::memcpy(pages + at, line.data(), 16);
    int memory = open("/proc/self/mem", O_RDONLY);
    if (memory < 0) {
        munmap(pages, page);
        GTEST_SKIP() << "no /proc/self/mem";
    }
    // The offset in this file is a virtual address. The descriptor stays bound to the memory of
    // the process that opened it, so the child reads the test's page and not its own.
    lseek(memory, static_cast<off_t>(reinterpret_cast<std::uintptr_t>(pages)), SEEK_SET);
    TempTree tree;
    tree.write("T.TXT", "AAA\n");
    RunOptions options = in_tree(tree);
    options.input_fd = memory;
    RunResult result = run_program(MOXI_PATH, {"T.TXT"}, options);
    close(memory);
    // The page has to stay mapped until the child has ended, since the child reads it while it
    // runs.
    munmap(pages, page);
    std::string restored;
    // One restored line for each 16 bytes of input: the marker becomes the table's first line, and
    // LF becomes CR LF.
    for (long at = 0; at < page; at += 16) restored += "xx=AAA ;yy\r\n";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, restored);
    EXPECT_EQ(result.err, "MOXI: standard input: Input/output error\n");
}

TEST(Zeb, AStandardInputThatFailsIsReportedAndNothingIsWritten) {
    TempTree tree;
    tree.make_dir("D");
    RunOptions options;
    options.working_directory = tree.root();
    // Reading a closed descriptor fails with EBADF, the first of the two failures tested here.
    options.closed = {STDIN_FILENO};
    RunResult result = run_program(ZEB_PATH, {"T.TXT"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ZEB: standard input: Bad file descriptor\n");
    int directory = open(tree.path("D").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    // The options are used again, so the closed stream is taken back before the directory becomes
    // standard input.
    options.closed = {};
    options.input_fd = directory;
    result = run_program(ZEB_PATH, {"T.TXT"}, options);
    close(directory);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ZEB: standard input: Is a directory\n");
    // Checked after both runs: neither may have created the table.
    EXPECT_FALSE(exists(tree.path("T.TXT")));
}

TEST(Zeb, AFailedWriteOfStandardOutputIsStatusOne) {
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    // Writes to this Linux device fail with ENOSPC, as on a full disk.
    options.stdout_path = "/dev/full";
    options.input = sjis("値\r\n");
    RunResult result = run_program(ZEB_PATH, {"T.TXT"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ZEB: write error: No space left on device\n");
    // Back to collected output, so that the closed descriptor is what makes the second run fail.
    options.stdout_path.clear();
    options.closed = {STDOUT_FILENO};
    result = run_program(ZEB_PATH, {"T.TXT"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ZEB: write error: Bad file descriptor\n");
}

}  // namespace
