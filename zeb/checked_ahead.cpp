#include "zeb/checked_ahead.h"

#include <mutex>

#include "platform/file_write.h"
#include "platform/process.h"
#include "zeb/round_trip.h"

namespace zeb {

// The hand-off of the first reading: two slots, each a converted block,
// taken in turn by both threads; the lock and the two signals of the
// WorkerSignal.
//
// A slot is
//   free:  the main thread's. It fills it outside the lock (copies the block
//          it has just converted, takes its converted text and what the table
//          grew by) and, under the lock, makes it ready and wakes the worker
//          (work_ready).
//   ready: the worker's. It hashes the block and checks its round trip
//          outside the lock and, under the lock, makes it free and wakes the
//          main thread (work_done).
// The main thread sets done, under the lock, after the last block it hands
// (at the end of the source, at a refusal, at a read that failed) and wakes
// the worker; the worker checks every ready slot, then sets ended, under the
// lock, wakes the main thread and returns. Out of memory on the worker sets
// out_of_memory and wakes the main thread (end_worker_out_of_memory); the
// worker never returns then, and the main thread ends the run, before
// anything is written.
//
// The waits and their wakers:
//   the worker waits for its next slot to be ready, or for done: woken by
//     the main thread when it readies a slot, and when it sets done, which it
//     does on every path out of the reading;
//   the main thread waits for its next slot to be free, or for ended, or for
//     out_of_memory: woken by the worker when it frees a slot, when it ends,
//     and when its allocation fails.
// A signal (SIGINT, SIGTERM, SIGHUP) ends the process as on one thread:
// nothing is written in the first reading, and the staged files have no name.
namespace {

void work_checking(CheckedAhead& ahead, FirstReading& reading) {
    for (std::size_t next = 0;; next ^= 1) {
        CheckSlot& slot = ahead.slots[next];
        {
            std::unique_lock<std::mutex> hold(ahead.signal.lock);
            ahead.signal.work_ready.wait(
                hold, [&] { return slot.state == SlotState::ready || ahead.done; });
            // The main thread readies its slots before it is done: a ready
            // slot is checked first.
            if (slot.state != SlotState::ready) break;
        }
        if (ahead.hashing) reading.block_hashes.push_back(block_hash(slot.source));
        ahead.table.append(slot.table_added);
        std::string_view source(slot.source);
        std::string_view converted(slot.converted);
        check_piece_round_trip(reading.round_trip, ahead.table, slot.record_count,
                               source.substr(0, slot.source_bytes),
                               converted.substr(0, slot.converted_bytes));
        {
            std::lock_guard<std::mutex> hold(ahead.signal.lock);
            slot.state = SlotState::free;
        }
        ahead.signal.work_done.notify_one();
    }
    {
        std::lock_guard<std::mutex> hold(ahead.signal.lock);
        ahead.ended = true;
    }
    ahead.signal.work_done.notify_one();
}

}  // namespace

void start_checking_ahead(CheckedAhead& ahead, FirstReading& reading, bool hashing) {
    // On one CPU the worker would only take turns with this thread.
    if (usable_cpu_count() < 2) return;
    ahead.hashing = hashing;
    // The slots' blocks are taken first, so that the room left for a thread
    // counts them; this thread needs none of them alone.
    const std::size_t bytes = source_block_bytes();
    bool reserved = run_unless_out_of_memory([&] {
        for (CheckSlot& slot : ahead.slots) {
            slot.source.reserve(bytes);
            slot.converted.reserve(bytes);
        }
    });
    if (reserved) {
        take_room_to_unwind();
        start_workers(ahead.signal, ahead.threads, 1,
                      [&ahead, &reading] { work_checking(ahead, reading); });
    }
    if (ahead.threads.empty()) {
        for (CheckSlot& slot : ahead.slots) {
            std::string().swap(slot.source);
            std::string().swap(slot.converted);
        }
    }
}

void hand_block_to_check(CheckedAhead& ahead, FirstReading& reading, std::string_view block) {
    CheckSlot& slot = ahead.slots[ahead.next];
    {
        std::unique_lock<std::mutex> hold(ahead.signal.lock);
        ahead.signal.work_done.wait(
            hold, [&] { return slot.state == SlotState::free || ahead.signal.out_of_memory; });
        if (ahead.signal.out_of_memory) {
            hold.unlock();
            end_out_of_memory();
        }
    }
    SourceConversion& state = reading.conversion;
    Conversion& result = state.result;
    slot.source.assign(block.data(), block.size());
    slot.source_bytes = state.source_convertible_bytes;
    // The conversion takes the slot's buffer for its next block.
    slot.converted.swap(result.converted);
    slot.converted_bytes = state.convertible_bytes;
    if (result.table.size() >= ahead.table_handed) {
        slot.table_added.assign(result.table, ahead.table_handed);
        ahead.table_handed = result.table.size();
    } else {
        slot.table_added.clear();
    }
    slot.record_count = result.record_count;
    {
        std::lock_guard<std::mutex> hold(ahead.signal.lock);
        slot.state = SlotState::ready;
    }
    ahead.signal.work_ready.notify_one();
    ahead.next ^= 1;
}

void finish_checking_ahead(CheckedAhead& ahead) {
    if (ahead.threads.empty()) return;
    if (!end_workers(ahead.signal, ahead.done, ahead.ended, ahead.threads)) end_out_of_memory();
}

}  // namespace zeb
