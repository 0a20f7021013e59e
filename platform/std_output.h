// Standard output as a DOS text stream: every LF goes out as CR LF, every other
// byte (a CR too) unchanged. Buffered in large blocks, flushed by dos_exit.
// On a terminal whose locale is UTF-8 every line is shown in UTF-8 (see
// platform/utf8.h); files and pipes get the bytes as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

void out_write(const char* bytes, std::size_t length);
void out_text(std::string_view text);
void out_byte(char byte);

// printf's behaviour for the conversions the programs use: %d, %s and %c with
// an optional "-" flag and a field width, and %%.
void out_printf(const char* format, ...);

// Writes the text and then one line end of its own.
void write_line(std::string_view text);

// A signed decimal number right-justified in width columns, as "%4d" writes it.
void out_decimal(int value, int width);

// Everything written so far goes out now. On a UTF-8 terminal a character
// that this cuts shows as U+FFFD.
void out_flush();

// A host text, such as a --help text, as it is: LF line ends, no translation.
void out_host_text(std::string_view text);

// Test seam: output is collected in memory until capture ends.
void out_capture_begin();
std::string out_capture_end();
