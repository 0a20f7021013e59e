#include "platform/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/temp_tree.h"

namespace {

// What a walk meets, as "dir <text>" and "file <text>|<name>".
std::vector<std::string> events(std::string_view start, std::string_view pattern,
                                WalkSpelling spelling) {
    Walk walk;
    walk_start(walk, start, pattern, spelling);
    std::vector<std::string> seen;
    while (walk_next(walk)) {
        if (walk.event == WalkEvent::directory_entered) {
            seen.push_back("dir " + *walk.directory_text);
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

}  // namespace
