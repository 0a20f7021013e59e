// The notes of the filters that take a table name and then read standard
// input (MOXI, ZEB), for what a person would otherwise not see: a usage text
// that went into a file, arguments passed over, input awaited from the terminal.
#pragma once

#include <string_view>

// After the usage text, written because no table was named: when standard
// output is not a terminal, a note says where the text went.
void note_usage_not_shown();

// For the arguments after the table, which are ignored: a note naming them,
// and, when standard input is a terminal, that the input is read from it.
void note_ignored_after_table(int argc, char** argv, int table_index);
