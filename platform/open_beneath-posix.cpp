/*
 * Fails each call with ENOSYS and opens nothing, whatever the arguments.
 */
#include <cerrno>

#include "platform/open_beneath.h"

int open_beneath(int, const char*, int) {
    errno = ENOSYS;
    return -1;
}
