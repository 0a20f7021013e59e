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
        // What people type for help elsewhere, alone, is answered as --help is.
        for (const char* word : {"-h", "-?", "/?"}) {
            RunResult short_help = run_in(tree.root(), program.path, {word}, "not read\n");
            EXPECT_EQ(short_help.status, 0) << program.name << " " << word;
            EXPECT_EQ(short_help.out, help.out) << program.name << " " << word;
            EXPECT_EQ(short_help.err, "") << program.name << " " << word;
        }
    }
}

TEST(CommandLine, AfterDashDashEveryWordReachesTheProgramsOwnScan) {
    TempTree tree;
    tree.write("--help", "listed\n");
    // "--" ends the host's options: --HELP is a pattern then, which finds the file.
    EXPECT_EQ(run_in(tree.root(), DUNEX_PATH, {"--", "--HELP"}).out,
              "\f   \r\n\\--help\r\n      1: listed\r\n");
    // "-x" is the design's own: an option of dunex, vimro's pattern; -h, -?
    // and /? too, but as the only argument.
    RunResult other = run_in(tree.root(), VIMRO_PATH, {"--", "-h"});
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.out.rfind(crlf(sjis("ファイル名抽出中・・・\n")), 0), 0u);
    EXPECT_EQ(other.err, "vimro: no file matches -h\n");
    RunResult with_other = run_in(tree.root(), VIMRO_PATH, {"-?", "*.ZZZ"});
    EXPECT_EQ(with_other.out, other.out);
    EXPECT_EQ(with_other.err, "vimro: no file matches -?\nvimro: no file matches *.ZZZ\n");
    RunResult dunex = run_in(tree.root(), DUNEX_PATH, {"-G", "-h"});
    EXPECT_EQ(dunex.status, 0);
    EXPECT_EQ(dunex.out, "");
    EXPECT_EQ(dunex.err.substr(dunex.err.find('\n') + 1), "dunex: no file matches -h\n");
    RunResult root = run_in(tree.root(), MOXI_PATH, {"--utf8", "/?"}, "text\n");
    EXPECT_EQ(root.status, 1);
    EXPECT_EQ(root.out.rfind("/? ", 0), 0u) << root.out;
    RunResult table = run_in(tree.root(), MOXI_PATH, {"--", "--version", "x"}, "text\n");
    EXPECT_EQ(table.out,
              crlf(sjis("--version はありません。\n漢字変数対応ﾌｧｲﾙ名を正しく入力して下さい。\n")));
    EXPECT_EQ(table.status, 1);
}

// Every argument is a pattern now; what a shell makes of an unquoted one,
// names of files here and no wildcard, gets a note, and the status stays.
TEST(CommandLine, VimroNotesPatternsThatNameFilesHere) {
    TempTree tree;
    tree.write("A.ASM", "\tnop\n");
    tree.write("B.ASM", "\tnop\n");
    tree.write("SUB/A.ASM", "\tnop\n");
    const std::string table = sjis("表");  // 95 5C: the 5C is no separator
    tree.write(table + ".INC", "\tnop\n");
    const std::string why = "; if the shell expanded a pattern, quote it: vimro '*.asm'\n";
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"A.ASM"}, "vimro: A.ASM names a file here" + why},
        {{"A.ASM", "B.ASM"}, "vimro: A.ASM B.ASM name files here" + why},
        // found as the DOS search finds names
        {{"a.asm", "B.ASM", "A.ASM"}, "vimro: a.asm B.ASM A.ASM name files here" + why},
        {{"B.ASM", table + ".INC"}, "vimro: B.ASM " + table + ".INC name files here" + why},
        // A host option typed after them has its own note, and is no name here.
        {{"A.ASM", "--json"},
         "vimro: --json after a pattern is taken as a pattern; host options go in front\n"
         "vimro: A.ASM names a file here" +
             why},
        {{"A.ASM", "C.ASM"}, "vimro: no file matches C.ASM\n"},  // C.ASM names no file
        {{"*.ASM", "B.ASM"}, ""},
        {{"A.AS?"}, ""},
        {{"SUB\\A.ASM", "B.ASM"}, ""},  // not a name of this directory
        {{"./A.ASM"}, ""},
        {{"SUB"}, "vimro: no file matches SUB\n"},  // a directory, not a file
    };
    for (const auto& c : cases) {
        RunResult result = run_in(tree.root(), VIMRO_PATH, c.arguments);
        std::string what = c.arguments[0] + " " + std::to_string(c.arguments.size());
        EXPECT_EQ(result.status, 0) << what;
        EXPECT_EQ(result.err, c.err) << what;
    }
    // The note changes nothing of the report: both names are counted, in
    // every directory, as patterns.
    RunResult expanded = run_in(tree.root(), VIMRO_PATH, {"A.ASM", "B.ASM"});
    EXPECT_EQ(expanded.out, run_in(tree.root(), VIMRO_PATH, {"?.ASM"}).out);
}

// A host option typed after the first designed argument is the design's own
// word, searched or ignored as designed; one note says where it belongs, and
// stands for its value too. After "--" the words are meant as they stand.
TEST(CommandLine, HostOptionsAfterAPatternAreNoted) {
    TempTree tree;
    tree.write("X.C", "x\n");
    tree.write("T.TXT", "AAA\n");
    auto late = [](const std::string& name, const std::string& word, const std::string& where) {
        return name + ": " + word + " after " + where + "; host options go in front\n";
    };
    const std::string pattern = "a pattern is taken as a pattern";
    // dunex counts its patterns from its options: what stands before the
    // option, and whether its place is searched, are told as they are.
    const std::string option = "a dunex option is taken as a pattern";
    const std::string skipped_after_option = "a dunex option is skipped";
    const std::string skipped_after_pattern = "a pattern is skipped";
    const std::string counted =
        "the patterns are the arguments after as many as options were counted, so options go in "
        "front of them\n";
    const std::string listing = "\f   \r\n\\X.C\r\n      1: x\r\n";
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {VIMRO_PATH, {"*.C", "--json"}, late("vimro", "--json", pattern)},
        {VIMRO_PATH,
         {"*.C", "--exclude", "OBJ", "--utf8=1"},
         late("vimro", "--exclude", pattern) + late("vimro", "--utf8=1", pattern)},
        {VIMRO_PATH, {"*.C", "--exclude=OBJ"}, late("vimro", "--exclude=OBJ", pattern)},
        {VIMRO_PATH, {"*.C", "--help"}, late("vimro", "--help", pattern)},
        // Not an option of vimro's, or after "--": a pattern like any other.
        {VIMRO_PATH, {"*.C", "--page"}, "vimro: no file matches --page\n"},
        {VIMRO_PATH, {"--", "*.C", "--json"}, "vimro: no file matches --json\n"},
        {VIMRO_PATH, {"--utf8", "--", "*.C", "--json"}, "vimro: no file matches --json\n"},
        // In dunex the note stands in place of the one on the shifted patterns.
        {DUNEX_PATH, {"X.C", "--page", "60"}, late("dunex", "--page", pattern)},
        {DUNEX_PATH, {"-G", "X.C", "--tabs=8"}, late("dunex", "--tabs=8", pattern)},
        {DUNEX_PATH,
         {"X.C", "-30", "--utf8"},
         late("dunex", "--utf8", pattern) +
             "dunex: searched -30; skipped X.C; the patterns are the arguments after as many as "
             "options were counted, so options go in front of them\n"
             "dunex: no file matches -30\n"},
        {DUNEX_PATH, {"-30", "--page", "60", "X.C"}, late("dunex", "--page", option)},
        {DUNEX_PATH, {"-G", "-L80", "--utf8", "X.C"}, late("dunex", "--utf8", option)},
        {DUNEX_PATH,
         {"-30", "--utf8", "-G", "X.C"},
         late("dunex", "--utf8", skipped_after_option) + "dunex: searched -G X.C; " + counted +
             "dunex: no file matches -G\n"},
        {DUNEX_PATH,
         {"X.C", "--utf8", "-30", "-G"},
         late("dunex", "--utf8", skipped_after_pattern) + "dunex: searched -30 -G; skipped X.C; " +
             counted + "dunex: no file matches -30\ndunex: no file matches -G\n"},
        // A dash word that dunex does not count is searched: a pattern.
        {DUNEX_PATH,
         {"-x", "--utf8", "X.C"},
         late("dunex", "--utf8", pattern) + "dunex: searched -x X.C; " + counted +
             "dunex: no file matches -x\n"},
        // Every argument of vimro's is a pattern, a dash word too.
        {VIMRO_PATH,
         {"-30", "--json"},
         late("vimro", "--json", pattern) + "vimro: no file matches -30\n"},
        {DUNEX_PATH,
         {"--", "X.C", "--json"},
         "dunex: searched X.C --json; the patterns are the arguments after as many as options "
         "were counted, so options go in front of them\ndunex: no file matches --json\n"},
        {MOXI_PATH, {"T.TXT", "--utf8"}, late("MOXI", "--utf8", "the table is ignored")},
        {MOXI_PATH,
         {"T.TXT", "A.ZEB", "--sjis"},
         late("MOXI", "--sjis", "the table is ignored") +
             "MOXI: only the table T.TXT is read, ignored 1 more argument: A.ZEB\n"},
        {MOXI_PATH,
         {"--", "T.TXT", "--utf8"},
         "MOXI: only the table T.TXT is read, ignored 1 more argument: --utf8\n"},
        {ZEB_PATH, {"K.TXT", "--version"}, late("ZEB", "--version", "the table is ignored")},
    };
    for (const auto& c : cases) {
        bool zeb = c.program == std::string(ZEB_PATH);
        RunResult run =
            run_in(tree.root(), c.program, c.arguments, zeb ? "\tnop\r\n" : "_KNJ_000\n");
        std::string what = c.arguments[0] + " " + c.arguments.back();
        EXPECT_EQ(run.status, 0) << what;
        EXPECT_EQ(run.err, c.err) << what;
    }
    // The outputs are as without the note: the words are searched as patterns.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"X.C", "--page", "60"}, {"X.C", "--utf8"}}) {
        EXPECT_EQ(run_in(tree.root(), DUNEX_PATH, arguments).out, listing) << arguments[1];
    }
    EXPECT_EQ(run_in(tree.root(), VIMRO_PATH, {"*.C", "--json"}).out,
              run_in(tree.root(), VIMRO_PATH, {"*.C"}).out);
    EXPECT_EQ(run_in(tree.root(), MOXI_PATH, {"T.TXT", "--utf8"}, "_KNJ_000\n").out, "AAA\r\n");
    // ZEB --add reads every argument after the table as a source, a late
    // option too, which then names no file.
    tree.write("A.ASM", "\tnop\r\n");
    RunResult added = run_in(tree.root(), ZEB_PATH, {"--add", "K.TXT", "A.ASM", "--help"});
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.err.rfind(late("ZEB", "--help", "the table is taken as a source"), 0), 0u)
        << added.err;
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
