// Inside the platform only: the lines on standard error, each naming the
// program, for a host problem, a failed write or a note, with its path shown
// so that the line stays one; the lines a worker holds back; the problems a
// caller keeps; and their count, which decides the exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_problem.h"

// The name in front of every line; platform_start sets it.
void set_program_name(const char* program_name);

// "program: what: reason" on standard error; the exit status becomes 1. kind
// says what what names, for a caller that keeps the problems.
void report_host_problem(std::string_view what, int error_number,
                         ProblemKind kind = ProblemKind::file);

// "program: what: reason" for a problem that has no errno; status 1 too.
void report_host_problem_text(std::string_view what, std::string_view reason,
                              ProblemKind kind = ProblemKind::file);

// While kept is set, every problem this thread reports is also added to it, in
// the order reported: the walk hands them on to its caller so. nullptr stops it;
// the previous setting is returned.
std::vector<HostProblem>* keep_host_problems(std::vector<HostProblem>* kept);

// Windows only (host_report-win32.cpp): "program: what: reason" for a Windows
// error: the POSIX reason where one matches, the system's own message otherwise.
void report_windows_problem(std::string_view what, unsigned long code,
                            ProblemKind kind = ProblemKind::file);

// The same line for a failed write to standard output, then the end, status 1.
[[noreturn]] void fail_on_output(int error_number);

// "program: text" without allocating anything, for the end of a run that ran
// out of memory.
void write_program_line(std::string_view text);

// "program: text", one write, that changes no exit status: a note.
void write_program_note(std::string_view text);

// A host path as a line on standard error shows it, so that the line stays one
// line: LF, tab and CR as \n, \t and \r, the other bytes below 0x20 and 0x7F as
// \xHH (lower-case hex). Every other byte, a backslash too, stays as it is:
// DOS paths are full of backslashes. Host problems show their paths so.
std::string path_as_shown(std::string_view path);

// Problems reported on this thread from now on are appended to held, a line
// each, instead of being written (nullptr: written again). They count at once
// for the exit status; write_problem_lines writes them later.
void hold_problem_lines(std::string* held);
void write_problem_lines(const std::string& held);

// Whether any host problem was reported, and forgetting them (a test's new run).
bool host_problems_reported();
void forget_host_problems();

// How many host problems were reported so far (for the tests).
int host_problem_count();

// The reason of the last problem that this thread reported, empty once
// forgotten: for a caller that lists its problems besides the line on
// standard error.
std::string_view last_problem_reason();
void forget_last_problem();
