// The designed report: the header, one row of the five counts per counted
// file in list order, and the total row.
#pragma once

#include "vimro/file_list.h"
#include "vimro/line_count.h"

namespace vimro {

// The header, one row per entry in list order, and the total row.
void report_line_counts(const FileList& list);

}  // namespace vimro
