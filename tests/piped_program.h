// A program run with pipes on standard input and standard output, fed and
// read while it runs, as a filter runs behind a build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/run_program.h"

class PipedProgram {
  public:
    PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& working_directory);
    // Standard input a regular file that holds input_file, read from its start.
    PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& working_directory, const std::string& input_file);
    ~PipedProgram();  // a child still running is ended
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    void write(const std::string& bytes);
    void close_input();  // the end of standard input, as a writer that is done
    // One block of the output, waiting up to the milliseconds for it: false at
    // the end of the output; true also when nothing came.
    bool read_some(unsigned milliseconds);
    bool ended() const { return ended_; }
    std::size_t read_bytes() const { return out_.size(); }
    // Reads the output until what came since the last wait holds expected;
    // false when the output ends, or when it has not come in 30 seconds (a
    // bound for a loaded machine, never reached by a program that works).
    // waited_for holds what came.
    bool wait_for(const std::string& expected);
    const std::string& waited_for() const { return since_; }
    // Closes standard input, reads the rest, and waits for the end: out holds
    // everything the program wrote.
    RunResult finish();

  private:
    void start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& working_directory, const std::string* input_file);
    std::intptr_t child_ = -1;   // a pid, a process HANDLE
    std::intptr_t input_ = -1;   // the write end, a descriptor or HANDLE
    std::intptr_t output_ = -1;  // the read end
    std::intptr_t errors_ = -1;  // standard error's file
    std::string out_;
    std::string since_;
    bool ended_ = false;
};
