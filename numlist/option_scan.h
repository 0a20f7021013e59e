// The options of the command line, wherever they stand, into ListingOptions.
#pragma once

#include <cstdint>

#include "numlist/numbered_display.h"

// Leading blanks, one sign, decimal digits, in 16-bit arithmetic that wraps;
// no digit gives 0.
std::int16_t read_number(const char* text);

// The 16-bit absolute value: -32768 stays -32768.
std::int16_t absolute_value(std::int16_t value);

// Fills options from every argument and returns the index of the first file
// argument: 1 plus the number of options counted, not the place of the first name.
int scan_options(int argc, char** argv, ListingOptions& options);
