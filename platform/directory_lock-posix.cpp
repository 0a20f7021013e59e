/*
 * Takes an exclusive flock on the lock file, in one try or by waiting.
 */
#include <sys/file.h>

#include <cerrno>

#include "platform/directory_lock.h"

const char refused_link[] = "is a symbolic link: ZEB writes no table through a link";

LockTry try_lock_file(HostHandle lock_file, int& error_number) {
    if (flock(static_cast<int>(lock_file), LOCK_EX | LOCK_NB) == 0) return LockTry::taken;
    error_number = errno;
    // An interrupted try counts as busy, so take_directory_lock goes on instead of reporting a
    // failure.
    return errno == EWOULDBLOCK || errno == EINTR ? LockTry::busy : LockTry::failed;
}

bool wait_lock_file(HostHandle lock_file, int& error_number) {
    for (;;) {
        if (flock(static_cast<int>(lock_file), LOCK_EX) == 0) return true;
        // A signal restarts the wait.
        if (errno != EINTR) break;
    }
    error_number = errno;
    return false;
}
