/*
 * Runs a program as a child process with files for its standard streams, and returns its exit
 * status and what it wrote. run_program opens the three handles, starts the child suspended, sets
 * its CPUs, lets it go and waits for it. Only then are the captured streams read back and closed,
 * so no pipe has to be drained while the child runs. Running a linked program in a forked child is
 * refused with an exception.
 */
#include <windows.h>

#include <cstdio>
#include <stdexcept>

#include "tests/run_program.h"
#include "tests/temp_tree.h"
#include "tests/windows_child.h"

namespace {

std::string contents(HANDLE file) {
    std::string bytes;
    // The child writes through an inherited handle that shares this file position, so it stands
    // after the last byte written.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char block[65536];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

HANDLE output_file(const std::string& path, bool append) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    std::wstring name = to_wide(path, 932);
    for (wchar_t& c : name) {
        if (c == L'/') c = L'\\';
    }
    // With FILE_APPEND_DATA alone every write lands at the end of the file; CREATE_ALWAYS empties
    // an existing one.
    HANDLE file = CreateFileW(name.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("open " + path);
    return file;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    HANDLE in = inherited_temporary_file(options.input);
    HANDLE out = options.stdout_path.empty()
                     ? inherited_temporary_file("")
                     : output_file(options.stdout_path, options.append_stdout);
    HANDLE err = inherited_temporary_file("");
    // A closed standard stream: the child starts without that handle.
    for (int which : options.closed) {
        HANDLE& handle = which == 0 ? in : which == 1 ? out : err;
        CloseHandle(handle);
        // Null marks the stream as closed, so the clean-up below neither closes it again nor reads
        // it.
        handle = nullptr;
    }
    // Started suspended so that the CPUs it may use are set before it runs.
    PROCESS_INFORMATION process =
        start_child(program, arguments, options.utf8_arguments ? CP_UTF8 : 932,
                    options.working_directory, in, out, err, CREATE_SUSPENDED);
    if (!options.cpus.empty()) {
        DWORD_PTR mask = 0;
        // CPU n is bit n: CPUs 0 and 2 give the mask 5.
        for (int cpu : options.cpus) mask |= DWORD_PTR{1} << cpu;
        SetProcessAffinityMask(process.hProcess, mask);
    }
    ResumeThread(process.hThread);
    RunResult result;
    // A program that hangs fails its test instead of stopping the suite.
    if (WaitForSingleObject(process.hProcess, options.time_limit * 1000u) == WAIT_TIMEOUT) {
        // 142, the status the POSIX runner reports for a child ended by its alarm.
        TerminateProcess(process.hProcess, 128 + 14);
        // Termination is asynchronous: the exit code and the files are final only once the process
        // has ended.
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (in != nullptr) CloseHandle(in);
    if (out != nullptr && options.stdout_path.empty()) {
        result.out = contents(out);
    } else if (out != nullptr) {
        CloseHandle(out);
    }
    if (err != nullptr) result.err = contents(err);
    // A crash code such as 0xC0000005 comes out negative, here -1073741819.
    result.status = static_cast<int>(status);
    return result;
}

RunResult run_linked(const LinkedProgram&, const std::vector<std::string>&, const RunOptions&,
                     long) {
    throw std::runtime_error("no fork on this host: a linked program cannot run alone");
}

int first_usable_cpu() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // A zero mask must return here, as the search below would find no bit to stop at; a mask of 12
    // gives CPU 2.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 0;
    int cpu = 0;
    while ((process & (DWORD_PTR{1} << cpu)) == 0) ++cpu;
    return cpu;
}

bool permissions_can_be_tested() {
    std::fprintf(stderr, "no permission bits on this host: runs as another user are skipped\n");
    return false;
}
