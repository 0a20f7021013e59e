#include <windows.h>

#include <cstdint>

#include "platform/worker_threads.h"

int usable_cpu_count() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count > 0 ? count : 1;
}

std::size_t stack_room_below(const void* here) {
    // The reserve of the stack, less the guard pages at its end that the
    // host keeps to report an overflow.
    constexpr std::uintptr_t guard_bytes = 16 * 1024;
    ULONG_PTR lowest = 0;
    ULONG_PTR highest = 0;
    GetCurrentThreadStackLimits(&lowest, &highest);
    auto at = reinterpret_cast<std::uintptr_t>(here);
    if (at <= lowest + guard_bytes) return 0;
    return at - lowest - guard_bytes;
}

// A thread's stack is reserved address space, committed page by page as it is
// used: the default (the program's own, set when it is linked) costs memory
// only as deep as a worker goes.
void prepare_threads() {}

// The host sets no limit on a process's address space.
bool address_space_limited() { return false; }

bool room_for_another_thread(std::size_t) { return true; }
