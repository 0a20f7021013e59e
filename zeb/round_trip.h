// What MOXI makes of a conversion, found out before anything is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zeb/conversion.h"

namespace zeb {

// Loads the table as MOXI loads it and restores the converted text line by
// line as MOXI does, in memory. Empty when every line comes back as the source
// has it; else why not, one line naming the first line that would differ.
std::string check_round_trip(std::string_view source, const Conversion& conversion);

// Where MOXI's output differs from the source although every line comes back:
// LF line ends (MOXI writes CR LF), a last line without a line end (MOXI ends
// it), the end-of-file mark (MOXI stops there). One note each.
std::vector<std::string> noted_differences(std::string_view source);

}  // namespace zeb
