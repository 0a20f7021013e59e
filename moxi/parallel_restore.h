// The input restored on worker threads, piece by piece, while the calling
// thread reads it and writes the pieces in their order: each piece ends with
// an LF, so that no placeholder and no line end is cut between two pieces.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "moxi/kanji_table.h"
#include "platform/text_stream.h"
#include "platform/worker_threads.h"

namespace moxi {

enum class PieceState { free, ready, taken, restored };

struct RestorePiece {
    std::string input;
    std::unique_ptr<char[]> output;
    std::size_t output_room = 0;
    std::size_t output_length = 0;
    PieceState state = PieceState::free;
};

struct ParallelRestore {
    WorkerSignal signal;
    std::vector<std::thread> threads;
    std::vector<RestorePiece> pieces;  // a ring
    const KanjiTable* table = nullptr;
    std::size_t ready = 0;    // pieces handed to the workers
    std::size_t taken = 0;    // the next piece a worker takes
    std::size_t written = 0;  // pieces written
    bool finished = false;
};

// The workers worth starting: one per usable CPU, at most 4 (the reading and
// writing thread is the limit past that); below 2 the input is restored alone.
std::size_t restoring_workers();

// Reads the rest of input and writes it restored, as restore_text over its
// blocks would; false (nothing read) when the host started no worker.
bool restore_on_workers(TextStream& input, const KanjiTable& table, std::size_t workers);

}  // namespace moxi
