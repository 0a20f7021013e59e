/*
 * Opens nothing: a call fails with ENOSYS whatever its arguments.
 */
#include <cerrno>

#include "platform/host/open_beneath.h"

int open_beneath(int, const char*, int) {
    errno = ENOSYS;
    return -1;
}
