// Inside the platform only: the host directories a run has met and their
// listings, read once a run. The table, the listings' order and the records
// are portable (host_directory.cpp); how a directory is opened, read and
// asked for its entries' status is the host's (host_directory-posix.cpp,
// host_directory-win32.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/search_record.h"

enum class EntryKind : unsigned char { unknown, file, directory, link, system };

// One entry of a listing. The status is taken when a search first asks for it.
struct ListedEntry {
    SearchRecord record;  // the name always; the rest once status_known
    EntryKind kind = EntryKind::unknown;
    bool status_known = false;
    bool reported = false;     // as a name no DOS path can carry
    bool unholdable = false;   // Windows: code page 932 cannot hold it ("?" stands in)
    int child = -1;            // the directory it leads to, once resolved
    std::uint64_t serial = 0;  // POSIX: the inode number the listing gave
};

// One directory met in the run.
struct DirectoryNode {
    int parent = -1;
    std::string name;           // its name in the parent; a top one's: its path as shown
    bool is_root = false;       // no "." and ".." are found in it
    bool host_tree = false;     // ".." there is the host's
    bool follow_links = false;  // reached from "/" through a name the user typed
    bool listed = false;
    bool searched = false;
    bool refused = false;  // reported once; nothing more is read from it
    int host_parent = -1;  // ".." as the host resolves it, once asked for
    int entry_index = -1;  // its entry in the parent's listing
    bool self_known = false;
    SearchRecord self;  // its own record, when no listing above holds it
    std::vector<ListedEntry> entries;
};

DirectoryNode& directory_node(int directory);
int add_directory_node(DirectoryNode node);

// Reports the directory once (its path and the reason); it is read no more.
void refuse_directory(int directory, int error_number);

// The POSIX roots: the working directory as every drive's root, and the host's "/".
constexpr int drive_root = 0;
constexpr int host_root = 1;

// The host's part, called by the portable one.
// Makes the host's first directories when the table is empty.
void make_host_roots();
// The entries of the directory in any order; false when it cannot be read
// (refuse_directory has reported it).
bool read_host_listing(int directory, std::vector<ListedEntry>& entries);
// Fills in kind and record from the host's status of the entry.
void take_host_status(int directory, ListedEntry& entry);
// The directory's own status as a record; with parent, that of ".." as the host resolves it.
bool host_directory_record(int directory, bool parent, SearchRecord& record);
// Closes what the host holds open for the directories.
void forget_host_directories();
// A text that is the same for every node that names one host directory,
// however its path was spelled: the device and inode on POSIX, the full path
// without regard to case on Windows. False when the host cannot tell.
bool host_directory_identity(int directory, std::string& identity);
// The identity of the entry at index of directory's listing, asked of the
// host without following a link or opening the entry for reading: the
// device and inode on POSIX, the volume serial number and file index on
// Windows. False when the host cannot tell.
bool host_entry_identity(int directory, std::size_t index, std::string& identity);
// Between the components of a host path as shown.
extern const char host_separator;

bool is_root_directory(int directory);
bool in_host_tree(int directory);

// The directory that entry index of parent's listing leads to; it is opened only
// when something needs its descriptor.
int child_directory(int parent, std::size_t index, bool follow_links);

// The first node of the run that names the same host directory as this one:
// the directory itself when no other does, or when the host cannot tell.
int first_node_of_directory(int directory);

// For a host path: ".." as the host resolves it from directory.
int parent_as_host_sees_it(int directory);

// A listing in the order of the names' bytes; one read ahead, sorted by its
// reader, is left as it is.
void sort_listing(std::vector<ListedEntry>& entries);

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

// Enough for a search whose caller takes names and kinds alone: an entry whose
// kind the listing gave (and that cannot be the program's own output) is asked
// for no status, and its record holds its name and the attribute of its kind.
ListedEntry& entry_with_kind(int directory, std::size_t index);
// The host's part: true when the listing's kind is the entry's, as its status
// would give it.
bool listing_gives_kind(const ListedEntry& entry);

// The records of "." and ".." for a directory that is no root.
bool dot_records(int directory, SearchRecord& dot, SearchRecord& dot_dot);

// POSIX only: the most descriptors the directory cache holds at once.
std::size_t directory_cache_descriptors();

// POSIX only: how many descriptors the process may have open (the soft
// RLIMIT_NOFILE); a large number when it has no limit.
std::size_t open_files_limit();

// POSIX only: the directory's descriptor. Below a root it is opened from the
// one above with O_NOFOLLOW, so a directory swapped for a link is refused.
// no_descriptor once reported. The drive root's may be AT_FDCWD, which is
// negative too: only no_descriptor means none.
constexpr int no_descriptor = -1;
int directory_fd(int directory);

// POSIX only: a descriptor of the caller's own for the directory, which the
// cache never closes (the working directory, standing in for the drive root's,
// opened anew). no_descriptor when the directory has been reported; -2 with
// errno when the copy could not be had.
int duplicate_directory_fd(int directory);
bool descriptor_is_open(int directory);

// POSIX only: the directory's path below the drive root ("." for the root),
// to be opened beneath it following no link; false for one of the host's
// tree, or reached through a link the user named.
bool path_below_drive_root(int directory, std::string& relative);

// Windows only: a directory of the table as an absolute wide path, without
// the "\\?\".
std::wstring wide_directory_path(int directory);

// Windows only: the directory of the table at an absolute path, made on first use.
int directory_at_full_path(const std::wstring& full);

// At start: on POSIX the working directory's descriptor, taken before anything
// can move it; a failure is reported when a path first needs it.
void take_drive_root();

// POSIX only: for an open that failed with error_number. When the host is out of
// descriptors (EMFILE, ENFILE), closes every directory descriptor held for speed
// but that of keep (the roots' stay too: they are reopened from); true when it
// closed any, so that the open may be tried once more. A directory closed so is
// reopened from the nearest one still open, or from the drive root.
bool out_of_descriptors(int error_number, int keep = -1);

// The path as the host sees it: "./SUB/X.ASM" below the drive root,
// "/usr/include/x.h" below the host's.
std::string host_path_text(int directory, std::string_view name = {});

// Changes whenever the directories are forgotten, so an old search ends.
std::uint64_t directories_generation();
void forget_directories();
