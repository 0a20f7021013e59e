// The files of the list counted on worker threads while the calling thread
// opens them in list order and takes their counts back in that order: the
// report reads as if one thread had opened, counted and closed each in turn.
#pragma once

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "vimro/file_list.h"
#include "vimro/line_count.h"
#include "platform/text_stream.h"
#include "platform/worker_threads.h"

namespace vimro {

enum class SlotState { free, opened, taken, counted, not_counted };

// One file on its way: opened by the calling thread (its problems held here),
// counted by a worker, handed back.
struct CountSlot {
    const FileEntry* entry = nullptr;
    OpenedFile file;
    std::string problems;
    LineCounts counts;
    SlotState state = SlotState::free;
};

struct ParallelCount {
    WorkerSignal signal;
    std::vector<std::thread> threads;
    std::vector<CountSlot> slots;  // a ring: at most this many files between open and hand-back
    const FileEntry* next_entry = nullptr;
    std::size_t total = 0;
    std::size_t opened = 0;    // files opened, in list order (each a slot's turn)
    std::size_t taken = 0;     // the next file a worker looks at
    std::size_t handed = 0;    // files handed back
    std::size_t sleeping = 0;  // workers waiting for files
    bool finished = false;
    std::string path;
    TextStream stream;  // for the small files counted on the calling thread
};

// The number of workers worth starting for the list: one per usable CPU, at
// most 16, no more than files; below 2 the report counts alone.
std::size_t counting_workers(const FileList& list);

// Starts the workers; false when the host started none (then nothing is open).
bool start_parallel_count(ParallelCount& count, const FileList& list, std::size_t workers);

// The next entry of the list and, when its file could be opened and read, its
// counts (counted true); the problems met with it are written first. False after
// the last entry.
bool next_counted(ParallelCount& count, const FileEntry*& entry, LineCounts& counts, bool& counted);

// Ends the workers once every entry has been handed back.
void finish_parallel_count(ParallelCount& count);

}  // namespace vimro
