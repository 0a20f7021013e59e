#include "platform/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/host/host_report.h"

namespace {

thread_local WorkerSignal* worker_of = nullptr;
// A count and not a flag, so that the end of an inner scope leaves the outer one in force.
thread_local int fallible_scopes = 0;

// The groups whose workers may hand their memory back, kept by the main
// thread; and whether they did, after which no thread starts.
std::mutex groups_lock;
WorkerSignal* groups = nullptr;
std::atomic<bool> handed_back{false};

}  // namespace

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : work(std::move(other.work)),
      host(std::exchange(other.host, 0)),
      stack(std::exchange(other.stack, nullptr)),
      stack_bytes(std::exchange(other.stack_bytes, 0)) {}

WorkerThread::~WorkerThread() { join_worker(*this); }

void join_worker(WorkerThread& thread) {
    if (thread.host == 0) return;
    join_host_thread(thread);
    thread.host = 0;
    thread.stack = nullptr;
    thread.stack_bytes = 0;
    thread.work.reset();
}

bool start_worker_thread(WorkerThread& thread, std::function<void()> work) {
    if (handed_back) return false;
    thread.work = std::make_unique<std::function<void()>>(std::move(work));
    if (start_host_thread(thread)) return true;
    thread.work.reset();
    return false;
}

WorkerSignal::~WorkerSignal() {
    std::lock_guard<std::mutex> hold(groups_lock);
    for (WorkerSignal** at = &groups; *at != nullptr; at = &(*at)->next_group) {
        if (*at == this) {
            *at = next_group;
            return;
        }
    }
}

bool end_workers(WorkerSignal& signal, bool& told, const bool& ended,
                 std::vector<WorkerThread>& threads) {
    std::unique_lock<std::mutex> hold(signal.lock);
    told = true;
    hold.unlock();
    signal.work_ready.notify_all();
    hold.lock();
    signal.work_done.wait(hold, [&] { return ended || signal.out_of_memory; });
    // A worker out of memory sleeps for good: it is not joined.
    if (signal.out_of_memory) return false;
    hold.unlock();
    for (WorkerThread& thread : threads) join_worker(thread);
    threads.clear();
    return true;
}

void hand_back_on_need(WorkerSignal& signal, std::vector<WorkerThread>& threads) {
    std::lock_guard<std::mutex> hold(groups_lock);
    if (signal.threads != nullptr) return;
    signal.threads = &threads;
    signal.next_group = groups;
    groups = &signal;
}

namespace {

// The lock, taken: false when it stays taken, as by the calling thread itself
// (a try of a lock that the caller holds fails, and never waits).
bool lock_briefly_held(std::mutex& lock) {
    for (int attempt = 0; attempt < 10000; ++attempt) {
        if (lock.try_lock()) return true;
        std::this_thread::yield();
    }
    return false;
}

}  // namespace

// The threads are joined where they stand: the failed allocation may be one
// that grows their vector, which must find it as it was.
bool hand_back_worker_memory() {
    if (on_worker_thread()) return false;
    std::lock_guard<std::mutex> hold(groups_lock);
    bool any = false;
    for (WorkerSignal* group = groups; group != nullptr; group = group->next_group) {
        bool running = false;
        for (const WorkerThread& thread : *group->threads) running = running || thread.host != 0;
        if (!running) continue;
        // A group whose lock this thread holds could not be told (its
        // workers would wait for the lock): it keeps its workers, and the run
        // ends as out of memory. A worker holds it only for a moment.
        if (!lock_briefly_held(group->lock)) continue;
        group->retiring = true;
        group->lock.unlock();
        group->work_ready.notify_all();
        for (WorkerThread& thread : *group->threads) join_worker(thread);
        any = true;
    }
    // The room held while threads ran is given back even when they have all
    // ended: the heap they grew stays as large.
    if (give_back_room_reserve()) any = true;
    if (any) {
        handed_back = true;
        give_back_free_heap();
    }
    return any;
}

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
