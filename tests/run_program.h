// Runs a built program as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

struct RunOptions {
    std::string working_directory;
    std::string input;          // standard input; empty gives an empty input
    std::string stdout_path;    // empty: collected into RunResult::out
    bool unprivileged = false;  // run as uid/gid 65534 when the test runs as root
    unsigned time_limit = 60;   // seconds before the child is ended by SIGALRM
    unsigned stack_kib = 0;     // the child's stack limit; 0 leaves it as it is
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // the exit status, or 128 + the signal
};

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options);

// The common case: run in a directory with the given standard input, output collected.
RunResult run_in(const std::string& directory, const std::string& program,
                 const std::vector<std::string>& arguments, const std::string& input = "");

// Whether permission bits stop the programs the tests run: as root only a child
// that has dropped to an unprivileged user sees them.
bool permissions_can_be_tested();
