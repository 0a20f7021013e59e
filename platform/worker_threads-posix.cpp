/*
 * Counts the CPUs in the calling thread's affinity mask, or gives 1 when the call fails.
 */
#include <sched.h>

#include "platform/worker_threads.h"

int usable_cpu_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}
