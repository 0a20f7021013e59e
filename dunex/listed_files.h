// The files a search finds, listed while it goes on, each in its turn: opened
// by its name in the directory the search held and listed on a worker thread
// into a buffer of its own, which the searching thread then writes after the
// file's header, in the order the files were found. A file whose directory
// could not be held, that a worker had no descriptor or no memory for, or
// whose listing could outgrow a buffer, is listed by the searching thread
// itself in its turn, as it would be on one thread; so is a file that is next
// to be written and that no worker has taken yet. Without workers (one CPU,
// no room for a thread) every file is listed so, as it is found. The bytes on
// standard output and the lines on standard error are those of one thread,
// in the same order.
//
// The hand-off, and why no wait lasts for good. The found files in flight
// stand in a ring, by their places in the order found; the searching thread
// alone adds them at its end and writes them from its start.
//
// A found file (ListedFile::state), set with release and read with acquire:
//   waiting   in the ring, not taken: a worker takes it (a run of neighbours
//             at once, from `next_to_take` up to `handed`, under the lock; so
//             does the searching thread while it waits for an earlier file),
//             or the searching thread takes it itself when its turn to be
//             written comes (then it is listed as on one thread).
//   listing   the thread that took it lists it, without the lock, and
//             leaves it listed or in_turn, whatever the open or the listing
//             met: a file gone, swapped for a link or a FIFO, unreadable
//             (listed: its problem lines held, no rows), its directory not to
//             be opened, no descriptor, no memory, too large a listing
//             (in_turn). A worker then wakes the searching thread if that
//             waits (`searcher_waits`).
//   listed    its rows and problem lines held: the searching thread writes
//             them in its turn.
//   in_turn   for good on the workers: the searching thread lists it in its
//             turn, from the file a worker opened (too large a listing) or by
//             its path (no directory held, no descriptor: once no worker
//             holds a file; no memory), reporting what that meets.
// A held directory (ListedDirectory::users): one for the searching thread
// while its files are being found (let go when the search leaves it), and one
// for each of its files until that file is listed or given back; the last
// user lets the descriptor go. When as many are held as the descriptors
// allow, the searching thread writes the files in flight in turn (listing
// those not taken) until one is let go: every file in flight ends.
// A buffer (ListedFile::rows) is the lister's while the file is listing and
// the searching thread's once it is listed; its room counts in `buffered`
// until written. Workers take no more files while the buffers hold more
// than a bound, and the searching thread wakes one when it writes a buffer.
//
// The searching thread waits on work_done only for the file whose turn it is
// while a worker lists it and nothing handed over is left to take (the
// worker ends in a wake), or, before a file listed by its path after a want
// of descriptors, until no worker holds a file (each worker wakes it as it
// lets a file go). A worker waits on work_ready only when nothing is handed
// to take or the buffers are full; the searching thread wakes one as it
// hands files over or writes a buffer, and all of them to end. A worker
// whose allocation fails outside a listing sets out_of_memory and wakes
// work_done: the searching thread ends the run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dunex/numbered_display.h"
#include "dunex/option_scan.h"
#include "platform/dir_search.h"
#include "platform/found_directory.h"
#include "platform/text_stream.h"
#include "platform/worker_threads.h"

namespace dunex {

enum class ListedState : unsigned char { waiting, listing, listed, in_turn };

struct ListedDirectory {
    FoundDirectory found;
    bool held = false;
    // Held by its path alone (its listing was read ahead): opened once, by
    // the first thread that opens one of its files.
    std::once_flag opening;
    bool opened = false;
    std::atomic<std::size_t> users{0};
    std::atomic<bool> let_go{false};  // its last user is done with it
};

struct ListedFile {
    ListedDirectory* directory = nullptr;
    std::string directory_text;  // of its header
    std::string name;
    std::string rows;              // its listing at its start, in the stream's encoding; room after
    std::size_t listed_bytes = 0;  // the listing's bytes in rows
    std::string problems;          // its lines for standard error, held
    std::string after;             // the search's own lines that came after it
    OpenedFile opened;             // in_turn: the file a worker opened, or none
    std::uint64_t size = 0;
    bool short_of_handles = false;  // in_turn: no descriptor was left for it
    std::atomic<ListedState> state{ListedState::waiting};
};

struct FileListing {
    const ListingOptions* options = nullptr;
    ListingState* state = nullptr;  // the searching thread's own
    WorkerSignal signal;
    std::vector<WorkerThread> threads;
    std::size_t most_threads = 0;  // none: every file is listed as it is found
    std::size_t most_held = 0;     // directories held at once
    std::atomic<std::size_t> held{0};
    std::unique_ptr<ListedFile[]> ring;
    std::size_t ring_size = 0;
    // Places in the order found, counted from the run's first file: written
    // up to `written`, found up to `found`; the workers may take from
    // `next_to_take` up to `handed` (under the lock).
    std::size_t written = 0;
    std::size_t found = 0;
    std::size_t handed = 0;
    std::size_t next_to_take = 0;
    std::size_t holding = 0;    // workers that hold a taken file (under the lock)
    std::size_t sleeping = 0;   // workers waiting on work_ready (under the lock)
    bool holding_back = false;  // workers take nothing (under the lock)
    bool finished = false;
    std::atomic<bool> searcher_waits{false};
    std::atomic<std::size_t> buffered{0};  // room of the rows not yet written
    std::size_t most_buffered = 0;
    std::uint64_t most_file_bytes = 0;  // a file's listing in a buffer, by its bound
    std::size_t take_files = 0;         // a worker takes at once
    std::size_t kept_room = 0;
    FoundAnchor anchor;                       // the held directories are opened from it
    std::deque<ListedDirectory> directories;  // a deque: a directory never moves
    ListedDirectory* finding = nullptr;       // the directory whose files are being found
};

// Before the search: how many workers the host's CPUs and descriptors allow,
// at most most_workers (they start as files are handed over). state is the
// searching thread's, for the files it lists itself.
constexpr std::size_t as_the_cpus_allow = SIZE_MAX;
void start_file_listing(FileListing& listing, const ListingOptions& options, ListingState& state,
                        std::size_t most_workers = as_the_cpus_allow);

// On the searching thread, right after area's search found name in the
// directory of directory_text: its header and listing, now or in its turn.
void list_found_file(FileListing& listing, const TransferArea& area,
                     std::string_view directory_text, std::string_view name);

// Whether files are in flight: the search's own problem lines are then held
// (hold_host_problems) and handed to after_found_files.
bool files_in_flight(const FileListing& listing);
void after_found_files(FileListing& listing, std::string& lines);

// Every file found so far written, in order.
void write_found_files(FileListing& listing);

// Ends the workers, once every file is written.
void finish_file_listing(FileListing& listing);

}  // namespace dunex
