// No silent outcomes: a start directory that is not there, a pattern that
// matches nothing, MOXI's failure and the usage texts of MOXI and ZEB where
// nobody sees them, and arguments passed over, each told on standard error.
// Standard output keeps the designed bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// A directory path as the message spells it: "./NOPE/SUB" on POSIX, the
// directory part as typed on Windows.
std::string shown(const std::string& posix, const std::string& windows) {
    return posix_host() ? posix : windows;
}

const std::string collecting = crlf(sjis("ファイル名抽出中・・・\n"));

TEST(OutcomeNotes, AMissingStartDirectoryIsOneLineAndStatusOne) {
    TempTree tree;
    tree.write("A.ASM", "\tnop\n");
    tree.write("SUB/B.ASM", "\tnop\n");
    const std::string empty_report = run_in(tree.root(), VIMRO_PATH, {"*.ZZZ"}).out;
    const struct {
        std::string argument;
        std::string err;
    } cases[] = {
        {"NOPE\\*.ASM", "vimro: " + shown("./NOPE", "NOPE") + ": No such file or directory\n"},
        {"SUB\\NOPE\\X\\*.ASM",
         "vimro: " + shown("./SUB/NOPE/X", "SUB\\NOPE\\X") + ": No such file or directory\n"},
        {"A.ASM\\*.ASM", "vimro: " + shown("./A.ASM", "A.ASM") + ": Not a directory\n"},
        {"SUB/B.ASM/*.ASM", "vimro: " + shown("./SUB/B.ASM", "SUB/B.ASM") + ": Not a directory\n"},
    };
    for (const auto& c : cases) {
        RunResult run = run_in(tree.root(), VIMRO_PATH, {c.argument});
        EXPECT_EQ(run.status, 1) << c.argument;
        EXPECT_EQ(run.err, c.err) << c.argument;
        // The designed report of an empty list, as for a search that finds nothing.
        EXPECT_EQ(run.out, empty_report) << c.argument;
    }
    // The forms for programs list it with the problems of the walk.
    RunResult json = run_in(tree.root(), VIMRO_PATH, {"--json", "NOPE\\*.ASM"});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("{\"kind\": \"directory\", \"path\": \"" + shown("./NOPE", "NOPE") +
                            "\", \"reason\": \"No such file or directory\"}"),
              std::string::npos)
        << json.out;
    // The directory exists: found, without a word on standard error.
    RunResult found = run_in(tree.root(), VIMRO_PATH, {"SUB\\*.ASM"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.err, "");
}

TEST(OutcomeNotes, DunexReportsAMissingDirectoryAndGoesOnWithTheOtherArguments) {
    TempTree tree;
    tree.write("X.C", "x\n");
    RunResult run = run_in(tree.root(), DUNEX_PATH, {"NOPE\\X.C", "X.C", "X.C\\Y.C"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\f   \r\n\\X.C\r\n      1: x\r\n");
    EXPECT_EQ(run.err, "dunex: " + shown("./NOPE", "NOPE") +
                           ": No such file or directory\n"
                           "dunex: " +
                           shown("./X.C", "X.C") + ": Not a directory\n");
}

TEST(OutcomeNotes, APatternWithoutAMatchIsNotedWithStatusZero) {
    TempTree tree;
    tree.write("SUB/A.ASM", "\tnop\n");
    RunResult vimro = run_in(tree.root(), VIMRO_PATH, {"*.ZZZ"});
    EXPECT_EQ(vimro.status, 0);
    EXPECT_EQ(vimro.err, "vimro: no file matches *.ZZZ\n");
    EXPECT_EQ(vimro.out.rfind(collecting, 0), 0u);
    RunResult json = run_in(tree.root(), VIMRO_PATH, {"--json", "SUB\\*.C"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "vimro: no file matches SUB\\*.C\n");
    // Each of dunex's patterns on its own: only the one without a match.
    RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"-G", "*.ZZZ", "*.ASM"});
    EXPECT_EQ(dunex.status, 0);
    EXPECT_EQ(dunex.out, "\f   \r\n\\SUB\\A.ASM\r\n   \tnop\r\n");
    EXPECT_EQ(dunex.err, "dunex: no file matches *.ZZZ\n");
    // A directory whose name matches is no file.
    RunResult directory = run_in(tree.root(), DUNEX_PATH, {"SUB"});
    EXPECT_EQ(directory.out, "");
    EXPECT_EQ(directory.err, "dunex: no file matches SUB\n");
}

TEST(OutcomeNotes, MoxisFailureIsToldOnStandardErrorWhenItsMessageGoesIntoAFile) {
    TempTree tree;
    tree.make_dir("DIR");
    RunOptions options;
    options.working_directory = tree.root();
    options.input = "_KNJ_000\n";
    options.stdout_path = tree.path("A.ASM");
    const std::string messages =
        crlf(sjis("NOSUCH.TXT はありません。\n漢字変数対応ﾌｧｲﾙ名を正しく入力して下さい。\n"));
    RunResult missing = run_program(MOXI_PATH, {"NOSUCH.TXT"}, options);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(read_file(tree.path("A.ASM")), messages);
    if (posix_host()) {
        EXPECT_EQ(missing.err, "MOXI: ./NOSUCH.TXT: No such file or directory\n");
    }
    EXPECT_EQ(missing.err.rfind("MOXI: ", 0), 0u) << missing.err;
    EXPECT_NE(missing.err.find("NOSUCH.TXT: No such file or directory\n"), std::string::npos);
    RunResult directory = run_program(MOXI_PATH, {"DIR"}, options);
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(read_file(tree.path("A.ASM")).rfind(sjis("DIR はありません。"), 0), 0u);
    EXPECT_EQ(directory.err.rfind("MOXI: ", 0), 0u) << directory.err;
    EXPECT_NE(directory.err.find("DIR: Is a directory\n"), std::string::npos) << directory.err;
}

TEST(OutcomeNotes, AUsageTextThatNoTerminalShowsIsNoted) {
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    options.stdout_path = tree.path("A.ASM");
    for (const char* program : {MOXI_PATH, ZEB_PATH}) {
        RunResult run = run_program(program, {}, options);
        std::string name = program == std::string(MOXI_PATH) ? "MOXI" : "ZEB";
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_NE(read_file(tree.path("A.ASM")), "") << name;
        EXPECT_EQ(
            run.err,
            name + ": no table named: the usage text went into the file on standard output\n");
    }
}

TEST(OutcomeNotes, ArgumentsAfterTheTableAreNotedAsIgnored) {
    TempTree tree;
    tree.write("T.TXT", "AAA\n");
    RunResult moxi = run_in(tree.root(), MOXI_PATH, {"T.TXT", "A.ZEB", "B.ZEB"}, "_KNJ_000\n");
    EXPECT_EQ(moxi.status, 0);
    EXPECT_EQ(moxi.out, "AAA\r\n");
    EXPECT_EQ(moxi.err,
              "MOXI: only the table T.TXT is read, ignored 2 more arguments: A.ZEB B.ZEB\n");
    RunResult zeb = run_in(tree.root(), ZEB_PATH, {"K.TXT", "SRC.ASM"}, "\tnop\r\n");
    EXPECT_EQ(zeb.status, 0);
    EXPECT_EQ(zeb.err, "ZEB: only the table K.TXT is read, ignored 1 more argument: SRC.ASM\n");
}

}  // namespace
