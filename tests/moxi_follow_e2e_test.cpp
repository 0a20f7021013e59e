// MOXI --follow beside a build that is still running: the table written while
// MOXI runs (by a rename, as ZEB writes it), and the input fed a line at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/piped_program.h"
#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// As ZEB writes a table: a whole new file put in the old one's place.
void replace_table(const TempTree& tree, const std::string& relative, const std::string& text) {
    tree.write(relative + ".NEW", sjis(text));
    std::filesystem::rename(tree.path(relative + ".NEW"), tree.path(relative));
}

// Each line is fed once MOXI has written the one before, restored: so each
// shows as it comes, and the table is changed only between two lines.
TEST(MoxiFollow, TheTableMayComeAndGrowWhileMoxiRuns) {
    TempTree tree;
    PipedProgram moxi(MOXI_PATH, {"--follow", "build/KANJI.TXT"}, tree.root());
    struct Step {
        const char* table;  // the table put in place before the line, or none
        std::string line;
        std::string restored;
    };
    const Step steps[] = {
        {nullptr, "a=_KNJ_000;\n", "a=;\r\n"},  // no table yet: a missing record
        {"漢字\r\n", "b=_KNJ_000;\r\n", sjis("b=漢字;\r\n")},
        {nullptr, "c=_KNJ_000 _KNJ_001\n", sjis("c=漢字 \r\n")},  // 001 never came
        {"漢字\r\n変数\r\n", "d=_KNJ_001 _KNJ_002\n", sjis("d=変数 \r\n")},
        // Records loaded stay: the table only grows, the new record is added.
        {"別名\r\n変数\r\n定数\r\n", "e=_KNJ_000 _KNJ_002\n", sjis("e=漢字 定数\r\n")},
        // A line in two writes, the placeholder cut between them.
        {nullptr, "f=_KNJ_0", ""},
        {nullptr, "02 plain\n", sjis("f=定数 plain\r\n")},
    };
    std::string all;
    for (const Step& step : steps) {
        if (step.table != nullptr) {
            if (!std::filesystem::exists(tree.path("build"))) tree.make_dir("build");
            replace_table(tree, "build/KANJI.TXT", step.table);
        }
        moxi.write(step.line);
        if (step.restored.empty()) continue;
        EXPECT_TRUE(moxi.wait_for(step.restored)) << step.line << moxi.waited_for();
        all += step.restored;
    }
    RunResult result = moxi.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, all);
    EXPECT_EQ(result.err, "MOXI: build/KANJI.TXT: 3 placeholders had no record\n");
}

TEST(MoxiFollow, TheNoteAtTheEndCountsThePlaceholdersLeftWithoutRecord) {
    TempTree tree;
    tree.write("T.TXT", "AAA\r\nABC\r\n");
    struct Case {
        std::string table;
        std::string input;
        std::string out;
        std::string err;
    };
    std::vector<Case> cases = {
        {"T.TXT", "_KNJ_000 _KNJ_001\n", "AAA ABC\r\n", ""},
        {"T.TXT", "_KNJ_002\n_KNJ_-01 _KNJ_001", "\r\n ABC\r\n",
         "MOXI: T.TXT: 2 placeholders had no record\n"},
        {"NONE.TXT", "x _KNJ_000\n", "x \r\n",
         "MOXI: NONE.TXT: 1 placeholder had no record (the table never appeared)\n"},
        {"NONE.TXT", "plain\n", "plain\r\n", "MOXI: NONE.TXT: the table never appeared\n"},
    };
    std::string long_input, long_output;
    for (int i = 0; i < 20000; ++i) {
        long_input += "_KNJ_001 ";
        long_output += "ABC ";
    }
    // A line of more than 64 KiB goes on before its LF comes; its cut
    // placeholders are counted once.
    cases.push_back({"T.TXT", long_input + "_KNJ_009", long_output + "\r\n",
                     "MOXI: T.TXT: 1 placeholder had no record\n"});
    for (const auto& c : cases) {
        RunResult result = run_in(tree.root(), MOXI_PATH, {"--follow", c.table}, c.input);
        EXPECT_EQ(result.status, 0) << c.input;
        EXPECT_EQ(result.out, c.out) << c.input;
        EXPECT_EQ(result.err, c.err) << c.input;
    }
}

// A table that comes after the last placeholder is never read, and it did
// appear: no note, where every placeholder had its record.
TEST(MoxiFollow, ATableThatComesAfterEveryPlaceholderGetsNoNote) {
    TempTree tree;
    PipedProgram moxi(MOXI_PATH, {"--follow", "T.TXT"}, tree.root());
    moxi.write("plain\n");
    EXPECT_TRUE(moxi.wait_for("plain\r\n")) << moxi.waited_for();
    replace_table(tree, "T.TXT", "漢字\r\n");
    RunResult result = moxi.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "plain\r\n");
    EXPECT_EQ(result.err, "");
}

// A pipe would be read once, and would hold MOXI until a writer opened it.
TEST(MoxiFollow, ATableThatIsNoRegularFileIsRefused) {
    TempTree tree;
    tree.make_dir("SUB");
    std::vector<std::string> tables = {"SUB"};
    if (posix_host()) {
        tree.fifo("PIPE");
        tables.push_back("PIPE");
        tables.push_back("/dev/null");
    } else {
        tables.push_back("NUL");
    }
    for (const std::string& table : tables) {
        RunResult result = run_in(tree.root(), MOXI_PATH, {"--follow", table}, "_KNJ_000\n");
        EXPECT_EQ(result.status, 1) << table;
        EXPECT_EQ(result.out, "") << table;
        EXPECT_EQ(result.err, "MOXI: " + table +
                                  ": not a regular file: --follow reads the table again "
                                  "whenever it changes\n")
            << table;
    }
}

}  // namespace
