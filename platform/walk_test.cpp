#include "platform/walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/listings_ahead.h"
#include "platform/testing.h"
#include "platform/worker_threads.h"
#include "tests/temp_tree.h"

namespace {

// What a walk meets, as "dir <text>", "file <text>|<name>" and "problem <kind>
// <path>: <reason>"; the
// directories whose texts are in skipped it skips as it enters them.
std::vector<std::string> events(std::string_view start, std::string_view pattern,
                                WalkSpelling spelling,
                                const std::vector<std::string>& skipped = {}) {
    Walk walk;
    walk_start(walk, start, pattern, spelling);
    std::vector<std::string> seen;
    while (walk_next(walk)) {
        if (walk.event == WalkEvent::directory_entered) {
            seen.push_back("dir " + *walk.directory_text);
            auto times = std::count(skipped.begin(), skipped.end(), *walk.directory_text);
            for (; times > 0; --times) walk_skip(walk);
        } else if (walk.event == WalkEvent::host_problem) {
            const char* kind = walk.problem->kind == ProblemKind::directory ? "dir " : "file ";
            seen.push_back("problem " + (kind + walk.problem->path) + ": " + walk.problem->reason);
        } else {
            seen.push_back("file " + *walk.directory_text + "|" + walk.record->name);
        }
    }
    return seen;
}

// Per directory its files first, then each subdirectory walked to its end
// before the next, in byte order; hidden directories stay out.
TEST(Walk, FilesFirstThenEachSubdirectoryDepthFirst) {
    TempTree tree;
    tree.write("B.C", "");
    tree.write("A/X.C", "");
    tree.write("A/IN/Y.C", "");
    tree.write("A.D/Z.C", "");
    tree.write("A.D/NOTE.TXT", "");
    tree.write(".HID/H.C", "");
    tree.make_dir("EMPTY");
    WorkingDirectory here(tree.root());
    using Events = std::vector<std::string>;
    EXPECT_EQ(events("", "*.C", WalkSpelling{"", "\\"}),
              (Events{"dir ", "file |B.C", "dir A\\", "file A\\|X.C", "dir A\\IN\\",
                      "file A\\IN\\|Y.C", "dir A.D\\", "file A.D\\|Z.C", "dir EMPTY\\"}));
    // POSIX only: every drive is rooted at the working directory.
    if (posix_host()) {
        EXPECT_EQ(
            events("a:", "\\*.C", WalkSpelling{"\\", ""}),
            (Events{"dir a:", "file a:|B.C", "dir a:\\A", "file a:\\A|X.C", "dir a:\\A\\IN",
                    "file a:\\A\\IN|Y.C", "dir a:\\A.D", "file a:\\A.D|Z.C", "dir a:\\EMPTY"}));
    }
    EXPECT_EQ(events("NOSUCH\\", "*.C", WalkSpelling{"", "\\"}), (Events{"dir NOSUCH\\"}));
}

// A skipped directory is told of, then neither its files nor anything below it;
// the walk goes on with the directory after it. A second skip at the same
// event, or a skip at a file, changes nothing.
TEST(Walk, ASkippedDirectoryIsNotSearchedAndTheWalkGoesOnAfterIt) {
    TempTree tree;
    tree.write("B.C", "");
    tree.write("A/X.C", "");
    tree.write("A/IN/Y.C", "");
    tree.write("A/IN/DEEP/W.C", "");
    tree.write("A/NEXT/V.C", "");
    tree.write("C/Z.C", "");
    WorkingDirectory here(tree.root());
    using Events = std::vector<std::string>;
    WalkSpelling spelling{"", "\\"};
    EXPECT_EQ(events("", "*.C", spelling, {"A\\IN\\", "C\\", "C\\"}),
              (Events{"dir ", "file |B.C", "dir A\\", "file A\\|X.C", "dir A\\IN\\",
                      "dir A\\NEXT\\", "file A\\NEXT\\|V.C", "dir C\\"}));
    EXPECT_EQ(events("", "*.C", spelling, {"A\\"}),
              (Events{"dir ", "file |B.C", "dir A\\", "dir C\\", "file C\\|Z.C"}));
    EXPECT_EQ(events("", "*.C", spelling, {""}), (Events{"dir "}));

    Walk walk;
    walk_start(walk, "", "*.C", spelling);
    ASSERT_TRUE(walk_next(walk));  // the start directory
    ASSERT_TRUE(walk_next(walk));
    ASSERT_EQ(walk.event, WalkEvent::file_found);
    walk_skip(walk);
    ASSERT_TRUE(walk_next(walk));
    EXPECT_EQ(*walk.directory_text, "A\\");
}

// What a search reports comes in band, before what that search found: a name
// no DOS path carries, by what it is, and each once a run.
TEST(Walk, TheProblemsOfASearchComeBeforeItsResult) {
    SKIP_UNLESS_POSIX("names holding a backslash");
    TempTree tree;
    tree.write("B.C", "");
    tree.write("p\\q.C", "");
    tree.write("x\\y/IN.C", "");
    tree.write("Z/p\\r.C", "");
    WorkingDirectory here(tree.root());
    reset_platform_state();
    using Events = std::vector<std::string>;
    const std::string unreachable = ": name not reachable by a DOS path, skipped";
    WalkSpelling spelling{"", "\\"};
    EXPECT_EQ(events("", "*.C", spelling),
              (Events{"dir ", "problem file ./p\\q.C" + unreachable, "file |B.C",
                      "problem dir ./x\\y" + unreachable, "dir Z\\",
                      "problem file ./Z/p\\r.C" + unreachable}));
    EXPECT_EQ(events("", "*.C", spelling), (Events{"dir ", "file |B.C", "dir Z\\"}));
}

// The listings read ahead, a subdirectory of the start at a time, give the
// walk what it reads itself: deeper than a reader goes, past hidden
// directories, links and names no DOS path carries, and again after the
// platform forgets its directories.
TEST(Walk, ListingsReadAheadGiveWhatTheWalkReadsItself) {
    TempTree tree;
    std::string deep;
    for (int level = 0; level < 24; ++level) {
        deep += "L" + std::to_string(level) + "/";
        tree.write(deep + "F.C", "");
    }
    for (int top = 0; top < 12; ++top) {
        std::string name = "T" + std::to_string(top) + "/";
        tree.write(name + "A.C", "");
        tree.write(name + "S/B.C", "");
        tree.write(name + ".HID/H.C", "");
        tree.make_dir(name + "EMPTY");
    }
    tree.write("T3/S/E.C", "");
    if (posix_host()) {
        tree.symlink("../T1", "T2/LINK");
        tree.write("T4/BACK\\SLASH/X.C", "");
    }
    WorkingDirectory here(tree.root());
    WalkSpelling spelling{"", "\\"};
    reset_platform_state();
    std::vector<std::string> alone = events("", "*.C", spelling);
    for (int round = 0; round < 2; ++round) {
        reset_platform_state();
        set_read_ahead(true);
        EXPECT_EQ(events("", "*.C", spelling), alone) << round;
        // Where the host has threads and descriptors to spare for it.
        if (posix_host() && usable_cpu_count() >= 2) {
            EXPECT_GT(listings_taken_ahead(), 10u);
        }
    }
    reset_platform_state();
    set_read_ahead(false);
}

}  // namespace
