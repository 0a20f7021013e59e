#include <windows.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "tests/piped_program.h"

namespace {

constexpr int wait_seconds = 30;

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::wstring wide(const std::string& text, UINT code_page) {
    if (text.empty()) return std::wstring();
    int length = static_cast<int>(text.size());
    int needed = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), length, result.data(), needed);
    return result;
}

// As CommandLineToArgvW and the C runtime read it back.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

HANDLE temporary_file() {
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, directory);
    if (GetTempFileNameW(directory, L"dos", 0, name) == 0) throw std::runtime_error("temp file");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("temp file");
    return file;
}

// A pipe whose one end the child inherits.
void child_pipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("pipe");
    SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

PipedProgram::PipedProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& working_directory) {
    std::wstring line;
    append_quoted(line, wide(program, CP_ACP));
    for (const std::string& argument : arguments) {
        line += L' ';
        append_quoted(line, wide(argument, 932));
    }
    HANDLE in_read, in_write, out_read, out_write;
    child_pipe(in_read, in_write, true);
    child_pipe(out_read, out_write, false);
    HANDLE err = temporary_file();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = err;
    std::wstring directory = wide(working_directory, 932);
    PROCESS_INFORMATION process{};
    std::fflush(nullptr);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        throw std::runtime_error("CreateProcess " + program);
    }
    CloseHandle(process.hThread);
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

// The pipe is asked, not read, so that a wait has its bound.
bool PipedProgram::read_some(unsigned milliseconds) {
    if (ended_) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    DWORD ready = 0;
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
    while (since_.find(expected) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || !read_some(100)) return false;
    }
    return true;
}

RunResult PipedProgram::finish() {
    CloseHandle(as_handle(input_));
    input_ = -1;
    since_.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (read_some(1000) && std::chrono::steady_clock::now() < deadline) {
    }
    RunResult result;
    HANDLE process = as_handle(child_);
    if (WaitForSingleObject(process, 60000) == WAIT_TIMEOUT) TerminateProcess(process, 128 + 14);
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
