// Test seams: what only the tests and fuzzers call. Each is defined in the file
// of what it hooks.
#pragma once

#include "platform/dir_search.h"

// Runs after every successful find first and find next, before the caller opens
// what was found, so that a test can swap the entry (a directory for a link, a
// file for a FIFO) without a race. nullptr turns it off.
void set_found_hook(void (*hook)(const SearchRecord& record));
