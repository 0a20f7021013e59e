/*
 * Opens the files of a found directory by wide path, holding nothing open between the search and
 * the opens. hold_found_directory stores two prefixes in the FoundDirectory, one for messages and
 * one for CreateFileW, and open_found_file appends a file's name to them. With no directory handle
 * to manage, opening and releasing a held directory do nothing, and the anchor goes unused.
 */
#include <windows.h>

#include <cerrno>

#include "platform/found_directory.h"
#include "platform/host/host_directory.h"
#include "platform/host/host_io.h"
#include "platform/host/host_report.h"
#include "platform/host/windows_host.h"

namespace {

// Windows holds no handle for a found directory: its files open by its wide
// path, as the search named them.
constexpr std::size_t most_found_directories = 64;
constexpr std::size_t most_open_files = 1024;

// Joins the size's two halves: high 1 and low 5 give 4294967301. When false, size is left unset.
bool is_regular(HANDLE file, std::uint64_t& size) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!is_regular_disk_file(file, information)) return false;
    size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    return true;
}

}  // namespace

std::size_t found_directories_to_hold() { return most_found_directories; }

std::size_t files_to_hold_open() { return most_open_files; }

// Windows grows its handle table as handles are made, without waiting.
void widen_descriptor_table() {}

FoundAnchor::~FoundAnchor() {}

bool hold_found_directory(const TransferArea& area, FoundAnchor&, FoundDirectory& directory) {
    directory.shown = host_path_text(area.directory, "x");
    // Drops the placeholder name "x", leaving the directory with its separator.
    directory.shown.pop_back();
    std::wstring path = wide_directory_path(area.directory);
    // Names are appended directly, so the path must end in exactly one separator; a drive's root
    // may already have it.
    if (path.back() != L'\\') path += L'\\';
    directory.wide = long_path(path);
    return true;
}

void release_found_directory(FoundDirectory&) {}

bool open_held_directory(FoundDirectory&) { return true; }

bool open_found_file(const FoundDirectory& directory, std::string_view name, OpenedFile& file,
                     std::uint64_t& size) {
    start_found_open(directory, name, file);
    std::wstring wide;
    if (!cp932_to_wide(name, wide)) {
        // A name with no wide form is reported as absent.
        report_host_problem(file.name, ENOENT);
        file.problem = last_problem_reason();
        return false;
    }
    // Backup semantics let a directory open too, and the reparse flag opens a link itself, not its
    // target, so what was opened can be judged by its handle.
    HANDLE handle = CreateFileW(
        (directory.wide + wide).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // Returns before any report, leaving file.problem alone, so the caller can try again.
        if (code == ERROR_TOO_MANY_OPEN_FILES) {
            file.short_of_handles = true;
            return false;
        }
        if (errno_of_windows_error(code) == ENOENT) {
            report_host_problem(file.name, ENOENT);
        } else {
            report_windows_problem(file.name, code);
        }
        file.problem = last_problem_reason();
        return false;
    }
    if (!is_regular(handle, size)) {
        CloseHandle(handle);
        report_host_problem_text(file.name, "not a regular file, skipped");
        file.problem = last_problem_reason();
        return false;
    }
    file.handle = reinterpret_cast<HostHandle>(handle);
    return true;
}
