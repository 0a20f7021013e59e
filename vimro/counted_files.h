// The files of the list counted one after another in list order: on worker
// threads where the host gives them, the calling thread opening every file and
// taking the counts back in that order; else on the calling thread alone. A
// file that a worker has no memory for, or that finds no descriptor free while
// others are open, is counted by the calling thread in its turn. The caller
// sees the same files, counts and problems, in the same order, either way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vimro/file_list.h"
#include "vimro/line_count.h"
#include "platform/text_stream.h"
#include "platform/worker_threads.h"

namespace vimro {

// handed_back: a worker out of memory, or an open short of descriptors, left
// the file to the calling thread, which opens and counts it in its turn.
enum class SlotState { free, opened, taken, counted, not_counted, handed_back };

// One file on its way: opened by the calling thread (its problems held here),
// counted by a worker or by the calling thread, handed back.
struct CountSlot {
    const FileEntry* entry = nullptr;
    OpenedFile file;
    std::string problems;   // the lines for standard error, written at the hand-back
    std::string host_path;  // the path as the host names it, set by a failure too
    std::string reason;     // of a failed open or read; empty when none, or none was learned
    LineCounts counts;
    SlotState state = SlotState::free;
};

struct FileCounting {
    WorkerSignal signal;
    std::vector<std::thread> threads;  // none: the calling thread counts alone
    std::vector<CountSlot> slots;      // a ring: at most this many files between open and hand-back
    const FileEntry* next_entry = nullptr;
    std::size_t total = 0;
    std::size_t opened = 0;    // files opened, in list order (each a slot's turn)
    std::size_t taken = 0;     // the next file a thread looks at
    std::size_t handed = 0;    // files handed back
    std::size_t sleeping = 0;  // workers waiting for files
    bool finished = false;
    bool short_of_handles = false;  // a file waits for descriptors: none after it is opened
    std::string path;
    TextStream stream;  // for the files counted on the calling thread
};

// A file as it is handed back. The views stay valid until the next call.
struct CountedFile {
    const FileEntry* entry = nullptr;
    LineCounts counts;
    bool counted = false;        // opened and read to its end: it has a row
    std::string_view host_path;  // the path as the host names it
    std::string_view reason;     // a failed open or read; empty when none, or none was learned
};

// The number of workers worth starting for the list: one per usable CPU, at
// most 16, no more than files; below 2 the calling thread counts alone.
std::size_t counting_workers(const FileList& list);

// Starts the workers worth starting (none, when the host gives none).
void start_counting(FileCounting& counting, const FileList& list);

// The next entry of the list, counted; the problems met with it are written
// first. False after the last entry.
bool next_counted(FileCounting& counting, CountedFile& file);

// Ends the workers once every entry has been handed back.
void finish_counting(FileCounting& counting);

}  // namespace vimro
