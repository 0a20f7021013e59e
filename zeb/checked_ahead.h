// The first reading of a source with a worker beside the main thread: the
// main thread converts each block, and the worker hashes the block before
// and checks its round trip, on a copy of its bytes, so that the blocks'
// conversion, which builds on the blocks before, is all that this thread
// does. The same hashes and the same round trip come out as on one thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/worker_threads.h"
#include "zeb/converted_ahead.h"
#include "zeb/source_blocks.h"

namespace zeb {

// A converted block handed to the worker: its bytes and converted text up
// to the end-of-file mark, and what the table grew by up to its end.
struct CheckSlot {
    SlotState state = SlotState::free;
    std::string source;
    std::string converted;
    std::size_t source_bytes = 0;  // of source, up to the end-of-file mark
    std::size_t converted_bytes = 0;
    std::string table_added;
    int record_count = 0;
};

struct CheckedAhead {
    WorkerSignal signal;
    CheckSlot slots[2];
    std::size_t next = 0;          // the slot the main thread fills next
    std::size_t table_handed = 0;  // the table's bytes handed so far
    bool hashing = false;          // the worker keeps the block hashes too
    bool done = false;             // no more blocks come
    bool ended = false;            // the worker has left its loop
    std::string table;             // the worker's copy of the table
    std::vector<WorkerThread> threads;
};

// A worker for reading's round trip (and its hashes, with hashing) when one
// can start: two CPUs or more, and room for it and its blocks under an
// address-space limit. Without one, read_first does it all on this thread.
void start_checking_ahead(CheckedAhead& ahead, FirstReading& reading, bool hashing);
// The block just converted, handed to the worker once a slot is free; the
// conversion's converted text goes with it.
void hand_block_to_check(CheckedAhead& ahead, FirstReading& reading, std::string_view block);
// After the last block (or a refusal): the worker checks what it holds and
// is joined. Out of memory on it ends the run.
void finish_checking_ahead(CheckedAhead& ahead);

}  // namespace zeb
