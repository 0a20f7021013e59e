// The DOS directory search: set and get the transfer area, find first, find next.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/search_record.h"

// A caller's transfer area: the last result, and the search that find first
// started in it: "." and ".." when asked for, then the matching entries of the
// directory's listing, by their places in it, taken at find first.
struct TransferArea {
    SearchRecord record;
    int directory = -1;
    std::uint64_t generation = 0;
    std::size_t dots = 0;
    std::vector<std::uint32_t> found;
    std::size_t next = 0;
    // Set by a caller that takes the found entries' names and kinds alone: a
    // record may then hold no size, time or attribute other than directory
    // or archive, and no status is asked of the host that the listing answers.
    bool names_only = false;
    ~TransferArea();
};

void set_transfer_area(TransferArea* area);
TransferArea* get_transfer_area();

// mask 0: regular files; mask 0x10: directories too, and "." and ".." for the
// patterns "*.*" and "*." outside a root. Fails when nothing matches, the
// directory does not exist, or the path is invalid. Each directory is read from
// the host once a run; later searches are served from that listing. A name that
// the path before the pattern followed by the name (and a "\" for a directory)
// would not name again is never returned: it is reported once.
bool find_first(std::string_view path, unsigned char mask);
bool find_next();

// On: the first search after this reads the listings of the directories
// below the one it searches ahead, on threads of the platform's own, each a
// subdirectory at a time, depth first and by name as a walk enters them,
// where the host and its descriptors allow. For a walk that enters every
// subdirectory but those its rules leave out (set_read_ahead_rules), so that
// nothing inside a directory left out is read.
void set_read_ahead(bool on);

// For the tests: the threads that read listings ahead told to return and
// joined, so that a test may fork a child that has no thread but its own (a
// child that inherited them would join threads it does not have as it
// exits); a later walk that reads ahead starts new ones.
void end_listing_readers();

// The walk's rules, for the listings read ahead from now on: subdirectories
// whose names match one of excluded_names (DOS wildcards) or whose
// identities (host_entry_identity) are among excluded_directories are not
// entered, nor any deeper than max_depth below the start (negative: every
// level).
void set_read_ahead_rules(std::vector<std::string> excluded_names,
                          std::vector<std::string> excluded_directories, long max_depth);

// The identities of the directories that a DOS path names: the one it
// resolves to as the directories of a path to search in are, or those its
// last component matches where that holds a wildcard. The directories above
// are read, those named neither opened nor read.
void directory_identities_of_path(std::string_view path, std::vector<std::string>& identities);

// The identity of the directory that the area's search returned last.
bool found_directory_identity(const TransferArea& area, std::string& identity);

// Where the entry that the area's search returned last stands among the
// directories the run has met: two searches that return the same host entry,
// however their paths spell its directory, give the same place. directory is
// -1 for "." and "..".
struct EntryPlace {
    int directory = -1;
    std::uint32_t index = 0;
    auto operator<=>(const EntryPlace&) const = default;
};
EntryPlace last_found_place(const TransferArea& area);
