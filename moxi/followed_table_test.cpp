#include "moxi/followed_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/temp_tree.h"

namespace moxi {

namespace {

namespace fs = std::filesystem;

class FollowedTableTest : public ::testing::Test {
  protected:
    TempTree tree;
    WorkingDirectory here{tree.root()};

    // A file written in place, its time of last write then set back, so
    // that only the size can tell.
    void write_keeping_time(const std::string& relative, const std::string& bytes) {
        fs::file_time_type time = fs::last_write_time(tree.path(relative));
        tree.write(relative, bytes);
        fs::last_write_time(tree.path(relative), time);
    }
    // As the converter writes a table: a new file renamed over the old one,
    // here with the old one's size and time, so that only its identity tells.
    void replace_keeping_time(const std::string& relative, const std::string& bytes) {
        tree.write(relative + ".NEW", bytes);
        fs::last_write_time(tree.path(relative + ".NEW"), fs::last_write_time(tree.path(relative)));
        fs::rename(tree.path(relative + ".NEW"), tree.path(relative));
    }
};

// Read again exactly when the file is another, or has another size or time:
// the directory and the file made after the first look, the name without
// regard to case.
TEST_F(FollowedTableTest, TheTableIsReadAgainOnlyWhenItChanged) {
    auto followed = std::make_unique<FollowedTable>();
    ASSERT_TRUE(start_following(*followed, "build/kanji.txt"));
    EXPECT_FALSE(followed->seen);
    EXPECT_FALSE(read_again_if_changed(*followed));
    tree.write("BUILD/KANJI.TXT", "A\n");
    EXPECT_TRUE(read_again_if_changed(*followed));
    EXPECT_TRUE(followed->seen);
    EXPECT_EQ(record_text(followed->table, 0), "A");
    EXPECT_FALSE(read_again_if_changed(*followed));

    write_keeping_time("BUILD/KANJI.TXT", "B\n");  // the same file, size and time
    EXPECT_FALSE(read_again_if_changed(*followed));
    replace_keeping_time("BUILD/KANJI.TXT", "C\n");  // another file
    EXPECT_TRUE(read_again_if_changed(*followed));
    write_keeping_time("BUILD/KANJI.TXT", "C\nD\n");  // another size
    EXPECT_TRUE(read_again_if_changed(*followed));
    // The records read stay; the new one is added.
    EXPECT_EQ(followed->table.record_count, 2);
    EXPECT_EQ(record_text(followed->table, 0), "A");
    EXPECT_EQ(record_text(followed->table, 1), "D");
    tree.write("BUILD/KANJI.TXT", "C\nE\n");
    fs::last_write_time(tree.path("BUILD/KANJI.TXT"),
                        fs::last_write_time(tree.path("BUILD/KANJI.TXT")) + std::chrono::hours(1));
    EXPECT_TRUE(read_again_if_changed(*followed));  // another time
    EXPECT_FALSE(read_again_if_changed(*followed));

    // A directory where the table stood is not read; the records stay.
    tree.remove("BUILD/KANJI.TXT");
    tree.make_dir("BUILD/KANJI.TXT");
    EXPECT_FALSE(read_again_if_changed(*followed));
    EXPECT_EQ(followed->table.record_count, 2);
}

TEST_F(FollowedTableTest, ATableThereAtTheStartIsReadThen) {
    tree.write("T.TXT", "A\nB\n");
    auto followed = std::make_unique<FollowedTable>();
    ASSERT_TRUE(start_following(*followed, "t.txt"));
    EXPECT_TRUE(followed->seen);
    EXPECT_EQ(followed->table.record_count, 2);
    EXPECT_FALSE(read_again_if_changed(*followed));
}

}  // namespace

}  // namespace moxi
