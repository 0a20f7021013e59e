// Inside the platform's Windows files only: code page 932 and UTF-16, long
// paths, the system's errors, and the directories as wide paths.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/host_problem.h"

// Code page 932 to UTF-16; false when a byte is no character of it.
bool cp932_to_wide(std::string_view text, std::wstring& wide);

// UTF-16 to code page 932 with no best-fit mapping; false when a character
// has no code in it (the used-default check), and then text holds a form with
// "?" in its place, for messages.
bool wide_to_cp932(std::wstring_view wide, std::string& text);

// An absolute path in the "\\?\" form that no MAX_PATH limits.
std::wstring long_path(const std::wstring& absolute);

// The errno value whose reason is the same, or 0 where there is none.
int errno_of_windows_error(unsigned long code);

// "program: what: reason" for a Windows error: the POSIX reason where one
// matches, the system's own message otherwise.
void report_windows_problem(std::string_view what, unsigned long code,
                            ProblemKind kind = ProblemKind::file);

// A directory of the table as an absolute wide path, without the "\\?\".
std::wstring wide_directory_path(int directory);

// The directory of the table at an absolute path, made on first use.
int directory_at_full_path(const std::wstring& full);
