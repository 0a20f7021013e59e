// A directory that a search has found files in, held so that any thread can
// open those files by their names alone, relative to the directory as the
// search saw it: a worker neither resolves a path nor touches the run's
// directory table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dir_search.h"
#include "platform/text_stream.h"

struct FoundDirectory {
    std::intptr_t handle = -1;  // POSIX: a descriptor of its own; Windows: none
    std::string shown;          // the host's path of a file is shown followed by its name
    std::wstring wide;          // Windows: the same as a wide path, for the opens
    // POSIX, where the searching thread did not hold it open: its path below
    // the anchor, for open_held_directory. Empty when it has a handle.
    std::string beneath;
    std::intptr_t anchor = -1;  // the anchor's descriptor, not its own
};

// What the found directories below the drive's root are opened from by any
// thread (POSIX: a descriptor of the drive's root of its own, taken at the
// first directory held; -2 when none could be had, or the host cannot open a
// path beneath it in one call); closed with it.
struct FoundAnchor {
    std::intptr_t handle = -1;
    FoundAnchor() = default;
    FoundAnchor(const FoundAnchor&) = delete;
    FoundAnchor& operator=(const FoundAnchor&) = delete;
    ~FoundAnchor();
};

// How many found directories a program may hold at once, beside its files:
// what the descriptor limit leaves once the standard streams, the platform's
// own caches and a few opens of the searching thread have theirs. 0 when
// none can be spared.
std::size_t found_directories_to_hold();

// How many descriptors a program's threads may hold for the files they read
// at once, beside the found directories: 0 when none can be spared.
std::size_t files_to_hold_open();

// Once, before a second thread starts: the host's table of the process's
// descriptors made as large as the found directories, the platform's caches
// and the files read at once may need. Grown later, while threads share it,
// every growth of it waits until each CPU has passed a quiescent point
// (milliseconds each, one for each doubling past 64 descriptors). Nothing
// when the table is large enough, or the host has none to grow.
void widen_descriptor_table();

// On the thread that searches, right after area's search found a file: holds
// the directory it searched, by a copy of the descriptor the search holds;
// where it holds none (the listing was read ahead), by its path below the
// anchor, which open_held_directory opens on the thread that first needs it,
// so that the searching thread opens nothing. False when no descriptor could
// be had for it (nothing is reported: the caller opens its files by path
// instead).
bool hold_found_directory(const TransferArea& area, FoundAnchor& anchor, FoundDirectory& directory);

// Any thread, once for a held directory, before its files open: false when
// it could not be opened (gone, swapped for a link, no descriptor to spare;
// nothing is reported: its files are opened by their paths instead).
bool open_held_directory(FoundDirectory& directory);

// Any thread: lets the directory go.
void release_found_directory(FoundDirectory& directory);

// Any thread: opens a file that a search found in directory, as text_open_file
// opens a found file: without following a link, without blocking, and only a
// regular file; its problems reported (held, on a worker), absence too. size is
// the file's size, from the one status call on the open file. A want of
// descriptors is given back unreported (file.short_of_handles).
bool open_found_file(const FoundDirectory& directory, std::string_view name, OpenedFile& file,
                     std::uint64_t& size);

// Where each host's open_found_file begins: nothing reported yet, and the
// file named by its host path.
void start_found_open(const FoundDirectory& directory, std::string_view name, OpenedFile& file);
