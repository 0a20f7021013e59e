// The rows of a block's lines that are listed as they stand or with their
// tabs expanded, assembled straight into the output buffer: the line ends
// found by masks a window of 64 bytes at a time, the number prefix kept as
// its digits and raised in place, the text and the line end copied, with no
// call per line. The bytes are the file's as they stand (CRs in place,
// nothing after a 0x1A); any other line is left to the line writer, which
// knows every rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "dunex/page_layout.h"
#include "platform/std_output.h"

namespace dunex {

// Which lines stand as they are, the same for every line of a run.
struct RowRules {
    bool numbered = true;
    std::int64_t tab_width = 0;  // > 0: a line's tabs are expanded
    std::int64_t widest = std::numeric_limits<std::int64_t>::max();  // a longer one folds
    bool ascii_only = false;     // a line with a byte above 0x7F is the line writer's
    std::int64_t page_rows = 0;  // > 0: every row counts on its page
};

// Writes the rows of the lines of bytes from its first on, as long as each
// ends in an LF within bytes, holds no CR but one right before its LF, no
// NUL (nor a byte above 0x7F where only ASCII is taken), is at most widest
// bytes as shown without its CR, and fewer than limit lines are listed; under
// page_rows each row is counted in pages, which heads every new page. Returns
// where it stopped: the start of the first line it did not write, or
// bytes.size().
std::size_t write_block_rows(std::string_view bytes, const RowRules& rules, LineNumber& number,
                             std::int64_t& listed, std::int64_t limit, PageLayout* pages = nullptr);

}  // namespace dunex
