// The depth-first walk both programs drive: in every directory the file pass
// with the program's pattern, then the directory pass, which enters each
// subdirectory at once and walks it to its end before the pass goes on. Its
// own stack, one level per directory, so no recursion follows the tree's depth;
// each level's transfer area is made current before each of its searches.
// The walk's rules (walk_rules.h), given at its start, leave directories out
// where it reads the listing that holds them: it is never told of them.
// A caller told of a directory may skip it whole, as fts's FTS_SKIP does, and
// the host problems a search meets come to it in band, as fts's FTS_DNR: a
// directory that cannot be read, a name no DOS path can carry. Each is still
// reported on standard error, once a run.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"
#include "platform/host/host_problem.h"

// How a program spells its directory texts: the directory pass searches the
// directory text, the joint and "*.*"; a subdirectory's text is the directory
// text, the joint, the subdirectory's name and the trailer.
struct WalkSpelling {
    std::string_view joint;
    std::string_view trailer;
};

enum class WalkPass { entered, first_file, next_file, first_directory, next_directory };

struct WalkLevel {
    std::string directory_text;
    TransferArea area;
    WalkPass pass = WalkPass::entered;
};

enum class WalkEvent { directory_entered, file_found, host_problem };

struct WalkRules;

struct Walk {
    WalkSpelling spelling;
    std::string file_pattern;      // appended to a directory text as it stands
    std::deque<WalkLevel> levels;  // a deque: a level's transfer area never moves
    WalkRules* rules = nullptr;    // none: every subdirectory is entered
    // After each step: what it met, and the directory text of the level it is in.
    WalkEvent event = WalkEvent::directory_entered;
    const std::string* directory_text = nullptr;
    const SearchRecord* record = nullptr;  // the file found
    const HostProblem* problem = nullptr;  // the problem met, valid until the next step
    // The problems the last search reported, told one by one before its result,
    // which waits meanwhile: whether it found an entry.
    std::vector<HostProblem> problems;
    std::size_t problems_told = 0;
    bool result_held = false;
    bool found = false;
};

// With rules, they hold for the whole walk; the excludes they match are
// marked in them.
void walk_start(Walk& walk, std::string_view directory_text, std::string_view file_pattern,
                WalkSpelling spelling, WalkRules* rules = nullptr);

// The next directory entered (before its files), file found or problem met;
// false at the end. A directory that cannot be read is told as a problem of
// kind directory, with its reason, and is then left as an empty one.
bool walk_next(Walk& walk);

// Right after directory_entered: that directory's files and subdirectories are
// not searched, and the next walk_next goes on after it, as if it were empty and
// had no subdirectories. Skipping the start directory ends the walk. At any
// other event it does nothing.
void walk_skip(Walk& walk);
