#include "platform/worker_threads.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/host/host_report.h"
#include "platform/process.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "tests/run_program.h"
#include "tests/sanitizers.h"
#include "tests/temp_tree.h"

namespace {

// Problems held on a thread go out when the holder writes them, and count at once.
int holds_problems(int, char**) {
    report_host_problem("./A", ENOENT);
    std::string held;
    hold_host_problems(&held);
    report_host_problem("./B", EACCES);
    report_host_problem_text("./C", "not a regular file, skipped");
    hold_host_problems(nullptr);
    report_host_problem("./D", ENOENT);
    write_line(std::to_string(host_problem_count()));
    write_held_problems(held);
    return 0;
}

// A worker whose allocation fails leaves the end to the main thread, which
// alone writes the output.
int worker_runs_out(int, char**) {
    write_line("counted so far");
    WorkerSignal signal;
    std::vector<WorkerThread> threads;
    start_workers(signal, threads, 1, [] { end_out_of_memory(); });
    std::unique_lock<std::mutex> lock(signal.lock);
    signal.work_done.wait(lock, [&] { return signal.out_of_memory; });
    lock.unlock();
    end_out_of_memory();
}

// Inside run_unless_out_of_memory a failed allocation unwinds the work and
// the run goes on, on the main thread and on a worker alike; outside, it ends
// the run as before.
TEST(WorkerThreads, AnAllocationThatFailsInsideRunUnlessOutOfMemoryUnwindsTheWorkAlone) {
    struct Mark {
        bool& unwound;
        ~Mark() { unwound = true; }
    };
    bool unwound = false;
    EXPECT_FALSE(run_unless_out_of_memory([&] {
        Mark mark{unwound};
        end_out_of_memory();
    }));
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(allocations_may_fail());
    EXPECT_TRUE(run_unless_out_of_memory([] { EXPECT_TRUE(allocations_may_fail()); }));
    WorkerSignal signal;
    std::vector<WorkerThread> threads;
    bool went_on = false;
    start_workers(signal, threads, 1,
                  [&] { went_on = !run_unless_out_of_memory([] { end_out_of_memory(); }); });
    for (WorkerThread& thread : threads) join_worker(thread);
    EXPECT_TRUE(went_on);
    EXPECT_FALSE(signal.out_of_memory);
}

TEST(WorkerThreads, HeldProblemsAreWrittenWhenTheHolderSaysSo) {
    SKIP_UNLESS_POSIX("a linked program run in a forked child");
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    RunResult result = run_linked({holds_problems, "prog", nullptr}, {}, options, -1);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "4\r\n");
    EXPECT_EQ(result.err,
              "prog: ./A: No such file or directory\n"
              "prog: ./D: No such file or directory\n"
              "prog: ./B: Permission denied\n"
              "prog: ./C: not a regular file, skipped\n");
}

TEST(WorkerThreads, AWorkerOutOfMemoryEndsTheRunThroughTheMainThread) {
    SKIP_UNLESS_POSIX("a linked program run in a forked child");
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    RunResult result = run_linked({worker_runs_out, "prog", "NO MEMORY"}, {}, options, -1);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "counted so far\r\nNO MEMORY\r\n");
    EXPECT_EQ(result.err, "prog: out of memory\n");
}

// Workers that wait for work end when the main thread needs their memory,
// and no thread starts after.
int hands_back(int, char**) {
    WorkerSignal signal;
    std::vector<WorkerThread> threads;
    bool retired = false;
    start_workers(signal, threads, 2, [&] {
        std::unique_lock<std::mutex> lock(signal.lock);
        signal.work_ready.wait(lock, [&] { return signal.retiring; });
        retired = true;
    });
    hand_back_on_need(signal, threads);
    std::string said = std::to_string(threads.size());
    said += hand_back_worker_memory() ? " handed back" : " kept";
    for (const WorkerThread& thread : threads) said += thread.host == 0 ? " joined" : " running";
    said += retired ? ", retired" : "";
    said += hand_back_worker_memory() ? ", again" : "";
    WorkerThread late;
    said += start_worker_thread(late, [] {}) ? ", one more" : ", no more";
    write_line(said);
    return 0;
}

TEST(WorkerThreads, WorkersHandTheirMemoryBackWhenTheMainThreadNeedsIt) {
    SKIP_UNLESS_POSIX("a linked program run in a forked child");
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    EXPECT_EQ(run_linked({hands_back, "prog", nullptr}, {}, options, -1).out,
              "2 handed back joined joined, retired, no more\r\n");
}

// Under an address-space limit room is held while threads may run, and given
// back at the hand-back even when every worker has ended by then: the heap
// they grew stays as large.
int hands_back_after_the_workers(int, char**) {
    WorkerSignal signal;
    std::vector<WorkerThread> threads;
    start_workers(signal, threads, 1, [] {});
    hand_back_on_need(signal, threads);
    for (WorkerThread& thread : threads) join_worker(thread);
    std::string said = std::to_string(threads.size());
    said += hand_back_worker_memory() ? " handed back" : " kept";
    said += hand_back_worker_memory() ? ", again" : "";
    WorkerThread late;
    said += start_worker_thread(late, [] {}) ? ", one more" : ", no more";
    write_line(said);
    return 0;
}

TEST(WorkerThreads, RoomHeldForTheMainThreadComesBackOnlyUnderAnAddressSpaceLimit) {
    SKIP_UNLESS_POSIX("a linked program run in a forked child");
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's shadow memory cannot run under an address-space limit";
#endif
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    EXPECT_EQ(run_linked({hands_back_after_the_workers, "prog", nullptr}, {}, options, -1).out,
              "1 kept, one more\r\n");
    options.address_space_limit = std::size_t{512} << 20;
    EXPECT_EQ(run_linked({hands_back_after_the_workers, "prog", nullptr}, {}, options, -1).out,
              "1 handed back, no more\r\n");
}

int writes_cpu_count(int, char**) {
    write_line(std::to_string(usable_cpu_count()));
    return 0;
}

// As nproc counts: the CPUs the process may run on, not those of the machine.
TEST(WorkerThreads, TheUsableCpusAreThoseTheProcessMayRunOn) {
    SKIP_UNLESS_POSIX("a linked program run in a forked child");
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    options.cpus = {first_usable_cpu()};
    EXPECT_EQ(run_linked({writes_cpu_count, "prog", nullptr}, {}, options, -1).out, "1\r\n");
}

// Room that the host would refuse to map is not room: the main thread's
// stack is the user's limit's, a thread's is what it was started with.
TEST(WorkerThreads, TheRoomLeftOnAStackIsWithinWhatTheThreadHas) {
    char here = 0;
    std::size_t main_room = stack_room_below(&here);
    EXPECT_GT(main_room, 64u * 1024);
    std::size_t thread_room = 0;
    std::thread([&] {
        char local = 0;
        thread_room = stack_room_below(&local);
    }).join();
    EXPECT_GT(thread_room, 64u * 1024);
    EXPECT_LT(thread_room, 64u * 1024 * 1024);
}

int writes_worker_stack_room(int, char**) {
    WorkerSignal signal;
    std::vector<WorkerThread> threads;
    std::size_t room = 0;
    start_workers(signal, threads, 1, [&] {
        char local = 0;
        room = stack_room_below(&local);
    });
    for (WorkerThread& thread : threads) join_worker(thread);
    write_line(room > 128 * 1024 && room <= 256 * 1024 ? "sized" : std::to_string(room));
    return 0;
}

// Not the host's default, the stack limit (8 MiB here), which every thread
// would take whole from an address-space limit.
TEST(WorkerThreads, AProgramsThreadsHaveStacksSizedForWhatTheyDo) {
    SKIP_UNLESS_POSIX("a linked program run in a forked child");
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    options.stack_kib = 8192;
    EXPECT_EQ(run_linked({writes_worker_stack_room, "prog", nullptr}, {}, options, -1).out,
              "sized\r\n");
}

}  // namespace
