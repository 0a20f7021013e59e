// What MOXI makes of a conversion, found out before anything is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "moxi/kanji_table.h"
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

// The same two block by block, beside a SourceConversion: each block checked
// against the table as the conversion has grown it so far, which the later
// blocks only extend.
struct RoundTrip {
    std::unique_ptr<moxi::KanjiTable> table = std::make_unique<moxi::KanjiTable>();
    int loaded_records = -1;  // the records the table was loaded with
    int lines = 0;            // the lines checked, up to the end-of-file mark
    std::string refusal;      // the first line that would not come back
    int lf_lines = 0;         // lines that end in LF alone
    int first_lf_line = 0;
    char last_byte = '\n';  // the last one before the end-of-file mark
};

// The block as convert_block has just converted it.
void check_block_round_trip(RoundTrip& check, const SourceConversion& state,
                            std::string_view block);
// The same on its pieces: the table as the conversion had grown it by the
// block's end and its records, the block's source and converted text up to
// the end-of-file mark.
void check_piece_round_trip(RoundTrip& check, std::string_view table, int record_count,
                            std::string_view source, std::string_view converted);

// After the last block: the notes on what MOXI gives back otherwise.
std::vector<std::string> noted_differences(const RoundTrip& check, const SourceConversion& state);

}  // namespace zeb
