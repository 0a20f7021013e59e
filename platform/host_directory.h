// Inside the platform's POSIX files only: the host directories a run has met,
// each opened relative to the one above it, and their listings, read once a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"

enum class EntryKind : unsigned char { unknown, file, directory, link, system };

// One entry of a listing. The status is taken when a search first asks for it.
struct ListedEntry {
    SearchRecord record;  // the name always; the rest once status_known
    EntryKind kind = EntryKind::unknown;
    bool status_known = false;
    bool reported = false;  // as a name no DOS path can carry
    int child = -1;         // the directory it leads to, once resolved
};

// The two roots: the working directory as every drive's root, and the host's "/".
constexpr int drive_root = 0;
constexpr int host_root = 1;

bool is_root_directory(int directory);
bool in_host_tree(int directory);

// The directory that entry index of parent's listing leads to; it is opened only
// when something needs its descriptor.
int child_directory(int parent, std::size_t index, bool follow_links);

// For a host path: ".." as the host resolves it from directory.
int parent_as_host_sees_it(int directory);

// The listing, sorted by the names' bytes, read from the host the first time;
// nullptr when it cannot be read (reported once).
std::vector<ListedEntry>* directory_listing(int directory);
bool is_listed(int directory);

// A directory a search has run in: its files are files a search found.
void mark_searched(int directory);
bool was_searched(int directory);

// Takes the status of the entry when it has none yet: a link is a link, whatever
// it points to; the program's own output file is a system entry.
ListedEntry& entry_with_status(int directory, std::size_t index);

// The records of "." and ".." for a directory that is no root.
bool dot_records(int directory, SearchRecord& dot, SearchRecord& dot_dot);

// The directory's descriptor: below a root it is opened from the one above with
// O_NOFOLLOW, so a directory swapped for a link is refused. -1 once reported.
int directory_fd(int directory);
bool descriptor_is_open(int directory);

// At start: the working directory's descriptor, taken before anything can move
// it; a failure is reported when a path first needs it.
void take_drive_root();

// The path as the host sees it: "./SUB/X.ASM" below the drive root,
// "/usr/include/x.h" below the host's.
std::string host_path_text(int directory, std::string_view name = {});

// Changes whenever the directories are forgotten, so an old search ends.
std::uint64_t directories_generation();
void forget_directories();
