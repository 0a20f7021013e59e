/*
 * Walks a small tree with a set of --exclude patterns and compares what the walk still meets, in
 * walk order, with what should be left. Each check goes through excluded_walk, which fills a fresh
 * WalkExcludes and hands it to walked, where skip_if_excluded is asked at each directory entered.
 * The set stays in the fixture, so a test can then read is_path and matched of its latest walk.
 */
#include "platform/walk_exclude.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/temp_tree.h"

namespace {

// The texts of the directories a walk of every file enters, and of the files.
std::vector<std::string> walked(std::string_view start, WalkExcludes& excludes) {
    Walk walk;
    walk_start(walk, start, "*.*", WalkSpelling{"", "\\"});
    std::vector<std::string> seen;
    while (walk_next(walk)) {
        if (walk.event == WalkEvent::directory_entered) {
            // Must be asked before the next walk_next, since it reads the entry the level above
            // has just found. When true it has already called walk_skip, so the directory leaves
            // no text and nothing below it follows.
            if (skip_if_excluded(excludes, walk)) continue;
            seen.push_back(*walk.directory_text);
        } else {
            seen.push_back(*walk.directory_text + walk.record->name);
        }
    }
    return seen;
}

class WalkExcludeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.write("A.ASM", "");
        tree.write("OBJ/O.ASM", "");
        tree.write("SRC/S.ASM", "");
        tree.write("SRC/OBJ/X.ASM", "");
        tree.write("SRC/OLD/Y.ASM", "");
        tree.write("SRC/OLD/OBJ/Z.ASM", "");
        tree.write("V1.2/V.ASM", "");
        tree.write("BACKUP/B.ASM", "");
        tree.write("BACKUP.OLD/C.ASM", "");
        tree.write("BACKUP2/D.ASM", "");
        // Comes after the writes, so that no walk goes by directories the platform knew before the
        // tree was complete.
        reset_platform_state();
    }
    std::vector<std::string> excluded_walk(const std::vector<std::string>& patterns,
                                           std::string_view start = "") {
        excludes = WalkExcludes();
        for (const std::string& pattern : patterns) add_walk_exclude(excludes, pattern);
        return walked(start, excludes);
    }
    TempTree tree;
    // Needs tree built first, which the order of declaration gives.
    WorkingDirectory here{tree.root()};
    WalkExcludes excludes;
    using Seen = std::vector<std::string>;
};

TEST_F(WalkExcludeTest, NamesAndWildcardsExcludeAtAnyLevel) {
    const Seen all = excluded_walk({});
    // Ten directories, the start included, with one file in each.
    EXPECT_EQ(all.size(), 20u);
    EXPECT_EQ(excluded_walk({"OBJ"}),
              (Seen{"", "A.ASM", "BACKUP\\", "BACKUP\\B.ASM", "BACKUP.OLD\\", "BACKUP.OLD\\C.ASM",
                    "BACKUP2\\", "BACKUP2\\D.ASM", "SRC\\", "SRC\\S.ASM", "SRC\\OLD\\",
                    "SRC\\OLD\\Y.ASM", "V1.2\\", "V1.2\\V.ASM"}));
    // As on DOS: BACKUP* does not reach BACKUP.OLD, BACKUP*.* does; case is no matter.
    EXPECT_EQ(excluded_walk({"backup*", "V1.*", "SRC"}),
              (Seen{"", "A.ASM", "BACKUP.OLD\\", "BACKUP.OLD\\C.ASM", "OBJ\\", "OBJ\\O.ASM"}));
    // V1.2 splits into V1 and 2, so it takes V*.*, while SRC has no extension and S* reaches it.
    // With SRC skipped, the OBJ directories below it are not met.
    EXPECT_EQ(excluded_walk({"BACKUP*.*", "O?J", "S*", "V*.*"}), (Seen{"", "A.ASM"}));
    for (const WalkExclude& exclude : excludes.excludes) EXPECT_TRUE(exclude.matched);
}

TEST_F(WalkExcludeTest, APathNamesOneDirectory) {
    const Seen src_without_old = {"",
                                  "A.ASM",
                                  "BACKUP\\",
                                  "BACKUP\\B.ASM",
                                  "BACKUP.OLD\\",
                                  "BACKUP.OLD\\C.ASM",
                                  "BACKUP2\\",
                                  "BACKUP2\\D.ASM",
                                  "OBJ\\",
                                  "OBJ\\O.ASM",
                                  "SRC\\",
                                  "SRC\\S.ASM",
                                  "SRC\\OBJ\\",
                                  "SRC\\OBJ\\X.ASM",
                                  "V1.2\\",
                                  "V1.2\\V.ASM"};
    // Slash, case, a trailing separator and dot components all lead to the same entry in the
    // listing of SRC, and it is entries that are compared, not spellings. SRC\OLD\OBJ goes with
    // its parent.
    for (const char* path : {"SRC\\OLD", "src/old", ".\\SRC\\OLD\\", "SRC\\OBJ\\..\\OLD"}) {
        EXPECT_EQ(excluded_walk({path}), src_without_old) << path;
        EXPECT_TRUE(excludes.excludes[0].matched) << path;
    }
    // The start directory is never excluded, by a name or by a path.
    EXPECT_EQ(excluded_walk({"OLD", "SRC\\OLD"}, "SRC\\OLD\\"),
              (Seen{"SRC\\OLD\\", "SRC\\OLD\\Y.ASM", "SRC\\OLD\\OBJ\\", "SRC\\OLD\\OBJ\\Z.ASM"}));
    // With one level in the walk, skip_if_excluded returns before it tries a pattern, so matched
    // stays false.
    EXPECT_FALSE(excludes.excludes[0].matched);
    EXPECT_FALSE(excludes.excludes[1].matched);
}

// A 0x5C that is the second byte of a Shift-JIS character (ソ is 83 5C) is
// no separator: the pattern is a name, and a path ending in it keeps it.
TEST_F(WalkExcludeTest, ASecondByteOfACharacterIsNoSeparator) {
    SKIP_UNLESS_POSIX("names stored in Shift-JIS");
    tree.write("\x83\x5c/K.ASM", "");
    tree.write("SRC/\x83\x5c/L.ASM", "");
    reset_platform_state();
    const Seen all = excluded_walk({});
    Seen without_both;
    for (const std::string& text : all) {
        if (text.rfind("\x83\x5c", 0) != 0 && text.rfind("SRC\\\x83\x5c", 0) != 0) {
            without_both.push_back(text);
        }
    }
    EXPECT_EQ(excluded_walk({"\x83\x5c"}), without_both);
    EXPECT_FALSE(excludes.excludes[0].is_path);
    Seen without_src_one;
    for (const std::string& text : all) {
        if (text.rfind("SRC\\\x83\x5c", 0) != 0) without_src_one.push_back(text);
    }
    EXPECT_EQ(excluded_walk({"SRC\\\x83\x5c"}), without_src_one);
    EXPECT_TRUE(excludes.excludes[0].matched);
}

TEST_F(WalkExcludeTest, AnExcludeThatMatchesNothingIsNotedOnce) {
    const Seen all = excluded_walk({});
    // A.ASM and OBJ\O.ASM name files: a name pattern is tried only on directories entered, and
    // what a path finds counts only with the directory attribute.
    EXPECT_EQ(excluded_walk({"NOSUCH", "SRC\\NOSUCH", "A.ASM", "OBJ\\O.ASM"}), all);
    for (const WalkExclude& exclude : excludes.excludes) EXPECT_FALSE(exclude.matched);
    // OBJ takes away three directories, at the top, in SRC and in SRC\OLD, each with its one file:
    // 20 - 6 = 14.
    EXPECT_EQ(excluded_walk({"NOSUCH", "OBJ"}).size(), all.size() - 6);
    EXPECT_FALSE(excludes.excludes[0].matched);
    EXPECT_TRUE(excludes.excludes[1].matched);
}

}  // namespace
