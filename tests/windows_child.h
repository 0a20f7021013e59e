// Inside the tests' Windows files only: a child process started on the
// standard handles it is given, as both ways of running a program start one
// (run_program.h, piped_program.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Bytes of code_page (932 for the tests' own texts) in UTF-16.
std::wstring to_wide(const std::string& text, UINT code_page);

// A temporary file that a child inherits, holding bytes, read from its start;
// it goes when its last handle is closed.
HANDLE inherited_temporary_file(const std::string& bytes);

// The program started with in, out and err as its standard input, output and
// error (nullptr: none), its arguments converted from argument_code_page and
// quoted as the C runtime reads them back, in working_directory (empty: this
// process's; a drive alone: its root), with creation_flags (CREATE_SUSPENDED,
// or 0). Throws when it cannot start; the caller closes both handles.
PROCESS_INFORMATION start_child(const std::string& program,
                                const std::vector<std::string>& arguments, UINT argument_code_page,
                                const std::string& working_directory, HANDLE in, HANDLE out,
                                HANDLE err, DWORD creation_flags);
