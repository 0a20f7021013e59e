#include "tests/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int nobody = 65534;

int anonymous_file(const std::string& bytes) {
    FILE* file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("tmpfile");
    int fd = dup(fileno(file));
    std::fclose(file);
    if (!bytes.empty() &&
        write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write input");
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string contents(int fd) {
    std::string bytes;
    lseek(fd, 0, SEEK_SET);
    char block[65536];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0)
        bytes.append(block, static_cast<std::size_t>(n));
    close(fd);
    return bytes;
}

bool drop_to_nobody() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

[[noreturn]] void run_child(const std::string& program, const std::vector<std::string>& arguments,
                            const RunOptions& options, int in, int out, int err) {
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
        _exit(125);
    }
    if (options.unprivileged && !drop_to_nobody()) _exit(124);
    if (options.stack_kib != 0) {
        rlimit limit{options.stack_kib * 1024ul, options.stack_kib * 1024ul};
        if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(123);
    }
    // A program that hangs (on a FIFO, say) fails its test instead of stopping the suite.
    alarm(options.time_limit);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    int in = anonymous_file(options.input);
    int out = options.stdout_path.empty()
                  ? anonymous_file("")
                  : open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = anonymous_file("");
    if (out < 0) throw std::runtime_error("open " + options.stdout_path);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) run_child(program, arguments, options, in, out, err);
    int status = 0;
    waitpid(child, &status, 0);
    RunResult result;
    close(in);
    if (options.stdout_path.empty()) {
        result.out = contents(out);
    } else {
        close(out);
    }
    result.err = contents(err);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult run_in(const std::string& directory, const std::string& program,
                 const std::vector<std::string>& arguments, const std::string& input) {
    RunOptions options;
    options.working_directory = directory;
    options.input = input;
    return run_program(program, arguments, options);
}

bool permissions_can_be_tested() {
    if (geteuid() != 0) return true;
    pid_t child = fork();
    if (child == 0) _exit(drop_to_nobody() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
