// --exclude for vimro and dunex: an excluded directory is not entered, and
// everything else comes out as from a tree that never held it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

const char* const tree_files[] = {
    "A.ASM",         "OBJ/O.ASM",         "OLD/Q.ASM",        "SRC/S.ASM",     "SRC/OLD/Y.ASM",
    "SRC/OBJ/X.ASM", "SRC/OLD/OBJ/Z.ASM", "BACKUP.OLD/C.ASM", "BACKUP2/D.ASM", "V1.2/V.ASM",
};

bool is_below(const std::string& path, const std::vector<std::string>& directories) {
    for (const std::string& directory : directories) {
        if (path.rfind(directory + "/", 0) == 0) return true;
    }
    return false;
}

void write_tree(const TempTree& tree) {
    for (const char* file : tree_files) tree.write(file, std::string(file) + "\n\tnop\n");
}

// Takes the directories out of the tree, with everything in them.
void remove_directories(const TempTree& tree, const std::vector<std::string>& left_out) {
    std::set<std::string, std::greater<>> directories;  // the deepest first
    for (const char* file : tree_files) {
        std::string path = file;
        if (!is_below(path, left_out)) continue;
        tree.remove(path);
        for (std::string up = path.substr(0, path.rfind('/')); is_below(up + "/", left_out);
             up = up.substr(0, up.rfind('/'))) {
            directories.insert(up);
            if (up.find('/') == std::string::npos) break;
        }
    }
    for (const std::string& directory : directories) tree.remove(directory);
}

std::vector<std::string> with_excludes(const std::vector<std::string>& excludes,
                                       const std::vector<std::string>& arguments) {
    std::vector<std::string> all;
    for (const std::string& exclude : excludes) {
        all.push_back("--exclude");
        all.push_back(exclude);
    }
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

struct Program {
    const char* path;
    const char* name;
    std::vector<std::string> arguments;
};

const Program programs[] = {
    {VIMRO_PATH, "vimro", {"*.ASM"}},
    {VIMRO_PATH, "vimro", {"--json", "*.ASM", "SRC\\*.*"}},
    {DUNEX_PATH, "dunex", {"-L5", "*.ASM", "SRC\\*.ASM"}},
};

TEST(ExcludedDirectories, ListAsIfTheTreeNeverHeldThem) {
    const struct {
        std::vector<std::string> excludes;
        std::vector<std::string> left_out;  // the directories the exclusion takes away
    } cases[] = {
        {{"OBJ"}, {"OBJ", "SRC/OBJ", "SRC/OLD/OBJ"}},
        {{"obj"}, {"OBJ", "SRC/OBJ", "SRC/OLD/OBJ"}},
        {{"BACKUP*.*", "V1.*"}, {"BACKUP.OLD", "BACKUP2", "V1.2"}},
        {{"BACKUP*"}, {"BACKUP2"}},  // not BACKUP.OLD, as on DOS
        {{"?LD"}, {"OLD", "SRC/OLD"}},
        {{"SRC\\OLD"}, {"SRC/OLD"}},  // a path names one directory, not a name
        {{"src/old/", "OBJ"}, {"SRC/OLD", "OBJ", "SRC/OBJ"}},
        {{"SRC\\OLD\\OBJ"}, {"SRC/OLD/OBJ"}},
        {{"SRC\\O*"}, {"SRC/OLD", "SRC/OBJ"}},  // a wildcard in a path's last part
    };
    for (const Program& program : programs) {
        for (const auto& c : cases) {
            // One tree for both runs, since the paths shown may name its drive.
            TempTree tree;
            write_tree(tree);
            std::string what =
                std::string(program.name) + " " + program.arguments[0] + " " + c.excludes[0];
            RunResult excluded =
                run_in(tree.root(), program.path, with_excludes(c.excludes, program.arguments));
            remove_directories(tree, c.left_out);
            RunResult without = run_in(tree.root(), program.path, program.arguments);
            EXPECT_EQ(excluded.status, 0) << what;
            EXPECT_EQ(excluded.err, "") << what;
            EXPECT_EQ(excluded.out, without.out) << what;
        }
    }
}

// A path names the one directory it resolves to: its twin, whose name differs
// only in case, is another directory and is walked.
TEST(ExcludedDirectories, APathLeavesItsCaseTwinIn) {
    SKIP_UNLESS_POSIX("names that differ only in case");
    TempTree tree;
    tree.write("SUB/A.ASM", "\tnop\n");
    tree.write("sub/B.ASM", "\tnop\n\tnop\n");
    RunResult vimro = run_in(tree.root(), VIMRO_PATH, {"--json", "--exclude", ".\\sub", "*.ASM"});
    EXPECT_EQ(vimro.status, 0);
    EXPECT_EQ(vimro.err, "");
    EXPECT_NE(vimro.out.find("./SUB/"), std::string::npos) << vimro.out;
    EXPECT_EQ(vimro.out.find("./sub/"), std::string::npos) << vimro.out;
    tree.remove("sub/B.ASM");
    tree.remove("sub");
    EXPECT_EQ(vimro.out, run_in(tree.root(), VIMRO_PATH, {"--json", "*.ASM"}).out);
    tree.write("sub/B.ASM", "\tnop\n\tnop\n");
    RunResult twin = run_in(tree.root(), DUNEX_PATH, {"--exclude", "./sub", "*.ASM"});
    EXPECT_EQ(twin.status, 0);
    EXPECT_EQ(twin.err, "");
    EXPECT_NE(twin.out.find("A.ASM"), std::string::npos) << twin.out;
    EXPECT_EQ(twin.out.find("B.ASM"), std::string::npos) << twin.out;
}

// The start directory is never excluded; an exclude that matches no directory
// of the run is noted, and changes nothing else.
TEST(ExcludedDirectories, TheStartStaysAndAnExcludeThatMatchesNothingIsNoted) {
    TempTree tree;
    write_tree(tree);
    RunResult start = run_in(tree.root(), VIMRO_PATH, {"SRC\\OLD\\*.ASM"});
    EXPECT_EQ(run_in(tree.root(), VIMRO_PATH, {"--exclude", "OLD", "SRC\\OLD\\*.ASM"}).out,
              start.out);
    for (const Program& program : programs) {
        RunResult plain = run_in(tree.root(), program.path, program.arguments);
        RunResult noted =
            run_in(tree.root(), program.path,
                   with_excludes({"NOSUCH", "OBJ", "SRC\\NOSUCH", "A.ASM"}, program.arguments));
        EXPECT_EQ(noted.status, 0) << program.name;
        EXPECT_EQ(noted.err, std::string(program.name) +
                                 ": --exclude NOSUCH matched no directory\n" + program.name +
                                 ": --exclude SRC\\NOSUCH matched no directory\n" + program.name +
                                 ": --exclude A.ASM matched no directory\n")
            << program.name;
        EXPECT_EQ(noted.out,
                  run_in(tree.root(), program.path, with_excludes({"OBJ"}, program.arguments)).out)
            << program.name;
        EXPECT_NE(noted.out, plain.out) << program.name;
    }
}

// An excluded directory is never read: one that cannot be read is reported
// when it is walked, and not at all once it is excluded.
TEST(ExcludedDirectories, AnUnreadableExcludedDirectoryIsNeverRead) {
    if (!permissions_can_be_tested()) GTEST_SKIP() << "no unprivileged user to run as";
    TempTree tree;
    write_tree(tree);
    tree.write("SRC/LOCKED/L.ASM", "\tnop\n");
    tree.chmod("SRC/LOCKED", 0);
    for (const Program& program : programs) {
        RunOptions options;
        options.working_directory = tree.root();
        options.unprivileged = true;
        RunResult walked = run_program(program.path, program.arguments, options);
        EXPECT_EQ(walked.status, 1) << program.name;
        EXPECT_NE(walked.err.find("LOCKED: Permission denied"), std::string::npos)
            << program.name << ": " << walked.err;
        for (const char* exclude : {"LOCKED", "L*", "SRC\\LOCKED"}) {
            RunResult excluded =
                run_program(program.path, with_excludes({exclude}, program.arguments), options);
            EXPECT_EQ(excluded.status, 0) << program.name << " " << exclude;
            EXPECT_EQ(excluded.err, "") << program.name << " " << exclude;
        }
    }
    tree.chmod("SRC/LOCKED", 0755);
}

}  // namespace
