// Used inside the platform only: the lines on standard error, each naming the
// program, for a host problem, a failed write or a note, and the count of the
// problems that decides the exit status.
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

// The same line for a failed write to standard output, then the end, status 1.
[[noreturn]] void fail_on_output(int error_number);

// "program: text" without allocating anything, for the end of a run that ran
// out of memory.
void write_program_line(std::string_view text);

// Whether any host problem was reported, and forgetting them (a test's new run).
bool host_problems_reported();
void forget_host_problems();

// The reason of the last problem that this thread reported, empty once
// forgotten: for a caller that lists its problems besides the line on
// standard error.
const std::string& last_problem_reason();
void forget_last_problem();
