/*
 * Locks one byte of the lock file exclusively with LockFileEx, in one try or by waiting, and turns
 * Windows error codes into errno values.
 */
#include <windows.h>

#include <cerrno>

#include "platform/directory_lock.h"

const char refused_link[] = "is a link (a reparse point): ZEB writes no table through a link";
#include "platform/host/windows_host.h"

LockTry try_lock_file(HostHandle lock_file, int& error_number) {
    // The zeroed offset makes every run ask for the same byte, the first, so that their locks
    // collide.
    OVERLAPPED at{};
    if (LockFileEx(reinterpret_cast<HANDLE>(lock_file),
                   LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        return LockTry::taken;
    }
    DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return LockTry::busy;
    error_number = errno_of_windows_error(code);
    // A failure must not leave 0, which means no error.
    if (error_number == 0) error_number = EIO;
    return LockTry::failed;
}

bool wait_lock_file(HostHandle lock_file, int& error_number) {
    OVERLAPPED at{};
    if (LockFileEx(reinterpret_cast<HANDLE>(lock_file), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        return true;
    }
    error_number = errno_of_windows_error(GetLastError());
    if (error_number == 0) error_number = EIO;
    return false;
}
