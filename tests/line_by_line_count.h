// The line-by-line counter that vimro's blockwise counts
// (vimro/block_classify.h) are proved against: a line classified whole, or
// streamed a piece of text at a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "vimro/line_count.h"

namespace vimro {

enum class LineClass { statement, comment_line, blank_line };

struct LineKind {
    LineClass line_class;
    bool commented;  // a statement that holds a ";"
};

// A whole line; the examined text ends at its first NUL.
LineKind classify_line(const char* line, std::size_t length);

void count_line(LineCounts& counts, LineKind kind);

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

// Counts the lines of the next bytes of a text with every CR dropped, which
// may end inside a line; count_text_end counts a last line without LF.
void count_text(LineScan& scan, std::string_view bytes, LineCounts& counts);
void count_text_end(LineScan& scan, LineCounts& counts);

}  // namespace vimro
