// The report of the counted files in the form chosen for the run: one loop
// over the files as they are counted (on the workers or alone) writes the
// designed report's header, rows and total row, or the forms for programs.
#pragma once

#include <vector>

#include "platform/host/host_problem.h"
#include "vimro/counted_files.h"
#include "vimro/file_list.h"
#include "vimro/report_forms.h"

namespace vimro {

// Counts every file of the list and writes the header, one row per file that
// was read in list order, and the total, in form; JSON lists after the total
// the walk's problems, then the files that could not be read. The files that
// counting was handed as the walk found them are taken from it; every other
// one is counted here in its turn.
void report_line_counts(const FileList& list, ReportForm form,
                        const std::vector<HostProblem>& walk_problems = {},
                        FileCounting* counting = nullptr);

}  // namespace vimro
