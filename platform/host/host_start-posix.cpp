#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/host_report.h"
#include "platform/host/host_start.h"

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

bool host_arguments(int&, char**&) { return true; }
