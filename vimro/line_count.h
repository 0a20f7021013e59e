// Lines sorted into statement, comment line or blank line and counted: a
// block of a file's bytes at a time, a whole file through a stream, the same
// on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text_stream.h"
#include "vimro/block_classify.h"

namespace vimro {

// Exact counts, printed in full.
struct LineCounts {
    std::int64_t total_lines = 0;
    std::int64_t statements = 0;
    std::int64_t comment_lines = 0;
    std::int64_t commented_statements = 0;
    std::int64_t blank_lines = 0;
};

void add_counts(LineCounts& total, const LineCounts& counts);

// Reads one file through stream and counts every line of it, of any length,
// once; false when the file could not be opened.
bool count_file_lines(const char* path, TextStream& stream, LineCounts& counts);

// The same for a file opened already (on another thread, perhaps), which it
// closes; false when it is a directory. size is what its status gave: no byte
// past it is read, nor is its end looked for once it is read.
bool count_opened_file(TextStream& stream, OpenedFile& file, std::uint64_t size,
                       LineCounts& counts);

// A piece of a file cut for several threads: the lines that begin at byte
// begin or later and before byte end (none: to the file's end), read by
// reader at their offsets in file, which stays open for the other pieces. The
// counts of a file's pieces add up to its own, up to the piece whose text
// ended at a 0x1A (ended set): no later one counts. The line that begin
// stands in belongs to the piece before, and the piece's last line is read
// through its LF wherever that stands. No byte at size or after it is read,
// size being the file's as it was taken once for all of its pieces: a piece
// that meets the file's end before it sets cut_short (the file shrank under
// it). False when a read failed.
constexpr std::uint64_t to_the_end = ~std::uint64_t{0};
bool count_piece(TextStream& reader, const TextStream& file, std::uint64_t begin, std::uint64_t end,
                 std::uint64_t size, BlockCounts& counts, bool& ended, bool& cut_short);

// A piece's counts added to a file's.
void add_block_counts(LineCounts& counts, const BlockCounts& block);

// The block that stream counts with, allocated now rather than at its first
// read (text_reserve_block).
void reserve_counting_block(TextStream& stream);

}  // namespace vimro
