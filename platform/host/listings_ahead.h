// Inside the platform only: the listings of the directories below a walk's
// start, read ahead on threads that the directory search starts, each thread
// a whole subdirectory of the start at a time, depth first and by name, as
// the walk enters them: the walking thread finds them read. POSIX reads
// ahead; Windows does not.
//
// The states, and why no wait lasts for good (all changed under the lock):
// a subdirectory of the start (Subtree) is not started (the next idle reader
// takes it; readers take them in order, and one the walk has passed over
// before any reader took it is done at once), started (one reader reads it),
// then done: its reader ends it on every path (read to its end, passed over,
// stopping, memory run out) and wakes `published`; it learns that the walk
// passed the subtree over, or that the reading stops, under the lock it
// publishes each listing under, and closes what it holds open from then on
// without reading further. A listing read ahead
// (AheadListing) is published for every directory a reader tries, read or
// not (gone, swapped for a link, unreadable, deeper than a reader goes), and
// is then taken by the walk or let go once the walk goes past it; one not read
// the walk reads itself, and reports what it meets. The walk waits on
// `published` only for a subtree that is not done and has nothing past where
// it looked: its reader publishes next or ends it. Readers wait on `work`
// only while no subtree waits to be started; stop_listings_ahead wakes them
// to return.
//
// The walk's rules (AheadRules) are set before the readers start and hold
// while they run, so the readers read them without the lock. A directory
// they leave out is never opened, and adds no state: one excluded by its
// name, or deeper than the walk goes, is no subtree and is left out of its
// parent's subdirectories; one a path exclude names (by identity, asked of
// the host without opening it) is published as not read, and the walk, which
// leaves it out too and never asks for it, passes over it on its way to the
// next listing it takes, as over any listing it does not enter.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/host_directory.h"

// The walk's rules that the readers keep too: a subdirectory whose name
// matches one of excluded_names (DOS wildcards), or whose host identity
// (host_entry_identity) is one of excluded_directories, is not read, nor any
// deeper than max_depth below the start (negative: every level).
struct AheadRules {
    std::vector<std::string> excluded_names;
    std::vector<std::string> excluded_directories;
    long max_depth = -1;
};

// Asked before the reading ahead starts; the rules hold until the next.
void set_listings_ahead_rules(AheadRules rules);

// Asked before the walk: on, the first search after it starts the reading
// ahead below the directory it searches.
void set_listings_ahead(bool on);

// At a search of directory: the first after the reading ahead was asked for
// starts it below directory; true when it did, and readers are wanted.
bool start_listings_ahead(int directory);

// A reader's whole life: the next subdirectory of the start read, until
// stop_listings_ahead. On a thread that lets a failed allocation unwind
// (std::bad_alloc), which ends that subdirectory early.
void read_listings_for_the_walk();

// Every listing let go, and every reader told to return, for good.
void stop_listings_ahead();

// For the tests, once the readers that stop_listings_ahead told to return
// have been joined: readers started from now on read again.
void restart_listings_ahead();

// The listing read ahead for directory, sorted by name, and a descriptor of
// it that the caller now owns (-1 when none could be spared); false when none
// was read ahead (or its read failed): the caller reads it itself, and
// reports what it meets. Listings read ahead that the walk has passed over
// are let go.
bool take_listing_read_ahead(int directory, std::vector<ListedEntry>& entries, int& fd);

// Every listing read ahead let go, none being read.
void forget_listings_ahead();

// For the tests: how many listings the walk took read ahead since the
// directories were last forgotten.
std::size_t listings_taken_ahead();
