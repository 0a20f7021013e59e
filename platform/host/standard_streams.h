// Inside the platform only: what standard input and standard output are: a
// terminal (a console on Windows; mintty is a pipe there), a file, a pipe.
// The services ask it only for the notes a person at a terminal needs.
#pragma once

#include <cstddef>

enum class StreamKind { terminal, file, pipe, other };

StreamKind standard_output_kind();
bool standard_input_is_terminal();

// The bytes standard input holds from where it stands, when it is a file whose
// size the host tells; else 0.
std::size_t standard_input_bytes_left();

// How a person ends the input typed at a terminal: "Ctrl-D" on POSIX,
// "Ctrl-Z and Enter" in a Windows console.
extern const char end_of_typed_input[];
