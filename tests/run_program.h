// Runs a built program as a child process and collects what it wrote.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct RunOptions {
    std::string working_directory;
    std::string input;           // standard input; empty gives an empty input
    int input_fd = -1;           // when set, standard input is this descriptor of the test's
    std::string stdout_path;     // empty: collected into RunResult::out
    bool append_stdout = false;  // stdout_path opened as ">>" opens it, not as ">"
    std::vector<int> closed;     // standard descriptors the child starts with closed
    std::size_t address_space_limit = 0;  // the child's RLIMIT_AS in bytes; 0: none
    bool unprivileged = false;            // run as uid/gid 65534 when the test runs as root
    unsigned time_limit = 60;             // seconds before the child is ended by SIGALRM
    unsigned stack_kib = 0;               // the child's stack limit; 0 leaves it as it is
    unsigned open_files = 0;              // RLIMIT_NOFILE, only 0, 1 and 2 open; 0: as it is
    std::vector<int> cpus;                // the CPUs the child may run on; empty: those of the test
    bool utf8_arguments = false;          // Windows: the arguments are UTF-8, not code page 932
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;                  // the exit status, or 128 + the signal
    long peak_resident_kib = 0;       // run_program on POSIX: the child's peak resident set
    bool allocation_refused = false;  // run_linked: one was refused, and the run went on
};

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options);

// The common case: run in a directory with the given standard input, output collected.
RunResult run_in(const std::string& directory, const std::string& program,
                 const std::vector<std::string>& arguments, const std::string& input = "");

// A program's main linked into the test binary, started as its main.cpp starts it.
struct LinkedProgram {
    int (*main)(int, char**);
    const char* name;
    const char* out_of_memory_line;  // the program's own, or nullptr
};

// Runs the linked program in a child of the test process (fork, no exec), so
// that the allocation seam reaches it: after `allocations` successful
// allocations every one fails (negative: none fails). Working directory, input
// and output as for run_program.
RunResult run_linked(const LinkedProgram& program, const std::vector<std::string>& arguments,
                     const RunOptions& options, long allocations);

// The first CPU this process may run on: a run on it alone counts on one thread.
int first_usable_cpu();

// Runs the program twice, on every CPU the test may use and on one alone (no
// worker threads), expects both to write exactly the same, and gives the first.
RunResult run_on_every_cpu_and_one(const std::string& program,
                                   const std::vector<std::string>& arguments, RunOptions options);

// Whether permission bits stop the programs the tests run: as root only a child
// that has dropped to an unprivileged user sees them, and only where that user
// can reach the temporary directory. When not, says why on standard error.
bool permissions_can_be_tested();
