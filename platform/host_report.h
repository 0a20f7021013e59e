// Used inside the platform only: the one line on standard error for a host problem.
#pragma once

#include <string>
#include <string_view>

// "program: what: reason" on standard error; the exit status becomes 1.
void report_host_problem(std::string_view what, int error_number);

// "program: what: reason" for a problem that has no errno; status 1 too.
void report_host_problem_text(std::string_view what, std::string_view reason);

// The same line for a failed write to standard output, then the end, status 1.
[[noreturn]] void fail_on_output(int error_number);

// The reason of the last problem that this thread reported, empty once
// forgotten: for a caller that lists its problems besides the line on
// standard error.
const std::string& last_problem_reason();
void forget_last_problem();
