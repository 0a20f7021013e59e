#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host/host_io.h"
#include "platform/host/windows_host.h"

namespace {

HANDLE as_windows(HostHandle handle) { return reinterpret_cast<HANDLE>(handle); }

const DWORD standard_ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

}  // namespace

HostHandle standard_handle(int which) {
    HANDLE handle = GetStdHandle(standard_ids[which]);
    // A stream the process was started without is the null handle, never
    // no_handle: every read or write of it fails as on a closed descriptor.
    if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
    return reinterpret_cast<HostHandle>(handle);
}

std::ptrdiff_t read_handle(HostHandle handle, char* into, std::size_t length, int& error_number) {
    DWORD want = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
    DWORD got = 0;
    if (ReadFile(as_windows(handle), into, want, &got, nullptr)) return got;
    DWORD code = GetLastError();
    // The writer of a pipe has closed it: its end, as on POSIX.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    error_number = code == ERROR_INVALID_FUNCTION ? EISDIR : errno_of_windows_error(code);
    if (error_number == 0) error_number = EIO;
    return -1;
}

// A handle opened for synchronous reads takes the offset from the OVERLAPPED
// record and waits for the bytes; reads of one handle by several threads are
// served one after another by the host, but each at its own offset.
std::ptrdiff_t read_handle_at(HostHandle handle, std::uint64_t offset, char* into,
                              std::size_t length, int& error_number) {
    DWORD want = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
    DWORD got = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (ReadFile(as_windows(handle), into, want, &got, &at)) return got;
    DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
    error_number = code == ERROR_INVALID_FUNCTION ? EISDIR : errno_of_windows_error(code);
    if (error_number == 0) error_number = EIO;
    return -1;
}

bool write_handle(HostHandle handle, const char* bytes, std::size_t length, int& error_number) {
    while (length > 0) {
        DWORD step = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD done = 0;
        if (!WriteFile(as_windows(handle), bytes, step, &done, nullptr) || done == 0) {
            error_number = done == 0 && GetLastError() == ERROR_SUCCESS
                               ? EIO
                               : errno_of_windows_error(GetLastError());
            if (error_number == 0) error_number = EIO;
            return false;
        }
        bytes += done;
        length -= done;
    }
    return true;
}

bool write_handle_at(HostHandle handle, std::uint64_t offset, const char* bytes, std::size_t length,
                     int& error_number) {
    while (length > 0) {
        DWORD step = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD done = 0;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        if (!WriteFile(as_windows(handle), bytes, step, &done, &at) || done == 0) {
            error_number = errno_of_windows_error(GetLastError());
            if (error_number == 0) error_number = EIO;
            return false;
        }
        bytes += done;
        length -= done;
        offset += done;
    }
    return true;
}

// A pipe's buffer is set by its maker on Windows.
void enlarge_output_pipe() {}
void enlarge_input_pipe() {}

bool handle_would_block(HostHandle handle) {
    HANDLE file = as_windows(handle);
    DWORD type = GetFileType(file);
    if (type == FILE_TYPE_DISK) return false;
    // A console waits for its line; so may anything else the host cannot ask.
    if (type != FILE_TYPE_PIPE) return true;
    DWORD ready = 0;
    // A pipe whose writer has gone gives its end at once.
    if (!PeekNamedPipe(file, nullptr, 0, nullptr, &ready, nullptr)) return false;
    return ready == 0;
}

bool handle_version(HostHandle handle, std::uint64_t& size, std::int64_t& changed) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(as_windows(handle), &information)) return false;
    size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    changed = static_cast<std::int64_t>(
        (std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    return true;
}

void close_handle(HostHandle handle) {
    if (handle == no_handle) return;
    for (int which = 0; which < 3; ++which) {
        if (handle == standard_handle(which)) return;
    }
    CloseHandle(as_windows(handle));
}

// The same words as the GNU C library, so that standard error reads the same
// on both hosts.
const char* error_reason(int error_number) {
    switch (error_number) {
        case ENOENT:
            return "No such file or directory";
        case EACCES:
            return "Permission denied";
        case EPERM:
            return "Operation not permitted";
        case ENOMEM:
            return "Cannot allocate memory";
        case ENOSPC:
            return "No space left on device";
        case EBADF:
            return "Bad file descriptor";
        case EPIPE:
            return "Broken pipe";
        case ENOTDIR:
            return "Not a directory";
        case EISDIR:
            return "Is a directory";
        case ENAMETOOLONG:
            return "File name too long";
        case EROFS:
            return "Read-only file system";
        case EEXIST:
            return "File exists";
        case EIO:
            return "Input/output error";
        default:
            return std::strerror(error_number);
    }
}

bool local_time(std::int64_t seconds, std::tm& local) {
    __time64_t host_time = static_cast<__time64_t>(seconds);
    return _localtime64_s(&local, &host_time) == 0;
}
