// Files a program writes (ZEB's correspondence file), and its standard input
// and output taken as plain bytes, with no DOS text cooking.
#pragma once

#include <string>
#include <string_view>

// Writes the bytes to the file the DOS path names, whole or not at all: an
// existing regular file found without regard to ASCII case is replaced, a new
// one takes the last component as typed. The bytes go to a temporary file in
// the same directory that is renamed over the name once complete; the mode is
// 0666 less the umask. A failure is reported on standard error: false.
bool write_file(std::string_view path, std::string_view bytes);

// All of standard input, every byte as it stands. A read error is reported on
// standard error: false, with the bytes read up to it.
bool read_standard_input(std::string& bytes);

// The bytes on standard output exactly as they are (no LF becomes CR LF). A
// failed write is reported and ends the program with status 1.
void write_standard_output(std::string_view bytes);
