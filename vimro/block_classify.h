// The lines of a text sorted into statements, comment lines and blank lines a
// block at a time, from masks of the bytes that matter, with no call and no
// branch per line. It reads the file's bytes as they stand: a CR is dropped
// wherever it stands, 0x1A ends the text, a NUL ends a line's examined part.
#pragma once

#include <cstdint>
#include <string_view>

namespace vimro {

// What a block leaves for the next one.
struct BlockScan {
    bool before_first_byte = true;  // the line has had only blanks and CRs so far
    bool blank_seen = false;        // ... and a blank among them: it is a line of its own
    bool statement_open = false;    // a statement without ";" so far, its first NUL not reached
    bool ended = false;             // a 0x1A was read: nothing after it counts
};

// Every line is counted by the block that holds its first byte other than a
// blank or a CR (a last line of blanks alone, by classify_block_end).
// Statements are the lines of no other class.
struct BlockCounts {
    std::uint64_t lines = 0;
    std::uint64_t comment_lines = 0;
    std::uint64_t blank_lines = 0;
    std::uint64_t commented_statements = 0;
};

// Counts the next bytes of a text, which may begin or end inside a line;
// false once the text has ended at a 0x1A, when no later block counts. It
// takes the best form this processor and build have.
bool classify_block(BlockScan& scan, std::string_view bytes, BlockCounts& counts);
// The last line without LF, when it holds nothing but blanks.
void classify_block_end(BlockScan& scan, BlockCounts& counts);

// How the masks are made and counted: byte compares, for processors without
// SSE2; SSE2 16 bytes at a time, with or without POPCNT; AVX2 32 bytes at a
// time; AVX-512 64. Each gives the same counts.
enum class VectorForm { portable, sse2, sse2_popcnt, avx2, avx512 };

VectorForm best_vector_form();
bool vector_form_usable(VectorForm form);
// classify_block in a usable form of the caller's choice.
bool classify_block_as(VectorForm form, BlockScan& scan, std::string_view bytes,
                       BlockCounts& counts);
bool classify_block_portable(BlockScan& scan, std::string_view bytes, BlockCounts& counts);

}  // namespace vimro
