/*
 * Converts between code page 932 and UTF-16, prefixes long paths, maps system errors to errno
 * values and recognises regular disk files. Both conversions call the system twice, once for the
 * length and once to fill a string of that size, and report failure through their result. Their
 * output is cleared first, so nothing from an earlier call stays in it.
 */
#include <windows.h>

#include <cerrno>

#include "platform/host/windows_host.h"

namespace {

constexpr UINT code_page = 932;

}  // namespace

bool cp932_to_wide(std::string_view text, std::wstring& wide) {
    wide.clear();
    // The system call rejects a length of 0, so empty text succeeds here.
    if (text.empty()) return true;
    int length = static_cast<int>(text.size());
    int needed =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<std::size_t>(needed));
    // The length is passed explicitly, so no terminating null is counted or written.
    return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(),
                               needed) == needed;
}

bool wide_to_cp932(std::wstring_view wide, std::string& text) {
    text.clear();
    if (wide.empty()) return true;
    int length = static_cast<int>(wide.size());
    BOOL used_default = FALSE;
    // Without the no-best-fit flag a similar character could be substituted and used_default would
    // stay false.
    int needed = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr,
                                     0, nullptr, &used_default);
    if (needed <= 0) return false;
    text.resize(static_cast<std::size_t>(needed));
    used_default = FALSE;
    int done = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                   text.data(), needed, nullptr, &used_default);
    // A replaced character still yields a full-length result, so the count alone cannot show the
    // loss.
    return done == needed && !used_default;
}

std::wstring long_path(const std::wstring& absolute) {
    // A path already in the prefixed form also starts with two backslashes, so it never gets a
    // second prefix.
    if (absolute.rfind(L"\\\\", 0) == 0) return absolute;
    // C:\a becomes \\?\C:\a. Windows does not normalise such a path, so it must already use
    // backslashes and hold no dot components.
    return L"\\\\?\\" + absolute;
}

int errno_of_windows_error(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_SECTOR_NOT_FOUND:
            return EIO;
        default:
            // Callers must handle 0 themselves; write_to_terminal puts EIO in its place.
            return 0;
    }
}

bool is_regular_disk_file(HANDLE file, BY_HANDLE_FILE_INFORMATION& information) {
    // The type is tested first, so for a pipe or console information stays untouched; for a
    // directory it is filled although the result is false.
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
           (information.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}
