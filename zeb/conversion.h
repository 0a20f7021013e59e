// The conversion MOXI undoes: every kanji identifier of a Shift-JIS assembler
// source replaced by placeholders, and the correspondence file that restores it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "zeb/identifier_chars.h"
#include "zeb/loaded_table.h"
#include "zeb/name_table.h"

namespace zeb {

constexpr int max_records = 1000;

struct Conversion {
    std::string converted;
    // The whole table: the loaded one's bytes as they stood, then one new
    // identifier a line, CR LF, in number order.
    std::string table;
    int record_count = 0;                                 // the whole table's
    SourceEncoding encoding = SourceEncoding::shift_jis;  // the source's, and the table's
    int first_name_line = 0;  // the line of the first kanji identifier, 0 when none
    // Empty when converted; else why not, one line that names the line number.
    std::string refusal;
    // Lines that assemble to other bytes than the source shows, one note each.
    std::vector<std::string> notes;
};

// The records MOXI's loading makes of a table line of this many bytes.
int records_for(std::size_t identifier_bytes);

// Judged once on the whole text: UTF-8 when it is valid UTF-8 and holds a
// byte past ASCII, else Shift-JIS (ASCII alone reads the same in both).
SourceEncoding judged_encoding(std::string_view text);

// Empty when a table of these bytes may take the identifiers the conversion
// found; else why not, naming the source's first identifier and the table's
// first line in the other encoding (table_name is the table as the user named
// it). A table in another encoding than the source's identifiers would give
// the same kanji a second number. A table in ASCII alone, or a source without
// a kanji identifier, goes with either.
std::string table_encoding_refusal(std::string_view table, std::string_view table_name,
                                   const Conversion& conversion);

// The DOS end-of-file mark: a 0x1A followed by nothing but CR, LF, 0x1A and
// NUL bytes (the rest of an old disk's last sector). npos when the source has
// none (or a 0x1A with text after it).
std::size_t end_mark_at(std::string_view source);

// A kanji identifier is a maximal run of identifier characters holding one that
// is not ASCII; comments and quoted strings stay as they are. Distinct
// identifiers take record numbers in order of first appearance, one
// placeholder a record, so that one longer than 28 bytes comes back whole.
// An identifier the table holds keeps its numbers; a new one takes the next.
// More than 1000 records in all is refused with the counts, once the whole
// source is scanned, before anything is converted.
// The source is read in its judged encoding, and the table takes its bytes.
// Strings are quoted as nasm, TASM and MASM quote them ('…', "…", `…`),
// MASM's and TASM's COMMENT blocks stay as they are, and the leading @ of a
// run stay in front of its placeholder. The source is
// converted up to its end-of-file mark; the mark and what follows go over.
// The whole source in one block; its encoding judged on it.
Conversion convert_source(std::string_view source, const LoadedTable& table = LoadedTable());

// The same conversion block by block, so that no source is held whole: each
// block is whole lines (the last may end without a line end), in order, and
// what crosses their ends (a COMMENT block, the line numbers, the end-of-file
// mark, the identifiers met) is carried here.
struct SourceConversion {
    // converted and notes hold the last block's only; table and the rest grow.
    Conversion result;
    // Of the last block: the bytes before the end-of-file mark, of the
    // converted text and of the source (all of them when it has none).
    std::size_t convertible_bytes = 0;
    std::size_t source_convertible_bytes = 0;
    std::deque<std::string> names;       // every identifier known: they stay where they are
    NameTable placeholders;              // its names view names
    int table_records = 0;               // the loaded table's
    int line_base = 1;                   // the line the next block starts on
    std::string comment_delimiter;       // inside a COMMENT block: its delimiter
    int placeholder_line = 0;            // where "_KNJ_" first stands, 0 when nowhere
    bool marked = false;                 // a 0x1A seen
    int mark_line = 0;                   // the first 0x1A's
    std::uint64_t bytes_after_mark = 0;  // the bytes after it
    bool text_after_mark = false;        // more than an old disk's padding after it
    int over_line = 0;                   // where the records first ran past the 1000
};

// The encoding is judged on the whole source first (judged_encoding of the
// whole equals every block being valid UTF-8 and one holding a byte past
// ASCII: no UTF-8 sequence holds a line end).
void start_conversion(SourceConversion& state, const LoadedTable& table, SourceEncoding encoding);
// False once the source is refused whatever follows: no more blocks needed.
bool convert_block(SourceConversion& state, std::string_view block);
// After the last block: the refusal, when there is one, with its line.
void finish_conversion(SourceConversion& state);
// The same conversion again from the source's first block, with the
// identifiers and the table it found: a second reading of the same blocks
// gives the same text, and adds nothing, so that it needs no more memory.
void restart_conversion(SourceConversion& state);

}  // namespace zeb
