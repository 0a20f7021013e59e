// One file argument: split, then its directory and every directory below it
// searched, each found file listed after a form feed and its header.
#pragma once

#include <string>
#include <string_view>

#include "numlist/numbered_display.h"

namespace dunex {

struct PathParts {
    std::string drive;      // "A:" or empty
    std::string directory;  // without drive and trailing backslash, or empty
    std::string name;       // wildcards kept
    std::string extension;  // without its dot, or empty
};

// "\" (unless the second byte of a Shift-JIS character), "/" and ":" separate;
// the extension is what follows the last dot of the last component.
PathParts split_path(std::string_view argument);

void list_file_argument(std::string_view argument, const ListingOptions& options,
                        ListingState& state);

}  // namespace dunex
