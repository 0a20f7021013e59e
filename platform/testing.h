// Test-only hooks of the platform: the programs never call these. The tests
// set them; the services ask them through their seams (test_seams.h), which
// testing.cpp, linked into the tests' binaries alone, answers from them.
// Four services keep the test hooks that work their own state in their own
// headers: heap_release_all (heap.h), the capture of standard output
// (std_output.h), the directory lock a test holds (file_write.h) and the end
// of the threads that read listings ahead (end_listing_readers, dir_search.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/test_seams.h"

// After this many more successful allocations every one fails; a negative
// count turns failures off again. It counts heap_alloc (heap.h), and in the
// test binaries that link tests/failing_new.cpp every operator new too.
void heap_fail_after(long allocations);

// Whether an allocation has been refused since heap_fail_after: a run that
// went on without it took a way that needs less memory.
bool allocation_was_refused();

// The allocation seam of heap_fail_after (heap.h), shared by heap_alloc and by
// the replacement operator new that the test binaries link: true while
// allocations may succeed, and then it counts one; false once they are used up.
bool allocation_allowed();

// Runs after every successful find first and find next, before the caller opens
// what was found, so that a test can swap the entry (a directory for a link, a
// file for a FIFO) without a race. nullptr turns it off.
struct SearchRecord;
void set_found_hook(void (*hook)(const SearchRecord& record));

// Forgets reported problems and every directory resolved so far, as a test
// does that changes the working directory between runs.
void reset_platform_state();

// The size of the blocks read from the host for text streams (text_stream.h)
// opened from now on (0: each stream's own, normally 128 KiB), so that small
// inputs cross block boundaries.
void set_text_block_bytes(std::size_t bytes);

// The size of the pieces that a large file is cut into for reading by several
// threads (text_piece_bytes in text_stream.h); 0: the usual 4 MiB.
void set_text_piece_bytes(std::size_t bytes);

// Runs before every read of a piece of a large file, on the thread that reads
// it, so that a test can change the file while its pieces are read. nullptr
// turns it off.
void set_piece_read_hook(void (*hook)(std::uint64_t offset));

// The size of the blocks that a source read twice (source_block_bytes in
// file_write.h) is read in from now on (0: the usual 1 MiB), so that small
// sources cross block boundaries.
void set_source_block_bytes(std::size_t bytes);

// The read from the host of a text stream's block that follows reads more
// successful ones fails, once, with error_number, as a disk that fails midway
// would. Negative reads turns it off.
void fail_text_read_after(long reads, int error_number);

// Runs at each step of the file writer (FileWriteStep in test_seams.h): a
// test swaps the directory for a link when the temporary file is about to be
// made, or sends a signal when it is about to be renamed.
void set_file_write_hook(void (*hook)(FileWriteStep step));

// Runs before a directory below a root is opened by its name in the one
// above (POSIX), so that a test can take it away between its listing and its
// open. nullptr turns it off.
void set_directory_open_hook(void (*hook)(std::string_view name));

// Runs on a thread that reads listings ahead of the walk (POSIX), before it
// opens a directory by its name in the one above, so that a test can swap the
// directory for a link after its parent's listing was read. nullptr turns it
// off.
void set_listing_ahead_hook(void (*hook)(std::string_view name));
