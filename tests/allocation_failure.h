// Every allocation of a program's run made to fail in turn.
#pragma once

#include <string>
#include <vector>

#include "tests/run_program.h"

// Runs the program once as it is, then again and again with the first, the
// second, ... allocation refused, until a run needs no more than it was
// allowed. Every refused run must end as running out of memory does: the
// output produced up to there, the program's own out-of-memory line, exactly
// "program: out of memory" on standard error, status 1; or, where the program
// has a way that needs less memory (its workers' work done by the main
// thread), write exactly what the complete run writes. Returns the standard
// output of each run that ended out of memory, in order.
std::vector<std::string> expect_every_allocation_failure_ends_the_run(
    const LinkedProgram& program, const std::vector<std::string>& arguments,
    const RunOptions& options);
