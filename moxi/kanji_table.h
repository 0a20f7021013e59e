// The correspondence file: record n holds the text for placeholder number n.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text_stream.h"

namespace moxi {

constexpr int kanji_records = 1000;
constexpr int kanji_record_bytes = 30;

struct KanjiTable {
    char records[kanji_records][kanji_record_bytes];  // at most 29 bytes and a NUL each
    // The records read. Restoring never looks at it (a number past the last
    // record selects an empty one); it stays as the one word of what loading
    // found, which the checks of the loaders read.
    std::int16_t record_count;
};

// Reads the file as DOS text in pieces of at most 29 bytes through the next LF,
// one record each, a trailing LF removed. Records past the thousandth are read
// and dropped. False when the file cannot be opened; its absence reported
// when standard output is no terminal, or as when_missing says.
bool load_kanji_table(const char* name, KanjiTable& table,
                      WhenMissing when_missing = WhenMissing::report_off_terminal);

// The records that a table read again has past those of the table, added to
// it; the records it has stay as they are.
void add_new_records(KanjiTable& table, const KanjiTable& read_again);

// The table all zero, then filled from text cooked as DOS delivers the file
// (a CR before an LF dropped, nothing past a 0x1A): pieces of at most 29 bytes
// through the next LF, one record each, a trailing LF removed.
void split_kanji_records(std::string_view text, KanjiTable& table);

// The text of record n; empty for a number without a record.
std::string_view record_text(const KanjiTable& table, int n);

}  // namespace moxi
