/*
 * Opens the entry for its attributes alone and fills the stamp from that one handle; a name that
 * cannot be converted or opened gives a missing stamp.
 */
#include <windows.h>

#include <string>

#include "platform/file_stamp.h"
#include "platform/host/host_directory.h"
#include "platform/host/windows_host.h"

FileStamp host_file_stamp(int directory, std::string_view name) {
    std::wstring path = wide_directory_path(directory);
    if (path.back() != L'\\') path += L'\\';
    std::wstring wide;
    if (!cp932_to_wide(name, wide)) return {};
    path += wide;
    // As a file the user names is opened: a device (NUL, COM1) is reached only
    // by the plain form of a path.
    if (path.size() >= MAX_PATH) path = long_path(path);
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory would not open and would pass for missing.
    // Full sharing leaves other programs free to write, rename or delete the file meanwhile.
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    FileStamp stamp;
    // Stands for whatever opened but is no regular disk file; its numbers stay 0, so two such
    // stamps compare equal.
    stamp.kind = StampedKind::other;
    BY_HANDLE_FILE_INFORMATION information;
    if (is_regular_disk_file(file, information)) {
        stamp.kind = StampedKind::regular;
        stamp.volume = information.dwVolumeSerialNumber;
        // Widened before the shift, or the high half would be lost: halves 1 and 2 give
        // 0x100000002.
        stamp.serial =
            (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
        stamp.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
        stamp.written = static_cast<std::int64_t>(
            (std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
            information.ftLastWriteTime.dwLowDateTime);
    }
    CloseHandle(file);
    return stamp;
}
