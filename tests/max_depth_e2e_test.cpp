// --max-depth for vimro and dunex: a walk enters so many levels below each
// pattern's own directory, and comes out as from a tree that ends there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

// Files stand at depths 0 to 4, and a directory OBJ occurs at the top, in SRC and in SRC/OLD, so
// that one --exclude name meets the depth limit at several levels.
const char* const tree_files[] = {
    "A.ASM",         "OBJ/O.ASM",         "SRC/S.ASM",           "SRC/OLD/Y.ASM",
    "SRC/OBJ/X.ASM", "SRC/OLD/OBJ/Z.ASM", "SRC/OLD/OBJ/D/W.ASM",
};

// Counts slashes: for a file the directories above it, SRC/OLD/Y.ASM giving 2, but for a directory
// one less than its own level, SRC/OLD giving 1.
std::size_t depth_of(const std::string& path) {
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Takes away every directory deeper than depth below the tree's top, with
// everything in it: the deepest first.
void cut_below(const TempTree& tree, std::size_t depth) {
    std::vector<std::string> directories;
    for (const char* file : tree_files) {
        std::string path = file;
        if (depth_of(path) <= depth) continue;
        tree.remove(path);
        // Climbs from the file's directory while that lies below the limit; >= because a
        // directory's count is one less than its level. With depth 1, SRC/OLD/OBJ (2) and SRC/OLD
        // (1) are gathered and SRC (0) stays.
        for (std::string up = path.substr(0, path.rfind('/')); depth_of(up) >= depth;
             up = up.substr(0, up.rfind('/'))) {
            if (std::find(directories.begin(), directories.end(), up) == directories.end()) {
                directories.push_back(up);
            }
            // With no slash left, rfind gives npos and substr the same string again, so at depth 0
            // the loop would never end without this.
            if (up.find('/') == std::string::npos) break;
        }
    }
    std::sort(directories.begin(), directories.end(),
              [](const std::string& a, const std::string& b) { return depth_of(a) > depth_of(b); });
    for (const std::string& directory : directories) tree.remove(directory);
}

struct Program {
    const char* path;
    const char* name;
    std::vector<std::string> arguments;
};

const Program programs[] = {
    {VIMRO_PATH, "vimro", {"*.ASM"}},
    {VIMRO_PATH, "vimro", {"--csv", "*.ASM"}},
    {DUNEX_PATH, "dunex", {"-L5", "*.ASM"}},
};

TEST(MaxDepth, AWalkComesOutAsFromATreeThatEndsAtTheDepth) {
    const struct {
        std::string depth;
        // How far cut_below trims the tree to match the option's text. For 2147483647 it is 100,
        // deeper than any path here, so nothing is cut and the limit must have no effect.
        std::size_t levels;
        std::vector<std::string> excludes;
    } cases[] = {
        {"0", 0, {}},
        {"1", 1, {}},
        {"2", 2, {}},
        {"2147483647", 100, {}},
        {"1", 1, {"--exclude", "OBJ"}},
        // A path below the depth is never reached: as in a tree without it,
        // it matches no directory.
        {"2", 2, {"--exclude", "SRC\\OLD\\OBJ", "--exclude", "SRC/OBJ"}},
        {"3", 3, {"--exclude=SRC\\OLD\\OBJ"}},
    };
    for (const Program& program : programs) {
        for (const auto& c : cases) {
            // One tree for both runs, since the paths shown may name its drive.
            TempTree tree;
            for (const char* file : tree_files) tree.write(file, std::string(file) + "\n\tnop\n");
            std::vector<std::string> limited{"--max-depth", c.depth};
            if (c.depth == "3") limited = {"--max-depth=3"};
            limited.insert(limited.end(), c.excludes.begin(), c.excludes.end());
            std::vector<std::string> plain = c.excludes;
            limited.insert(limited.end(), program.arguments.begin(), program.arguments.end());
            plain.insert(plain.end(), program.arguments.begin(), program.arguments.end());
            std::string what = std::string(program.name) + " " + program.arguments[0] + " " +
                               c.depth + " " + (c.excludes.empty() ? "" : c.excludes.back());
            RunResult run = run_in(tree.root(), program.path, limited);
            // Must come after the limited run, which needs the whole tree; the plain run then sees
            // only what the limit should have let the first one see.
            cut_below(tree, c.levels);
            RunResult cut = run_in(tree.root(), program.path, plain);
            EXPECT_EQ(run.status, cut.status) << what;
            EXPECT_EQ(run.err, cut.err) << what;
            EXPECT_EQ(run.out, cut.out) << what;
            // Only the row with two --exclude pairs has four words. Equal outputs would also pass
            // if both runs kept silent, so the text itself is checked: SRC\OLD\OBJ is at level 3,
            // beyond the limit of 2, while SRC/OBJ at level 2 is still matched.
            if (c.excludes.size() == 4) {
                EXPECT_EQ(run.err, std::string(program.name) +
                                       ": --exclude SRC\\OLD\\OBJ matched no directory\n")
                    << what;
            }
        }
    }
}

// The depth counts from each pattern's own directory; a bad value is quoted,
// and nothing is walked.
TEST(MaxDepth, EachPatternCountsFromItsOwnDirectory) {
    TempTree tree;
    for (const char* file : tree_files) tree.write(file, std::string(file) + "\n\tnop\n");
    RunResult vimro = run_in(tree.root(), VIMRO_PATH, {"--csv", "--max-depth", "1", "SRC\\*.ASM"});
    EXPECT_EQ(vimro.status, 0);
    // S lies in the pattern's directory, X and Y one level below it; Z, two below, is missing.
    // Each file holds its name and a nop, hence two statements.
    EXPECT_EQ(vimro.out,
              "directory,name,extension,total_lines,statements,comment_lines,"
              "commented_statements,blank_lines\r\n"
              "SRC\\,S,ASM,2,2,0,0,0\r\nSRC\\OBJ\\,X,ASM,2,2,0,0,0\r\n"
              "SRC\\OLD\\,Y,ASM,2,2,0,0,0\r\n");
    RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"--max-depth=0", "-G", "SRC\\OLD\\*.ASM"});
    EXPECT_EQ(dunex.status, 0);
    EXPECT_NE(dunex.out.find("Y.ASM"), std::string::npos) << dunex.out;
    // Depth 0 still covers the pattern's own directory, SRC\OLD, though that is two levels below
    // the top; OBJ under it is not entered.
    EXPECT_EQ(dunex.out.find("Z.ASM"), std::string::npos) << dunex.out;
    for (const char* program : {VIMRO_PATH, DUNEX_PATH}) {
        RunResult bad =
            run_in(tree.root(), program, {"--max-depth", "-1", "--max-depth=2147483648", "*.ASM"});
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.out, "");
        std::string name = std::string(program) == VIMRO_PATH ? "vimro" : "dunex";
        // The values lie just outside the range on either side, one in each spelling of the
        // option, and each gets its own line.
        EXPECT_EQ(bad.err, name + ": --max-depth: \"-1\" is not a number from 0 to 2147483647\n" +
                               name +
                               ": --max-depth: \"2147483648\" is not a number from 0 to "
                               "2147483647\n");
    }
}

}  // namespace
