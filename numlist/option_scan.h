// The options of the command line, wherever they stand, into ListingOptions.
#pragma once

#include <cstdint>

#include "numlist/numbered_display.h"

namespace dunex {

// Fills options from every argument and returns the index of the first file
// argument: 1 plus the number of options counted, not the place of the first name.
int scan_options(int argc, char** argv, ListingOptions& options);

}  // namespace dunex
