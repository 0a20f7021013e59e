/*
 * Runs a program in a forked child with a pseudo-terminal as its standard input, output or both,
 * and gathers what it sent there, its exit status and its error file. The terminal's mode is set
 * before the fork, so the program starts with it in place. The parent then types the input, drains
 * the master side, and only afterwards waits for the child.
 */
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/pty_run.h"

namespace {

void pass_bytes_as_they_are(int terminal) {
    termios mode{};
    tcgetattr(terminal, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    // With OPOST left on, a "\n" from the program would arrive at the master as "\r\n".
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(terminal, TCSANOW, &mode);
}

[[noreturn]] void start_program(const PtySetup& setup, int terminal) {
    int in = setup.input_on_terminal ? terminal : open(setup.input_path.c_str(), O_RDONLY);
    int out = setup.output_on_terminal
                  ? terminal
                  : open(setup.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = setup.error_path.empty()
                  ? open("/dev/null", O_WRONLY)
                  : open(setup.error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The streams are opened before chdir, so their relative paths start from the caller's
    // directory, but a relative program path starts from the new one.
    if (in < 0 || out < 0 || err < 0 || chdir(setup.directory.c_str()) != 0) _exit(125);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    setenv("LC_ALL", setup.locale.c_str(), 1);
    // The alarm outlives execv: a hung program dies of SIGALRM and is reported as 128 + 14 = 142.
    alarm(60);
    std::vector<char*> argv{const_cast<char*>(setup.program.c_str())};
    for (const std::string& argument : setup.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(setup.program.c_str(), argv.data());
    _exit(127);
}

std::string read_error_file(const std::string& path) {
    if (path.empty()) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

PtyRun run_with_pty(const PtySetup& setup) {
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty");
    }
    pass_bytes_as_they_are(terminal);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(master);
        start_program(setup, terminal);
    }
    // While the parent held this side open, the read loop below would never see the end.
    close(terminal);
    if (setup.input_on_terminal) {
        std::string keys = setup.typed + "\x04";
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            throw std::runtime_error("write to the terminal");
        }
    }
    PtyRun run;
    char block[65536];
    for (;;) {
        ssize_t n = read(master, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the program has closed the terminal
        run.terminal.append(block, static_cast<std::size_t>(n));
    }
    close(master);
    int status = 0;
    // Waiting before the drain could deadlock, with the child blocked on a full terminal buffer.
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = read_error_file(setup.error_path);
    return run;
}
