// The directories a walk is told not to enter (--exclude), at any level below
// its start: by a name pattern with DOS wildcards, or as one directory named
// by a DOS path. An excluded directory is skipped when the walk is told of
// it, before anything of it is read.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"
#include "platform/walk.h"

struct WalkExclude {
    std::string pattern;          // as given
    bool is_path = false;         // it holds a "\" or a "/"
    bool resolved = false;        // a path's directories are looked up
    std::set<EntryPlace> places;  // the entries in their parents that a path names
    bool matched = false;         // some directory of the run was excluded by it
};

struct WalkExcludes {
    std::vector<WalkExclude> excludes;
};

void add_walk_exclude(WalkExcludes& excludes, std::string_view pattern);

// At the walk's directory_entered: when the directory, not the start one,
// is excluded, skips it (walk_skip) and is true.
bool skip_if_excluded(WalkExcludes& excludes, Walk& walk);

// A note on standard error for each exclude that matched no directory.
void note_unmatched_excludes(const WalkExcludes& excludes);
