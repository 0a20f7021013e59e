#include "platform/walk_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/walk.h"
#include "platform/worker_threads.h"
#include "tests/temp_tree.h"

namespace {

// The texts of the directories a walk of every file enters, and of the files.
std::vector<std::string> walked(std::string_view start, WalkRules& excludes) {
    Walk walk;
    walk_start(walk, start, "*.*", WalkSpelling{"", "\\"}, &excludes);
    std::vector<std::string> seen;
    while (walk_next(walk)) {
        if (walk.event == WalkEvent::directory_entered) {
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
                                           std::string_view start = "",
                                           long max_depth = every_level) {
        excludes = WalkRules();
        excludes.max_depth = max_depth;
        for (const std::string& pattern : patterns) add_walk_exclude(excludes, pattern);
        return walked(start, excludes);
    }
    TempTree tree;
    WorkingDirectory here{tree.root()};
    WalkRules excludes;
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
    EXPECT_EQ(excluded_walk({"NOSUCH", "SRC\\NOSUCH", "A.ASM", "OBJ\\O.ASM"}), all);
    for (const WalkExclude& exclude : excludes.excludes) EXPECT_FALSE(exclude.matched);
    EXPECT_EQ(excluded_walk({"NOSUCH", "OBJ"}).size(), all.size() - 6);
    EXPECT_FALSE(excludes.excludes[0].matched);
    EXPECT_TRUE(excludes.excludes[1].matched);
}

// The walk's rules hold for the listings read ahead: a directory they leave
// out, by name, by path or by depth, is never opened by a reader, and the walk
// is the one it makes without reading ahead. SRC's reader tries what comes
// before SRC\ZZZ before the walk, which enters ZZZ, takes its listing.
std::mutex opened_lock;
std::vector<std::string> opened_ahead;

void note_opened_ahead(std::string_view name) {
    std::lock_guard<std::mutex> hold(opened_lock);
    opened_ahead.emplace_back(name);
}

TEST_F(WalkExcludeTest, TheListingsReadAheadKeepTheRules) {
    tree.write("SRC/OLD/DEEP/W.ASM", "");
    tree.write("SRC/ZZZ/Z.ASM", "");
    const struct {
        std::vector<std::string> excludes;
        long max_depth;
        std::vector<std::string> never_opened;
    } cases[] = {
        {{"OBJ", "SRC\\OLD"}, every_level, {"OBJ", "OLD", "DEEP"}},
        {{"src/old"}, every_level, {"OLD", "DEEP"}},
        {{"V1.*"}, 2, {"V1.2", "DEEP"}},
        {{}, 1, {"OLD", "ZZZ", "DEEP"}},
        {{}, 0, {"OBJ", "SRC", "V1.2", "BACKUP"}},
    };
    set_listing_ahead_hook(note_opened_ahead);
    for (const auto& c : cases) {
        Seen alone = excluded_walk(c.excludes, "", c.max_depth);
        opened_ahead.clear();
        reset_platform_state();
        set_read_ahead(true);
        EXPECT_EQ(excluded_walk(c.excludes, "", c.max_depth), alone) << c.max_depth;
        set_read_ahead(false);
        reset_platform_state();
        for (const std::string& name : c.never_opened) {
            EXPECT_EQ(std::count(opened_ahead.begin(), opened_ahead.end(), name), 0) << name;
        }
        if (posix_host() && usable_cpu_count() >= 2 && c.max_depth != 0) {
            EXPECT_FALSE(opened_ahead.empty());  // the readers ran
        }
    }
    set_listing_ahead_hook(nullptr);
}

// A walk enters max_depth levels below its start, and no deeper: 0 is the
// start alone; a path exclude below the limit is never reached.
TEST_F(WalkExcludeTest, TheWalkEntersNoDeeperThanItsLimit) {
    const Seen all = excluded_walk({});
    EXPECT_EQ(excluded_walk({}, "", 0), (Seen{"", "A.ASM"}));
    Seen one;  // the start's files and its subdirectories' own
    for (const std::string& text : all) {
        if (std::count(text.begin(), text.end(), '\\') <= 1) one.push_back(text);
    }
    EXPECT_EQ(excluded_walk({"SRC\\OLD\\OBJ"}, "", 1), one);
    EXPECT_FALSE(excludes.excludes[0].matched);
    EXPECT_EQ(excluded_walk({}, "", 1000000), all);
    EXPECT_EQ(excluded_walk({}, "SRC\\", 1),
              (Seen{"SRC\\", "SRC\\S.ASM", "SRC\\OBJ\\", "SRC\\OBJ\\X.ASM", "SRC\\OLD\\",
                    "SRC\\OLD\\Y.ASM"}));
}

// A path names the one directory it resolves to: a twin whose name differs
// only in case is walked.
TEST_F(WalkExcludeTest, APathLeavesItsCaseTwinIn) {
    SKIP_UNLESS_POSIX("names that differ only in case");
    tree.write("src/T.ASM", "");
    reset_platform_state();
    Seen with_twin = excluded_walk({".\\src"});
    EXPECT_NE(std::find(with_twin.begin(), with_twin.end(), "SRC\\S.ASM"), with_twin.end());
    EXPECT_EQ(std::find(with_twin.begin(), with_twin.end(), "src\\T.ASM"), with_twin.end());
    Seen without = excluded_walk({"SRC/"});
    EXPECT_EQ(std::find(without.begin(), without.end(), "SRC\\S.ASM"), without.end());
    EXPECT_NE(std::find(without.begin(), without.end(), "src\\T.ASM"), without.end());
}

}  // namespace
