#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/host/directory_entries.h"
#include "platform/host/listings_ahead.h"
#include "platform/test_seams.h"
#include "platform/wildcard.h"

namespace {

// The directories a reader holds open at once, down one path of a subtree:
// a deeper one is left to the walk.
constexpr std::size_t most_depth = 16;
// Below this many descriptors nothing is read ahead.
constexpr std::size_t fewest_descriptors = 256;
constexpr std::size_t no_place = ~std::size_t{0};
// Copies of descriptors waiting in listings the walk has not taken yet.
constexpr std::size_t most_copies = 64;

// One directory of a subtree, at its place in the order the walk enters them.
// Not read: its open or read failed, or it lies deeper than a reader goes.
struct AheadListing {
    std::size_t parent = no_place;  // the place of the one above; none for the subtree's top
    std::string name;
    std::vector<ListedEntry> entries;
    bool read = false;
    int fd = -1;  // a copy of its descriptor for the walk, where one could be spared
};

// A subdirectory of the start, read whole by one reader.
struct Subtree {
    std::string name;
    std::deque<AheadListing> listings;  // grows under the lock; a listing never moves
    bool started = false;
    bool done = false;
    bool passed = false;  // the walk has gone on after it: its reader may stop
    // The walking thread's: where it has looked, and the nodes of the
    // listings it took, by their places.
    std::size_t looked = 0;
    std::unordered_map<int, std::size_t> places;
};

struct ReadAhead {
    bool wanted = false;  // asked for, not started yet
    bool running = false;
    int start = -1;     // the directory below which listings are read
    int start_fd = -1;  // a copy of its descriptor, which every reader opens from
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable published;
    // Filled once, under the lock, before any reader takes one: a subtree
    // never moves. Not a deque, whose first block would be allocated before main.
    std::vector<Subtree> subtrees;
    std::size_t current = 0;  // the walking thread's: the subtree the walk is in
    std::size_t copies = 0;   // under the lock
    std::size_t taken = 0;
    bool stopping = false;
    // Set before the readers start, read by them without the lock.
    AheadRules rules;
    ~ReadAhead();
};

ReadAhead ahead;

// A subdirectory the walk enters, as far as its name tells.
bool is_entered(const ListedEntry& entry) {
    if (entry.kind != EntryKind::directory || entry.record.name[0] == '.') return false;
    for (const std::string& pattern : ahead.rules.excluded_names) {
        if (dos_match(pattern, entry.record.name)) return false;
    }
    return true;
}

// Whether the walk enters the directories depth levels below the start.
bool is_within_depth(std::size_t depth) {
    return ahead.rules.max_depth < 0 || depth <= static_cast<std::size_t>(ahead.rules.max_depth);
}

// A directory that a path exclude names, asked without opening it.
bool is_excluded_directory(int parent_fd, const std::string& name) {
    if (ahead.rules.excluded_directories.empty()) return false;
    struct stat status;
    if (fstatat(parent_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    std::string identity = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    const std::vector<std::string>& excluded = ahead.rules.excluded_directories;
    return std::find(excluded.begin(), excluded.end(), identity) != excluded.end();
}

// The listing as the walking thread would read it, and the subdirectories
// the walk enters, in its order: none below the depth it enters.
bool read_listing(int fd, bool deeper, std::vector<ListedEntry>& entries,
                  std::vector<std::string>& subdirectories) {
    if (read_directory_entries(fd, entries) != 0) return false;
    sort_listing(entries);
    for (const ListedEntry& entry : entries) {
        if (deeper && is_entered(entry)) subdirectories.push_back(entry.record.name);
    }
    return true;
}

struct Frame {
    int fd = -1;
    std::size_t place = 0;
    std::vector<std::string> subdirectories;
    std::size_t next = 0;
};

// Opens and reads one directory of the subtree, publishes its listing, and
// keeps it open while its subdirectories are read. False when the walk has
// gone on after the subtree, or the reading stops: what the lock of the
// publishing tells, so that the reader takes it once a directory.
bool read_directory(Subtree& subtree, std::vector<Frame>& frames, int parent_fd, std::size_t parent,
                    const std::string& name, std::size_t& published) {
    AheadListing listing;
    listing.parent = parent;
    listing.name = name;
    std::vector<std::string> subdirectories;
    int fd = -1;
    // A directory left out by the walk's rules is published unread: the walk
    // passes over it.
    if (frames.size() < most_depth && !is_excluded_directory(parent_fd, name)) {
        seam_listing_ahead_open(name);
        fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    }
    // The subtree's top is one level below the start.
    bool deeper = is_within_depth(frames.size() + 2);
    if (fd >= 0 && !read_listing(fd, deeper, listing.entries, subdirectories)) {
        close(fd);
        fd = -1;
        listing.entries.clear();
    }
    listing.read = fd >= 0;
    std::size_t place = published++;
    bool go_on = true;
    {
        std::lock_guard<std::mutex> hold(ahead.lock);
        // The walk opens the files of the directory: a copy of its
        // descriptor spares it the open, while copies are few.
        if (listing.read && ahead.copies < most_copies) {
            listing.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (listing.fd >= 0) ++ahead.copies;
        }
        subtree.listings.push_back(std::move(listing));
        ahead.published.notify_all();
        go_on = !subtree.passed && !ahead.stopping;
    }
    if (fd >= 0) frames.push_back(Frame{fd, place, std::move(subdirectories), 0});
    return go_on;
}

// Depth first, by name, as the walk enters them. Memory running out (the
// reader's thread lets a failed allocation unwind) ends the subtree early:
// the walk reads the rest itself.
void read_subtree(Subtree& subtree) {
    std::vector<Frame> frames;
    std::size_t published = 0;
    try {
        bool go_on =
            read_directory(subtree, frames, ahead.start_fd, no_place, subtree.name, published);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.next == frame.subdirectories.size() || !go_on) {
                close(frame.fd);
                frames.pop_back();
                continue;
            }
            std::string name = frame.subdirectories[frame.next++];
            go_on = read_directory(subtree, frames, frame.fd, frame.place, name, published);
        }
    } catch (const std::bad_alloc&) {
    }
    for (Frame& frame : frames) close(frame.fd);
}

}  // namespace

void read_listings_for_the_walk() {
    std::unique_lock<std::mutex> hold(ahead.lock);
    for (;;) {
        auto next = std::find_if(ahead.subtrees.begin(), ahead.subtrees.end(),
                                 [](const Subtree& s) { return !s.started; });
        if (next != ahead.subtrees.end() && !ahead.stopping) {
            next->started = true;
            Subtree& subtree = *next;
            hold.unlock();
            read_subtree(subtree);
            hold.lock();
            subtree.done = true;
            ahead.published.notify_all();
            continue;
        }
        if (ahead.stopping) return;
        ahead.work.wait(hold);
    }
}

namespace {

// Under the lock: the walk has gone on after subtree, whose reader may stop;
// one that no reader started none will.
void pass_over(Subtree& subtree) {
    subtree.passed = true;
    if (!subtree.started) subtree.started = subtree.done = true;
}

// Under the lock: a listing the walk does not take lets its copy go.
void let_copy_go(AheadListing& listing) {
    if (listing.fd < 0) return;
    close(listing.fd);
    listing.fd = -1;
    --ahead.copies;
}

// Under the lock: every subtree let go, none being read any more.
void stop_reading(std::unique_lock<std::mutex>& hold) {
    for (Subtree& subtree : ahead.subtrees) pass_over(subtree);
    for (Subtree& subtree : ahead.subtrees) {
        while (!subtree.done) ahead.published.wait(hold);
        for (AheadListing& listing : subtree.listings) let_copy_go(listing);
    }
    ahead.subtrees.clear();
    ahead.current = 0;
    ahead.running = false;
    if (ahead.start_fd >= 0) close(ahead.start_fd);
    ahead.start_fd = -1;
}

// The readers have ended by now: their caller joined them.
ReadAhead::~ReadAhead() {
    std::unique_lock<std::mutex> hold(lock);
    stop_reading(hold);
}

// Under the lock: the walk has gone on to subtree at: those before it it has
// passed over, and their listings go.
void go_on_to(std::size_t at) {
    for (std::size_t s = ahead.current; s < at; ++s) {
        Subtree& subtree = ahead.subtrees[s];
        pass_over(subtree);
        for (std::size_t place = subtree.looked; place < subtree.listings.size(); ++place) {
            let_copy_go(subtree.listings[place]);
        }
        subtree.looked = subtree.listings.size();
        if (subtree.done) {
            std::deque<AheadListing>().swap(subtree.listings);
            subtree.places = {};
        }
    }
    ahead.current = at;
}

// Under the lock: the place of the listing of name below the one at parent
// in subtree, waiting for its reader to come to it; no_place when it never
// does. Listings passed over on the way are those the walk does not enter.
std::size_t find_listing(Subtree& subtree, std::size_t parent, const std::string& name,
                         std::unique_lock<std::mutex>& hold) {
    for (;;) {
        while (subtree.looked >= subtree.listings.size() && !subtree.done) {
            ahead.published.wait(hold);
        }
        if (subtree.looked >= subtree.listings.size()) return no_place;
        AheadListing& listing = subtree.listings[subtree.looked];
        if (listing.parent == parent && listing.name == name) return subtree.looked++;
        let_copy_go(listing);
        ++subtree.looked;
    }
}

}  // namespace

void set_listings_ahead_rules(AheadRules rules) {
    std::lock_guard<std::mutex> hold(ahead.lock);
    if (!ahead.running) ahead.rules = std::move(rules);
}

void set_listings_ahead(bool on) { ahead.wanted = on && open_files_limit() >= fewest_descriptors; }

bool start_listings_ahead(int directory) {
    if (!ahead.wanted) return false;
    ahead.wanted = false;
    if (ahead.running || in_host_tree(directory) || !is_listed(directory)) return false;
    int copy = duplicate_directory_fd(directory);
    if (copy < 0) return false;
    std::lock_guard<std::mutex> hold(ahead.lock);
    ahead.start = directory;
    ahead.start_fd = copy;
    ahead.running = true;
    for (const ListedEntry& entry : directory_node(directory).entries) {
        if (is_within_depth(1) && is_entered(entry))
            ahead.subtrees.emplace_back().name = entry.record.name;
    }
    ahead.work.notify_all();
    return true;
}

void stop_listings_ahead() {
    {
        std::unique_lock<std::mutex> hold(ahead.lock);
        stop_reading(hold);
        ahead.stopping = true;
    }
    ahead.work.notify_all();
}

void restart_listings_ahead() {
    std::lock_guard<std::mutex> hold(ahead.lock);
    ahead.stopping = false;
}

bool take_listing_read_ahead(int directory, std::vector<ListedEntry>& entries, int& fd) {
    if (!ahead.running) return false;
    const DirectoryNode& node = directory_node(directory);
    std::unique_lock<std::mutex> hold(ahead.lock);
    std::size_t place = no_place;
    Subtree* subtree = nullptr;
    if (node.parent == ahead.start) {
        auto named = std::find_if(
            ahead.subtrees.begin() + static_cast<std::ptrdiff_t>(ahead.current),
            ahead.subtrees.end(), [&](const Subtree& s) { return s.name == node.name; });
        if (named == ahead.subtrees.end()) return false;
        go_on_to(static_cast<std::size_t>(named - ahead.subtrees.begin()));
        subtree = &*named;
        place = find_listing(*subtree, no_place, node.name, hold);
    } else if (ahead.current < ahead.subtrees.size()) {
        subtree = &ahead.subtrees[ahead.current];
        auto parent = subtree->places.find(node.parent);
        if (parent == subtree->places.end()) return false;
        place = find_listing(*subtree, parent->second, node.name, hold);
    }
    if (place == no_place) return false;
    AheadListing& listing = subtree->listings[place];
    if (!listing.read) return false;
    entries = std::move(listing.entries);
    fd = listing.fd;
    if (fd >= 0) --ahead.copies;
    ++ahead.taken;
    listing.fd = -1;
    hold.unlock();
    subtree->places.emplace(directory, place);
    return true;
}

void forget_listings_ahead() {
    std::unique_lock<std::mutex> hold(ahead.lock);
    stop_reading(hold);
    ahead.wanted = false;
    ahead.taken = 0;
}

std::size_t listings_taken_ahead() { return ahead.taken; }
