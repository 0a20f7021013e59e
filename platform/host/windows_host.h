// Inside the platform's Windows files only: code page 932 and UTF-16, long
// paths, and the errno values of the system's errors.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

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

// A regular file on a disk (no directory, reparse point or device), with its
// information filled in: what a found file or a written table must be.
bool is_regular_disk_file(HANDLE file, BY_HANDLE_FILE_INFORMATION& information);
