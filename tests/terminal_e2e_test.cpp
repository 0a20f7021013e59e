// The programs' output on a pseudo-terminal: in a UTF-8 locale (or one that
// names UTF-8 but is not installed) the stream is in the host form, UTF-8
// with LF line ends; anywhere else the bytes are those of a file or a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

struct TerminalRun {
    std::string out;  // what the terminal was sent
    int status = -1;
};

// Runs the program with standard output on a pseudo-terminal that passes the
// bytes as they are (no LF to CR LF of its own), standard input and error
// from /dev/null or the given file, and LC_ALL set to the locale.
TerminalRun run_on_terminal(const std::string& directory, const std::string& program,
                            const std::vector<std::string>& arguments, const std::string& locale,
                            const std::string& input_path = "/dev/null") {
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty");
    }
    termios raw{};
    tcgetattr(terminal, &raw);
    cfmakeraw(&raw);
    tcsetattr(terminal, TCSANOW, &raw);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(master);
        int in = open(input_path.c_str(), O_RDONLY);
        int err = open("/dev/null", O_WRONLY);
        if (in < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(125);
        dup2(in, STDIN_FILENO);
        dup2(terminal, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        setenv("LC_ALL", locale.c_str(), 1);
        alarm(60);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(terminal);
    TerminalRun run;
    char block[65536];
    for (;;) {
        ssize_t n = read(master, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the program has closed the terminal
        run.out.append(block, static_cast<std::size_t>(n));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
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

}  // namespace
