// One file argument: split, then its directory and every directory below it
// searched, each found file listed after a form feed and its header.
#pragma once

#include <string>
#include <string_view>

#include "dunex/numbered_display.h"
#include "platform/walk_exclude.h"

namespace dunex {

struct PathParts {
    std::string drive;      // "A:" or empty
    std::string directory;  // without drive and trailing backslash, or empty
    std::string name;       // wildcards kept
    std::string extension;  // without its dot, or empty
};

// "\" (unless the second byte of a Shift-JIS character), "/" and ":" separate;
// the extension is what follows the last dot of the last component. Second
// bytes are found by classifying the bytes as Shift-JIS from the first on, in
// every text: dunex's arguments are DOS names, and its headers show the parts
// as split so. vimro's split_argument knows no double-byte characters (its
// report keeps its old split), and the platform's parse_dos_path reads a valid
// UTF-8 text as UTF-8, since it resolves what the host stores.
PathParts split_path(std::string_view argument);

// With excludes, an excluded directory below the argument's is not entered.
void list_file_argument(std::string_view argument, const ListingOptions& options,
                        ListingState& state, WalkExcludes* excludes = nullptr);

}  // namespace dunex
