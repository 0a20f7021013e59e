// What the programs add for the host's users on the command line: --help and
// --version as the only argument, and notes on standard error when the
// arguments are not read as they seem to be meant.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

TEST(CommandLine, HelpAndVersionAreAnsweredAsTheOnlyArgument) {
    TempTree tree;
    const struct {
        const char* path;
        std::string name;
    } programs[] = {
        {VIMRO_PATH, "vimro"}, {DUNEX_PATH, "dunex"}, {MOXI_PATH, "MOXI"}, {ZEB_PATH, "ZEB"}};
    for (const auto& program : programs) {
        RunResult help = run_in(tree.root(), program.path, {"--help"}, "not read\n");
        EXPECT_EQ(help.status, 0) << program.name;
        EXPECT_EQ(help.err, "") << program.name;
        EXPECT_EQ(help.out.rfind("Usage: " + program.name + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << program.name;
        EXPECT_NE(help.out.find("man " + program.name), std::string::npos) << help.out;
        for (char c : help.out) {
            EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << program.name << ": " << int(c);
        }
        RunResult version = run_in(tree.root(), program.path, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, program.name + " " DOSTOOLS_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(CommandLine, AfterDashDashEveryWordReachesTheProgramsOwnScan) {
    TempTree tree;
    tree.write("--help", "listed\n");
    // "--" ends the host's options: --HELP is a pattern then, which finds the file.
    EXPECT_EQ(run_in(tree.root(), DUNEX_PATH, {"--", "--HELP"}).out,
              "\f   \r\n\\--help\r\n      1: listed\r\n");
    // A lone "-x" is the design's own: an option of dunex, vimro's pattern.
    RunResult other = run_in(tree.root(), VIMRO_PATH, {"-h"});
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.out.rfind(crlf(sjis("ファイル名抽出中・・・\n")), 0), 0u);
    EXPECT_EQ(other.err, "vimro: no file matches -h\n");
    RunResult table = run_in(tree.root(), MOXI_PATH, {"--", "--version", "x"}, "text\n");
    EXPECT_EQ(table.out,
              crlf(sjis("--version はありません。\n漢字変数対応ﾌｧｲﾙ名を正しく入力して下さい。\n")));
    EXPECT_EQ(table.status, 1);
}

// Every argument is a pattern now; what a shell makes of an unquoted one,
// names of files here and no wildcard, gets a note, and the status stays.
TEST(CommandLine, VimroNotesPatternsThatLookExpandedByTheShell) {
    TempTree tree;
    tree.write("A.ASM", "\tnop\n");
    tree.write("B.ASM", "\tnop\n");
    tree.write("SUB/A.ASM", "\tnop\n");
    const std::string note =
        "vimro: the patterns look expanded by the shell: each names a file here, and only files "
        "of those names are counted; quote the pattern so that the shell does not expand it: "
        "vimro '*.asm'\n";
    const struct {
        std::vector<std::string> arguments;
        bool noted;
    } cases[] = {
        {{"A.ASM", "B.ASM"}, true},
        {{"a.asm", "B.ASM", "A.ASM"}, true},  // found as the DOS search finds names
        {{"A.ASM"}, false},
        {{"A.ASM", "C.ASM"}, false},  // C.ASM names no file
        {{"*.ASM", "B.ASM"}, false},
        {{"A.AS?", "B.ASM"}, false},
        {{"SUB\\A.ASM", "B.ASM"}, false},  // not a name of this directory
        {{"SUB", "B.ASM"}, false},         // a directory, not a file
    };
    for (const auto& c : cases) {
        RunResult result = run_in(tree.root(), VIMRO_PATH, c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments[0] << " " << c.arguments.size();
        EXPECT_EQ(result.err, c.noted ? note : "") << c.arguments[0] << " " << c.arguments.size();
    }
    // The note changes nothing of the report: both names are counted, in
    // every directory, as patterns.
    RunResult expanded = run_in(tree.root(), VIMRO_PATH, {"A.ASM", "B.ASM"});
    EXPECT_EQ(expanded.out, run_in(tree.root(), VIMRO_PATH, {"?.ASM"}).out);
}

TEST(CommandLine, DunexNotesPatternsThatTheOptionsShifted) {
    TempTree tree;
    tree.write("X.C", "x\n");
    const std::string listing = "\f   \r\n\\X.C\r\n      1: x\r\n";
    const std::string why =
        "; the patterns are the arguments after as many as options were counted, so options "
        "go in front of them\n";
    const struct {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    } cases[] = {
        {{"-30", "X.C"}, listing, ""},
        {{"-30", "-G"}, "", ""},
        {{"-q"}, "", "dunex: searched -q" + why + "dunex: no file matches -q\n"},
        {{"X.C", "-30"},
         "",
         "dunex: searched -30; skipped X.C" + why + "dunex: no file matches -30\n"},
        {{"X.C", "-L80", "-G"},
         "",
         "dunex: searched -G; skipped X.C" + why + "dunex: no file matches -G\n"},
        {{"X.C", "-G"},
         "",
         "dunex: searched -G; skipped X.C" + why + "dunex: no file matches -G\n"},
        {{"-G", "-L", "-3"}, "", ""},
        {{"-x", "X.C"}, listing, "dunex: searched -x X.C" + why + "dunex: no file matches -x\n"},
        {{"-5", "-x", "X.C", "Y.C"},
         listing,
         "dunex: searched -x X.C Y.C" + why +
             "dunex: no file matches -x\ndunex: no file matches Y.C\n"},
    };
    for (const auto& c : cases) {
        RunResult result = run_in(tree.root(), DUNEX_PATH, c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments[0];
        EXPECT_EQ(result.out, c.out) << c.arguments[0];
        EXPECT_EQ(result.err, c.err) << c.arguments[0];
    }
    // A pattern's control bytes escaped, so that the note stays one line.
    if (!posix_host()) return;
    RunResult shifted = run_in(tree.root(), DUNEX_PATH, {"X\n\t\x7f.C", "-30"});
    EXPECT_EQ(shifted.err,
              "dunex: searched -30; skipped X\\n\\t\\x7f.C" + why + "dunex: no file matches -30\n");
    RunResult unmatched = run_in(tree.root(), DUNEX_PATH, {"X\n\t\x7f.C"});
    EXPECT_EQ(unmatched.err, "dunex: no file matches X\\n\\t\\x7f.C\n");
}

}  // namespace
