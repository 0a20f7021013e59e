#include <windows.h>

#include <cerrno>
#include <deque>
#include <map>
#include <optional>

#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"
#include "platform/host/windows_host.h"

const char host_separator = '\\';

namespace {

// Each directory of the table as an absolute wide path, by the same index:
// set for a top one, joined from the one above for the rest.
// Made at first use, inside main: a deque's first block is an allocation,
// and one that failed before main could not end the run as the program's own
// out-of-memory does.
std::optional<std::deque<std::wstring>> wide_paths;
std::map<std::wstring, int> tops;

std::wstring& wide_path_slot(int directory) {
    std::size_t index = static_cast<std::size_t>(directory);
    if (!wide_paths) wide_paths.emplace();
    if (wide_paths->size() <= index) wide_paths->resize(index + 1);
    return (*wide_paths)[index];
}

std::uint32_t clamped_size(DWORD high, DWORD low) {
    return high != 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(low);
}

// FILETIME counts 100 ns steps since 1601.
std::int64_t unix_seconds(const FILETIME& time) {
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return static_cast<std::int64_t>(ticks.QuadPart / 10000000ull) - 11644473600ll;
}

void fill_record(SearchRecord& record, DWORD attributes, const FILETIME& written, DWORD size_high,
                 DWORD size_low) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        record.attribute = attribute_directory;
    } else {
        record.attribute = attribute_archive;
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) record.attribute |= attribute_read_only;
    }
    pack_dos_time(unix_seconds(written), record.time, record.date);
    record.size = clamped_size(size_high, size_low);
}

// Hidden and system entries are never found, nor is any reparse point
// (symbolic links, junctions), whatever it leads to: a walk follows none.
EntryKind kind_of(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::link;
    if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) != 0)
        return EntryKind::system;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::directory;
    return EntryKind::file;
}

struct OwnOutput {
    bool known = false;
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
};

bool file_identity(HANDLE handle, OwnOutput& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return false;
    identity = OwnOutput{true, information.dwVolumeSerialNumber, information.nFileIndexHigh,
                         information.nFileIndexLow};
    return true;
}

const OwnOutput& own_output() {
    static OwnOutput output = [] {
        OwnOutput o;
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) == FILE_TYPE_DISK)
            file_identity(out, o);
        return o;
    }();
    return output;
}

// The program's own standard output, when it is a file, is never found: a
// listing redirected into the directory it lists must not read itself.
bool is_own_output(const std::wstring& path) {
    const OwnOutput& output = own_output();
    if (!output.known) return false;
    HANDLE file = CreateFileW(long_path(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    OwnOutput identity;
    bool same = file_identity(file, identity) && identity.volume == output.volume &&
                identity.index_high == output.index_high && identity.index_low == output.index_low;
    CloseHandle(file);
    return same;
}

std::wstring parent_path(const std::wstring& path) {
    std::size_t last = path.find_last_of(L'\\');
    if (last == std::wstring::npos) return path;
    // "C:\" stays itself, as its ".." does.
    if (last <= 2) return path.substr(0, last + 1);
    return path.substr(0, last);
}

bool is_drive_root(const std::wstring& path) {
    return path.size() == 3 && path[1] == L':' && path[2] == L'\\';
}

}  // namespace

std::wstring wide_directory_path(int directory) {
    std::wstring& slot = wide_path_slot(directory);
    if (!slot.empty()) return slot;
    const DirectoryNode& node = directory_node(directory);
    std::wstring name;
    cp932_to_wide(node.name, name);
    std::wstring path = wide_directory_path(node.parent);
    if (path.empty() || path.back() != L'\\') path += L'\\';
    path += name;
    wide_path_slot(directory) = path;
    return path;
}

int directory_at_full_path(const std::wstring& full) {
    // The file system's lookup ignores case: so does the table's.
    std::wstring key = full;
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    auto known = tops.find(key);
    if (known != tops.end()) return known->second;
    DirectoryNode top;
    std::wstring shown = is_drive_root(full) ? full.substr(0, 2) : full;
    wide_to_cp932(shown, top.name);
    top.is_root = is_drive_root(full);
    int directory = add_directory_node(std::move(top));
    wide_path_slot(directory) = full;
    tops.emplace(std::move(key), directory);
    return directory;
}

void make_host_roots() {}

bool read_host_listing(int directory, std::vector<ListedEntry>& entries) {
    std::wstring path = wide_directory_path(directory);
    if (path.back() != L'\\') path += L'\\';
    path += L'*';
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileExW(long_path(path).c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return true;  // an empty drive root
        directory_node(directory).refused = true;
        if (code != ERROR_PATH_NOT_FOUND)
            report_windows_problem(host_path_text(directory), code, ProblemKind::directory);
        return false;
    }
    do {
        std::wstring_view wide(data.cFileName);
        if (wide == L"." || wide == L"..") continue;
        ListedEntry listed;
        // A name that code page 932 cannot hold: no DOS path carries it. It
        // stays listed, as "?" where a character is missing, so that a search
        // whose pattern matches it reports it.
        listed.unholdable = !wide_to_cp932(wide, listed.record.name);
        listed.kind = kind_of(data.dwFileAttributes);
        fill_record(listed.record, data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh,
                    data.nFileSizeLow);
        entries.push_back(std::move(listed));
    } while (FindNextFileW(search, &data));
    DWORD code = GetLastError();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES)
        report_windows_problem(host_path_text(directory), code, ProblemKind::directory);
    return true;
}

// The listing gave the status; only a file can still be the program's own output.
void take_host_status(int directory, ListedEntry& entry) {
    if (entry.kind != EntryKind::file || !own_output().known) return;
    std::wstring name;
    cp932_to_wide(entry.record.name, name);
    std::wstring path = wide_directory_path(directory);
    if (path.back() != L'\\') path += L'\\';
    if (is_own_output(path + name)) entry.kind = EntryKind::system;
}

// The listing gave every status already; a file's own-output check is taken
// with it.
bool listing_gives_kind(const ListedEntry&) { return false; }

bool host_directory_record(int directory, bool parent, SearchRecord& record) {
    std::wstring path = wide_directory_path(directory);
    if (parent) path = parent_path(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(long_path(path).c_str(), GetFileExInfoStandard, &data)) return false;
    fill_record(record, data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh,
                data.nFileSizeLow);
    return true;
}

void take_drive_root() {}

bool host_directory_identity(int directory, std::string& identity) {
    // The file system's lookup ignores case: so does the identity.
    std::wstring key = wide_directory_path(directory);
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    identity.assign(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(wchar_t));
    return true;
}

bool host_entry_identity(int directory, std::size_t index, std::string& identity) {
    std::wstring path = wide_directory_path(child_directory(directory, index, false));
    HANDLE entry = CreateFileW(
        long_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    bool known = GetFileInformationByHandle(entry, &information) != 0;
    CloseHandle(entry);
    if (!known) return false;
    identity = std::to_string(information.dwVolumeSerialNumber) + ":" +
               std::to_string((std::uint64_t{information.nFileIndexHigh} << 32) |
                              information.nFileIndexLow);
    return true;
}

void forget_host_directories() {
    wide_paths.reset();
    tops.clear();
}
