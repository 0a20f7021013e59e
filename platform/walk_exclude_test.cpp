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
        reset_platform_state();
    }
    std::vector<std::string> excluded_walk(const std::vector<std::string>& patterns,
                                           std::string_view start = "") {
        excludes = WalkExcludes();
        for (const std::string& pattern : patterns) add_walk_exclude(excludes, pattern);
        return walked(start, excludes);
    }
    TempTree tree;
    WorkingDirectory here{tree.root()};
    WalkExcludes excludes;
    using Seen = std::vector<std::string>;
};

TEST_F(WalkExcludeTest, NamesAndWildcardsExcludeAtAnyLevel) {
    const Seen all = excluded_walk({});
    EXPECT_EQ(all.size(), 20u);
    EXPECT_EQ(excluded_walk({"OBJ"}),
              (Seen{"", "A.ASM", "BACKUP\\", "BACKUP\\B.ASM", "BACKUP.OLD\\", "BACKUP.OLD\\C.ASM",
                    "BACKUP2\\", "BACKUP2\\D.ASM", "SRC\\", "SRC\\S.ASM", "SRC\\OLD\\",
                    "SRC\\OLD\\Y.ASM", "V1.2\\", "V1.2\\V.ASM"}));
    // As on DOS: BACKUP* does not reach BACKUP.OLD, BACKUP*.* does; case is no matter.
    EXPECT_EQ(excluded_walk({"backup*", "V1.*", "SRC"}),
              (Seen{"", "A.ASM", "BACKUP.OLD\\", "BACKUP.OLD\\C.ASM", "OBJ\\", "OBJ\\O.ASM"}));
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
    for (const char* path : {"SRC\\OLD", "src/old", ".\\SRC\\OLD\\", "SRC\\OBJ\\..\\OLD"}) {
        EXPECT_EQ(excluded_walk({path}), src_without_old) << path;
        EXPECT_TRUE(excludes.excludes[0].matched) << path;
    }
    // The start directory is never excluded, by a name or by a path.
    EXPECT_EQ(excluded_walk({"OLD", "SRC\\OLD"}, "SRC\\OLD\\"),
              (Seen{"SRC\\OLD\\", "SRC\\OLD\\Y.ASM", "SRC\\OLD\\OBJ\\", "SRC\\OLD\\OBJ\\Z.ASM"}));
    EXPECT_FALSE(excludes.excludes[0].matched);
    EXPECT_FALSE(excludes.excludes[1].matched);
}

TEST_F(WalkExcludeTest, AnExcludeThatMatchesNothingIsNotedOnce) {
    const Seen all = excluded_walk({});
    EXPECT_EQ(excluded_walk({"NOSUCH", "SRC\\NOSUCH", "A.ASM", "OBJ\\O.ASM"}), all);
    for (const WalkExclude& exclude : excludes.excludes) EXPECT_FALSE(exclude.matched);
    EXPECT_EQ(excluded_walk({"NOSUCH", "OBJ"}).size(), all.size() - 6);
    EXPECT_FALSE(excludes.excludes[0].matched);
    EXPECT_TRUE(excludes.excludes[1].matched);
}

}  // namespace
