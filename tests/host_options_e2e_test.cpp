// The host's options in front of the designed arguments: in any order, ended
// by the first other argument or "--", removed before the program's own scan;
// an unknown one is one line on standard error and status 1.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// The usage texts are kept once, in UTF-8 with bare LF: Shift-JIS runs are compared with them
// after sjis and crlf have converted them, UTF-8 runs after without_cr has dropped the CRs from
// the output.
const std::string vimro_usage =
    "アセンブラソースカウントプログラム\n\n使用法\n\nｖｉｍｒｏ  ファイル名\n\n例\n\n"
    "    vimro a:\\*.asm\n";
const std::string moxi_usage =
    "これは、ZEB.EXEによって変換したﾌｧｲﾙを、漢字変数対応ﾌｧｲﾙにより\n"
    "元のﾌｧｲﾙに戻すﾌﾟﾛｸﾞﾗﾑです。\n\n使用法\n"
    "MOXI  漢字変数対応ﾌｧｲﾙ名 < ZEB変換後ﾌｧｲﾙ名 > ZEB変換前ﾌｧｲﾙ名\n";

std::string without_cr(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(HostOptions, StandInFrontInAnyOrderAndAreNeverSeenByTheDesignedScan) {
    TempTree tree;
    tree.write("X.C", "x\n");
    tree.write("SUB/X.C", "y\n");
    const std::string listing =
        "\f   \r\n\\X.C\r\n      1: x\r\n\f   \r\n\\SUB\\X.C\r\n      1: y\r\n";
    RunResult designed = run_in(tree.root(), DUNEX_PATH, {"-G", "X.C"});
    ASSERT_EQ(designed.status, 0);
    // Shift-JIS chosen outright is the pipe's own form, byte for byte.
    const std::vector<std::vector<std::string>> same = {
        {"--sjis", "-G", "X.C"},
        {"--utf8", "--sjis", "-G", "X.C"},
        {"--sjis", "--", "-G", "X.C"},
    };
    // In the second row the --sjis behind --utf8 decides, so the last encoding named counts. In
    // the third, "--" has to vanish as well, since the output must equal that of -G X.C alone.
    for (const auto& arguments : same) {
        RunResult run = run_in(tree.root(), DUNEX_PATH, arguments);
        EXPECT_EQ(run.status, 0) << arguments[0];
        EXPECT_EQ(run.out, designed.out) << arguments[0];
        EXPECT_EQ(run.err, "") << arguments[0];
    }
    // The options are gone before dunex counts its own: X.C is the first
    // pattern, as without them.
    RunResult plain = run_in(tree.root(), DUNEX_PATH, {"--sjis", "X.C"});
    EXPECT_EQ(plain.out, listing);
    EXPECT_EQ(plain.err, "");
    // After the first other argument a host option is a designed one: a pattern.
    RunResult late = run_in(tree.root(), DUNEX_PATH, {"X.C", "--sjis"});
    // The extra pattern adds no file, yet the status stays 0 and the listing is unchanged; only
    // the note on standard error shows that --sjis was taken as a pattern.
    EXPECT_EQ(late.status, 0);
    EXPECT_EQ(late.out, listing);
    EXPECT_EQ(late.err,
              "dunex: --sjis after a pattern is taken as a pattern; host options go in front\n");
    // vimro's split never sees them, and --json goes anywhere among them.
    RunResult json = run_in(tree.root(), VIMRO_PATH, {"--json", "*.C"});
    // Each row must give what --json alone gives. In the last one --json stands behind --csv and
    // wins, as the later of two formats.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--sjis", "--json", "*.C"},
                                               {"--json", "--utf8", "--", "*.C"},
                                               {"--csv", "--json", "*.C"}}) {
        RunResult run = run_in(tree.root(), VIMRO_PATH, arguments);
        EXPECT_EQ(run.status, 0) << arguments[0];
        EXPECT_EQ(run.out, json.out) << arguments[0];
        EXPECT_EQ(run.err, "") << arguments[0];
    }
}

TEST(HostOptions, WithNoDesignedArgumentLeftTheUsageTextIsWritten) {
    TempTree tree;
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--sjis"}, {"--json"}, {"--csv", "--"}, {"--utf8", "--sjis", "--"}}) {
        // Each row leaves vimro no pattern once its options and "--" are taken off, so it must act
        // as if started bare: usage text and status 0, even where --json or --csv asked for
        // another format.
        RunResult run = run_in(tree.root(), VIMRO_PATH, arguments);
        EXPECT_EQ(run.status, 0) << arguments[0];
        EXPECT_EQ(run.out, crlf(sjis(vimro_usage))) << arguments[0];
        EXPECT_EQ(run.err, "") << arguments[0];
    }
    RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"--sjis", "--"});
    EXPECT_EQ(dunex.out, run_in(tree.root(), DUNEX_PATH, {}).out);
    // Without this check two empty outputs would satisfy the comparison above.
    EXPECT_NE(dunex.out, "");
    RunResult moxi = run_in(tree.root(), MOXI_PATH, {"--sjis"}, "not read\n");
    EXPECT_EQ(moxi.out, crlf(sjis(moxi_usage)));
    // --utf8 writes the same text in UTF-8, with the host's line ends.
    RunResult moxi_utf8 = run_in(tree.root(), MOXI_PATH, {"--utf8"}, "not read\n");
    EXPECT_EQ(moxi_utf8.status, 0);
    EXPECT_EQ(without_cr(moxi_utf8.out), moxi_usage);
    RunResult vimro_utf8 = run_in(tree.root(), VIMRO_PATH, {"--utf8"});
    EXPECT_EQ(without_cr(vimro_utf8.out), vimro_usage);
}

TEST(HostOptions, AnUnknownWordInFrontIsOneLineAndStatusOne) {
    TempTree tree;
    tree.write("X.C", "x\n");
    tree.write("T.TXT", "t\n");
    const struct {
        const char* program;
        std::string name;
        std::vector<std::string> arguments;
        // The word the message must quote. It need not be the first argument: in the second row
        // --json is accepted and --UTF8 refused, because option names are matched by case.
        std::string word;
    } cases[] = {
        {VIMRO_PATH, "vimro", {"--jsn", "X.C"}, "--jsn"},
        {VIMRO_PATH, "vimro", {"--json", "--UTF8", "X.C"}, "--UTF8"},
        {DUNEX_PATH, "dunex", {"--json", "X.C"}, "--json"},
        {DUNEX_PATH, "dunex", {"--utf-8", "-G", "X.C"}, "--utf-8"},
        {MOXI_PATH, "MOXI", {"--csv", "T.TXT"}, "--csv"},
        // ZEB writes a source and MOXI's table: no encoding is chosen for it.
        {ZEB_PATH, "ZEB", {"--utf8", "T.ZEB"}, "--utf8"},
        {ZEB_PATH, "ZEB", {"--sjis", "T.ZEB"}, "--sjis"},
        {ZEB_PATH, "ZEB", {"--sjis"}, "--sjis"},
    };
    for (const auto& c : cases) {
        // The input holds a placeholder that MOXI could act on, so the empty output expected below
        // means the run ended before any restoring.
        RunResult run = run_in(tree.root(), c.program, c.arguments, "_KNJ_000\n");
        EXPECT_EQ(run.status, 1) << c.name << " " << c.word;
        EXPECT_EQ(run.out, "") << c.name << " " << c.word;
        EXPECT_EQ(run.err, c.name + ": unknown option " + c.word + " (--help lists the options)\n")
            << c.name;
    }
    // The rows share one tree, so a single look afterwards covers them all: T.TXT keeps its
    // content, and T.ZEB, which the test never wrote, has not come into being.
    EXPECT_EQ(read_file(tree.path("T.TXT")), "t\n");
    EXPECT_FALSE(std::ifstream(tree.path("T.ZEB")).good());
}

// A value after "=" is the option's own; each bad value in front is a line on
// standard error, in order, also when a later value is good, and then the
// program ends with status 1 and writes nothing.
TEST(HostOptions, ValuesAfterAnEqualsSignAndBadValuesEachOnALine) {
    TempTree tree;
    tree.write("A.C", "a\n");
    tree.write("OBJ/B.C", "b\n");
    EXPECT_EQ(run_in(tree.root(), VIMRO_PATH, {"--exclude=OBJ", "*.C"}).out,
              run_in(tree.root(), VIMRO_PATH, {"--exclude", "OBJ", "*.C"}).out);
    RunResult excluded = run_in(tree.root(), DUNEX_PATH, {"--exclude=OBJ", "--page=60", "*.C"});
    EXPECT_EQ(excluded.status, 0);
    EXPECT_EQ(excluded.out, "\f   \r\n\\A.C\r\n      1: a\r\n");
    EXPECT_EQ(excluded.err, "");
    // Starts with a space and ends with LF, so that expected lines can be joined by plain
    // concatenation, one for each bad value.
    const std::string number = " is not a number from 1 to 2147483647\n";
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        // One line per bad option. In the second row --page=0 and --tabs x give two lines in
        // argument order, and the good --tabs=8 adds none and excuses nothing. The word after
        // --page is its value even with a dash in front, so -2 is quoted as a bad number; an
        // option with no word left after it gets the "needs a value" text instead.
        std::string err;
    } cases[] = {
        {DUNEX_PATH, {"--page", "0", "--page", "3", "A.C"}, "dunex: --page: \"0\"" + number},
        {DUNEX_PATH,
         {"--page=0", "--tabs", "x", "--tabs=8", "A.C"},
         "dunex: --page: \"0\"" + number + "dunex: --tabs: \"x\"" + number},
        {DUNEX_PATH, {"--page", "-2", "A.C"}, "dunex: --page: \"-2\"" + number},
        {DUNEX_PATH, {"--page=99999999999", "A.C"}, "dunex: --page: \"99999999999\"" + number},
        {DUNEX_PATH, {"--page=", "A.C"}, "dunex: --page: \"\"" + number},
        {DUNEX_PATH, {"--tabs"}, "dunex: --tabs needs a value\n"},
        {DUNEX_PATH, {"--utf8=yes", "A.C"}, "dunex: --utf8: takes no value\n"},
        {VIMRO_PATH, {"--exclude=", "*.C"}, "vimro: --exclude: \"\" is not a name\n"},
        {VIMRO_PATH,
         {"--json=1", "--exclude", "", "*.C"},
         "vimro: --json: takes no value\nvimro: --exclude: \"\" is not a name\n"},
        {VIMRO_PATH, {"--exclude"}, "vimro: --exclude needs a value\n"},
        {MOXI_PATH, {"--sjis=", "T.TXT"}, "MOXI: --sjis: takes no value\n"},
        {ZEB_PATH, {"--help=x"}, "ZEB: --help: takes no value\n"},
    };
    for (const auto& c : cases) {
        RunResult run = run_in(tree.root(), c.program, c.arguments, "_KNJ_000\n");
        std::string what = c.arguments[0] + " " + c.arguments.back();
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_EQ(run.err, c.err) << what;
    }
}

TEST(HostOptions, HelpListsThemAndIsAnsweredAmongThem) {
    TempTree tree;
    const struct {
        const char* program;
        std::vector<std::string> listed;
        std::vector<std::string> not_listed;
    } programs[] = {
        {VIMRO_PATH, {"--json", "--csv", "--utf8", "--sjis", "--help", "--version"}, {}},
        {DUNEX_PATH, {"--utf8", "--sjis", "--help", "--version"}, {"--json"}},
        {MOXI_PATH, {"--follow", "--utf8", "--sjis", "--help", "--version"}, {"--json"}},
        {ZEB_PATH, {"--add", "--help", "--version"}, {"--utf8", "--sjis"}},
    };
    for (const auto& p : programs) {
        RunResult help = run_in(tree.root(), p.program, {"--help"});
        for (const std::string& option : p.listed) {
            // Two spaces before and one after tie the match to an entry in the option list; a
            // longer option name that merely begins the same way would not do.
            EXPECT_NE(help.out.find("  " + option + " "), std::string::npos) << p.program << option;
        }
        for (const std::string& option : p.not_listed) {
            // Searched without the spaces, so that not even a passing mention is let through.
            EXPECT_EQ(help.out.find(option), std::string::npos) << p.program << option;
        }
        RunResult among = run_in(tree.root(), p.program, {"--help", "--version"});
        EXPECT_EQ(among.status, 0);
        std::string version_line = std::string(" ") + DOSTOOLS_VERSION + "\n";
        // Holds when the version line is the very end of the output: with 40 bytes and the line
        // starting at 33, 40 - 33 must equal its 7 bytes. So --version, the later word, is
        // answered even behind --help.
        EXPECT_EQ(among.out.size() - among.out.rfind(version_line), version_line.size())
            << among.out;
    }
    RunResult after = run_in(tree.root(), DUNEX_PATH, {"--sjis", "--help", "X.C"});
    // rfind with position 0 can match only at the start, so this is a starts-with test: help comes
    // out ahead of anything X.C could have listed.
    EXPECT_EQ(after.out.rfind("Usage: dunex ", 0), 0u);
}

}  // namespace
