#include "platform/worker_threads.h"

#include <algorithm>
#include <chrono>

#include "platform/host/host_report.h"

namespace {

thread_local WorkerSignal* worker_of = nullptr;
thread_local int fallible_scopes = 0;

}  // namespace

AllocationsMayFail::AllocationsMayFail() { ++fallible_scopes; }

AllocationsMayFail::~AllocationsMayFail() { --fallible_scopes; }

bool allocations_may_fail() { return fallible_scopes > 0; }

namespace {

constexpr std::size_t page_bytes = 4096;
constexpr std::size_t most_room_bytes = 64 * 1024;

// Writes to pages of the stack below the caller, a frame of a page each, so
// that the host maps them now.
[[gnu::noinline]] void touch_stack_pages(std::size_t pages) {
    [[maybe_unused]] volatile char page[page_bytes];
    page[0] = 0;
    if (pages > 1) touch_stack_pages(pages - 1);
    page[page_bytes - 1] = 0;
}

}  // namespace

void take_room_to_unwind() {
    char here = 0;
    std::size_t bytes = std::min(most_room_bytes, stack_room_below(&here) / 2);
    if (bytes >= page_bytes) touch_stack_pages(bytes / page_bytes);
}

void become_worker(WorkerSignal& signal) { worker_of = &signal; }

bool on_worker_thread() { return worker_of != nullptr; }

void end_worker_out_of_memory() {
    {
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
