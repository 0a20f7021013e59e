// Test-only hooks of the platform: the programs never call these. Declarations
// only; each is defined in the .cpp file of what it hooks.
#pragma once

// The allocation seam of heap_fail_after (heap.h), shared by heap_alloc and by
// the replacement operator new that the test binaries link: true while
// allocations may succeed, and then it counts one; false once they are used up.
bool allocation_allowed();

// Like out_capture_begin, but the bytes are collected as a UTF-8 terminal
// would be sent them; out_capture_end ends it.
void out_capture_as_terminal_begin();

// Runs after every successful find first and find next, before the caller opens
// what was found, so that a test can swap the entry (a directory for a link, a
// file for a FIFO) without a race. nullptr turns it off.
struct SearchRecord;
void set_found_hook(void (*hook)(const SearchRecord& record));

// The read from the host of a text stream's block that follows reads more
// successful ones fails, once, with error_number, as a disk that fails midway
// would. Negative reads turns it off.
void fail_text_read_after(long reads, int error_number);
