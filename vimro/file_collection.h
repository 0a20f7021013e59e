// A typed argument split into a start directory and a file pattern, and the
// walks that collect the matching files of its tree into one FileList: for
// one pattern, or for several in turn, each file collected once.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"
#include "platform/heap.h"
#include "platform/host/host_problem.h"
#include "platform/walk_rules.h"
#include "vimro/counted_files.h"
#include "vimro/file_list.h"

namespace vimro {

struct ArgumentSplit {
    std::string dir_text;  // empty (the current directory) or ending in "\" or "/"
    std::string file_pattern;
};

// At the rightmost "\" or ":" byte (a drive alone names its root, so "a:" gives
// "a:\"); without either, at the last "/"; without any, the whole argument is the
// pattern of the current directory. Never at a byte inside a character: the
// argument is split by its own encoding (UTF-8 when valid, else Shift-JIS), so
// a Shift-JIS 表 (0x95 0x5C) stays whole and 表.ASM is a pattern.
ArgumentSplit split_argument(std::string_view argument);

// The host entries that the patterns of a run have collected so far.
using FoundPlaces = std::set<EntryPlace, std::less<>, HeapAllocator<EntryPlace>>;

// What the walks of one run share; each part is left out when null.
struct CollectionRun {
    FoundPlaces* found = nullptr;
    WalkRules* rules = nullptr;
    std::vector<HostProblem>* problems = nullptr;
    FileCounting* counting = nullptr;  // counts each file as it is found
    bool* matched = nullptr;           // set when the walk meets a matching file
};

// Collects the files of dir_text (empty or ending in a separator) matching
// file_pattern, then walks each subdirectory, depth first. With run.found, a
// file already in it is passed over, so it keeps the place it has in the list;
// with run.rules, the walk keeps them (an excluded directory below dir_text is
// not entered, nor one deeper than they allow); the
// host problems the walk meets (each also on standard error) are added to
// run.problems when given; with run.counting, each file collected is handed
// to it as the walk finds it. False when memory runs out.
bool collect_files(std::string_view dir_text, std::string_view file_pattern, FileList& list,
                   const CollectionRun& run = CollectionRun());

// Every pattern split and walked in turn, as the one pattern is, into the one
// list: a file that two patterns find is collected by the first alone. With
// matched, each pattern's place tells whether its walk met a matching file,
// also one that an earlier pattern collected. False when memory runs out.
bool collect_pattern_files(const std::vector<std::string_view>& patterns, WalkRules& rules,
                           FileList& list, std::vector<HostProblem>* problems = nullptr,
                           FileCounting* counting = nullptr, std::vector<bool>* matched = nullptr);

}  // namespace vimro
