// Inside the platform only: the host's open files as the portable services use
// them (a handle, a read, a write, a close), the standard streams, the reason
// texts of host errors and the local time. One -posix and one -win32 file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// A descriptor on POSIX, a HANDLE on Windows; -1 for none.
using HostHandle = std::intptr_t;
constexpr HostHandle no_handle = -1;

HostHandle standard_handle(int which);  // 0, 1, 2

// Bytes read, 0 at the end, -1 with an errno value in error_number; a
// directory gives EISDIR, an interrupted read is retried.
std::ptrdiff_t read_handle(HostHandle handle, char* into, std::size_t length, int& error_number);

// The same at a byte offset of a file, leaving its position alone, so that
// threads can read one file at several offsets at once; EOF gives 0.
std::ptrdiff_t read_handle_at(HostHandle handle, std::uint64_t offset, char* into,
                              std::size_t length, int& error_number);

// All of the bytes, or false with an errno value in error_number.
bool write_handle(HostHandle handle, const char* bytes, std::size_t length, int& error_number);

// All of the bytes at a byte offset of a file, leaving its position alone.
bool write_handle_at(HostHandle handle, std::uint64_t offset, const char* bytes, std::size_t length,
                     int& error_number);

void close_handle(HostHandle handle);

// Whether a read of the handle would wait now: a pipe or a terminal with no
// bytes ready. A file never waits; a handle the host cannot ask is taken as
// one that would.
bool handle_would_block(HostHandle handle);

// What tells one version of an open file from another: its size and the time
// of its last change (POSIX the status change, Windows the last write); false
// when the host cannot tell.
bool handle_version(HostHandle handle, std::uint64_t& size, std::int64_t& changed);

// Standard output, when it is a pipe, gets a large buffer where the host
// allows it, so that the reader takes big blocks; standard input the same,
// so that its writer gives big blocks.
void enlarge_output_pipe();
void enlarge_input_pipe();

// The reason as the host words it, for an errno value.
const char* error_reason(int error_number);

// The host's local time of a time in seconds since 1970; false when it has none.
bool local_time(std::int64_t seconds, std::tm& local);
