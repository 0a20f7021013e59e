#include "platform/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host_report.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "platform/text_stream.h"
#include "tests/temp_tree.h"

namespace {

class FileWriteTest : public ::testing::Test {
  protected:
    TempTree tree;
    WorkingDirectory here{tree.root()};

    void TearDown() override { reset_platform_state(); }
};

TEST_F(FileWriteTest, ANewFileTakesTheNameAsTypedInTheDirectoryFoundWithoutCase) {
    SKIP_UNLESS_POSIX(
        "every drive is rooted at the working directory (on Windows drives are the real ones)");
    tree.make_dir("Src");
    EXPECT_TRUE(write_file("a:\\SRC\\Kanji.Txt", "one\r\n"));
    // The lock file stays: removing it would let two runs lock two files.
    EXPECT_EQ(names_in(tree.path("Src")), ".dostools.lock Kanji.Txt ");
    EXPECT_EQ(read_file(tree.path("Src/Kanji.Txt")), "one\r\n");
    EXPECT_EQ(host_problem_count(), 0);
}

TEST_F(FileWriteTest, AnExistingFileFoundWithoutCaseIsReplacedWhole) {
    tree.write("kanji.txt", "old and longer\r\n");
    EXPECT_TRUE(write_file("KANJI.TXT", "new\r\n"));
    EXPECT_EQ(names_in(tree.root()), ".dostools.lock kanji.txt ");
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
    EXPECT_EQ(names_in(tree.root()), "DIR LINK.TXT ");
    EXPECT_EQ(names_in(tree.path("DIR")), "KEEP.TXT ");
    EXPECT_EQ(read_file(tree.path("DIR/KEEP.TXT")), "kept");
}

// A directory that goes between the listing that found it and its open is
// reported, whether it is the file's own (its descriptor is taken last) or
// one above it (its listing is read on the way).
std::string vanishing_root;
void move_away_on_open(std::string_view name) {
    if (name != "GOES") return;
    std::filesystem::path root = std::filesystem::u8path(vanishing_root);
    std::filesystem::rename(root / "GOES", root / "GONE");
}

TEST_F(FileWriteTest, ADirectoryThatGoesBetweenItsListingAndItsOpenIsReported) {
    SKIP_UNLESS_POSIX("directories opened by name below the one above");
    vanishing_root = tree.root();
    for (const char* path : {"GOES\\T.TXT", "GOES\\SUB\\T.TXT"}) {
        reset_platform_state();
        tree.make_dir("GOES/SUB");
        set_directory_open_hook(move_away_on_open);
        EXPECT_FALSE(write_file(path, "x")) << path;
        set_directory_open_hook(nullptr);
        EXPECT_EQ(host_problem_count(), 1) << path;
        EXPECT_EQ(last_problem_reason(), "No such file or directory") << path;
        EXPECT_EQ(names_in(tree.path("GONE/SUB")), "") << path;
        std::filesystem::remove_all(std::filesystem::u8path(tree.path("GONE")));
    }
}

// The directory is swapped, after it was resolved, for a link to another one
// (Windows: for a new directory): the file goes to the directory resolved,
// never to what the path names by then.
std::string swapped_root;
void swap_directory(FileWriteStep step) {
    if (step != FileWriteStep::creating) return;
    std::filesystem::path root = std::filesystem::u8path(swapped_root);
    std::filesystem::rename(root / "DIR", root / "MOVED");
    if (posix_host()) {
        std::filesystem::create_directory_symlink("ELSEWHERE", root / "DIR");
    } else {
        std::filesystem::create_directory(root / "DIR");
    }
}

TEST_F(FileWriteTest, ADirectorySwappedAfterResolvingIsNotFollowed) {
    tree.write("DIR/T.TXT", "old");
    tree.make_dir("ELSEWHERE");
    swapped_root = tree.root();
    set_file_write_hook(swap_directory);
    bool written = write_file("DIR\\T.TXT", "new");
    set_file_write_hook(nullptr);
    EXPECT_EQ(names_in(tree.path("ELSEWHERE")), "");
    if (posix_host()) {
        EXPECT_TRUE(written);
        EXPECT_EQ(read_file(tree.path("MOVED/T.TXT")), "new");
        EXPECT_EQ(names_in(tree.path("MOVED")), ".dostools.lock T.TXT ");
    } else {
        // Wine keeps a directory handle's path from its open and refuses the
        // rename below a moved one (Windows renames below the handle): the
        // safety that counts holds on both, nothing reaches the new directory.
        EXPECT_EQ(names_in(tree.path("DIR")), "");
        std::string kept = read_file(tree.path("MOVED/T.TXT"));
        EXPECT_TRUE(written ? kept == "new" : kept == "old") << kept;
    }
}

// MOXI keeps the old table open while ZEB renames the new one over it, as
// two rules of make -j may have them.
TEST_F(FileWriteTest, TheFileIsReplacedWhileAReaderHoldsItOpen) {
    tree.write("T.TXT", "old\r\n");
    TextStream stream;
    ASSERT_TRUE(text_open(stream, "T.TXT", LineEnds::drop_cr_before_lf, WhenMissing::quiet));
    EXPECT_TRUE(write_file("T.TXT", "new\r\n"));
    text_close(stream);
    EXPECT_EQ(read_file(tree.path("T.TXT")), "new\r\n");
    EXPECT_EQ(names_in(tree.root()), ".dostools.lock T.TXT ");
}

}  // namespace
