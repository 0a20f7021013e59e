/*
 * Starts a child process on Windows with the standard handles it is given. CreateProcessW takes
 * one command line, so start_child converts program and arguments to UTF-16 and joins them through
 * append_quoted. Input can come from inherited_temporary_file, whose handle is already inheritable
 * and stands at the start of the data.
 */
#include <cstdio>
#include <stdexcept>

#include "tests/windows_child.h"

namespace {

// As CommandLineToArgvW and the C runtime read it back.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    // An empty argument needs its quotes, or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        // Backslashes are held back until the next character is known: before a quote, 1 becomes 1
        // * 2 + 1 = 3, elsewhere they stay as they are.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Doubled, because the closing quote follows and would otherwise be escaped.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::wstring to_wide(const std::string& text, UINT code_page) {
    if (text.empty()) return std::wstring();
    int length = static_cast<int>(text.size());
    // The first call only measures; the second fills the buffer.
    int needed = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), length, result.data(), needed);
    return result;
}

HANDLE inherited_temporary_file(const std::string& bytes) {
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, directory);
    if (GetTempFileNameW(directory, L"dos", 0, name) == 0) throw std::runtime_error("temp file");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // CREATE_ALWAYS, since GetTempFileNameW has already created the file.
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("temp file");
    DWORD done = 0;
    if (!bytes.empty())
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    // The child shares this file position and would otherwise start reading at the end.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return file;
}

PROCESS_INFORMATION start_child(const std::string& program,
                                const std::vector<std::string>& arguments, UINT argument_code_page,
                                const std::string& working_directory, HANDLE in, HANDLE out,
                                HANDLE err, DWORD creation_flags) {
    std::wstring line;
    append_quoted(line, to_wide(program, CP_ACP));
    for (const std::string& argument : arguments) {
        line += L' ';
        append_quoted(line, to_wide(argument, argument_code_page));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring directory = to_wide(working_directory, 932);
    if (directory.size() == 2 && directory[1] == L':') directory += L'\\';
    PROCESS_INFORMATION process{};
    // What this process holds buffered goes out before the child writes.
    std::fflush(nullptr);
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, creation_flags, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        throw std::runtime_error("CreateProcess " + program);
    }
    return process;
}
