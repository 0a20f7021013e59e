// The second reading of a source with a worker beside the main thread: the
// worker reads, checks and converts the next block while the main thread
// writes the one before, so that the writes (to a file, a pipe) take no time
// from the conversion. The main thread alone writes, as on one thread; the
// bytes out are the same.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "platform/worker_threads.h"
#include "zeb/source_blocks.h"

namespace zeb {

// How a second reading ended: every block the first reading's, a block that
// is not (or more or fewer blocks), or a read that failed (reported).
enum class SecondReading { same, changed, failed };

enum class SlotState { free, ready };

// A block converted ahead, with its notes.
struct AheadSlot {
    SlotState state = SlotState::free;
    std::string converted;
    std::vector<std::string> notes;
};

struct ConvertedAhead {
    WorkerSignal signal;
    AheadSlot slots[2];
    bool ended = false;  // the worker has left its loop, with how in end
    SecondReading end = SecondReading::same;
    bool stop = false;     // the main thread takes no more blocks
    std::string problems;  // the worker's reports, written by the main thread
    std::vector<WorkerThread> threads;
};

// The second reading on one thread, each block written once its hash is the
// first reading's.
SecondReading convert_again(FirstReading& first);

// Before the table is written, so that every allocation comes before it: a
// worker starts converting the second reading when it can start (two CPUs
// or more, room for it under an address-space limit). first is the
// worker's from here on.
void start_converting_ahead(ConvertedAhead& ahead, FirstReading& first);
// The second reading written: the worker's blocks, or on this thread alone
// when none started. Out of memory on the worker ends the run as on this
// thread.
SecondReading write_converted_ahead(ConvertedAhead& ahead, FirstReading& first);
// The worker stopped and joined with nothing written (the table could not be
// written).
void stop_converting_ahead(ConvertedAhead& ahead);

}  // namespace zeb
