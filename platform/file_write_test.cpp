#include "platform/file_write.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/testing.h"
#include "tests/temp_tree.h"

namespace {

int pending_signal = 0;

class FileWriteTest : public ::testing::Test {
  protected:
    TempTree tree;
    WorkingDirectory here{tree.root()};

    void TearDown() override { reset_platform_state(); }

    std::string entries(const std::string& directory) const {
        std::string names;
        for (const std::string& name : list(directory)) names += name + " ";
        return names;
    }
    static std::vector<std::string> list(const std::string& directory);
};

std::vector<std::string> FileWriteTest::list(const std::string& directory) {
    std::vector<std::string> names;
    DIR* stream = opendir(directory.c_str());
    while (dirent* entry = stream ? readdir(stream) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (stream) closedir(stream);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileWriteTest, ANewFileTakesTheNameAsTypedInTheDirectoryFoundWithoutCase) {
    SKIP_UNLESS_POSIX(
        "every drive is rooted at the working directory (on Windows drives are the real ones)");
    tree.make_dir("Src");
    EXPECT_TRUE(write_file("a:\\SRC\\Kanji.Txt", "one\r\n"));
    // The lock file stays: removing it would let two runs lock two files.
    EXPECT_EQ(entries(tree.path("Src")), ".dostools.lock Kanji.Txt ");
    EXPECT_EQ(read_file(tree.path("Src/Kanji.Txt")), "one\r\n");
    EXPECT_EQ(host_problem_count(), 0);
}

TEST_F(FileWriteTest, AnExistingFileFoundWithoutCaseIsReplacedWhole) {
    tree.write("kanji.txt", "old and longer\r\n");
    EXPECT_TRUE(write_file("KANJI.TXT", "new\r\n"));
    EXPECT_EQ(entries(tree.root()), ".dostools.lock kanji.txt ");
    EXPECT_EQ(read_file(tree.path("kanji.txt")), "new\r\n");
    EXPECT_TRUE(write_file("kanji.txt", ""));
    EXPECT_EQ(read_file(tree.path("kanji.txt")), "");
}

TEST_F(FileWriteTest, AHostPathFromTheRoot) {
    EXPECT_TRUE(write_file(tree.path("T.TXT"), "x"));
    EXPECT_EQ(read_file(tree.path("T.TXT")), "x");
}

TEST_F(FileWriteTest, TheModeIsWhatTheUmaskLeavesOf0666) {
    SKIP_UNLESS_POSIX("permission bits and the umask");
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        mode_t previous = umask(mask);
        tree.write("T.TXT", "old");
        ::chmod(tree.path("T.TXT").c_str(), 0400);
        EXPECT_TRUE(write_file("t.txt", "x"));
        umask(previous);
        struct stat status;
        ASSERT_EQ(stat(tree.path("T.TXT").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
    }
}

TEST_F(FileWriteTest, AFailureIsReportedAndLeavesNothingBehind) {
    SKIP_UNLESS_POSIX("symbolic links and permission bits");
    tree.make_dir("DIR");
    tree.write("DIR/KEEP.TXT", "kept");
    tree.symlink("DIR/KEEP.TXT", "LINK.TXT");
    const char* failing[] = {"NOWHERE\\T.TXT", "",         "DIR",      "DIR\\",
                             "LINK.TXT",       "AB:T.TXT", "..\\T.TXT"};
    for (const char* path : failing) {
        reset_platform_state();
        EXPECT_FALSE(write_file(path, "x")) << path;
        EXPECT_EQ(host_problem_count(), 1) << path;
    }
    EXPECT_EQ(entries(tree.root()), "DIR LINK.TXT ");
    EXPECT_EQ(entries(tree.path("DIR")), "KEEP.TXT ");
    EXPECT_EQ(read_file(tree.path("DIR/KEEP.TXT")), "kept");
}

// The directory is swapped for a link to another one after it was resolved:
// the file goes to the directory resolved, never through the link.
std::string swapped_root;
void swap_directory_for_link(FileWriteStep step) {
    if (step != FileWriteStep::creating) return;
    std::string directory = swapped_root + "/DIR";
    if (std::rename(directory.c_str(), (swapped_root + "/MOVED").c_str()) != 0 ||
        ::symlink("ELSEWHERE", directory.c_str()) != 0) {
        std::abort();
    }
}

TEST_F(FileWriteTest, ADirectorySwappedForALinkAfterResolvingIsNotFollowed) {
    SKIP_UNLESS_POSIX("symbolic links");
    tree.write("DIR/T.TXT", "old");
    tree.make_dir("ELSEWHERE");
    swapped_root = tree.root();
    set_file_write_hook(swap_directory_for_link);
    bool written = write_file("DIR\\T.TXT", "new");
    set_file_write_hook(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(read_file(tree.path("MOVED/T.TXT")), "new");
    EXPECT_EQ(entries(tree.path("MOVED")), ".dostools.lock T.TXT ");
    EXPECT_EQ(entries(tree.path("ELSEWHERE")), "");
}

void send_pending_signal(FileWriteStep step) {
    if (step == FileWriteStep::renaming) std::raise(pending_signal);
}

TEST_F(FileWriteTest, AnEndingSignalDuringTheWriteRemovesTheTemporaryFile) {
    SKIP_UNLESS_POSIX("signals");
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        tree.write("T.TXT", "old");
        pending_signal = signal_number;
        EXPECT_EXIT(
            {
                set_file_write_hook(send_pending_signal);
                write_file("T.TXT", "new");
            },
            ::testing::KilledBySignal(signal_number), "")
            << signal_number;
        EXPECT_EQ(entries(tree.root()), ".dostools.lock T.TXT ") << signal_number;
        EXPECT_EQ(read_file(tree.path("T.TXT")), "old");
    }
}

}  // namespace
