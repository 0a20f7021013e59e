// A source read block by block, each block whole lines, so that no source is
// held whole however large it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_write.h"
#include "zeb/conversion.h"
#include "zeb/identifier_chars.h"
#include "zeb/loaded_table.h"
#include "zeb/round_trip.h"

namespace zeb {

struct SourceBlocks {
    SourceFile* file = nullptr;
    std::size_t block_bytes = 0;  // the size a reading starts with
    std::string buffer;           // a block's size, more only for a longer line
    std::size_t carried = 0;      // the bytes after the last block's last LF, kept at the front
    std::size_t carried_at = 0;   // where they stand in the buffer
    std::uint64_t offset = 0;     // the next read's
    bool ended = false;
    bool failed = false;  // a read failed, and was reported
};

void start_blocks(SourceBlocks& blocks, SourceFile& file);
// From the first block again, in the buffer as the last reading left it.
void restart_blocks(SourceBlocks& blocks);

// The next block: the bytes up to and with the last LF that the buffer holds,
// or up to the end of the source; a line longer than the buffer grows it.
// A block is a view into the buffer, valid until the next call. False at the
// end and when a read failed.
bool next_block(SourceBlocks& blocks, std::string_view& block);

// A hash of a block, which tells a source that changed between two reads
// from the one read first.
std::uint64_t block_hash(std::string_view block);

// The encoding judged on the whole source, read from its start: false when a
// read failed. A Shift-JIS source stops the reading at its first block that is
// not UTF-8.
bool judge_source_encoding(SourceFile& file, SourceEncoding& encoding);

// The first reading of a source against the table as it stands: every
// refusal, every new identifier and the round trip, block by block, and the
// hash of each block, by which the second reading knows it reads the same.
struct FirstReading {
    SourceConversion conversion;
    RoundTrip round_trip;
    SourceBlocks blocks;
    std::vector<std::uint64_t> block_hashes;
    bool read = false;  // false when a read failed (reported)
};

// A source read once (a pipe): the converted text and the notes of each
// block staged as the first reading makes them, and written only once
// nothing is refused.
struct StagedText {
    SourceFile text;
    SourceFile notes;                    // one note a line; opened at the first note
    const FileUpdate* update = nullptr;  // the staging files' directory
    bool failed = false;                 // a staging write failed (reported)
};

// The refusal, when there is one, in conversion.result.refusal: what the
// source holds first, then a table of the other encoding (table_name as the
// user named it), then the first line that would not come back. With staged,
// the converted text goes there, and no block hash is kept.
void read_first(FirstReading& reading, SourceFile& source, SourceEncoding encoding,
                const LoadedTable& table, std::string_view table_name,
                StagedText* staged = nullptr);

}  // namespace zeb
