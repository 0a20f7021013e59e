/*
 * Runs a program as a child process, with pipes on standard input and output and a temporary file
 * for standard error. start forks and keeps the parent's descriptors; write feeds the child, while
 * wait_for and finish collect its output through read_some. Arriving bytes go both to out_, the
 * whole output, and to since_, which wait_for clears before it searches. finish ends the input,
 * drains the output and reaps the child before it reads standard error.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "tests/piped_program.h"

namespace {

constexpr int wait_seconds = 30;

// The duplicate descriptor keeps the file open past fclose; the file goes away when its last
// descriptor closes.
int temporary_file() {
    FILE* file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("tmpfile");
    int fd = dup(fileno(file));
    std::fclose(file);
    return fd;
}

}  // namespace

PipedProgram::PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& working_directory) {
    start(program, arguments, working_directory, nullptr);
}

PipedProgram::PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& working_directory, const std::string& input_file) {
    start(program, arguments, working_directory, &input_file);
}

void PipedProgram::start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& working_directory, const std::string* input_file) {
    // A program that ended early shows in its status, not as a signal to the test.
    signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    // Close-on-exec keeps the parent's pipe ends out of the program, while the copies made by dup2
    // stay open. A child holding the write end of its own input would never see that input end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (input_file != nullptr) {
        close(in[0]);
        in[0] = temporary_file();
        std::size_t done = 0;
        while (done < input_file->size()) {
            ssize_t n = ::write(in[0], input_file->data() + done, input_file->size() - done);
            if (n <= 0) throw std::runtime_error("write the input file");
            done += static_cast<std::size_t>(n);
        }
        // The child inherits this file offset, so without the rewind it would start reading at the
        // end.
        lseek(in[0], 0, SEEK_SET);
    }
    int err = temporary_file();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (chdir(working_directory.c_str()) != 0) _exit(125);
        alarm(120);  // a hang fails the test instead of stopping the suite
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its copy of the output's write end, or read would never report the end
    // of the output.
    close(in[0]);
    close(out[1]);
    child_ = child;
    input_ = in[1];
    output_ = out[0];
    errors_ = err;
}

PipedProgram::~PipedProgram() {
    if (input_ >= 0) close(static_cast<int>(input_));
    if (output_ >= 0) close(static_cast<int>(output_));
    if (errors_ >= 0) close(static_cast<int>(errors_));
    if (child_ > 0) {
        kill(static_cast<pid_t>(child_), SIGKILL);
        waitpid(static_cast<pid_t>(child_), nullptr, 0);
    }
}

void PipedProgram::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(static_cast<int>(input_), bytes.data() + done, bytes.size() - done);
        if (n <= 0) throw std::runtime_error("write to the program");
        done += static_cast<std::size_t>(n);
    }
}

void PipedProgram::close_input() {
    if (input_ >= 0) close(static_cast<int>(input_));
    input_ = -1;
}

bool PipedProgram::read_some(unsigned milliseconds) {
    if (ended_) return false;
    pollfd ready{static_cast<int>(output_), POLLIN, 0};
    // A timeout returns true, so a caller needs its own bound. A closed pipe also wakes poll, and
    // the read below then gets 0 bytes.
    if (poll(&ready, 1, static_cast<int>(milliseconds)) <= 0) return true;
    char block[65536];
    ssize_t n = read(static_cast<int>(output_), block, sizeof block);
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    out_.append(block, static_cast<std::size_t>(n));
    since_.append(block, static_cast<std::size_t>(n));
    return true;
}

bool PipedProgram::wait_for(const std::string& expected) {
    since_.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
    // Searching all of since_ finds text that was split over two blocks.
    while (since_.find(expected) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || !read_some(100)) return false;
    }
    return true;
}

RunResult PipedProgram::finish() {
    close_input();
    since_.clear();
    // A silent second does not stop this loop; a hung child is ended by its alarm.
    while (read_some(1000)) {
    }
    RunResult result;
    int status = 0;
    waitpid(static_cast<pid_t>(child_), &status, 0);
    // A reaped pid can be reused, so the destructor must not signal it.
    child_ = -1;
    // Death by signal is added to 128: the alarm's SIGALRM, 14, gives 142.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = out_;
    // The child's writes moved the shared offset to the end of the file.
    lseek(static_cast<int>(errors_), 0, SEEK_SET);
    char block[4096];
    ssize_t n;
    while ((n = read(static_cast<int>(errors_), block, sizeof block)) > 0) {
        result.err.append(block, static_cast<std::size_t>(n));
    }
    return result;
}
