/*
 * Carries out the portable file operations on POSIX descriptors; a HostHandle is the descriptor
 * number itself, narrowed to int for each call. Reads make one successful transfer and may return
 * fewer bytes than asked, while writes loop until all bytes are out. Failed reads and writes hand
 * errno back through error_number, which is left untouched on success. The code holds no state of
 * its own between calls.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_io.h"

HostHandle standard_handle(int which) { return which; }

std::ptrdiff_t read_handle(HostHandle handle, char* into, std::size_t length, int& error_number) {
    for (;;) {
        ssize_t n = read(static_cast<int>(handle), into, length);
        if (n >= 0) return n;
        // A signal came before any byte was transferred, so the retry loses nothing.
        if (errno == EINTR) continue;
        error_number = errno;
        return -1;
    }
}

std::ptrdiff_t read_handle_at(HostHandle handle, std::uint64_t offset, char* into,
                              std::size_t length, int& error_number) {
    for (;;) {
        ssize_t n = pread(static_cast<int>(handle), into, length, static_cast<off_t>(offset));
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        error_number = errno;
        return -1;
    }
}

bool handle_version(HostHandle handle, std::uint64_t& size, std::int64_t& changed) {
    struct stat status;
    if (fstat(static_cast<int>(handle), &status) != 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    // Nanoseconds in one number: 2 s and 5 ns give 2000000005.
    changed =
        static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    return true;
}

bool write_handle(HostHandle handle, const char* bytes, std::size_t length, int& error_number) {
    while (length > 0) {
        ssize_t n = write(static_cast<int>(handle), bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno; without EIO here the loop could spin forever.
            error_number = n < 0 ? errno : EIO;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

void enlarge_pipe(int fd) {
    struct stat status;
    // Only a pipe has this buffer; a refused resize is ignored and the old size stays.
    if (fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
        (void)fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    }
}

}  // namespace

void enlarge_output_pipe() { enlarge_pipe(STDOUT_FILENO); }

void enlarge_input_pipe() { enlarge_pipe(STDIN_FILENO); }

bool write_handle_at(HostHandle handle, std::uint64_t offset, const char* bytes, std::size_t length,
                     int& error_number) {
    while (length > 0) {
        ssize_t n = pwrite(static_cast<int>(handle), bytes, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_number = n < 0 ? errno : EIO;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
        // pwrite does not move the file position, so the offset must advance with the bytes: 4 of
        // 10 written at 100 leaves 6 for 104.
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool handle_would_block(HostHandle handle) {
    // The zero timeout makes poll return at once; a result of 0 or -1 counts as waiting.
    pollfd ready{static_cast<int>(handle), POLLIN, 0};
    // An end of the pipe or an error is no wait: the read gives them at once.
    return poll(&ready, 1, 0) != 1;
}

void close_handle(HostHandle handle) {
    // Descriptors 0 to 2 stay open, and no_handle (-1) fails the same test.
    if (handle > STDERR_FILENO) close(static_cast<int>(handle));
}

const char* error_reason(int error_number) { return std::strerror(error_number); }

bool local_time(std::int64_t seconds, std::tm& local) {
    std::time_t host_time = static_cast<std::time_t>(seconds);
    // Null comes back when the year does not fit the record.
    return localtime_r(&host_time, &local) != nullptr;
}
