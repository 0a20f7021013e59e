/*
 * Gives a test a directory tree of its own on Windows, either on a drive claimed for it or in a
 * new directory below the temporary path, and clears it when the object dies. Names are kept as
 * code page 932 bytes with "/" and are turned into wide Windows paths just before a system call.
 * Setup failures become exceptions with the Windows error number, and kinds of entry the host
 * lacks are refused the same way. A second class moves the process into a directory and back.
 */
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/process.h"
#include "platform/testing.h"
#include "tests/temp_tree.h"

namespace {

// Strict on purpose of the flag: a byte sequence that is invalid in code page 932 throws and does
// not become some other name.
std::wstring wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    int length = static_cast<int>(text.size());
    int needed = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) throw std::runtime_error("not a code page 932 name: " + text);
    std::wstring result(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), needed);
    return result;
}

// Test paths are written with "/" as on POSIX.
std::wstring host_form(const std::string& path) {
    std::wstring result = wide(path);
    // Needed for the prefixed form below, in which Windows no longer turns "/" into "\" itself.
    // C:/t/a becomes \\?\C:\t\a, while a relative path gets no prefix.
    for (wchar_t& c : result) {
        if (c == L'/') c = L'\\';
    }
    // Past MAX_PATH only the "\\?\" form reaches a file.
    if (result.size() >= 2 && result[1] == L':') return L"\\\\?\\" + result;
    return result;
}

// Reads the thread's last error, so it belongs directly after the call it judges.
void check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": Windows error " + std::to_string(GetLastError()));
}

void make_parents(const std::string& path) {
    // Starting at 3 skips the slash of "C:/". For C:/t/a/b.txt this makes C:/t and C:/t/a. Results
    // are ignored, since a parent may exist already and a real failure shows in the caller's next
    // step.
    for (std::size_t at = path.find('/', 3); at != std::string::npos; at = path.find('/', at + 1))
        CreateDirectoryW(host_form(path.substr(0, at)).c_str(), nullptr);
}

// Empties a directory but leaves the directory itself. Entries that cannot be removed are passed
// over, so a call may leave something behind without a sign.
void remove_below(const std::wstring& directory) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = data.cFileName;
        // Following these two would lead back into the same directory or up into its parent.
        if (name == L"." || name == L"..") continue;
        std::wstring path = directory + L"\\" + name;
        // A read-only file cannot be deleted, so the attribute is cleared first. The tests below
        // use the attributes found by the search, which this call does not change.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        bool is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool is_reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // A directory that is a reparse point, such as a junction, is removed as a link and not
        // entered, so what it points to survives.
        if (is_directory && !is_reparse) {
            remove_below(path);
            RemoveDirectoryW(path.c_str());
        } else if (is_directory) {
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
}

// Under Wine the test stage gives each test tree a drive of its own when it
// can, so that "\" is the tree's root as the tests of DOS paths expect. A
// named mutex holds the drive while the tree lives; what an ended run left on
// it is removed first.
// The drives this process holds, by root.
std::map<std::string, HANDLE> claims;

// Each character of the variable is one drive letter: "XYZ" tries X, then Y, then Z. An empty
// result means that no drive was free or none was offered, and the caller falls back to the
// temporary directory.
std::string claim_drive() {
    const char* drives = std::getenv("DOSTOOLS_TEST_DRIVES");
    if (drives == nullptr) return "";
    for (const char* letter = drives; *letter != '\0'; ++letter) {
        std::wstring name =
            L"dostools-test-drive-" + std::wstring(1, static_cast<wchar_t>(*letter));
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        if (mutex == nullptr) continue;
        // The claim is the existence of the mutex, not its ownership. Creating one that exists
        // still succeeds, and only the last error tells the difference. Windows drops the mutex
        // with its last handle, so a run that crashed does not keep its drive.
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            // Kept open, this handle would hold the drive taken even after its owner gave it up.
            CloseHandle(mutex);
            continue;
        }
        std::wstring root = L"\\\\?\\" + std::wstring(1, static_cast<wchar_t>(*letter)) + L":";
        // Only after the claim, as the drive may otherwise hold another running test's tree.
        remove_below(root);
        std::string drive = std::string(1, *letter) + ":";
        claims[drive] = mutex;
        return drive;
    }
    return "";
}

}  // namespace

bool posix_host() { return false; }

TempTree::TempTree() {
    root_ = claim_drive();
    if (!root_.empty()) return;
    wchar_t base[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, base);
    check(length > 0, "GetTempPath");
    // Process, tick count and attempt make up the name. CreateDirectoryW fails on a name that
    // exists, so the directory taken is a new one. Attempts 0 to 100 are made before the check
    // throws, and an error other than an existing name throws at once.
    for (unsigned attempt = 0;; ++attempt) {
        std::wstring path = std::wstring(base, length) + L"dostools-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(attempt);
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            // The root is stored in code page 932 because wide reads it back in that code page.
            int bytes = WideCharToMultiByte(932, 0, path.data(), static_cast<int>(path.size()),
                                            nullptr, 0, nullptr, nullptr);
            root_.resize(static_cast<std::size_t>(bytes));
            WideCharToMultiByte(932, 0, path.data(), static_cast<int>(path.size()), root_.data(),
                                bytes, nullptr, nullptr);
            for (char& c : root_) {
                if (c == '\\') c = '/';
            }
            return;
        }
        check(GetLastError() == ERROR_ALREADY_EXISTS && attempt < 100, "CreateDirectory");
    }
}

TempTree::~TempTree() {
    std::wstring root = host_form(root_);
    // Two characters, as in "Z:", mark a claimed drive; a directory below the temporary path has a
    // longer name.
    if (root_.size() == 2) {
        // A drive of its own: emptied, the claim given up last.
        remove_below(root);
        CloseHandle(claims[root_]);
        claims.erase(root_);
        return;
    }
    remove_below(root);
    RemoveDirectoryW(root.c_str());
}

std::string TempTree::path(const std::string& relative) const { return root_ + "/" + relative; }

void TempTree::write(const std::string& relative, const std::string& bytes) const {
    std::string full = path(relative);
    make_parents(full);
    HANDLE file = CreateFileW(host_form(full).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    check(file != INVALID_HANDLE_VALUE, "create " + full);
    DWORD done = 0;
    // Success also needs the full count, so a short write is an error. Empty contents need no
    // write at all.
    bool written = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                               &done, nullptr) &&
                                     done == bytes.size());
    CloseHandle(file);
    check(written, "write " + full);
}

void TempTree::make_dir(const std::string& relative) const {
    std::string full = path(relative);
    make_parents(full);
    check(CreateDirectoryW(host_form(full).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS,
          "mkdir " + full);
}

void TempTree::symlink(const std::string&, const std::string& relative) const {
    throw std::runtime_error("no symbolic link on this host: " + relative);
}

void TempTree::fifo(const std::string& relative) const {
    throw std::runtime_error("no FIFO on this host: " + relative);
}

void TempTree::socket(const std::string& relative) const {
    throw std::runtime_error("no socket on this host: " + relative);
}

// Only the owner's write bit has a meaning here: the read-only attribute.
void TempTree::chmod(const std::string& relative, unsigned mode) const {
    std::wstring full = host_form(path(relative));
    DWORD attributes = GetFileAttributesW(full.c_str());
    check(attributes != INVALID_FILE_ATTRIBUTES, "chmod " + relative);
    // On a directory the read-only attribute does not stop writing into it, so directories are
    // left as they are.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    // Mode 0444 lacks the 0200 bit and sets the attribute; mode 0644 has it and clears the
    // attribute. The other attributes are kept.
    attributes = (mode & 0200) != 0 ? attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}
                                    : attributes | FILE_ATTRIBUTE_READONLY;
    check(SetFileAttributesW(full.c_str(), attributes), "chmod " + relative);
}

void TempTree::set_attributes(const std::string& relative, unsigned long attributes) const {
    check(SetFileAttributesW(host_form(path(relative)).c_str(), attributes),
          "attributes " + relative);
}

void TempTree::remove(const std::string& relative) const {
    std::wstring full = host_form(path(relative));
    // DeleteFileW fails on a directory, and RemoveDirectoryW then gets its turn; it removes only
    // an empty one. The error reported is that of the second call.
    check(DeleteFileW(full.c_str()) || RemoveDirectoryW(full.c_str()), "remove " + relative);
}

// With name d and levels 3 this makes d, d/d and d/d/d. Each level goes through make_dir, whose
// prefixed paths may exceed MAX_PATH. A file is added where the level is a multiple of every,
// which must not be 0.
void TempTree::deep_tree(const std::string& name, int levels, const std::string& file_name,
                         const std::string& bytes, int every) const {
    std::string relative;
    for (int level = 1; level <= levels; ++level) {
        relative += (level > 1 ? "/" : "") + name;
        make_dir(relative);
        if (level % every == 0) write(relative + "/" + file_name, bytes);
    }
}

WorkingDirectory::WorkingDirectory(const std::string& directory) {
    wchar_t previous[32768];
    check(GetCurrentDirectoryW(32768, previous) > 0, "GetCurrentDirectory");
    previous_wide_ = previous;
    std::wstring target = wide(directory);
    // Without the backslash "Z:" would mean the current directory on that drive and not its root.
    if (target.size() == 2 && target[1] == L':') target += L'\\';
    check(SetCurrentDirectoryW(target.c_str()), "chdir " + directory);
    reset_platform_state();
}

WorkingDirectory::~WorkingDirectory() {
    // A destructor should not throw, and later tests would run in the wrong directory.
    if (!SetCurrentDirectoryW(previous_wide_.c_str())) std::abort();
    reset_platform_state();
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string read_file(const std::string& path) {
    HANDLE file = CreateFileW(host_form(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes;
    char block[65536];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

void set_time_zone(const std::string& zone) {
    // An empty value removes the variable, so an empty zone brings back the system's own time
    // zone.
    _putenv_s("TZ", zone.c_str());
    _tzset();
}
