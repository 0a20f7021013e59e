// Placeholders "_KNJ_" plus three bytes replaced by the texts of their
// records: found and read in a line, and restored in a line or in a stream of
// blocks whose ends may cut a placeholder or a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "moxi/kanji_table.h"

namespace moxi {

// The number in the (at most) three bytes after the "_KNJ_" at p: blanks and
// tabs skipped, one sign, digits; no digit gives 0. Only blanks and tabs: a
// placeholder lies inside a line of source text, where a CR or an LF ends the
// line and a VT or FF is text.
std::int16_t placeholder_number(std::string_view line, std::size_t p);

// Where the next "_KNJ_" of the line starts at or after from, or npos.
std::size_t find_placeholder(std::string_view line, std::size_t from);

// The line with every placeholder replaced, the first standing at first (or
// npos for none); the search runs over the input only.
void restore_line(std::string_view line, std::size_t first, const KanjiTable& table,
                  std::string& output);

// The bytes held back at a block's end because they may begin a placeholder,
// the last byte of the bytes before, and whether a line has begun that its LF
// has not yet ended.
struct RestoreScan {
    char carry[8];
    std::size_t carry_length = 0;
    char last_byte = '\0';
    bool line_open = false;
    const KanjiTable* table = nullptr;  // the table whose texts are measured:
    std::string_view texts[kanji_records];
    // and copied, each padded to one fixed size that is copied whole
    char padded[kanji_records][32];
    // When set, the restored bytes go here, not to the output: room for 4 bytes
    // for every byte restored, and 32 more.
    char* into = nullptr;
};

// The next bytes of the input, every CR still in them (LineEnds::keep_every_cr),
// restored to standard output (or into scan.into) as the lines of the input cooked with a CR
// before an LF dropped would be: lines of any length stream through, and a
// placeholder that the bytes' end cuts is carried. restore_text_end ends the
// input, a last line without LF with a line end.
void restore_text(RestoreScan& scan, std::string_view bytes, const KanjiTable& table);
void restore_text_end(RestoreScan& scan, const KanjiTable& table);

// Of the placeholders that restore_text(scan, bytes) would restore now (the
// scan's carry completed first; one that the bytes' end cuts is left for the
// next bytes), or restore_text_end when at_end (bytes empty): how many have
// no record among the first loaded, and whether any of those numbers could
// still get one (0 to 999). The scan is not changed.
struct UnrecordedPlaceholders {
    std::size_t count = 0;
    bool awaited = false;
};
UnrecordedPlaceholders unrecorded_placeholders(const RestoreScan& scan, std::string_view bytes,
                                               bool at_end, int loaded);

}  // namespace moxi
