#include "zeb/converted_ahead.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_write.h"
#include "platform/process.h"

namespace zeb {

// The hand-off of the second reading: two slots, each a converted block and
// its notes, taken in turn by both threads; the lock and the two signals of
// the WorkerSignal.
//
// A slot is
//   free:  the worker's. It fills it outside the lock (reads the block,
//          checks its hash, converts it into the slot) and, under the lock,
//          makes it ready and wakes the main thread (work_done).
//   ready: the main thread's. It writes it outside the lock and, under the
//          lock, makes it free and wakes the worker (work_ready).
// The worker leaves its loop at the end of the source (same), at a block
// that is not the first reading's (changed), at a read that failed (failed)
// or when told to stop; it then sets ended, under the lock, after every slot
// it readied, wakes the main thread and returns. Out of memory on the worker
// sets out_of_memory and wakes the main thread (end_worker_out_of_memory);
// the worker never returns then, and the main thread ends the run.
//
// The waits and their wakers:
//   the worker waits for its next slot to be free, or for stop: woken by the
//     main thread when it frees a slot, and when it sets stop (the table could
//     not be written; the reading is over);
//   the main thread waits for its next slot to be ready, for ended or for
//     out_of_memory: woken by the worker on each of them, on every path out of
//     its loop. A write that fails ends the run on the main thread itself,
//     which then waits for nothing.
// A signal (SIGINT, SIGTERM, SIGHUP) ends the process as on one thread: the
// table is whole by then or not written, and no file is held that a name
// reaches.
namespace {

// The next block of the second reading, converted: false at the end, with
// how the reading ended.
bool convert_next(FirstReading& first, std::size_t& count, SecondReading& end) {
    std::string_view block;
    if (!next_block(first.blocks, block)) {
        end = first.blocks.failed                  ? SecondReading::failed
              : count == first.block_hashes.size() ? SecondReading::same
                                                   : SecondReading::changed;
        return false;
    }
    if (count >= first.block_hashes.size() || block_hash(block) != first.block_hashes[count]) {
        end = SecondReading::changed;
        return false;
    }
    ++count;
    convert_block(first.conversion, block);
    return true;
}

void write_block(const std::string& converted, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) write_note(note);
    write_standard_output(converted);
}

void work_ahead(ConvertedAhead& ahead, FirstReading& first) {
    hold_host_problems(&ahead.problems);
    Conversion& result = first.conversion.result;
    std::size_t count = 0;
    SecondReading end = SecondReading::same;
    for (std::size_t next = 0;; next ^= 1) {
        AheadSlot& slot = ahead.slots[next];
        {
            std::unique_lock<std::mutex> hold(ahead.signal.lock);
            ahead.signal.work_ready.wait(
                hold, [&] { return ahead.stop || slot.state == SlotState::free; });
            if (ahead.stop) break;
        }
        if (!convert_next(first, count, end)) break;
        // The slot takes the block's text and notes, and the conversion the
        // slot's buffers, so that neither allocates again.
        slot.converted.swap(result.converted);
        slot.notes.swap(result.notes);
        {
            std::lock_guard<std::mutex> hold(ahead.signal.lock);
            slot.state = SlotState::ready;
        }
        ahead.signal.work_done.notify_one();
    }
    hold_host_problems(nullptr);
    {
        std::lock_guard<std::mutex> hold(ahead.signal.lock);
        ahead.ended = true;
        ahead.end = end;
    }
    ahead.signal.work_done.notify_one();
}

// Tells the worker to stop, waits for it to leave its loop and joins it; out
// of memory on it ends the run.
void join_worker(ConvertedAhead& ahead) {
    if (!end_workers(ahead.signal, ahead.stop, ahead.ended, ahead.threads)) end_out_of_memory();
    write_held_problems(ahead.problems);
}

}  // namespace

SecondReading convert_again(FirstReading& first) {
    std::size_t count = 0;
    SecondReading end = SecondReading::same;
    while (convert_next(first, count, end)) {
        write_block(first.conversion.result.converted, first.conversion.result.notes);
    }
    return end;
}

void start_converting_ahead(ConvertedAhead& ahead, FirstReading& first) {
    // On one CPU the worker would only take turns with this thread.
    if (usable_cpu_count() < 2) return;
    // What the worker swaps in is there before it starts: it allocates no
    // more than one thread would. Taken first, so that the room left for a
    // thread counts it; this thread needs none of it alone.
    const std::size_t most = first.conversion.result.converted.capacity();
    bool reserved = run_unless_out_of_memory([&] {
        for (AheadSlot& slot : ahead.slots) slot.converted.reserve(most);
        ahead.problems.reserve(256);
    });
    if (reserved) {
        take_room_to_unwind();
        start_workers(ahead.signal, ahead.threads, 1,
                      [&ahead, &first] { work_ahead(ahead, first); });
    }
    if (ahead.threads.empty()) {
        for (AheadSlot& slot : ahead.slots) std::string().swap(slot.converted);
    }
}

SecondReading write_converted_ahead(ConvertedAhead& ahead, FirstReading& first) {
    if (ahead.threads.empty()) return convert_again(first);
    for (std::size_t next = 0;; next ^= 1) {
        AheadSlot& slot = ahead.slots[next];
        {
            std::unique_lock<std::mutex> hold(ahead.signal.lock);
            ahead.signal.work_done.wait(hold, [&] {
                return slot.state == SlotState::ready || ahead.ended || ahead.signal.out_of_memory;
            });
            // The worker readies its slots before it ends: a ready slot is
            // written first.
            if (ahead.signal.out_of_memory || slot.state != SlotState::ready) break;
        }
        write_block(slot.converted, slot.notes);
        {
            std::lock_guard<std::mutex> hold(ahead.signal.lock);
            slot.state = SlotState::free;
        }
        ahead.signal.work_ready.notify_one();
    }
    join_worker(ahead);
    return ahead.end;
}

void stop_converting_ahead(ConvertedAhead& ahead) {
    if (!ahead.threads.empty()) join_worker(ahead);
}

}  // namespace zeb
