#include <windows.h>

#include <cerrno>

#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"
#include "platform/host/windows_host.h"
#include "platform/host_path.h"

namespace {

bool starts_with_separator(std::string_view text) {
    return !text.empty() && (text[0] == '\\' || text[0] == '/');
}

// The directory part as Windows reads it: the drive, a root or not, and the
// components, each converted from code page 932 on its own, so that the path
// splits where the DOS path split.
bool wide_directory_text(const ParsedPath& parsed, std::wstring& wide) {
    std::string_view text = parsed.directory_text;
    wide.clear();
    if (text.size() >= 2 && text[1] == ':') {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(text[0]));
        wide += L':';
        text.remove_prefix(2);
    }
    if (starts_with_separator(text)) wide += L'\\';
    for (std::string_view component : parsed.directories) {
        std::wstring name;
        if (!cp932_to_wide(component, name)) return false;
        wide += name;
        wide += L'\\';
    }
    if (wide.empty()) wide = L".";
    return true;
}

bool full_path(const std::wstring& path, std::wstring& full) {
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    full.resize(needed);
    DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return false;
    full.resize(length);
    // "C:\" keeps its separator; every other directory loses the last one.
    if (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return true;
}

std::wstring joined(int directory, std::string_view name, bool& convertible) {
    std::wstring path = wide_directory_path(directory);
    if (path.back() != L'\\') path += L'\\';
    std::wstring wide;
    convertible = cp932_to_wide(name, wide);
    return path + wide;
}

// A found file is opened without following a reparse point and must be a
// regular file on a disk; a file the user names may be a device or a pipe.
bool is_regular(HANDLE file, const std::string& shown) {
    BY_HANDLE_FILE_INFORMATION information;
    if (is_regular_disk_file(file, information)) return true;
    report_host_problem_text(shown, "not a regular file, skipped");
    return false;
}

bool is_directory_handle(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// Windows resolves the directories itself: each drive's current directory,
// ".." and the file system's own lookup without regard to case.
Lookup resolve_from_root(const ParsedPath& parsed, int& directory) {
    std::wstring wide, full;
    if (!wide_directory_text(parsed, wide) || !full_path(wide, full)) return Lookup::missing;
    DWORD attributes = GetFileAttributesW(long_path(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (errno_of_windows_error(code) == ENOENT) return Lookup::missing;
        std::string shown;
        wide_to_cp932(full, shown);
        report_windows_problem(shown, code);
        return Lookup::refused;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Lookup::missing;
    directory = directory_at_full_path(full);
    return Lookup::found;
}

std::string shown_directory_part(const ParsedPath& parsed, std::string_view typed) {
    std::string_view front = parsed.valid ? parsed.directory_text : typed;
    // One separator, the one in front of the pattern: a 0x5C before it may be
    // the second byte of a character.
    if (front.size() > 1 && (front.back() == '/' || front.back() == '\\') &&
        front[front.size() - 2] != ':') {
        front.remove_suffix(1);
    }
    return front.empty() ? std::string(".") : std::string(front);
}

HostHandle open_in_directory(int directory, std::string_view name, Lookup& found,
                             std::string& shown, bool report_shortage) {
    shown = host_path_text(directory, name);
    bool convertible = true;
    std::wstring path = joined(directory, name, convertible);
    if (!convertible) {
        found = Lookup::missing;
        return no_handle;
    }
    bool searched = was_searched(directory);
    DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS |
                  (searched ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // A file the user names may be a device, as on DOS (NUL, COM1): only the
    // plain form of a path reaches one, and only a long path needs "\\?\".
    if (searched || path.size() >= MAX_PATH) path = long_path(path);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (!report_shortage && code == ERROR_TOO_MANY_OPEN_FILES) {
            found = Lookup::short_of_handles;
            return no_handle;
        }
        bool absent = errno_of_windows_error(code) == ENOENT;
        found = absent ? Lookup::missing : Lookup::refused;
        if (!absent) report_windows_problem(shown, code);
        return no_handle;
    }
    // A directory is no text file: the open fails, and nothing is reported.
    if ((!searched && is_directory_handle(file)) || (searched && !is_regular(file, shown))) {
        CloseHandle(file);
        found = Lookup::refused;
        return no_handle;
    }
    found = Lookup::found;
    return reinterpret_cast<HostHandle>(file);
}

Lookup entry_kind(const HostDirectory& directory, const std::string& name,
                  std::string_view what_for, EntryKind& kind) {
    bool convertible = true;
    std::wstring path = joined(directory.node, name, convertible);
    DWORD attributes = GetFileAttributesW(long_path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (errno_of_windows_error(code) == ENOENT) return Lookup::missing;
        report_windows_problem(what_for, code);
        return Lookup::refused;
    }
    kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::link
           : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::directory
                                                            : EntryKind::file;
    return Lookup::found;
}
