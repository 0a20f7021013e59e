#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/file_write.h"
#include "platform/host_io.h"
#include "platform/host_path.h"
#include "platform/host_report.h"
#include "platform/std_output.h"
#include "platform/windows_host.h"

namespace {

bool fail(std::string_view path, int error_number) {
    report_host_problem(path, error_number);
    return false;
}

bool fail_windows(std::string_view path, DWORD code) {
    report_windows_problem(path, code);
    return false;
}

// The wide path the file gets, in the directory found for it.
bool target_path(std::string_view path, std::wstring& directory, std::wstring& target) {
    HostDirectory found_directory;
    std::string name;
    if (!find_write_target(path, found_directory, name)) return false;
    directory = wide_directory_path(found_directory.node);
    if (directory.back() != L'\\') directory += L'\\';
    std::wstring wide;
    if (!cp932_to_wide(name, wide)) return fail(path, ENOENT);
    target = directory + wide;
    return true;
}

// A new name beside the target, hidden from a walk by its leading ".".
HANDLE create_temporary(const std::wstring& directory, std::wstring& temporary, DWORD& code) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = directory + L".dostools-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(attempt);
        HANDLE file = CreateFileW(long_path(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

bool write_file(std::string_view path, std::string_view bytes) {
    std::wstring directory, target, temporary;
    if (!target_path(path, directory, target)) return false;
    DWORD code = 0;
    HANDLE file = create_temporary(directory, temporary, code);
    if (file == INVALID_HANDLE_VALUE) return fail_windows(path, code);
    int error_number = 0;
    bool written =
        write_handle(reinterpret_cast<HostHandle>(file), bytes.data(), bytes.size(), error_number);
    if (written && !FlushFileBuffers(file)) {
        written = false;
        code = GetLastError();
    }
    CloseHandle(file);
    if (written && MoveFileExW(long_path(temporary).c_str(), long_path(target).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    if (written) code = GetLastError();
    DeleteFileW(long_path(temporary).c_str());
    if (error_number != 0) return fail(path, error_number);
    return fail_windows(path, code);
}

bool read_standard_input(std::string& bytes) {
    constexpr std::size_t block_bytes = 128 * 1024;
    bytes.assign(block_bytes, '\0');
    std::size_t used = 0;
    HostHandle input = standard_handle(0);
    for (;;) {
        if (used == bytes.size()) bytes.resize(2 * bytes.size());
        int error_number = 0;
        std::ptrdiff_t n =
            read_handle(input, bytes.data() + used, bytes.size() - used, error_number);
        if (n <= 0) {
            bytes.resize(used);
            return n == 0 || fail("standard input", error_number);
        }
        used += static_cast<std::size_t>(n);
    }
}

void write_standard_output(std::string_view bytes) {
    out_flush();
    int error_number = 0;
    if (!write_handle(standard_handle(1), bytes.data(), bytes.size(), error_number)) {
        fail_on_output(error_number);
    }
}
