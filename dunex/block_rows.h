// The rows of a block's lines that are listed as they stand, assembled
// straight into the output buffer: the line ends found by masks a window of
// 64 bytes at a time, the number prefix kept as its digits and raised in
// place, the text and the line end copied, with no call per line. The bytes
// are the file's as they stand (CRs in place, nothing after a 0x1A); any
// other line is left to the line writer, which knows every rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/std_output.h"

namespace dunex {

// Which lines stand as they are, the same for every line of a run.
struct RowRules {
    bool numbered = true;
    bool tabs_expand = false;  // a line with a TAB is expanded first
    std::int64_t widest = std::numeric_limits<std::int64_t>::max();  // a longer one folds
};

// Writes the rows of the lines of bytes from its first on, as long as each
// ends in an LF within bytes, holds no CR but one right before its LF, no NUL
// (nor a TAB that expands), is at most widest bytes without its CR, and fewer
// than limit lines are listed. Returns where it stopped: the start of the
// first line it did not write, or bytes.size().
std::size_t write_block_rows(std::string_view bytes, const RowRules& rules, LineNumber& number,
                             std::int64_t& listed, std::int64_t limit);

}  // namespace dunex
