#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "platform/dir_search.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

constexpr int nobody = 65534;

struct ChildStreams {
    int in;
    int out;
    int err;
};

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

ChildStreams open_streams(const RunOptions& options) {
    ChildStreams streams;
    // A descriptor of the test's own, so that /proc/self/mem is the test's memory.
    streams.in = options.input_fd >= 0 ? dup(options.input_fd) : anonymous_file(options.input);
    streams.out =
        options.stdout_path.empty()
            ? anonymous_file("")
            : open(options.stdout_path.c_str(),
                   O_WRONLY | O_CREAT | (options.append_stdout ? O_APPEND : O_TRUNC), 0644);
    streams.err = anonymous_file("");
    if (streams.in < 0) throw std::runtime_error("dup input");
    if (streams.out < 0) throw std::runtime_error("open " + options.stdout_path);
    // Nothing the test process has buffered may be written twice by the child.
    std::fflush(nullptr);
    return streams;
}

bool drop_to_nobody() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

// In the child: its descriptors, directory, alarm and limit; the closed
// descriptors last, so that nothing opened on the way lands on them.
void enter_child(const RunOptions& options, const ChildStreams& streams) {
    dup2(streams.in, STDIN_FILENO);
    dup2(streams.out, STDOUT_FILENO);
    dup2(streams.err, STDERR_FILENO);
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
    // As a shell's ulimit -n leaves a program: the test's own descriptors are
    // not the child's to spend.
    if (options.open_files > 0) {
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        rlimit limit{options.open_files, options.open_files};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(123);
    }
    if (options.address_space_limit > 0) {
        rlimit limit{options.address_space_limit, options.address_space_limit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(123);
    }
    if (!options.cpus.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : options.cpus) CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(122);
    }
    for (int fd : options.closed) close(fd);
}

RunResult collect(pid_t child, const ChildStreams& streams, const RunOptions& options) {
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    RunResult result;
    result.peak_resident_kib = usage.ru_maxrss;
    close(streams.in);
    if (options.stdout_path.empty()) {
        result.out = contents(streams.out);
    } else {
        close(streams.out);
    }
    result.err = contents(streams.err);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<char*> argument_vector(const std::string& program,
                                   const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// An unprivileged child may not reach the build tree (a checkout under a
// directory only root may enter, such as /root): it runs a copy of the program
// made in a temporary directory that everyone may enter.
std::string reachable_copy(const TempTree& directory, const std::string& program) {
    std::string name = program.substr(program.rfind('/') + 1);
    directory.write(name, read_file(program));
    directory.chmod(name, 0755);
    return directory.path(name);
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    std::optional<TempTree> copy_directory;
    std::string path = program;
    if (options.unprivileged && geteuid() == 0) {
        copy_directory.emplace();
        path = reachable_copy(*copy_directory, program);
    }
    std::vector<char*> argv = argument_vector(program, arguments);
    ChildStreams streams = open_streams(options);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        enter_child(options, streams);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return collect(child, streams, options);
}

// The child of run_linked tells through it, as it exits, that an allocation
// was refused and the program went on.
int refusal_pipe = -1;

void tell_of_refusal() {
    if (allocation_was_refused() && write(refusal_pipe, "r", 1) != 1) _exit(125);
}

RunResult run_linked(const LinkedProgram& program, const std::vector<std::string>& arguments,
                     const RunOptions& options, long allocations) {
    std::string name = program.name;
    std::vector<char*> argv = argument_vector(name, arguments);
    ChildStreams streams = open_streams(options);
    int refusal[2];
    if (pipe(refusal) != 0) throw std::runtime_error("pipe");
    // The child has this thread alone: threads an earlier walk of the test
    // process left waiting would be joined, as it exits, where they do not run.
    end_listing_readers();
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(refusal[0]);
        refusal_pipe = refusal[1];
        std::atexit(tell_of_refusal);
        enter_child(options, streams);
        // What the test process resolved belongs to its own working directory.
        reset_platform_state();
        platform_start(program.name, program.out_of_memory_line);
        heap_fail_after(allocations);
        dos_exit(program.main(static_cast<int>(argv.size()) - 1, argv.data()));
    }
    close(refusal[1]);
    RunResult result = collect(child, streams, options);
    char told = 0;
    result.allocation_refused = read(refusal[0], &told, 1) == 1;
    close(refusal[0]);
    return result;
}

int first_usable_cpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) return cpu;
    }
    return 0;
}

bool permissions_can_be_tested() {
    if (geteuid() != 0) return true;
    TempTree probe;
    pid_t child = fork();
    if (child == 0) _exit(drop_to_nobody() && access(probe.root().c_str(), X_OK) == 0 ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::fprintf(stderr, "no uid %d that can enter %s: runs as an unprivileged user are skipped\n",
                 nobody, probe.root().c_str());
    return false;
}
