// The notes that depend on a person at a terminal: none where the terminal
// shows the designed text itself, one that says the input is awaited from it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

struct NotesRun {
    std::string terminal;  // what the terminal was sent
    std::string err;
    int status = -1;
};

// Standard input and standard output each on a pseudo-terminal (canonical,
// no echo: typed ends with Ctrl-D) or else on /dev/null and a file;
// standard error into a file.
NotesRun run_at_terminal(const TempTree& tree, const std::string& program,
                         const std::vector<std::string>& arguments, bool input_on_terminal,
                         bool output_on_terminal, const std::string& typed = "") {
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty");
    }
    termios mode{};
    tcgetattr(terminal, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(terminal, TCSANOW, &mode);
    const std::string err_path = tree.path("stderr.txt");
    const std::string out_path = tree.path("stdout.txt");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(master);
        int in = input_on_terminal ? terminal : open("/dev/null", O_RDONLY);
        int out = output_on_terminal ? terminal
                                     : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(tree.root().c_str()) != 0) _exit(125);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        setenv("LC_ALL", "C", 1);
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
    if (input_on_terminal) {
        std::string keys = typed + "\x04";
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            throw std::runtime_error("write to the terminal");
        }
    }
    NotesRun run;
    char block[4096];
    for (;;) {
        ssize_t n = read(master, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the program has closed the terminal
        run.terminal.append(block, static_cast<std::size_t>(n));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = read_file(err_path);
    return run;
}

TEST(TerminalNotes, WhatTheTerminalShowsIsNotRepeatedOnStandardError) {
    TempTree tree;
    NotesRun missing = run_at_terminal(tree, MOXI_PATH, {"NOSUCH.TXT"}, false, true);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(
        missing.terminal,
        crlf(sjis("NOSUCH.TXT はありません。\n漢字変数対応ﾌｧｲﾙ名を正しく入力して下さい。\n")));
    EXPECT_EQ(missing.err, "");
    for (const char* program : {MOXI_PATH, ZEB_PATH}) {
        NotesRun usage = run_at_terminal(tree, program, {}, false, true);
        EXPECT_EQ(usage.status, 0) << program;
        EXPECT_NE(usage.terminal, "") << program;
        EXPECT_EQ(usage.err, "") << program;
    }
}

TEST(TerminalNotes, IgnoredArgumentsSayThatTheInputIsReadFromTheTerminal) {
    TempTree tree;
    tree.write("T.TXT", "AAA\n");
    NotesRun moxi = run_at_terminal(tree, MOXI_PATH, {"T.TXT", "A.ZEB"}, true, false, "_KNJ_000\n");
    EXPECT_EQ(moxi.status, 0);
    EXPECT_EQ(read_file(tree.path("stdout.txt")), "AAA\r\n");
    EXPECT_EQ(moxi.err,
              "MOXI: only the table T.TXT is read, ignored 1 more argument: A.ZEB; the input is "
              "read from this terminal (Ctrl-D ends it)\n");
    NotesRun zeb = run_at_terminal(tree, ZEB_PATH, {"K.TXT", "SRC.ASM"}, true, false, "\tnop\r\n");
    EXPECT_EQ(zeb.status, 0);
    EXPECT_EQ(zeb.err,
              "ZEB: only the table K.TXT is read, ignored 1 more argument: SRC.ASM; the input is "
              "read from this terminal (Ctrl-D ends it)\n");
    // Without ignored arguments there is nothing to note.
    NotesRun plain = run_at_terminal(tree, MOXI_PATH, {"T.TXT"}, true, false, "_KNJ_000\n");
    EXPECT_EQ(plain.err, "");
}

}  // namespace
