// Inside the platform only: standard output as people see it on a terminal
// (a POSIX terminal whose locale is UTF-8, a Windows console).
#pragma once

#include <string_view>

// Whether standard output is such a terminal; asked once a run. On POSIX a
// terminal whose locale is UTF-8, or whose LC_ALL, LC_CTYPE or LANG in force
// names UTF-8 when setlocale cannot set it (a locale not installed).
bool output_is_utf8_terminal();

// Text in UTF-8 to the terminal: as bytes on POSIX, as UTF-16 through the
// console's own call on Windows. A failure ends the program as every failed
// write to standard output does.
void write_to_terminal(std::string_view utf8);

// The host form on standard output, whatever it is: a console gets it through
// write_to_terminal, anything else as bytes.
void write_host_text(std::string_view utf8);

// The line end of the host's text files: LF, or CR LF on Windows.
std::string_view host_line_end();

// Whether the host's names are CP932 already (Windows) rather than bytes that
// are UTF-8 on most hosts today.
bool names_are_cp932();
