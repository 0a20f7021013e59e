// The process as DOS sees it: started once with its arguments, ended by
// dos_exit with a status that a host problem reported on the way (an
// unreadable directory, a file that vanished, a full disk) turns into a
// failure, or ended by the first allocation that fails; and the notes a
// program writes on standard error.
#pragma once

#include <string>
#include <string_view>

// Names the program in every line written to standard error, makes sure that
// descriptors 0, 1 and 2 are open, and makes every failed allocation end the
// program through end_out_of_memory. out_of_memory_line is the program's own
// text for that end, written on standard output; nullptr for none.
void platform_start(const char* program_name, const char* out_of_memory_line = nullptr);

// The arguments in the programs' own bytes: as they came on POSIX, converted
// from the wide command line to code page 932 on Windows (one that the code
// page cannot hold is reported and ends the program, status 1).
void platform_arguments(int& argc, char**& argv);

// Flushes standard output and ends the process. A status of 0 becomes 1 once a
// host problem has been reported, so that no failure looks like success.
[[noreturn]] void dos_exit(int status);

// The one end of every allocation that failed, wherever it was: the output so
// far is flushed, the program's own line follows, then "program: out of
// memory" on standard error, status 1. Allocates nothing. Inside
// run_unless_out_of_memory (worker_threads.h) it throws std::bad_alloc instead.
[[noreturn]] void end_out_of_memory();

// Replaces the program's own out-of-memory line given to platform_start, for
// an output in which it does not belong; nullptr for none.
void set_out_of_memory_line(const char* out_of_memory_line);

// A note on standard error, "program: text", that changes no exit status.
void write_note(std::string_view text);

// What the run's one note on names shown approximately in Shift-JIS gives as
// the way to see them exactly: "--utf8 shows them exactly" unless the
// program has more.
void set_exact_names_way(const char* way);

// A host path as a line on standard error shows it (path_as_shown,
// host/host_report.h), so that the line stays one line: a note that names a
// path shows it as host problems show theirs.
std::string path_for_message(std::string_view path);
