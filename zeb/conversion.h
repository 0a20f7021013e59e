// The conversion MOXI undoes: every kanji identifier of a Shift-JIS assembler
// source replaced by placeholders, and the correspondence file that restores it.
#pragma once

#include <string>
#include <string_view>

#include "zeb/loaded_table.h"

namespace zeb {

constexpr int max_records = 1000;

struct Conversion {
    std::string converted;
    // The whole table: the loaded one's bytes as they stood, then one new
    // identifier a line, CR LF, in number order.
    std::string table;
    int record_count = 0;  // the whole table's
    // Empty when converted; else why not, one line that names the line number.
    std::string refusal;
};

// The records MOXI's loading makes of a table line of this many bytes.
int records_for(std::size_t identifier_bytes);

// A kanji identifier is a maximal run of identifier characters holding one that
// is not ASCII; comments and quoted strings stay as they are. Distinct
// identifiers take record numbers in order of first appearance, one
// placeholder a record, so that one longer than 28 bytes comes back whole.
// An identifier the table holds keeps its numbers; a new one takes the next.
// More than 1000 records in all is refused with the counts, once the whole
// source is scanned, before anything is converted.
Conversion convert_source(std::string_view source, const LoadedTable& table = LoadedTable());

}  // namespace zeb
