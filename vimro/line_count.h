// Lines sorted into statement, comment line or blank line and counted: a
// block of a file's bytes at a time, a whole file through a stream, the same
// on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text_stream.h"

namespace vimro {

// Exact counts, printed in full.
struct LineCounts {
    std::int64_t total_lines = 0;
    std::int64_t statements = 0;
    std::int64_t comment_lines = 0;
    std::int64_t commented_statements = 0;
    std::int64_t blank_lines = 0;
};

enum class LineClass { statement, comment_line, blank_line };

struct LineKind {
    LineClass line_class;
    bool commented;  // a statement that holds a ";"
};

// A whole line; the examined text ends at its first NUL.
LineKind classify_line(const char* line, std::size_t length);

void count_line(LineCounts& counts, LineKind kind);
void add_counts(LineCounts& total, const LineCounts& counts);

// What is known of the line being read when a block ends inside it: the line
// is classified as it streams, never held in memory.
enum class LinePhase {
    line_start,  // no byte of the line yet
    blanks,      // only blanks so far
    statement,   // a statement without ";" so far, its first NUL not reached
    settled      // the class is known: the rest of the line is skipped
};

struct LineScan {
    LinePhase phase = LinePhase::line_start;
    LineKind kind{LineClass::blank_line, false};
};

// The line-by-line counter: counts the lines of the next bytes of a text
// with every CR dropped, which may end inside a line; count_text_end counts a
// last line without LF. Files are counted blockwise (vimro/block_classify.h);
// this one is what the blockwise counts are proved against.
void count_text(LineScan& scan, std::string_view bytes, LineCounts& counts);
void count_text_end(LineScan& scan, LineCounts& counts);

// Reads one file through stream and counts every line of it, of any length,
// once; false when the file could not be opened.
bool count_file_lines(const char* path, TextStream& stream, LineCounts& counts);

// The same for a file opened already (on another thread, perhaps), which it
// closes; false when it is a directory.
bool count_opened_file(TextStream& stream, OpenedFile& file, LineCounts& counts);

// The block that stream counts with, allocated now rather than at its first
// read (text_reserve_block).
void reserve_counting_block(TextStream& stream);

}  // namespace vimro
