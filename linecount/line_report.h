// Every line of every collected file sorted into statement, comment line or
// blank line, and the report of the five counts per file and in total.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linecount/file_list.h"
#include "platform/text_stream.h"

// 16-bit counters: they wrap, and print as signed numbers.
struct LineCounts {
    std::int16_t total_lines = 0;
    std::int16_t statements = 0;
    std::int16_t comment_lines = 0;
    std::int16_t commented_statements = 0;
    std::int16_t blank_lines = 0;
};

enum class LineClass { statement, comment_line, blank_line };

struct LineKind {
    LineClass line_class;
    bool commented;  // a statement that holds a ";"
};

// The line as the reader delivered it; the examined text ends at its first NUL.
LineKind classify_line(const char* line, std::size_t length);

void count_line(LineCounts& counts, LineKind kind);
void add_counts(LineCounts& total, const LineCounts& counts);

// Reads one file through stream in pieces of at most 1023 bytes, each counted
// as a line; false when the file could not be opened.
bool count_file_lines(const char* path, TextStream& stream, LineCounts& counts);

// The header, one row per entry in list order, and the total row.
void report_line_counts(const FileList& list);
