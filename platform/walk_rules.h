// The rules a walk is given when it starts, applied where it reads a listing,
// and by the threads that read listings ahead of it too, so that a directory
// left out is never read: the directories it does not enter (--exclude), at
// any level below its start, by a name pattern with DOS wildcards or as the
// one directory that a DOS path resolves to, and how many levels below its
// start it enters (--max-depth).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"
#include "platform/host_options.h"

// The host options that set the rules, for the programs' option lists.
inline constexpr HostOption exclude_option{"--exclude", OptionValue::name};
inline constexpr HostOption max_depth_option{"--max-depth", OptionValue::count};

struct WalkExclude {
    std::string pattern;   // as given
    bool is_path = false;  // it holds a "\" or a "/"
    // A path's directory, by the host's identity of it (the device and inode;
    // on Windows the volume serial number and file index): a twin whose name
    // differs only in case is another directory. Those a wildcard in its last
    // component matches; none when it names none.
    std::vector<std::string> identities;
    // The path without its trailing separators, and its last component: a
    // directory of that name found later is looked up again, for the one the
    // path named may have been made anew (or not yet) since the start.
    std::string path;
    std::string last;
    bool matched = false;  // some directory of the run was excluded by it
};

// Every level below the start, however deep.
constexpr long every_level = -1;

struct WalkRules {
    std::vector<WalkExclude> excludes;
    long max_depth = every_level;  // 0: the start directory alone
    bool resolved = false;         // the paths of excludes are resolved
};

void add_walk_exclude(WalkRules& rules, std::string_view pattern);

// The rules the command line gives: every --exclude, the last --max-depth.
WalkRules walk_rules_given(const HostCommandLine& line);

// At walk_start: the paths resolved to their directories, once a run, and the
// rules (none when null) handed to the threads that read listings ahead.
void start_walk_rules(WalkRules* rules);

// Whether the walk enters the subdirectory that above's search has just
// found, depth levels below the start: an exclude that leaves it out is
// marked as matched.
bool rules_enter(WalkRules& rules, const TransferArea& above, std::size_t depth);

// A note on standard error for each exclude that matched no directory.
void note_unmatched_excludes(const WalkRules& rules);
