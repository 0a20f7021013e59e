// Placeholders "_KNJ_" plus three bytes replaced by the texts of their records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kanjirestore/kanji_table.h"

// The number in the (at most) three bytes after the "_KNJ_" at p: blanks and
// tabs skipped, one sign, digits; no digit gives 0.
std::int16_t placeholder_number(std::string_view line, std::size_t p);

// Where the next "_KNJ_" of the line starts at or after from, or npos.
std::size_t find_placeholder(std::string_view line, std::size_t from);

// The line with every placeholder replaced, the first standing at first (or
// npos for none); the search runs over the input only.
void restore_line(std::string_view line, std::size_t first, const KanjiTable& table,
                  std::string& output);

// Standard input to standard output, line by line, each line restored.
void restore_input(const KanjiTable& table);
