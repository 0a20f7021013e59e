#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_io.h"
#include "platform/host/host_report.h"

HostHandle standard_handle(int which) { return which; }

// /dev/null is opened for the direction the descriptor does not serve: reading
// a closed standard input or writing a closed standard output then fails with
// EBADF, as on the closed descriptor, and is reported where every failed read
// or write is. Lines for a closed standard error vanish, as they would have.
void make_sure_of_standard_handles() {
    const int modes[] = {O_WRONLY, O_RDONLY, O_WRONLY};
    for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one: the ones below are open.
        if (open("/dev/null", modes[fd]) != fd) {
            report_host_problem("/dev/null", errno);
            std::_Exit(1);
        }
    }
}

std::ptrdiff_t read_handle(HostHandle handle, char* into, std::size_t length, int& error_number) {
    for (;;) {
        ssize_t n = read(static_cast<int>(handle), into, length);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        error_number = errno;
        return -1;
    }
}

bool write_handle(HostHandle handle, const char* bytes, std::size_t length, int& error_number) {
    while (length > 0) {
        ssize_t n = write(static_cast<int>(handle), bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_number = n < 0 ? errno : EIO;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void enlarge_output_pipe() {
    struct stat status;
    if (fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode)) {
        (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    }
}

void close_handle(HostHandle handle) {
    if (handle > STDERR_FILENO) close(static_cast<int>(handle));
}

const char* error_reason(int error_number) { return std::strerror(error_number); }

bool local_time(std::int64_t seconds, std::tm& local) {
    std::time_t host_time = static_cast<std::time_t>(seconds);
    return localtime_r(&host_time, &local) != nullptr;
}

void host_arguments(int&, char**&) {}
