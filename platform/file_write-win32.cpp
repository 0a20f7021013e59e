#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <string>

#include "platform/directory_lock.h"
#include "platform/file_write.h"
#include "platform/host/host_io.h"
#include "platform/host/host_report.h"
#include "platform/host/windows_host.h"
#include "platform/host_path.h"
#include "platform/test_seams.h"

namespace {

bool fail(std::string_view path, int error_number) {
    report_host_problem(path, error_number);
    return false;
}

bool fail_windows(std::string_view path, DWORD code) {
    report_windows_problem(path, code);
    return false;
}

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

void close_update(FileUpdate& update) {
    if (update.lock != -1) CloseHandle(handle_of(update.lock));
    if (update.directory != -1) CloseHandle(handle_of(update.directory));
    update.lock = -1;
    update.directory = -1;
}

// Opens or makes a file by its name in the directory of the handle, as the
// directory is now, whatever its path names by then: no path is walked again.
// The Windows error code on failure, else 0.
DWORD open_in(HANDLE directory, const std::wstring& name, ACCESS_MASK access, ULONG share,
              ULONG disposition, ULONG options, HANDLE& file) {
    UNICODE_STRING object_name;
    object_name.Buffer = const_cast<wchar_t*>(name.c_str());
    object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    object_name.MaximumLength = object_name.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, directory, nullptr);
    IO_STATUS_BLOCK status_block;
    NTSTATUS status = NtCreateFile(&file, access | SYNCHRONIZE, &attributes, &status_block, nullptr,
                                   FILE_ATTRIBUTE_NORMAL, share, disposition,
                                   options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status >= 0) return 0;
    file = INVALID_HANDLE_VALUE;
    return RtlNtStatusToDosError(status);
}

constexpr ULONG share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG no_link = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;

bool is_absent(DWORD code) { return errno_of_windows_error(code) == ENOENT; }

bool is_standard_stream(const BY_HANDLE_FILE_INFORMATION& file, int stream) {
    HANDLE handle = reinterpret_cast<HANDLE>(standard_handle(stream));
    BY_HANDLE_FILE_INFORMATION information;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &information) &&
           information.dwVolumeSerialNumber == file.dwVolumeSerialNumber &&
           information.nFileIndexHigh == file.nFileIndexHigh &&
           information.nFileIndexLow == file.nFileIndexLow;
}

bool read_all(HANDLE file, std::string& bytes, int& error_number) {
    char block[64 * 1024];
    for (;;) {
        std::ptrdiff_t n =
            read_handle(reinterpret_cast<HostHandle>(file), block, sizeof block, error_number);
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

// An entry of the update's directory refused for what it is, by its own path.
bool refuse_entry(const FileUpdate& update, std::string_view name, const char* reason) {
    report_host_problem_text(update.shown_directory + "\\" + std::string(name), reason);
    return false;
}

// Only a regular file on a disk is read, replaced or locked: a rename over a
// link would put a file where it stood.
bool refuse_irregular(const FileUpdate& update, std::string_view name, HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information;
    bool link = GetFileInformationByHandle(file, &information) &&
                (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return refuse_entry(update, name, link ? refused_link : refused_kind);
}

bool read_existing(FileUpdate& update, const std::wstring& name) {
    HANDLE file;
    DWORD code = open_in(handle_of(update.directory), name, GENERIC_READ, share_all, FILE_OPEN,
                         FILE_OPEN_REPARSE_POINT, file);
    if (code != 0) return is_absent(code) || fail_windows(update.path, code);
    BY_HANDLE_FILE_INFORMATION information;
    if (!is_regular_disk_file(file, information)) {
        refuse_irregular(update, update.name, file);
        CloseHandle(file);
        return false;
    }
    if (is_standard_stream(information, 1) || is_standard_stream(information, 0)) {
        CloseHandle(file);
        report_host_problem_text(update.path,
                                 "the file is also standard input or output; nothing written");
        return false;
    }
    int error_number = 0;
    bool read = read_all(file, update.bytes, error_number);
    CloseHandle(file);
    if (!read) return fail(update.path, error_number);
    update.exists = true;
    return true;
}

// The directory's handle, taken once it is resolved: everything after is
// done below it.
bool open_directory(std::string_view path, const HostDirectory& found, FileUpdate& update) {
    std::wstring directory = long_path(wide_directory_path(found.node));
    HANDLE handle = CreateFileW(directory.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE, share_all,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail_windows(path, GetLastError());
    update.directory = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

bool open_lock_file(FileUpdate& update) {
    HANDLE lock;
    std::wstring name(directory_lock_name, directory_lock_name + sizeof directory_lock_name - 1);
    DWORD code = open_in(handle_of(update.directory), name, GENERIC_READ, share_all, FILE_OPEN_IF,
                         no_link, lock);
    if (code != 0) {
        // A directory where the lock file stands, which FILE_NON_DIRECTORY_FILE
        // refuses, is named for what it is.
        HANDLE probe;
        BY_HANDLE_FILE_INFORMATION information;
        if (open_in(handle_of(update.directory), name, FILE_READ_ATTRIBUTES, share_all, FILE_OPEN,
                    FILE_OPEN_REPARSE_POINT, probe) == 0) {
            bool refused = !is_regular_disk_file(probe, information) &&
                           !refuse_irregular(update, directory_lock_name, probe);
            CloseHandle(probe);
            if (refused) return false;
        }
        return fail_windows(update.path, code);
    }
    update.lock = reinterpret_cast<std::intptr_t>(lock);
    BY_HANDLE_FILE_INFORMATION information;
    return is_regular_disk_file(lock, information) ||
           refuse_irregular(update, directory_lock_name, lock);
}

bool set_delete_on_close(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// A new name in the directory, hidden from a walk by its leading ".", made
// below the directory's handle. It is marked for deletion at once, so that a
// run ended by Ctrl+C or killed leaves nothing: the system removes it when the
// handle closes, until a rename clears the mark.
HANDLE create_marked_file(HANDLE directory, const wchar_t* prefix, DWORD access, DWORD& code) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::wstring name =
            prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
        HANDLE file;
        code = open_in(directory, name, access, 0, FILE_CREATE, no_link, file);
        if (code == 0) {
            if (set_delete_on_close(file, true)) return file;
            code = GetLastError();
            CloseHandle(file);
            return INVALID_HANDLE_VALUE;
        }
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

// The table's new version, written beside it and renamed over it.
HANDLE create_temporary(HANDLE directory, DWORD& code) {
    return create_marked_file(directory, L".dostools-", GENERIC_WRITE | DELETE, code);
}

// FILE_RENAME_INFORMATION_EX, which the headers of mingw-w64 lack; the
// classic FILE_RENAME_INFORMATION has a BOOLEAN where the flags stand.
struct RenameInformation {
    ULONG flags;
    HANDLE root_directory;
    ULONG name_bytes;
    WCHAR name[1];
};
constexpr ULONG replace_if_exists = 0x1;
constexpr ULONG posix_semantics = 0x2;  // the old file's name goes at once, open or not
// FileRenameInformationEx (65) is past the last class of mingw-w64's enum: the
// value is passed on whole, as GCC keeps an enum's bits (no -fstrict-enums).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
constexpr auto rename_information_ex = static_cast<FILE_INFORMATION_CLASS>(65);
#pragma GCC diagnostic pop
constexpr auto rename_information = FileRenameInformation;

NTSTATUS rename_below(HANDLE file, HANDLE directory, const std::wstring& name, bool extended,
                      ULONG flags) {
    std::size_t bytes = sizeof(RenameInformation) + name.size() * sizeof(wchar_t);
    std::string buffer(bytes, '\0');
    auto* rename = reinterpret_cast<RenameInformation*>(buffer.data());
    rename->flags = flags;
    rename->root_directory = directory;
    rename->name_bytes = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    name.copy(rename->name, name.size());
    IO_STATUS_BLOCK status_block;
    return NtSetInformationFile(file, &status_block, rename, static_cast<ULONG>(bytes),
                                extended ? rename_information_ex : rename_information);
}

// Where the rename has no POSIX semantics, an old file that a reader holds
// open cannot be replaced; it can be moved aside, since MOXI shares it for
// deletion, and goes once the reader closes it. The name stands empty for
// that moment.
bool move_aside(HANDLE directory, const std::wstring& name) {
    HANDLE old;
    if (open_in(directory, name, DELETE, share_all, FILE_OPEN, no_link, old) != 0) return false;
    std::wstring aside = L".dostools-old-" + std::to_wstring(GetCurrentProcessId());
    bool moved = rename_below(old, directory, aside, false, TRUE) >= 0;
    if (moved) set_delete_on_close(old, true);
    CloseHandle(old);
    return moved;
}

// The rename by handle, to a name below the directory's handle. MOXI opens the
// old table with FILE_SHARE_DELETE, so that the rename with POSIX semantics
// (Windows 10 1607 and later) replaces it while MOXI reads it.
bool rename_to(HANDLE file, HANDLE directory, const std::wstring& name, DWORD& code) {
    NTSTATUS status =
        rename_below(file, directory, name, true, replace_if_exists | posix_semantics);
    if (status >= 0) return true;
    if (RtlNtStatusToDosError(status) != ERROR_ACCESS_DENIED) {
        status = rename_below(file, directory, name, false, TRUE);
        if (status < 0 && RtlNtStatusToDosError(status) == ERROR_ACCESS_DENIED &&
            move_aside(directory, name)) {
            status = rename_below(file, directory, name, false, TRUE);
        }
    }
    if (status >= 0) return true;
    code = RtlNtStatusToDosError(status);
    return false;
}

}  // namespace

bool begin_file_update(std::string_view path, FileUpdate& update) {
    return find_file_update(path, update) && lock_file_update(update);
}

bool find_file_update(std::string_view path, FileUpdate& update) {
    end_file_update(update);
    update = FileUpdate{};
    update.path.assign(path.data(), path.size());
    HostDirectory directory;
    std::string name;
    std::wstring wide;
    if (!find_write_target(path, directory, name)) return false;
    if (!cp932_to_wide(name, wide)) return fail(path, ENOENT);
    update.name = name;
    update.shown_directory = directory.path;
    if (open_directory(path, directory, update)) return true;
    close_update(update);
    return false;
}

bool lock_file_update(FileUpdate& update) {
    std::wstring wide;
    bool ready =
        cp932_to_wide(update.name, wide) ? open_lock_file(update) : fail(update.path, ENOENT);
    ready = ready && take_directory_lock(update.lock, update.path) && read_existing(update, wide);
    if (ready) return true;
    close_update(update);
    return false;
}

bool replace_updated_file(FileUpdate& update, std::string_view bytes) {
    HANDLE directory = handle_of(update.directory);
    std::wstring name;
    if (!cp932_to_wide(update.name, name)) return fail(update.path, ENOENT);
    seam_file_write_step(FileWriteStep::creating);
    DWORD code = 0;
    HANDLE file = create_temporary(directory, code);
    if (file == INVALID_HANDLE_VALUE) return fail_windows(update.path, code);
    int error_number = 0;
    bool written =
        write_handle(reinterpret_cast<HostHandle>(file), bytes.data(), bytes.size(), error_number);
    if (written && !FlushFileBuffers(file)) {
        written = false;
        code = GetLastError();
    }
    if (written) seam_file_write_step(FileWriteStep::renaming);
    bool renamed = written && set_delete_on_close(file, false);
    if (written && !renamed) code = GetLastError();
    if (renamed && !rename_to(file, directory, name, code)) {
        renamed = false;
        set_delete_on_close(file, true);
    }
    CloseHandle(file);
    if (renamed) return true;
    if (error_number != 0) return fail(update.path, error_number);
    return fail_windows(update.path, code);
}

void unlock_file_update(FileUpdate& update) {
    if (update.lock == -1) return;
    // Let go at once: a lock that goes with its handle may outlive the close.
    OVERLAPPED at{};
    UnlockFileEx(handle_of(update.lock), 0, 1, 0, &at);
    CloseHandle(handle_of(update.lock));
    update.lock = -1;
}

void end_file_update(FileUpdate& update) { close_update(update); }

namespace {

// Staged bytes, read back and never renamed: the system removes them however
// the run ends.
HANDLE create_staging(HANDLE directory, DWORD& code) {
    return create_marked_file(directory, L".dostools-input-", GENERIC_READ | GENERIC_WRITE | DELETE,
                              code);
}

}  // namespace

bool open_scratch_file(const FileUpdate& update, SourceFile& scratch) {
    close_source(scratch);
    DWORD code = 0;
    HANDLE file = create_staging(handle_of(update.directory), code);
    if (file == INVALID_HANDLE_VALUE) return fail_windows(update.shown_directory, code);
    scratch.handle = reinterpret_cast<std::intptr_t>(file);
    scratch.owned = true;
    scratch.name = update.shown_directory;
    scratch.staging_directory = update.shown_directory;
    return true;
}

bool open_standard_source(const FileUpdate& update, SourceFile& source) {
    close_source(source);
    HANDLE input = handle_of(standard_handle(0));
    LARGE_INTEGER here{};
    if (GetFileType(input) == FILE_TYPE_DISK &&
        SetFilePointerEx(input, LARGE_INTEGER{}, &here, FILE_CURRENT)) {
        source.name = "standard input";
        source.handle = standard_handle(0);
        source.start = static_cast<std::uint64_t>(here.QuadPart);
        return true;
    }
    if (!open_scratch_file(update, source)) return false;
    source.name = "standard input";
    source.piped = true;
    source.staging = true;
    return true;
}

bool source_identity(const SourceFile& source, SourceIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    HANDLE file = handle_of(source.handle);
    if (!GetFileInformationByHandle(file, &information)) {
        // Wine answers it for no standard input made of a host descriptor:
        // its size and time of change tell.
        LARGE_INTEGER size;
        FILETIME written;
        if (!GetFileSizeEx(file, &size) || !GetFileTime(file, nullptr, nullptr, &written)) {
            return fail_windows(source.name, GetLastError());
        }
        information = BY_HANDLE_FILE_INFORMATION{};
        information.nFileSizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
        information.nFileSizeLow = static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
        information.ftLastWriteTime = written;
    }
    identity.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    identity.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    identity.file =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.device = information.dwVolumeSerialNumber;
    return true;
}

bool read_source_file_at(const SourceFile& source, std::uint64_t offset, char* into,
                         std::size_t most, std::size_t& got) {
    got = 0;
    // Standard input that is a file may be a handle that reads at its
    // position only (Wine's, of a host descriptor): it is moved there first.
    const bool positioned = !source.owned;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(source.start + offset);
    if (positioned && !SetFilePointerEx(handle_of(source.handle), at, nullptr, FILE_BEGIN)) {
        return fail_windows(source.name, GetLastError());
    }
    while (got < most) {
        int error_number = 0;
        std::ptrdiff_t n = positioned
                               ? read_handle(source.handle, into + got, most - got, error_number)
                               : read_handle_at(source.handle, source.start + offset + got,
                                                into + got, most - got, error_number);
        if (n < 0) {
            report_host_problem(source.name, error_number);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}
