// Test-only hooks of the platform: the programs never call these. Declarations
// only; each is defined in the .cpp file of what it hooks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// After this many more successful allocations every one fails; a negative
// count turns failures off again. It counts heap_alloc (heap.h), and in the
// test binaries that link tests/failing_new.cpp every operator new too.
void heap_fail_after(long allocations);

// Whether an allocation has been refused since heap_fail_after: a run that
// went on without it took a way that needs less memory.
bool allocation_was_refused();

// Gives back every block of heap_alloc; nothing allocated before may be used after.
void heap_release_all();

// The allocation seam of heap_fail_after (heap.h), shared by heap_alloc and by
// the replacement operator new that the test binaries link: true while
// allocations may succeed, and then it counts one; false once they are used up.
bool allocation_allowed();

// Standard output (std_output.h) is collected in memory until capture ends.
void out_capture_begin();
std::string out_capture_end();

// Like out_capture_begin, but the bytes are collected as a UTF-8 terminal
// would be sent them; out_capture_end ends it.
void out_capture_as_terminal_begin();

// Runs after every successful find first and find next, before the caller opens
// what was found, so that a test can swap the entry (a directory for a link, a
// file for a FIFO) without a race. nullptr turns it off.
struct SearchRecord;
void set_found_hook(void (*hook)(const SearchRecord& record));

// Forgets reported problems and every directory resolved so far, as a test
// does that changes the working directory between runs.
void reset_platform_state();

// How many host problems (host.h) were reported so far.
int host_problem_count();

// The size of the blocks read from the host for text streams (text_stream.h)
// opened from now on (0: each stream's own, normally 128 KiB), so that small
// inputs cross block boundaries.
void set_text_block_bytes(std::size_t bytes);

// The read from the host of a text stream's block that follows reads more
// successful ones fails, once, with error_number, as a disk that fails midway
// would. Negative reads turns it off.
void fail_text_read_after(long reads, int error_number);

// Where the file writer (file_write.h) stands when its hook runs: the
// directory is resolved and locked and the temporary file about to be made
// (a test swaps the directory for a link there), or the temporary file is
// written and about to be renamed (a test sends a signal there).
enum class FileWriteStep { creating, renaming };
void set_file_write_hook(void (*hook)(FileWriteStep step));

// Takes the lock of the directory that the DOS path's file stands in, as a
// run of ZEB on that file would, and holds it until released, so that the
// runs a test starts meanwhile must wait for it. False when it cannot be taken.
bool hold_directory_lock(std::string_view dos_path);
void release_directory_lock();
