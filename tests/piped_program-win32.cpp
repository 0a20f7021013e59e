/*
 * Runs a program as a child process on Win32 handles, with pipes on standard input and output and
 * a temporary file for standard error. The handles are stored as integers, where -1 means there is
 * nothing to close. write feeds the child; wait_for and finish take its output through read_some,
 * which adds each block to out_ and since_. finish closes the input, drains the output, waits for
 * the process and then reads standard error.
 */
#include <windows.h>

#include <chrono>
#include <stdexcept>

#include "tests/piped_program.h"
#include "tests/windows_child.h"

namespace {

constexpr int wait_seconds = 30;

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A pipe whose one end the child inherits.
void child_pipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("pipe");
    // Both ends were created inheritable, so the parent's end is taken back here. If the child
    // inherited the write end of its own input, close_input would not end that input.
    SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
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
    HANDLE in_read, in_write, out_read, out_write;
    child_pipe(in_read, in_write, true);
    if (input_file != nullptr) {
        // The file takes the place of the pipe's read end, so this pipe has no reader left and
        // write would throw.
        CloseHandle(in_read);
        in_read = inherited_temporary_file(*input_file);
    }
    child_pipe(out_read, out_write, false);
    HANDLE err = inherited_temporary_file("");
    PROCESS_INFORMATION process =
        start_child(program, arguments, 932, working_directory, in_read, out_write, err, 0);
    CloseHandle(process.hThread);
    // The child has its own copies. An open out_write here would keep the output pipe from ever
    // reporting its end.
    CloseHandle(in_read);
    CloseHandle(out_write);
    child_ = reinterpret_cast<std::intptr_t>(process.hProcess);
    input_ = reinterpret_cast<std::intptr_t>(in_write);
    output_ = reinterpret_cast<std::intptr_t>(out_read);
    errors_ = reinterpret_cast<std::intptr_t>(err);
}

PipedProgram::~PipedProgram() {
    if (input_ != -1) CloseHandle(as_handle(input_));
    if (output_ != -1) CloseHandle(as_handle(output_));
    if (errors_ != -1) CloseHandle(as_handle(errors_));
    if (child_ != -1) {
        TerminateProcess(as_handle(child_), 137);
        WaitForSingleObject(as_handle(child_), INFINITE);
        CloseHandle(as_handle(child_));
    }
}

void PipedProgram::write(const std::string& bytes) {
    DWORD done = 0;
    if (!WriteFile(as_handle(input_), bytes.data(), static_cast<DWORD>(bytes.size()), &done,
                   nullptr) ||
        done != bytes.size()) {
        throw std::runtime_error("write to the program");
    }
}

void PipedProgram::close_input() {
    if (input_ != -1) CloseHandle(as_handle(input_));
    input_ = -1;
}

// The pipe is asked, not read, so that a wait has its bound.
bool PipedProgram::read_some(unsigned milliseconds) {
    if (ended_) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    DWORD ready = 0;
    // The peek fails once the write end is closed and the pipe is empty. That leaves ready at 0,
    // which the test below takes as the end of the output; with ready above 0, ReadFile has bytes
    // waiting and does not block.
    while (PeekNamedPipe(as_handle(output_), nullptr, 0, nullptr, &ready, nullptr) && ready == 0) {
        if (std::chrono::steady_clock::now() > deadline) return true;
        Sleep(5);
    }
    char block[65536];
    DWORD got = 0;
    if (ready == 0 || !ReadFile(as_handle(output_), block, sizeof block, &got, nullptr) ||
        got == 0) {
        ended_ = true;
        return false;
    }
    out_.append(block, got);
    since_.append(block, got);
    return true;
}

bool PipedProgram::wait_for(const std::string& expected) {
    since_.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
    // Text found in since_ counts even if the deadline has passed, because the search comes before
    // the clock.
    while (since_.find(expected) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || !read_some(100)) return false;
    }
    return true;
}

RunResult PipedProgram::finish() {
    close_input();
    since_.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (read_some(1000) && std::chrono::steady_clock::now() < deadline) {
    }
    RunResult result;
    HANDLE process = as_handle(child_);
    // The output can end before the process does, so the process gets another 60 seconds. The
    // forced status, 142, equals the one the POSIX version reports for its alarm.
    if (WaitForSingleObject(process, 60000) == WAIT_TIMEOUT) TerminateProcess(process, 128 + 14);
    // TerminateProcess returns before the process is gone, so the exit code is read only after
    // this wait.
    WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    CloseHandle(process);
    child_ = -1;
    result.status = static_cast<int>(status);
    result.out = out_;
    HANDLE err = as_handle(errors_);
    SetFilePointer(err, 0, nullptr, FILE_BEGIN);
    char block[4096];
    DWORD got = 0;
    while (ReadFile(err, block, sizeof block, &got, nullptr) && got > 0)
        result.err.append(block, got);
    return result;
}
