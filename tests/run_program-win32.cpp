/*
 * Runs a program as a Windows child process with its standard streams tied to files, and gives
 * back what it wrote and its exit status. Input goes into a temporary file before the start, and
 * collected output is read from temporary files after the child has ended, so there is no pipe
 * that could fill up and block either side. The file handles are created inheritable and reach the
 * child through the startup structure. Paths and arguments arrive as bytes and become UTF-16
 * before they go to the system.
 */
#include <windows.h>

#include <cstdio>
#include <stdexcept>

#include "tests/run_program.h"
#include "tests/temp_tree.h"

namespace {

// The first call measures, the second converts. With flags of 0, bytes that are invalid in the
// code page do not stop the conversion. Empty text returns early because the API refuses a length
// of 0.
std::wstring wide(const std::string& text, UINT code_page = 932) {
    if (text.empty()) return std::wstring();
    int length = static_cast<int>(text.size());
    int needed = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), length, result.data(), needed);
    return result;
}

// As CommandLineToArgvW and the C runtime read it back.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    // An empty argument has to take the quoted way and becomes "", or it would vanish from the
    // line.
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
        // Backslashes are special only in front of a quote, where n of them are written as 2n + 1:
        // a\"b becomes a\\\"b. In front of other characters they stay as they are.
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

HANDLE temporary_file(const std::string& bytes) {
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, directory);
    if (GetTempFileNameW(directory, L"dos", 0, name) == 0) throw std::runtime_error("temp file");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The file goes away when its last handle is closed, and the child's inherited one counts too.
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("temp file");
    DWORD done = 0;
    if (!bytes.empty())
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    // The inherited handle shares this file position, so without the rewind the child would start
    // reading at the end of its input.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return file;
}

// To be called once the child has ended. Its writes moved the shared position, hence the rewind.
// The handle is closed here and must not be used afterwards.
std::string contents(HANDLE file) {
    std::string bytes;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char block[65536];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

HANDLE output_file(const std::string& path, bool append) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    std::wstring name = wide(path);
    for (wchar_t& c : name) {
        if (c == L'/') c = L'\\';
    }
    // With FILE_APPEND_DATA and no general write access, each write lands at the end of the file.
    // A relative path counts from the test's own directory, not from the child's
    // working_directory.
    HANDLE file = CreateFileW(name.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("open " + path);
    return file;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    std::wstring line;
    append_quoted(line, wide(program, CP_ACP));
    for (const std::string& argument : arguments) {
        line += L' ';
        append_quoted(line, wide(argument, options.utf8_arguments ? CP_UTF8 : 932));
    }
    HANDLE in = temporary_file(options.input);
    HANDLE out = options.stdout_path.empty()
                     ? temporary_file("")
                     : output_file(options.stdout_path, options.append_stdout);
    HANDLE err = temporary_file("");
    // A closed standard stream: the child starts without that handle.
    for (int which : options.closed) {
        HANDLE& handle = which == 0 ? in : which == 1 ? out : err;
        CloseHandle(handle);
        handle = nullptr;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring directory = wide(options.working_directory);
    // "Z:" alone means the current directory on that drive, while "Z:\" is its root.
    if (directory.size() == 2 && directory[1] == L':') directory += L'\\';
    PROCESS_INFORMATION process{};
    std::fflush(nullptr);
    // Started suspended so that the CPUs it may use are set before it runs.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        throw std::runtime_error("CreateProcess " + program);
    }
    if (!options.cpus.empty()) {
        DWORD_PTR mask = 0;
        // One bit for each CPU: 0 and 2 give 1 | 4 = 5.
        for (int cpu : options.cpus) mask |= DWORD_PTR{1} << cpu;
        SetProcessAffinityMask(process.hProcess, mask);
    }
    ResumeThread(process.hThread);
    RunResult result;
    // A program that hangs fails its test instead of stopping the suite.
    if (WaitForSingleObject(process.hProcess, options.time_limit * 1000u) == WAIT_TIMEOUT) {
        // 142 is what a POSIX shell reports for a child ended by signal 14, SIGALRM, so a timeout
        // looks the same on both hosts.
        TerminateProcess(process.hProcess, 128 + 14);
        // TerminateProcess only starts the ending; the exit code and the output are final after
        // this wait.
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
    // A mask of 0 would give the loop below no bit to stop at. A mask of 12, binary 1100, gives
    // CPU 2.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 0;
    int cpu = 0;
    while ((process & (DWORD_PTR{1} << cpu)) == 0) ++cpu;
    return cpu;
}

bool permissions_can_be_tested() {
    std::fprintf(stderr, "no permission bits on this host: runs as another user are skipped\n");
    return false;
}
