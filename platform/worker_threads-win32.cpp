/*
 * Counts the bits of the process affinity mask, or gives 1 when it cannot be read.
 */
#include <windows.h>

#include "platform/worker_threads.h"

int usable_cpu_count() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    int count = 0;
    // Each round clears the lowest set bit: 1011 becomes 1010, 1000, then 0, a count of 3.
    for (; process != 0; process &= process - 1) ++count;
    return count > 0 ? count : 1;
}
