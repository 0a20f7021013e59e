#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/open_beneath.h"

int open_beneath(int directory_fd, const char* relative, int flags) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, directory_fd, relative, &how, sizeof how);
    // A kernel or a sandbox without openat2 says so in one of these ways.
    if (fd < 0 && (errno == EPERM || errno == E2BIG)) errno = ENOSYS;
    return static_cast<int>(fd);
}
