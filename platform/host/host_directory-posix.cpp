#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <optional>

#include "platform/host/directory_entries.h"
#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"
#include "platform/host/listings_ahead.h"
#include "platform/host/open_beneath.h"
#include "platform/test_seams.h"

const char host_separator = '/';

namespace {

// A root is a place to start from, not to read: a working directory that may be
// entered but not read still leads to what the user names in it.
#ifdef O_PATH
constexpr int root_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int root_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// What the host holds for a directory of the table, by the same index.
struct OpenDirectory {
    int fd = no_descriptor;  // while in the descriptor cache; the drive root's may be AT_FDCWD
    std::uint64_t last_use = 0;
};

// A walk needs the descriptors of the directory it searches and of the one it
// is about to enter; a few more spare reopening a chain when it climbs back.
// The cache holds at most a quarter of the descriptors the process may have,
// so that it never crowds out the files the program opens. When the host runs
// out of descriptors all the same, the cache gives its own back and holds half
// as many from then on, so that the limit is not met again and again.
constexpr std::size_t most_descriptors = 32;
constexpr std::size_t fewest_descriptors = 2;
// What no limit, or one the host does not tell, stands for.
constexpr std::size_t unlimited_open_files = std::size_t{1} << 20;

std::size_t first_descriptor_limit() {
    return std::clamp(open_files_limit() / 4, fewest_descriptors, most_descriptors);
}

std::size_t descriptor_limit = first_descriptor_limit();

void close_descriptor(OpenDirectory& directory) {
    if (directory.fd >= 0) close(directory.fd);
    directory.fd = no_descriptor;
}

// The descriptors held; they are closed at the end too.
// The list is made at first use, inside main: a deque's first block is an
// allocation, and one that failed before main could not end the run as the
// program's own out-of-memory does.
struct OpenDirectories {
    std::optional<std::deque<OpenDirectory>> list;
    ~OpenDirectories() { close_all(); }
    void close_all() {
        if (!list) return;
        for (OpenDirectory& d : *list) close_descriptor(d);
        list.reset();
    }
};
OpenDirectories open_directories;
std::vector<int> cached;  // those holding a descriptor, roots excepted
std::uint64_t use_clock = 0;

OpenDirectory& held(int directory) {
    std::size_t index = static_cast<std::size_t>(directory);
    std::optional<std::deque<OpenDirectory>>& list = open_directories.list;
    if (!list) list.emplace();
    if (list->size() <= index) list->resize(index + 1);
    return (*list)[index];
}

void keep_descriptor(int directory) {
    if (is_root_directory(directory)) return;
    if (cached.size() >= descriptor_limit) {
        auto oldest = std::min_element(cached.begin(), cached.end(), [](int a, int b) {
            return held(a).last_use < held(b).last_use;
        });
        close_descriptor(held(*oldest));
        *oldest = directory;
    } else {
        cached.push_back(directory);
    }
}

int open_root(int directory) {
    const char* path = directory == drive_root ? "." : "/";
    int fd = open(path, root_flags);
    if (fd < 0 && out_of_descriptors(errno)) fd = open(path, root_flags);
    if (fd < 0) refuse_directory(directory, errno);
    return fd;
}

void hold_descriptor(int directory, int fd) {
    held(directory).last_use = ++use_clock;
    keep_descriptor(directory);
    held(directory).fd = fd;
}

// A directory below the drive root whose directories above are not open is
// opened from the root in one call that follows no link, as a file is, rather
// than by reopening every directory above it. -1 for every failure: the
// directory by directory open then finds the one that failed, and reports it.
int open_from_drive_root(int directory) {
    std::string shown = host_path_text(directory);  // "./" and the path below the root
    if (shown.size() - 2 >= PATH_MAX) return -1;
    const char* relative = shown.c_str() + 2;
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    int fd = open_beneath(held(drive_root).fd, relative, flags);
    if (fd < 0 && out_of_descriptors(errno))
        fd = open_beneath(held(drive_root).fd, relative, flags);
    return fd;
}

// Out of descriptors, the others are given back first; with one left, the one
// above too, and the directory is opened from the drive root.
int open_below(int directory, int parent_fd) {
    DirectoryNode& d = directory_node(directory);
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (d.follow_links ? 0 : O_NOFOLLOW);
    seam_directory_open(d.name);
    int fd = openat(parent_fd, d.name.c_str(), flags);
    if (fd < 0 && out_of_descriptors(errno, d.parent)) {
        fd = openat(parent_fd, d.name.c_str(), flags);
    }
    if (fd < 0 && !d.host_tree && out_of_descriptors(errno)) {
        int error_number = errno;
        fd = open_from_drive_root(directory);
        if (fd < 0) errno = error_number;
    }
    if (fd >= 0) return fd;
    if (errno == ENOENT) {
        d.refused = true;  // gone since it was listed: the search simply fails
    } else {
        refuse_directory(directory, errno);
    }
    return -1;
}

// Opens the directories from the nearest one that is open down to directory,
// without a recursion whose depth follows the tree's.
int open_chain(int directory) {
    std::vector<int> chain;
    int top = directory;
    while (held(top).fd == no_descriptor && directory_node(top).parent >= 0) {
        chain.push_back(top);
        top = directory_node(top).parent;
    }
    if (held(top).fd == no_descriptor) held(top).fd = open_root(top);
    int fd = held(top).fd;
    if (fd != no_descriptor && top == drive_root && chain.size() > 1) {
        int beneath = open_from_drive_root(directory);
        if (beneath >= 0) {
            hold_descriptor(directory, beneath);
            return beneath;
        }
    }
    for (auto d = chain.rbegin(); d != chain.rend() && fd != no_descriptor; ++d) {
        held(*d).last_use = ++use_clock;
        fd = open_below(*d, fd);
        if (fd == no_descriptor) break;
        hold_descriptor(*d, fd);
    }
    return fd;
}

struct OwnOutput {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

const OwnOutput& own_output() {
    static OwnOutput output = [] {
        OwnOutput o;
        struct stat s;
        if (fstat(STDOUT_FILENO, &s) == 0 && S_ISREG(s.st_mode))
            o = OwnOutput{true, s.st_dev, s.st_ino};
        return o;
    }();
    return output;
}

// The program's own standard output, when it is a file, is never found: a
// listing redirected into the directory it lists must not read itself.
bool is_own_output(const struct stat& status) {
    const OwnOutput& output = own_output();
    return output.known && status.st_dev == output.device && status.st_ino == output.inode;
}

void fill_record(SearchRecord& record, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        record.attribute = attribute_directory;
    } else {
        record.attribute = attribute_archive;
        if ((status.st_mode & S_IWUSR) == 0) record.attribute |= attribute_read_only;
    }
    pack_dos_time(static_cast<std::int64_t>(status.st_mtime), record.time, record.date);
    std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
    record.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

EntryKind kind_of(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) return EntryKind::link;
    if (S_ISDIR(status.st_mode)) return EntryKind::directory;
    if (S_ISREG(status.st_mode) && !is_own_output(status)) return EntryKind::file;
    return EntryKind::system;
}

}  // namespace

void make_host_roots() {
    DirectoryNode drive;
    drive.name = ".";
    drive.is_root = true;
    add_directory_node(std::move(drive));
    DirectoryNode host;
    host.is_root = true;
    host.host_tree = true;
    host.follow_links = true;
    add_directory_node(std::move(host));
}

bool read_host_listing(int directory, std::vector<ListedEntry>& entries) {
    int ahead_fd = -1;
    if (take_listing_read_ahead(directory, entries, ahead_fd)) {
        if (ahead_fd >= 0) hold_descriptor(directory, ahead_fd);
        return true;
    }
    int fd = directory_fd(directory);
    if (fd == no_descriptor) return false;
    // A root's descriptor may be one that names the directory without reading it.
    bool root = is_root_directory(directory);
    int own = root ? openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : fd;
    if (own < 0 && out_of_descriptors(errno)) {
        // The drive root's own descriptor may have been given back for it.
        own = openat(directory_fd(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (own < 0) {
        refuse_directory(directory, errno);
        return false;
    }
    int error_number = read_directory_entries(own, entries);
    if (error_number == EMFILE || error_number == ENFILE) {
        // A copy of the descriptor was refused (not on Linux): once more, the
        // cache's others given back.
        out_of_descriptors(error_number, directory);
        error_number = read_directory_entries(own, entries);
    }
    if (root) close(own);
    if (error_number != 0) refuse_directory(directory, error_number);
    return true;
}

void take_host_status(int directory, ListedEntry& entry) {
    int fd = directory_fd(directory);
    struct stat status;
    if (fd == no_descriptor ||
        fstatat(fd, entry.record.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since the listing was read: found by no search.
        if (fd != no_descriptor && errno != ENOENT) {
            ProblemKind kind =
                entry.kind == EntryKind::directory ? ProblemKind::directory : ProblemKind::file;
            report_host_problem(host_path_text(directory, entry.record.name), errno, kind);
        }
        entry.kind = EntryKind::system;
        return;
    }
    entry.kind = kind_of(status);
    fill_record(entry.record, status);
}

// A file whose inode number is not that of the own output cannot be it; one
// whose number is asks for its status, which has the device too.
bool listing_gives_kind(const ListedEntry& entry) {
    if (entry.kind == EntryKind::directory) return true;
    if (entry.kind != EntryKind::file) return false;
    const OwnOutput& output = own_output();
    return !output.known || entry.serial != static_cast<std::uint64_t>(output.inode);
}

bool host_directory_record(int directory, bool parent, SearchRecord& record) {
    int fd = directory_fd(directory);
    struct stat status;
    if (fd == no_descriptor) return false;
    if (fstatat(fd, parent ? ".." : ".", &status, 0) != 0) return false;
    fill_record(record, status);
    return true;
}

int directory_fd(int directory) {
    DirectoryNode& d = directory_node(directory);
    if (d.refused) return no_descriptor;
    held(directory).last_use = ++use_clock;
    if (held(directory).fd != no_descriptor) return held(directory).fd;
    return open_chain(directory);
}

int duplicate_directory_fd(int directory) {
    int at = directory_fd(directory);
    if (at == no_descriptor) return no_descriptor;
    auto copy = [](int fd) {
        return fd == AT_FDCWD ? open(".", root_flags) : fcntl(fd, F_DUPFD_CLOEXEC, 0);
    };
    int own = copy(at);
    if (own < 0 && out_of_descriptors(errno, directory)) own = copy(at);
    return own < 0 ? -2 : own;
}

void take_drive_root() {
    directory_node(drive_root);
    if (held(drive_root).fd == no_descriptor) held(drive_root).fd = open(".", root_flags);
}

bool out_of_descriptors(int error_number, int keep) {
    if (error_number != EMFILE && error_number != ENFILE) return false;
    bool released = false;
    std::vector<int> kept;
    for (int directory : cached) {
        if (directory == keep) {
            kept.push_back(directory);
            continue;
        }
        close_descriptor(held(directory));
        released = true;
    }
    if (released) descriptor_limit = std::max(fewest_descriptors, cached.size() / 2);
    cached = std::move(kept);
    // With no other left, the working directory stands in for the drive root's
    // descriptor: nothing in a run changes it, and it names the same directory
    // wherever that has moved.
    OpenDirectory& root = held(drive_root);
    if (!released && keep != drive_root && root.fd >= 0) {
        close_descriptor(root);
        root.fd = AT_FDCWD;
        released = true;
    }
    return released;
}

std::size_t directory_cache_descriptors() { return first_descriptor_limit(); }

std::size_t open_files_limit() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return unlimited_open_files;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

bool descriptor_is_open(int directory) {
    directory_node(directory);
    return held(directory).fd != no_descriptor;
}

bool path_below_drive_root(int directory, std::string& relative) {
    std::vector<int> chain;
    int top = directory;
    while (top != drive_root) {
        if (top < 0) return false;
        const DirectoryNode& d = directory_node(top);
        if (d.parent < 0 || d.follow_links || d.host_tree) return false;
        chain.push_back(top);
        top = d.parent;
    }
    relative.clear();
    for (auto d = chain.rbegin(); d != chain.rend(); ++d) {
        if (!relative.empty()) relative += '/';
        relative += directory_node(*d).name;
    }
    if (relative.empty()) relative.push_back('.');
    return relative.size() < PATH_MAX;
}

bool host_directory_identity(int directory, std::string& identity) {
    int fd = directory_fd(directory);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) return false;
    identity = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    return true;
}

bool host_entry_identity(int directory, std::size_t index, std::string& identity) {
    std::vector<ListedEntry>* entries = directory_listing(directory);
    int fd = directory_fd(directory);
    struct stat status;
    if (entries == nullptr || index >= entries->size() || fd < 0 ||
        fstatat(fd, (*entries)[index].record.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    identity = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    return true;
}

void forget_host_directories() {
    forget_listings_ahead();
    open_directories.close_all();
    cached.clear();
    descriptor_limit = first_descriptor_limit();
}
