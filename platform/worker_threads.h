// Threads that work for the main thread. The main thread alone writes standard
// output and ends the run: a worker whose allocation fails tells it so and
// stops, and the main thread ends the run as for a failure of its own. Work
// that has a way needing less memory (handed back to the main thread, or done
// by it alone) runs through run_unless_out_of_memory instead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

// The CPUs this process may run on, as nproc counts them; at least 1.
int usable_cpu_count();

// Once, at the start: every thread started from now on gets a stack sized for
// what the workers do, not the host's default (on POSIX the stack limit, often
// 8 MiB, which each thread takes whole from an address-space limit); and under
// an address-space limit the threads allocate from one arena, where the host's
// allocator would reserve tens of MiB of address space for each thread's own.
void prepare_threads();

// A worker thread. On POSIX its stack is mapped by the platform itself, so
// that joining the thread gives the stack back to the address space at once:
// the host keeps the stacks of the threads it mapped for the next thread, and
// they stay taken from an address-space limit. Moved, never copied; what it
// runs stays where it is while it runs. A thread still running when its record
// ends is joined first.
struct WorkerThread {
    std::unique_ptr<std::function<void()>> work;
    std::uintptr_t host = 0;  // the host's thread; 0: none, or joined
    void* stack = nullptr;    // the stack's mapping, its guard page first
    std::size_t stack_bytes = 0;
    WorkerThread() = default;
    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread& operator=(WorkerThread&&) = delete;
    ~WorkerThread();
};

// Waits until the thread has ended and gives its stack back; once joined (or
// never started), it does nothing.
void join_worker(WorkerThread& thread);

// What the main thread and its workers share: one lock and a signal for each side.
// The states a worker is in, and who moves it out of each: working (it holds a
// piece of work: it ends it itself), waiting on work_ready (woken by whoever
// hands it work, by the end of the run, or by a hand-back), ended (joined by
// the main thread).
struct WorkerSignal {
    std::mutex lock;
    std::condition_variable work_ready;  // workers wait on it
    std::condition_variable work_done;   // the main thread waits on it
    bool out_of_memory = false;          // a worker's allocation failed (under lock)
    // Set under lock by the main thread when it needs the workers' memory
    // back (hand_back_on_need): each worker ends once the work it holds is
    // done, and takes no more. What waits is the main thread's to do.
    bool retiring = false;
    // Kept by hand_back_on_need: the workers to end, and the next group.
    std::vector<WorkerThread>* threads = nullptr;
    WorkerSignal* next_group = nullptr;
    WorkerSignal() = default;
    WorkerSignal(const WorkerSignal&) = delete;
    WorkerSignal& operator=(const WorkerSignal&) = delete;
    ~WorkerSignal();
};

// On the main thread: sets told (the workers' sign to end) under the lock,
// wakes them, waits until ended is set (by the last of them, under the lock,
// as it leaves its loop) or a worker ran out of memory, and joins them. False
// when one ran out of memory: it sleeps for good, and the caller ends the run.
bool end_workers(WorkerSignal& signal, bool& told, const bool& ended,
                 std::vector<WorkerThread>& threads);

// Lets the main thread take the memory of signal's workers back when one of
// its own allocations fails: they are told to retire (signal.retiring), woken
// and joined, their stacks unmapped and their blocks freed, and the allocation
// is tried again; from then on no thread starts, and the run goes on on the
// main thread alone, in the room it would have had alone. The workers must
// therefore end by themselves once retiring is set (with the lock taken, as
// they wait), and the main thread must never allocate while it holds
// signal.lock. Called on the main thread, with threads where start_workers
// puts them.
void hand_back_on_need(WorkerSignal& signal, std::vector<WorkerThread>& threads);

// On the main thread, when an allocation failed: the workers of every group
// given to hand_back_on_need end and give their memory back. True when any
// did, so that the allocation is worth another try.
bool hand_back_worker_memory();

// Marks the calling thread as a worker of signal: end_out_of_memory on it sets
// signal.out_of_memory, wakes the main thread and stops the thread for good.
// A worker must therefore never allocate while it holds signal.lock.
void become_worker(WorkerSignal& signal);
bool on_worker_thread();
[[noreturn]] void end_worker_out_of_memory();

// While one lives on a thread, an allocation that fails there unwinds as
// std::bad_alloc instead of ending the run. Not copied.
struct AllocationsMayFail {
    AllocationsMayFail();
    ~AllocationsMayFail();
    AllocationsMayFail(const AllocationsMayFail&) = delete;
    AllocationsMayFail& operator=(const AllocationsMayFail&) = delete;
};
bool allocations_may_fail();

// Unwinding a failed allocation takes stack of its own. A worker's stack is
// mapped whole when it starts, but the main thread's grows as it is used, and
// under an address-space limit that the workers have used up the host refuses
// it a page: the process would die of a fault. The main thread takes the room
// here, up to 64 KiB below its caller, before it starts workers, on the path
// that works alone too, so that a limit under which it works alone gives it
// the room. Its stack is the user's to size (ulimit -s): it takes no more than
// half of what that leaves below the caller.
void take_room_to_unwind();

// The bytes of stack that the calling thread may still grow into below here,
// as the host's limit of its stack allows; 0 when that cannot be learned.
std::size_t stack_room_below(const void* here);

// Runs work() on the calling thread, any thread: false when an allocation in it
// failed, which unwinds work() (its objects destroyed as by a return) and
// leaves the run going. work() must take no lock that it does not release by
// its own objects, and leave what it shares in a state that can be gone on from.
template <class Work>
bool run_unless_out_of_memory(Work work) {
    AllocationsMayFail scope;
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Whether one more thread may start beside the running ones of its caller:
// always, unless the host limits the address space. Then only while what is
// left of it stays several times what these threads take (their stacks and
// blocks): the main thread must be able to finish the run alone, in the room
// it would have had alone. So a run under a limit has fewer threads, then none.
bool room_for_another_thread(std::size_t running);

// Whether the host limits the process's address space (ulimit -v).
bool address_space_limited();

// Starts thread running work(): false when the host refuses it (no room for
// its stack, no thread), or the workers' memory was handed back.
bool start_worker_thread(WorkerThread& thread, std::function<void()> work);

// Starts up to count threads, each running work(); fewer when the host
// refuses more or its address space has no room for them (none at all is
// fine: the caller then works alone).
template <class Work>
std::size_t start_workers(WorkerSignal& signal, std::vector<WorkerThread>& threads,
                          std::size_t count, Work work) {
    while (threads.size() < count && room_for_another_thread(threads.size())) {
        threads.emplace_back();
        if (!start_worker_thread(threads.back(), [&signal, work] {
                become_worker(signal);
                work();
            })) {
            threads.pop_back();
            break;
        }
    }
    return threads.size();
}

// Problems reported on this thread from now on are appended to held, a line
// each, instead of being written (nullptr: written again). They count at once
// for the exit status; write_held_problems writes them later, in the order
// that the reports of a single thread would have had. The lines are the host
// report's (hold_problem_lines, host/host_report.h).
void hold_host_problems(std::string* held);
void write_held_problems(const std::string& held);

// The host's part of a worker thread: starting thread.work on a stack of its
// own (false when refused, or no room is left for the reserve), and joining
// it and giving the stack back.
bool start_host_thread(WorkerThread& thread);
void join_host_thread(WorkerThread& thread);
// The free memory at the end of the heap goes back to the address space.
void give_back_free_heap();
// Under an address-space limit the host holds room while threads may run,
// for the main thread to go on alone in after the hand-back: it goes back to
// the address space here, once (true when it was held); no thread starts after.
bool give_back_room_reserve();
