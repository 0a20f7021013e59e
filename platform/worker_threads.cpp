/*
 * Keeps for each thread the signal it works for, if it is a worker, and how many
 * AllocationsMayFail scopes are open on it, the two facts that decide how a failed allocation
 * there ends.
 */
#include "platform/worker_threads.h"

#include <chrono>

#include "platform/host/host_report.h"

namespace {

thread_local WorkerSignal* worker_of = nullptr;
// A count and not a flag, so that the end of an inner scope leaves the outer one in force.
thread_local int fallible_scopes = 0;

}  // namespace

AllocationsMayFail::AllocationsMayFail() { ++fallible_scopes; }

AllocationsMayFail::~AllocationsMayFail() { --fallible_scopes; }

bool allocations_may_fail() { return fallible_scopes > 0; }

void take_room_to_unwind() {
    constexpr std::size_t room_bytes = 64 * 1024;
    // Volatile keeps the writes, which are what makes the host map the pages.
    [[maybe_unused]] volatile char room[room_bytes];
    for (std::size_t at = 0; at < room_bytes; at += 1024) room[at] = 0;
    room[room_bytes - 1] = 0;
}

void become_worker(WorkerSignal& signal) { worker_of = &signal; }

bool on_worker_thread() { return worker_of != nullptr; }

void end_worker_out_of_memory() {
    {
        // Released before the endless sleep below, or the main thread could not wake from its
        // wait, which takes this lock again.
        std::lock_guard<std::mutex> hold(worker_of->lock);
        worker_of->out_of_memory = true;
    }
    worker_of->work_done.notify_all();
    // The main thread ends the process; this thread must not return into the
    // allocation that failed.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void hold_host_problems(std::string* held) { hold_problem_lines(held); }

void write_held_problems(const std::string& held) { write_problem_lines(held); }
