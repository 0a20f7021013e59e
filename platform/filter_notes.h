// The notes of the filters that take a table name and then read standard
// input (MOXI, ZEB), for what a person would otherwise not see: a usage text
// that went into a file, arguments passed over, input awaited from the terminal.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/host_options.h"

// After the usage text, written because no table was named: when standard
// output is not a terminal, a note says where the text went.
void note_usage_not_shown();

// For the designed arguments after the table, which are ignored: a note for
// each host option among them (and its value) that it goes in front, one
// naming the others, and, when standard input is a terminal, that the input
// is read from it.
void note_ignored_after_table(const HostCommandLine& line, int table_index);

// A table that a filter reads again as it changes must be a regular file: a
// pipe would be read once, and would hold the run until a writer opens it.
void note_table_not_regular(std::string_view table);

// At the end of a filter that read its table again as it changed: how many
// placeholders found no record, and whether the table was there at all. No
// note when there was a table and every placeholder had its record.
void note_placeholders_without_record(std::string_view table, std::size_t count, bool table_seen);
