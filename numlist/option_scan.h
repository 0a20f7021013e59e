// The options of the command line, wherever they stand, into ListingOptions.
#pragma once

#include <cstdint>

#include "numlist/numbered_display.h"

// Leading blanks, one sign, decimal digits: the absolute value of the number,
// exact; no digit gives 0, and a number too large for the counter gives the
// largest value, which no file reaches (no limit, no break).
std::int64_t read_number(const char* text);

// Fills options from every argument and returns the index of the first file
// argument: 1 plus the number of options counted, not the place of the first name.
int scan_options(int argc, char** argv, ListingOptions& options);
