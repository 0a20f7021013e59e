// One file argument of dunex taken apart into drive, directory, name and
// extension, and walked: its directory and every directory below it searched
// for the name, each file found handed on, in the walk's order, to be listed
// under its header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dunex/listed_files.h"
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

// The directories that the last walk entered, in the order it entered them,
// for the next argument that starts at the same directory under the same
// rules. A directory's listing is read once a run, and the directory pass
// takes nothing else: a second walk from there would enter these again, each
// right after the files of the one above. So each further pattern searches
// their files alone, in that order: the same files, headers and problems,
// whatever the number of patterns. Not kept for rules with an exclude by
// path, which is looked up again as the walk meets directories of its name,
// nor past a bound on its bytes.
struct WalkedDirectories {
    bool kept = false;
    std::string start;  // drive and directory of the walk
    const WalkRules* rules = nullptr;
    std::string texts;              // every directory text, one after another
    std::vector<std::size_t> ends;  // where each ends in texts
};

// With rules, the walk keeps them: an excluded directory below the argument's
// is not entered, nor one deeper than they allow. With walked, the walks of
// the run's arguments share what they entered.
// False when the search found no file although its start directory is there
// (a missing one is told of here): the caller says so, or knows better why.
// With listing, the files found are listed on its workers, each in its turn.
bool list_file_argument(std::string_view argument, const ListingOptions& options,
                        ListingState& state, WalkRules* rules = nullptr,
                        WalkedDirectories* walked = nullptr, FileListing* listing = nullptr);

}  // namespace dunex
