// The found files counted while the walk goes on, in the order it found them:
// a directory's files together, opened by their names in the directory the
// search held, on worker threads where the host gives them (else on the
// walking thread, as each directory's files are found). The rows then take
// them in list order, each file's counts held until its row. A large file is
// cut into pieces that every thread counts at once. A file that could not be
// opened for want of descriptors, that a worker had no memory for, or whose
// directory could not be held, is opened by its path and counted in its row's
// turn by the calling thread, once no other thread holds a file. The caller
// sees the same files, counts and problems, in the same order, either way.
//
// The hand-off, and why no wait lasts for good. Every change of state below is
// made under signal.lock, but for the walking thread's own batch being filled.
//
// A found file (FoundFile::state):
//   waiting      found in a held directory. It stands in exactly one batch,
//                a run of neighbouring files, which is in one place: being
//                filled (the walking thread hands it over when it is full or
//                holds half a millisecond of work by the measured cost of a
//                file, at a chunk's end, when a directory cannot be held,
//                before it waits for a held directory to be let go, and in
//                start_rows),
//                in the ring (taken by a worker, or by the calling thread
//                itself whenever it waits, but only while fewer than four
//                threads count batches: a thread that finds four leaves it
//                there, and one of the four takes it when it ends its own), or
//                counted by one thread (which sets every state of the batch
//                and wakes work_done).
//   counted, not_counted
//                for good; not_counted keeps the reason for its row.
//   by_path      for good on the threads: its directory could not be held
//                (gone, swapped for a link, unreadable, or no descriptor to
//                spare), or the thread that took it could not open its
//                directory (held by its path: gone, swapped for a link, no
//                descriptor), or open or count it (no descriptor, no memory,
//                a piece not read). Its row opens it by its path in its
//                turn, and reports what that meets.
// A held directory (HeldDirectory), whose path and hold the walking thread
// sets before it hands over a batch of its files: never held (its files are
// by_path from the start and join no batch), or held with users: one while
// its files are being found (let go by end_found_directory) and one for each
// batch that holds its files (let go by the thread that counted the batch);
// the last user lets the descriptor go, and wakes work_done with its batch.
// A held directory whose descriptor the walking thread did not have open
// (its listing was read ahead) is held by its path alone, and is opened by
// the first thread that counts one of its files, once (std::call_once: a
// second thread with a batch of it waits for that open, which takes no lock
// and always returns); when that open fails (gone, swapped for a link, no
// descriptor), every file of it a thread takes is by_path. Either way its
// place among the most_held counts from the walk's hold to the last user's
// release, so the descriptors held never pass the limit.
// A cut file (CutFile): free; offered (pieces not given yet: any thread that
// looks for work takes one, and the cutting thread takes all that are left
// itself); all given (the cutting thread waits on pieces_counted, which the
// thread counting the last piece wakes); free again.
//
// The calling thread waits on work_done only while some thread counts a batch
// or a piece: it counts what waits in the ring itself first (unless four
// threads count batches, each of which will end), so that a sleeping worker
// never holds it up, and every batch or piece being counted ends in a wake of
// work_done; a worker that ends a batch takes the next waiting one itself.
// A sleeping worker is woken (by the walking thread as it hands a batch over,
// or by a thread as it takes one) once the waiting batches hold a wake's worth
// of work; none of that is needed for an end: the calling thread counts
// whatever still waits when its rows need it.
// Workers wait on work_ready only when there is nothing to take, or when four
// threads count batches (which take what waits as they end theirs);
// finish_counting wakes them all to end. So every file ends counted,
// not_counted or by_path, whatever happened to its directory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dir_search.h"
#include "platform/found_directory.h"
#include "platform/text_stream.h"
#include "platform/worker_threads.h"
#include "vimro/file_list.h"
#include "vimro/line_count.h"

namespace vimro {

// by_path: to be opened by its path and counted in its row's turn.
enum class FileState : unsigned char { waiting, counted, not_counted, by_path };

// What a thread met with a file besides its counts; made only for a file that
// met something.
struct FileProblems {
    std::string lines;   // for standard error, written at its row
    std::string reason;  // of a failed open or read; empty when none was learned
};

struct HeldDirectory {
    FoundDirectory directory;
    bool held = false;
    // Its descriptor opened, by the first thread that counts one of its files.
    std::once_flag opening;
    bool opened = false;
    // The batches holding its files not yet counted, and one while its files
    // are still being found: the last to let go releases it.
    std::atomic<std::size_t> users{0};
};

// One found file, at its place in the order of the walk.
struct FoundFile {
    const FileEntry* entry = nullptr;
    HeldDirectory* directory = nullptr;
    LineCounts counts;
    std::unique_ptr<FileProblems> problems;
    // Set under the lock once counted; read without it by the rows, which
    // need the lock only for a file still waiting.
    std::atomic<FileState> state{FileState::waiting};
};

// A few found files, one directory's or several, handed to a thread together.
struct FileBatch {
    FoundFile* first = nullptr;
    std::size_t count = 0;
};

// A piece of a cut file as a thread counted it; not read: a read failed, or
// memory ran out.
struct PieceResult {
    BlockCounts counts;
    bool ended = false;
    bool read = false;
    bool cut_short = false;  // the file ended before its size: it shrank under the pieces
};

// A large file being counted in pieces: the stream of the thread that cut it,
// which every thread reads its pieces from, and each piece's counts.
struct CutFile {
    const TextStream* source = nullptr;  // none: the place is free
    std::uint64_t size = 0;              // taken once: no piece reads past it
    std::vector<PieceResult> pieces;
    std::size_t given = 0;
    std::size_t counted = 0;
};

struct FileCounting {
    WorkerSignal signal;
    std::vector<WorkerThread> threads;
    std::size_t most_threads = 0;  // none: the calling thread counts alone
    bool no_more_threads = false;  // the host refused one
    // The found files in walk order, in chunks that never move.
    std::vector<std::unique_ptr<FoundFile[]>> chunks;
    std::size_t found = 0;
    std::deque<HeldDirectory> directories;  // a deque: a directory never moves
    HeldDirectory* finding = nullptr;       // the directory whose files are being found
    std::atomic<std::size_t> held{0};       // directories holding a descriptor
    std::size_t most_held = 0;
    FoundAnchor anchor;  // the held directories are opened from it
    FileBatch filling;
    // Batches waiting for a thread: a ring, so that handing one over takes no
    // allocation under the lock.
    std::vector<FileBatch> waiting;
    std::size_t waiting_first = 0;
    std::size_t waiting_count = 0;
    std::size_t waiting_files = 0;  // in the waiting batches
    std::size_t batches_running = 0;
    // What counting a file takes, as the batches measured it (a small file's
    // before the first): written under the lock, read without it by the
    // walking thread.
    std::atomic<std::uint64_t> file_nanoseconds{8'000};
    std::atomic<std::size_t> sleeping{0};  // changed under the lock, read without it
    bool finished = false;
    std::vector<CutFile> cuts;               // one per thread that may cut a file at once
    std::condition_variable pieces_counted;  // the thread that cut a file waits on it
    const FileEntry* next_entry = nullptr;
    std::string path;
    std::string row_path;
    bool host_paths = true;  // every row names its file's host path, not only a failed one
    TextStream stream;       // for the files counted on the calling thread
};

// A file as it is handed back. The views stay valid until the next call.
struct CountedFile {
    const FileEntry* entry = nullptr;
    LineCounts counts;
    bool counted = false;        // opened and read to its end: it has a row
    std::string_view host_path;  // the path as the host names it
    std::string_view reason;     // a failed open or read; empty when none, or none was learned
};

// Readies the counting before the walk: the calling thread's own block, and
// how many workers the host's CPUs and descriptors allow (they start as the
// walk hands them files).
void start_counting(FileCounting& counting);

// On the walking thread, for each file found and put in the list, right after
// area's search returned it: the file joins its directory's batch.
void count_found_file(FileCounting& counting, const TransferArea& area, FileEntry& entry);

// On the walking thread, when the walk leaves the directory whose files it
// was finding (it enters another, or ends).
void end_found_directory(FileCounting& counting);

// Before the rows: the list whose files they take, in its order.
void start_rows(FileCounting& counting, const FileList& list);

// The next entry of the list, counted; the problems met with it are written
// first. An entry that was not handed to the counting is opened by its path
// and counted here. False after the last entry.
bool next_counted(FileCounting& counting, CountedFile& file);

// Ends the workers once every entry has been handed back.
void finish_counting(FileCounting& counting);

}  // namespace vimro
