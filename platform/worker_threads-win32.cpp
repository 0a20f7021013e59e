#include <pthread.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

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

namespace {

void* run_work(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

}  // namespace

// The threads are the C++ runtime's own kind (winpthreads), as the locks they
// take are: a thread made otherwise that takes one leaves the runtime's
// thread keys locked at the process's exit. The host reserves each stack and
// frees it when the thread ends.
bool start_host_thread(WorkerThread& thread) {
    pthread_t id;
    if (pthread_create(&id, nullptr, run_work, thread.work.get()) != 0) return false;
    std::memcpy(&thread.host, &id, sizeof id);
    return true;
}

void join_host_thread(WorkerThread& thread) {
    pthread_t id;
    std::memcpy(&id, &thread.host, sizeof id);
    pthread_join(id, nullptr);
}

// Freed blocks are the process's to use again; the heap keeps its reserve.
void give_back_free_heap() {}

// Without an address-space limit no room is held back.
bool give_back_room_reserve() { return false; }
