// A correspondence file that is there already, loaded as MOXI loads it, so
// that a new source's identifiers extend it without moving a number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zeb {

struct TableIdentifier {
    std::string_view text;  // a view into the table's bytes
    int first_record;
};

struct LoadedTable {
    std::string_view bytes;                    // the file as it stands, kept byte for byte
    bool needs_line_end = false;               // its last line has none: CR LF goes first
    std::vector<TableIdentifier> identifiers;  // in table order, each once
    int record_count = 0;                      // as MOXI counts them once the line end is there
    // Empty when ZEB can extend it; else why not, naming the table's line.
    std::string refusal;
};

// Each line is one identifier with the records that MOXI's loading takes for
// it: a line longer than 28 bytes takes the records after its first too. A
// line that stands twice keeps the numbers of its first. A line that MOXI
// would not give back whole (a NUL, a 0x1A, past the 1000th record) is refused.
LoadedTable load_table(std::string_view bytes);

}  // namespace zeb
