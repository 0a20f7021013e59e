#include "moxi/followed_table.h"

#include <gtest/gtest.h>

#include <chrono>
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
    // A time of last write in whole seconds, which every host keeps exactly.
    const fs::file_time_type time =
        fs::file_time_type(std::chrono::duration_cast<std::chrono::seconds>(
            fs::file_time_type::clock::now().time_since_epoch() - std::chrono::hours(1)));

    // A file written in place with the given time of last write.
    void write_at(const std::string& relative, const std::string& bytes,
                  fs::file_time_type written) {
        tree.write(relative, bytes);
        fs::last_write_time(tree.path(relative), written);
    }
    // As the converter writes a table: a new file renamed over the old one.
    void replace_at(const std::string& relative, const std::string& bytes,
                    fs::file_time_type written) {
        write_at(relative + ".NEW", bytes, written);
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
    write_at("BUILD/KANJI.TXT", "A\n", time);
    EXPECT_TRUE(read_again_if_changed(*followed));
    EXPECT_TRUE(followed->seen);
    EXPECT_EQ(record_text(followed->table, 0), "A");
    EXPECT_FALSE(read_again_if_changed(*followed));

    write_at("BUILD/KANJI.TXT", "B\n", time);  // the same file, size and time
    EXPECT_FALSE(read_again_if_changed(*followed));
    replace_at("BUILD/KANJI.TXT", "C\n", time);  // another file
    EXPECT_TRUE(read_again_if_changed(*followed));
    write_at("BUILD/KANJI.TXT", "C\nD\n", time);  // another size
    EXPECT_TRUE(read_again_if_changed(*followed));
    // The records read stay; the new one is added.
    EXPECT_EQ(followed->table.record_count, 2);
    EXPECT_EQ(record_text(followed->table, 0), "A");
    EXPECT_EQ(record_text(followed->table, 1), "D");
    write_at("BUILD/KANJI.TXT", "C\nE\n", time + std::chrono::seconds(1));  // another time
    EXPECT_TRUE(read_again_if_changed(*followed));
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
