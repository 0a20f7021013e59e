// Inside the platform only: standard output as people see it on a terminal
// (a POSIX terminal whose locale is UTF-8, a Windows console).
#pragma once

#include <string_view>

// Whether standard output is such a terminal; asked once a run.
bool output_is_utf8_terminal();

// Text in UTF-8 to the terminal: as bytes on POSIX, as UTF-16 through the
// console's own call on Windows. A failure ends the program as every failed
// write to standard output does.
void write_to_terminal(std::string_view utf8);
