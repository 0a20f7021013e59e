// Inside the platform only: the lock of a directory that the file writer holds
// from reading a file to renaming its new bytes over it. The waiting is
// portable (directory_lock.cpp); the lock itself the host's (flock on POSIX,
// LockFileEx on Windows).
#pragma once

#include <string_view>

#include "platform/host/host_io.h"

// The lock file of a directory, one for every file in it: two names that
// differ in case only may name one file before it exists.
constexpr char directory_lock_name[] = ".dostools.lock";

// Why the file writer refuses what stands where the file or the lock file is
// to be: a link, whatever it points to, is refused by its own path, and so is
// anything that is no regular file (a FIFO, a device, a directory).
// The host names its links: a symbolic link on POSIX, a reparse point on Windows.
extern const char refused_link[];
constexpr char refused_kind[] = "not a regular file";

enum class LockTry { taken, busy, failed };

// One try without waiting; failed leaves an errno value in error_number.
LockTry try_lock_file(HostHandle lock_file, int& error_number);

// Waits as long as it takes.
bool wait_lock_file(HostHandle lock_file, int& error_number);

// Takes the lock, waiting; once 2 s have passed a note says whose lock it
// waits for (path is the file the caller updates). A failure is reported.
bool take_directory_lock(HostHandle lock_file, std::string_view path);
