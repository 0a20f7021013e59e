// The input restored on worker threads, piece by piece, while the calling
// thread reads it and writes the pieces in their order: each piece ends with
// an LF, so that no placeholder and no line end is cut between two pieces.
// Where memory runs short the calling thread restores what is left alone, in
// order: a piece a worker has no room for, or the rest of the input when a
// piece cannot be had.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "moxi/kanji_table.h"
#include "moxi/restore.h"
#include "platform/text_stream.h"
#include "platform/worker_threads.h"

namespace moxi {

// handed_back: a worker without the memory for its output left the piece to
// the calling thread.
enum class PieceState { free, ready, taken, restored, handed_back };

struct RestorePiece {
    std::string input;
    std::unique_ptr<char[]> output;
    std::size_t output_room = 0;
    std::size_t output_length = 0;
    PieceState state = PieceState::free;
};

struct ParallelRestore {
    WorkerSignal signal;
    std::vector<WorkerThread> threads;
    std::vector<RestorePiece> pieces;  // a ring
    const KanjiTable* table = nullptr;
    std::size_t ready = 0;            // pieces handed to the workers
    std::size_t taken = 0;            // the next piece a worker takes
    std::size_t written = 0;          // pieces written
    std::size_t workers_stopped = 0;  // for want of memory
    bool finished = false;
    bool alone = false;  // the rest is restored by the calling thread
    // The calling thread's: lines longer than a block, pieces handed back, and
    // the rest once alone.
    RestoreScan* scan = nullptr;
};

// The workers worth starting: one per usable CPU, at most 4 (the reading and
// writing thread is the limit past that); below 2 the input is restored alone.
std::size_t restoring_workers();

// Reads the rest of input and writes it restored, as restore_text over its
// blocks with scan would; false (nothing read) when the host started no
// worker. scan is the calling thread's, fresh.
bool restore_on_workers(TextStream& input, const KanjiTable& table, std::size_t workers,
                        RestoreScan& scan);

}  // namespace moxi
