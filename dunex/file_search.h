// One file argument of dunex taken apart into drive, directory, name and
// extension, and walked: its directory and every directory below it searched
// for the name, each file found handed on, in the walk's order, to be listed
// under its header.
#pragma once

#include <string>
#include <string_view>

#include "dunex/numbered_display.h"
#include "platform/walk_rules.h"

namespace dunex {

struct PathParts {
    std::string drive;      // "A:" or empty
    std::string directory;  // without drive and trailing backslash, or empty
    std::string name;       // wildcards kept
    std::string extension;  // without its dot, or empty
};

// "\", "/" and ":" separate, never a byte inside a character: the argument is
// split into characters by its own encoding (UTF-8 when it is valid UTF-8,
// Shift-JIS pairs otherwise), so that the last byte of a UTF-8 ド (0x89, a
// Shift-JIS lead byte) leaves the "\" after it alone. The extension is what
// follows the last dot of the last component.
PathParts split_path(std::string_view argument);

// With rules, the walk keeps them: an excluded directory below the argument's
// is not entered, nor one deeper than they allow.
// False when the search found no file although its start directory is there
// (a missing one is told of here): the caller says so, or knows better why.
bool list_file_argument(std::string_view argument, const ListingOptions& options,
                        ListingState& state, WalkRules* rules = nullptr);

}  // namespace dunex
