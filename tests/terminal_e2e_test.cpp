// The programs' output on a pseudo-terminal: in a UTF-8 locale (or one that
// names UTF-8 but is not installed) the stream is in the host form, UTF-8
// with LF line ends; anywhere else the bytes are those of a file or a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pty_run.h"
#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

struct TerminalRun {
    std::string out;  // what the terminal was sent
    int status = -1;
};

// Runs the program with standard output on a pseudo-terminal, standard input
// from /dev/null or the given file, and LC_ALL set to the locale.
TerminalRun run_on_terminal(const std::string& directory, const std::string& program,
                            const std::vector<std::string>& arguments, const std::string& locale,
                            const std::string& input_path = "/dev/null") {
    PtySetup setup;
    setup.directory = directory;
    setup.program = program;
    setup.arguments = arguments;
    setup.locale = locale;
    setup.input_path = input_path;
    PtyRun run = run_with_pty(setup);
    return {run.terminal, run.status};
}

const char utf8_locale[] = "C.UTF-8";

const std::string vimro_usage =
    "アセンブラソースカウントプログラム\n\n使用法\n\nｖｉｍｒｏ  ファイル名\n\n例\n\n"
    "    vimro a:\\*.asm\n";
const std::string dunex_usage =
    "\n\n使い方（ワイルドカードも使えます）\n\n"
    "dunex ［－表示行数 －L復改する桁数 －G］ ﾌｧｲﾙ名 ﾌｧｲﾙ名 ・・・ <CR>\n\n"
    "        -G を指定すると行番号をつけません\n\n"
    "例  dunex A:\\????2.C\n\n"
    "    dunex -30 A:\\*.H E:\\*.H F:\\*.H\n\n"
    "    dunex -L80 *.C\n\n"
    "    dunex -G -L50 S?????.ASM\n\n";
const std::string moxi_usage =
    "これは、ZEB.EXEによって変換したﾌｧｲﾙを、漢字変数対応ﾌｧｲﾙにより\n"
    "元のﾌｧｲﾙに戻すﾌﾟﾛｸﾞﾗﾑです。\n\n使用法\n"
    "MOXI  漢字変数対応ﾌｧｲﾙ名 < ZEB変換後ﾌｧｲﾙ名 > ZEB変換前ﾌｧｲﾙ名\n";

TEST(Terminal, UsageTextsAreShownInUtf8) {
    TempTree tree;
    const struct {
        const char* program;
        const std::string& usage;
    } programs[] = {{VIMRO_PATH, vimro_usage}, {DUNEX_PATH, dunex_usage}, {MOXI_PATH, moxi_usage}};
    for (const auto& p : programs) {
        TerminalRun run = run_on_terminal(tree.root(), p.program, {}, utf8_locale);
        EXPECT_EQ(run.status, 0) << p.program;
        EXPECT_EQ(run.out, p.usage) << p.program;
    }
}

TEST(Terminal, OtherLocalesAndPipesGetTheShiftJisBytes) {
    TempTree tree;
    EXPECT_EQ(run_on_terminal(tree.root(), VIMRO_PATH, {}, "C").out, crlf(sjis(vimro_usage)));
    EXPECT_EQ(run_on_terminal(tree.root(), DUNEX_PATH, {}, "POSIX").out, crlf(sjis(dunex_usage)));
    // The same locale as above, but standard output is a pipe.
    setenv("LC_ALL", utf8_locale, 1);
    TerminalRun piped;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDERR_FILENO);
        execl(MOXI_PATH, MOXI_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    char block[4096];
    ssize_t n;
    while ((n = read(ends[0], block, sizeof block)) > 0) {
        piped.out.append(block, static_cast<std::size_t>(n));
    }
    close(ends[0]);
    waitpid(child, nullptr, 0);
    unsetenv("LC_ALL");
    EXPECT_EQ(piped.out, crlf(sjis(moxi_usage)));
}

TEST(Terminal, AReportShowsUtf8NamesAndShiftJisLinesAlike) {
    TempTree tree;
    tree.write("日本/主.ASM", "\tmov\tax,1\t; one\n");
    tree.write("日本/SUB/B.ASM", "\n");
    TerminalRun run = run_on_terminal(tree.root(), VIMRO_PATH, {"日本\\*.ASM"}, utf8_locale);
    EXPECT_EQ(run.status, 0);
    // Padded by columns: 日本 and 主 take two each, as in Shift-JIS.
    EXPECT_EQ(
        run.out,
        "ファイル名抽出中・・・\n" + std::string(38, ' ') +
            "総行数 実行文 ｺﾒﾝﾄ行 ｺﾒﾝﾄ付実行文 空行\n"
            "日本\\SUB\\                B       .ASM      1      0      0            0    1\n"
            "日本\\                    主      .ASM      1      1      0            1    0\n"
            "\nトータル                                   2      1      0            1    1\n");
}

// The forms are UTF-8 already: a terminal is sent the bytes a pipe gets.
TEST(Terminal, TheReportForProgramsIsSentAsItIs) {
    TempTree tree;
    tree.write(sjis("日本/主.ASM"), "\tmov\tax,1\t; one\n");
    tree.write("\x88\x9f\xff.ASM", "\n");
    for (const char* form : {"--json", "--csv"}) {
        RunResult piped = run_in(tree.root(), VIMRO_PATH, {form, "*.ASM"});
        EXPECT_NE(piped.out.find("主"), std::string::npos) << form;
        TerminalRun run = run_on_terminal(tree.root(), VIMRO_PATH, {form, "*.ASM"}, utf8_locale);
        EXPECT_EQ(run.status, 0) << form;
        EXPECT_EQ(run.out, piped.out) << form;
    }
}

TEST(Terminal, AListingShowsEachLineInUtf8) {
    TempTree tree;
    tree.write("メモ.TXT", sjis("表示する\n") + "UTF-8 の行\n" + "\x82\x20 \x80\xa0\n");
    TerminalRun run = run_on_terminal(tree.root(), DUNEX_PATH, {"*.TXT"}, utf8_locale);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "   \n\\メモ.TXT\n      1: 表示する\n   2: UTF-8 の行\n"
              "   3: \xef\xbf\xbd  \xef\xbf\xbd\xef\xbf\xbd\n");
}

TEST(Terminal, ALongRestoredLineStreamsWithItsCharactersWhole) {
    TempTree tree;
    tree.write("KANJI.TXT", sjis("変数\n"));
    std::string line;
    std::string expected;
    while (line.size() < 300000) {
        line += sjis("漢字") + "_KNJ_000 ";
        expected += "漢字変数 ";
    }
    tree.write("IN.ZEB", line + "\n" + sjis("終わり"));
    TerminalRun run =
        run_on_terminal(tree.root(), MOXI_PATH, {"KANJI.TXT"}, utf8_locale, tree.path("IN.ZEB"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.size(), expected.size() + 11);  // and 終わり with its line end
    EXPECT_TRUE(run.out == expected + "\n終わり\n");
}

TEST(Terminal, HelpAndVersionAreAsciiWithLineFeeds) {
    TempTree tree;
    TerminalRun help = run_on_terminal(tree.root(), DUNEX_PATH, {"--help"}, utf8_locale);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 7), "Usage: ");
    EXPECT_EQ(help.out.find('\r'), std::string::npos);
    EXPECT_EQ(run_on_terminal(tree.root(), MOXI_PATH, {"--version"}, utf8_locale).out,
              "MOXI " DOSTOOLS_VERSION "\n");
}

// Host names through both encodings: what a pipe gets (Shift-JIS, a UTF-8
// name in CP932, approximately where it must be) and what a UTF-8 terminal
// is sent.
struct NameCase {
    const char* what;
    std::string stored;  // the name's bytes on the disk
    std::string in_shift_jis;
    std::string on_terminal;
    bool noted;  // a name that Shift-JIS shows approximately
};

const std::string fffd = "\xef\xbf\xbd";

const NameCase name_cases[] = {
    {"ASCII", "PLAIN", "PLAIN", "PLAIN", false},
    {"Shift-JIS, second byte 5C", "\x95\x5c\x8e\xa6", "\x95\x5c\x8e\xa6", "表示", false},
    {"UTF-8 ending in lead-byte values", "サウンド/ド", sjis("サウンド\\ド"), "サウンド\\ド",
     false},
    {"half-width kana in UTF-8", "ｶﾅ", "\xb6\xc5", "ｶﾅ", false},
    {"half-width kana in Shift-JIS", "\xb6\xc5", "\xb6\xc5", "ｶﾅ", false},
    {"Greek and a circle", "αβ○", sjis("αβ○"), "αβ○", false},
    {"UTF-8 without a CP932 form", "café", "caf\x81\xac", "café", true},
    {"a wave dash, in JIS's bytes", "〜", "\x81\x60", "〜", true},
    {"neither encoding", "\x88\x9f\xff", "\x88\x9f\x81\xac", "亜" + fffd, true},
};

TEST(Encoding, AListingHeaderNamesEachFileInTheStreamsEncoding) {
    for (const NameCase& c : name_cases) {
        TempTree tree;
        tree.write(c.stored + ".ASM", "x\n");
        RunResult piped = run_in(tree.root(), DUNEX_PATH, {"*.ASM"});
        EXPECT_EQ(piped.out, "\f   \r\n\\" + c.in_shift_jis + ".ASM\r\n      1: x\r\n") << c.what;
        EXPECT_EQ(piped.err.find("1 name has no exact Shift-JIS form") != std::string::npos,
                  c.noted)
            << c.what << ": " << piped.err;
        TerminalRun shown = run_on_terminal(tree.root(), DUNEX_PATH, {"*.ASM"}, utf8_locale);
        EXPECT_EQ(shown.out, "   \n\\" + c.on_terminal + ".ASM\n      1: x\n") << c.what;
    }
}

TEST(Encoding, AReportRowNamesEachFileInTheStreamsEncoding) {
    for (const NameCase& c : name_cases) {
        TempTree tree;
        tree.write(c.stored + ".ASM", "x\n");
        RunResult piped = run_in(tree.root(), VIMRO_PATH, {"*.ASM"});
        // The base name's column: the name after its directory.
        bool in_directory = c.stored.find('/') != std::string::npos;
        std::string base = in_directory ? sjis("ド") : c.in_shift_jis;
        EXPECT_NE(piped.out.find(" " + base + " "), std::string::npos) << c.what;
        EXPECT_EQ(piped.err.find("1 name has no exact Shift-JIS form") != std::string::npos,
                  c.noted)
            << c.what << ": " << piped.err;
        TerminalRun shown = run_on_terminal(tree.root(), VIMRO_PATH, {"*.ASM"}, utf8_locale);
        base = in_directory ? "ド" : c.on_terminal;
        EXPECT_NE(shown.out.find(" " + base + " "), std::string::npos) << c.what;
        EXPECT_EQ(shown.out.find('\r'), std::string::npos) << c.what;
    }
}

// The columns of a UTF-8 text measured apart from the programs: Python's own
// CP932 codec and Unicode data, by the rule the rows are padded by.
std::vector<int> python_columns(const std::string& text) {
    TempTree tree;
    tree.write("shown.txt", text);
    const std::string script =
        "import sys, unicodedata\n"
        "def columns(c):\n"
        "    try:\n"
        "        b = c.encode('cp932')\n"
        "        if b.decode('cp932') == c and b not in (b'\\x80', b'\\xa0') and b[0] < 0xfd:\n"
        "            return len(b)\n"
        "    except UnicodeError:\n"
        "        pass\n"
        "    if unicodedata.category(c) in ('Mn', 'Me'): return 0\n"
        "    return 2 if unicodedata.east_asian_width(c) in 'WF' else 1\n"
        "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n'):\n"
        "    if '.ASM' in line: print(sum(columns(c) for c in line))\n";
    RunResult measured = run_in(tree.root(), "/usr/bin/python3", {"-c", script, "shown.txt"});
    if (measured.status != 0) throw std::runtime_error("python3: " + measured.err);
    std::vector<int> widths;
    std::size_t at = 0;
    while (at < measured.out.size()) {
        std::size_t end = measured.out.find('\n', at);
        widths.push_back(std::stoi(measured.out.substr(at, end - at)));
        at = end + 1;
    }
    return widths;
}

TEST(Encoding, ReportRowsOnAUtf8TerminalLineUpByDisplayColumns) {
    TempTree tree;
    const char* names[] = {"PLAIN",   "サウンド/ド", "ｶﾅ",         "αβ○",          "café", "〜",
                           "e\u0301", "가나",        "\U0001F600", "\x88\x9f\xff", "主"};
    for (const char* name : names) tree.write(std::string(name) + ".ASM", "x\n");
    tree.write("日本語のとても長い名前のフォルダ/X.ASM", "x\n");  // wider than its column
    TerminalRun shown = run_on_terminal(tree.root(), VIMRO_PATH, {"*.ASM"}, utf8_locale);
    ASSERT_EQ(shown.status, 0);
    std::vector<int> widths = python_columns(shown.out);
    ASSERT_EQ(widths.size(), 12u) << shown.out;
    const int ascii_row = 25 + 8 + 1 + 3 + 39;  // "%-25s%-8s.%-3s" and the counts
    int lined_up = 0;
    for (int width : widths) lined_up += width == ascii_row;
    // All but the row whose directory is wider than its 25 columns.
    EXPECT_EQ(lined_up, 11) << shown.out;
}

// The manual pages' pipe reads the whole stream when every UTF-8 name has a
// CP932 form: names, own texts and the files' Shift-JIS lines alike.
TEST(Encoding, IconvReadsTheWholeShiftJisStream) {
    TempTree tree;
    tree.write("サウンド/ド.ASM", sjis("\tmov\tax,1\t; 音\n"));
    tree.write("αβ○/ｶﾅ.ASM", sjis("; 表示\n"));
    tree.write("\x95\x5c.ASM", "\n");
    for (const char* program : {VIMRO_PATH, DUNEX_PATH}) {
        RunResult listing = run_in(tree.root(), program, {"*.ASM"});
        ASSERT_EQ(listing.status, 0) << program;
        EXPECT_EQ(listing.err, "") << program;
        RunResult converted =
            run_in(tree.root(), "/usr/bin/iconv", {"-f", "CP932", "-t", "UTF-8"}, listing.out);
        EXPECT_EQ(converted.status, 0) << program << ": " << converted.err;
        for (const char* shown : {"サウンド\\", "ド", "αβ○\\", "ｶﾅ", "表"}) {
            EXPECT_NE(converted.out.find(shown), std::string::npos) << program << " " << shown;
        }
    }
    RunResult listing = run_in(tree.root(), DUNEX_PATH, {"*.ASM"});
    RunResult converted =
        run_in(tree.root(), "/usr/bin/iconv", {"-f", "CP932", "-t", "UTF-8"}, listing.out);
    EXPECT_NE(converted.out.find("; 音"), std::string::npos);
    EXPECT_NE(converted.out.find("; 表示"), std::string::npos);
}

// A terminal whose locale is not installed still says what it shows: the
// value in force decides when setlocale cannot set it.
TEST(Encoding, AUtf8LocaleThatIsNotInstalledStillGetsTheHostForm) {
    locale_t installed = newlocale(LC_CTYPE_MASK, "ja_JP.UTF-8", static_cast<locale_t>(0));
    if (installed != static_cast<locale_t>(0)) {
        freelocale(installed);
        GTEST_SKIP() << "ja_JP.UTF-8 is installed here";
    }
    TempTree tree;
    for (const char* locale : {"ja_JP.UTF-8", "en_US.utf8", "xx_YY.UTF-8@euro"}) {
        TerminalRun run = run_on_terminal(tree.root(), VIMRO_PATH, {}, locale);
        EXPECT_EQ(run.out, vimro_usage) << locale;
    }
    for (const char* locale : {"ja_JP.SJIS", "C", "xx_YY"}) {
        TerminalRun run = run_on_terminal(tree.root(), VIMRO_PATH, {}, locale);
        EXPECT_EQ(run.out, crlf(sjis(vimro_usage))) << locale;
    }
}

TEST(Encoding, AListingPutsAFormFeedOnlyBetweenFilesOnATerminal) {
    TempTree tree;
    tree.write("A.TXT", "a\n");
    tree.write("B.TXT", "\x82\xa0\n");
    TerminalRun shown = run_on_terminal(tree.root(), DUNEX_PATH, {"*.TXT"}, utf8_locale);
    EXPECT_EQ(shown.out, "   \n\\A.TXT\n      1: a\n\f   \n\\B.TXT\n      1: あ\n");
    TerminalRun folded = run_on_terminal(tree.root(), DUNEX_PATH, {"-L1", "B.TXT"}, utf8_locale);
    EXPECT_EQ(folded.out, "   \n\\B.TXT\n      1: あ\n");
}

}  // namespace
