// The start directory of a typed argument, checked before a walk searches it,
// and the note for a walk that found nothing: a DOS search that fails is no
// error, but a user who typed a path is told why the output is empty.
#pragma once

#include <string_view>
#include <vector>

#include "platform/host/host_problem.h"

// Whether the directory in front of the last component of the search path
// exists and is a directory. When not, "program: ./NOPE: reason" on standard
// error (the path as the host spells it) and the exit status becomes 1; with
// problems, the problem is added to them too, as a walk hands on its own.
bool check_start_directory(std::string_view search_path,
                           std::vector<HostProblem>* problems = nullptr);

// "program: no file matches ARGUMENT" on standard error; no status changes.
void note_no_match(std::string_view argument);
