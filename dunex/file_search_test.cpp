#include "dunex/file_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "platform/host/host_report.h"
#include "platform/process.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/walk_rules.h"
#include "tests/temp_tree.h"

namespace dunex {

namespace {

struct SplitCase {
    const char* argument;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

void expect_split(const SplitCase& c) {
    PathParts parts = split_path(c.argument);
    EXPECT_EQ(parts.drive, c.drive) << c.argument;
    EXPECT_EQ(parts.directory, c.directory) << c.argument;
    EXPECT_EQ(parts.name, c.name) << c.argument;
    EXPECT_EQ(parts.extension, c.extension) << c.argument;
}

TEST(SplitPath, IntoDriveDirectoryNameAndExtension) {
    const SplitCase cases[] = {
        {"A:\\????2.C", "A:", "", "????2", "C"},
        {"A:\\SUB\\*.C", "A:", "\\SUB", "*", "C"},
        {"SUB\\*.C", "", "SUB", "*", "C"},
        {"*.C", "", "", "*", "C"},
        {"A:*.C", "A:", "", "*", "C"},
        {"..\\*.C", "", "..", "*", "C"},
        {"README", "", "", "README", ""},
        {"D.X\\F", "", "D.X", "F", ""},
        {"A:\\\x95\x5c", "A:", "", "\x95\x5c", ""},  // 表: its 0x5C is no separator
        {"\x95\x5c\\\x95\x5c.C", "", "\x95\x5c", "\x95\x5c", "C"},
        {"src/sub/*.c", "", "src/sub", "*", "c"},
        {"A:\\SUB\\", "A:", "\\SUB", "", ""},
        {"/usr/include/*.h", "", "/usr/include", "*", "h"},
        {"averylongname.extension", "", "", "averylongname", "extension"},
        {"a.b.c", "", "", "a.b", "c"},
    };
    for (const SplitCase& c : cases) {
        expect_split(c);
    }
}

// The argument's own encoding decides where its characters are: UTF-8 when it
// is valid UTF-8, Shift-JIS pairs otherwise. Names of both kinds whose last
// byte, read the other way, would join the "\\" after it.
TEST(SplitPath, NeverAtAByteInsideACharacter) {
    const SplitCase cases[] = {
        // サウンド in UTF-8: ド ends in 0x89, a Shift-JIS lead byte.
        {"\xe3\x82\xb5\xe3\x82\xa6\xe3\x83\xb3\xe3\x83\x89\\*.ASM", "",
         "\xe3\x82\xb5\xe3\x82\xa6\xe3\x83\xb3\xe3\x83\x89", "*", "ASM"},
        // ○ (E2 97 8B) and α (CE B1) in UTF-8, as directory and as name.
        {"A:\\\xe2\x97\x8b\\\xce\xb1.C", "A:", "\\\xe2\x97\x8b", "\xce\xb1", "C"},
        // 〜 (E3 80 9C) in UTF-8, its last byte a lead byte too.
        {"\xe3\x80\x9c\\X.C", "", "\xe3\x80\x9c", "X", "C"},
        // Half-width ｻｳﾝﾄﾞ: single bytes in Shift-JIS, three each in UTF-8.
        {"\xbb\xb3\xdd\xc4\xde\\X.C", "", "\xbb\xb3\xdd\xc4\xde", "X", "C"},
        {"\xef\xbd\xbb\xef\xbe\x9e\\X.C", "", "\xef\xbd\xbb\xef\xbe\x9e", "X", "C"},
        // ソ and 表 in Shift-JIS, each with the second byte 0x5C.
        {"\x83\x5c\x83\x74\x83\x67\\\x95\x5c.ASM", "", "\x83\x5c\x83\x74\x83\x67", "\x95\x5c",
         "ASM"},
        // Neither encoding: a lone 0x80 is one byte, and the "\\" after it splits.
        {"\x80\\X.C", "", "\x80", "X", "C"},
    };
    for (const SplitCase& c : cases) {
        expect_split(c);
    }
}

}  // namespace

namespace {

const TempTree* swap_tree = nullptr;

// Between the search and the open: the directory SUB becomes a link to a
// directory outside the tree, the file F.C a FIFO.
void swap_what_was_found(const SearchRecord& record) {
    if (record.name == "SUB") {
        std::rename(swap_tree->path("WALK/SUB").c_str(), swap_tree->path("WALK/OLD").c_str());
        swap_tree->symlink("../SECRET", "WALK/SUB");
    } else if (record.name == "F.C") {
        swap_tree->remove("WALK/F.C");
        swap_tree->fifo("WALK/F.C");
    }
}

TEST(SearchAndList, AnEntrySwappedAfterTheSearchIsRefusedAndReported) {
    SKIP_UNLESS_POSIX("symbolic links and FIFOs");
    TempTree tree;
    tree.write("WALK/F.C", "f\n");
    tree.write("WALK/G.C", "g\n");
    tree.write("WALK/SUB/X.C", "x\n");
    tree.write("SECRET/PASSWD.C", "secret\n");
    WorkingDirectory here(tree.root());
    swap_tree = &tree;
    set_found_hook(swap_what_was_found);
    testing::internal::CaptureStderr();
    out_capture_begin();
    ListingState state;
    list_file_argument("WALK\\*.C", ListingOptions(), state);
    std::string out = out_capture_end();
    std::string err = testing::internal::GetCapturedStderr();
    set_found_hook(nullptr);
    EXPECT_EQ(out, "\f   \r\nWALK\\F.C\r\n   \f   \r\nWALK\\G.C\r\n      1: g\r\n");
    EXPECT_EQ(err,
              "dos: ./WALK/F.C: not a regular file, skipped\n"
              "dos: ./WALK/SUB: Not a directory\n");
    EXPECT_EQ(host_problem_count(), 2);
}

}  // namespace

namespace {

struct PatternsCase {
    std::vector<const char*> arguments;
    std::vector<const char*> excludes;
    long max_depth;
};

struct PatternsRun {
    std::string out;
    std::string err;
    std::vector<bool> told;
};

// The arguments listed one after another in a run of their own, with the
// directories the walks entered shared between them or not; between the
// first and the second the tree changes: a file gone, a file and a directory
// made.
PatternsRun list_patterns(const TempTree& tree, const PatternsCase& c, bool shared) {
    const std::string top = tree.path("WALK");
    tree.write("WALK/SUB/X.C", "x\n");
    for (const char* made : {"WALK/SUB/M.C", "WALK/NEW/N.C"}) tree.write(made, "");
    for (const char* made : {"WALK/SUB/M.C", "WALK/NEW/N.C", "WALK/NEW"}) tree.remove(made);
    reset_platform_state();
    WalkRules rules;
    for (const char* exclude : c.excludes) add_walk_exclude(rules, exclude);
    rules.max_depth = c.max_depth;
    WalkedDirectories walked;
    PatternsRun run;
    testing::internal::CaptureStderr();
    out_capture_begin();
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
        ListingState state;
        run.told.push_back(list_file_argument(c.arguments[i], ListingOptions(), state, &rules,
                                              shared ? &walked : nullptr));
        if (i == 0) {
            tree.remove("WALK/SUB/X.C");
            tree.write("WALK/SUB/M.C", "m\n");
            tree.write("WALK/NEW/N.C", "n\n");
        }
    }
    run.out = out_capture_end();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

// A later pattern from the same start lists what a walk of its own would:
// the same files in the same order, each directory's files before those of
// the directories below it, under the same rules, with the same problems.
TEST(SearchAndList, LaterPatternsFromOneStartListAsTheirOwnWalksWould) {
    TempTree tree;
    for (const char* name : {"WALK/A.C", "WALK/B.H", "WALK/SUB/Y.H", "WALK/SUB/DEEP/Q.C",
                             "WALK/OBJ/Z.C", "WALK/OBJ/Z.H", "WALK/LAST/L.C", "OTHER/O.C"}) {
        tree.write(name, std::string(name) + "\n");
    }
    if (posix_host()) {
        // Names equal but for case: both are found, each directory entered.
        tree.write("WALK/a.c", "twin\n");
        tree.write("WALK/sub/W.C", "twin directory\n");
    }
    WorkingDirectory here(tree.root());
    const PatternsCase cases[] = {
        {{"WALK\\*.C", "WALK\\*.H", "WALK\\Q.C", "WALK\\*.C"}, {}, every_level},
        {{"WALK\\*.C", "WALK\\*.H", "WALK\\NOTHING"}, {"OBJ"}, every_level},
        {{"WALK\\*.C", "WALK\\*.*", "WALK\\*.H"}, {"S*"}, 1},
        {{"WALK\\*.C", "WALK\\*.H"}, {"WALK\\OBJ"}, every_level},
        {{"WALK\\*.C", "WALK\\SUB\\*.C", "WALK\\*.H", "OTHER\\*.C", "WALK\\*.C"}, {}, 0},
        {{"WALK\\*.C", "NOPE\\*.C", "NOPE\\*.C", "WALK\\*.H"}, {}, every_level},
    };
    for (const PatternsCase& c : cases) {
        PatternsRun own = list_patterns(tree, c, false);
        PatternsRun shared = list_patterns(tree, c, true);
        EXPECT_EQ(shared.out, own.out) << c.arguments[1];
        EXPECT_EQ(shared.err, own.err) << c.arguments[1];
        EXPECT_EQ(shared.told, own.told) << c.arguments[1];
        EXPECT_NE(own.out.find("WALK\\A.C"), std::string::npos);
    }
}

}  // namespace

}  // namespace dunex
