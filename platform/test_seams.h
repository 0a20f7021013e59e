// The few places where a test reaches into the services. The installed
// programs link no_test_seams.cpp, where each seam asks nothing and changes
// nothing; the tests' binaries link testing.cpp, where each seam asks the
// hooks that testing.h sets. So no hook ships.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct SearchRecord;

// Where the file writer (file_write.h) stands when its seam runs: the
// directory is resolved and locked and the temporary file about to be made,
// or the temporary file is written and about to be renamed.
enum class FileWriteStep { creating, renaming };

// heap_alloc asks it before every allocation: false refuses this one.
bool seam_allocation_allowed();
// After every successful find first and find next, before the caller opens
// what was found.
void seam_entry_found(const SearchRecord& record);
// The size of the blocks a text stream opened now reads, and of the pieces a
// large file is cut into; 0: the stream's own.
std::size_t seam_text_block_bytes();
std::size_t seam_text_piece_bytes();
// Before every read of a text stream's block from the host: true fails this
// read with error_number.
bool seam_text_read_fails(int& error_number);
// Before every read of a piece of a large file, at its offset.
void seam_piece_read(std::uint64_t offset);
void seam_file_write_step(FileWriteStep step);
// The size of the blocks a source read twice is read in (file_write.h); 0:
// the usual one.
std::size_t seam_source_block_bytes();
// Before a directory below a root is opened by its name in the one above.
void seam_directory_open(std::string_view name);
// On a thread that reads listings ahead of the walk, before it opens a
// directory by its name in the one above.
void seam_listing_ahead_open(std::string_view name);
