// A program run with a pseudo-terminal on standard output, on standard input,
// or on both, as a person at a terminal runs it. POSIX only.
#pragma once

#include <string>
#include <vector>

struct PtyRun {
    std::string terminal;  // what the terminal was sent
    std::string err;       // standard error, when it went to a file
    int status = -1;
};

struct PtySetup {
    std::string directory;  // the working directory
    std::string program;
    std::vector<std::string> arguments;
    std::string locale = "C";  // LC_ALL
    bool input_on_terminal = false;
    std::string input_path = "/dev/null";  // standard input when not on the terminal
    std::string typed;                     // typed at the terminal, then Ctrl-D
    bool output_on_terminal = true;
    std::string output_path = "/dev/null";  // standard output when not on the terminal
    std::string error_path;                 // standard error's file; empty for /dev/null
};

// The terminal passes bytes as they are (no echo, no CR LF of its own) and
// reads a line at a time, so that Ctrl-D ends what was typed.
PtyRun run_with_pty(const PtySetup& setup);
