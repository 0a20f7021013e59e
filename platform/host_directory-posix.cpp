#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "platform/host_directory.h"
#include "platform/host_report.h"

namespace {

// A root is a place to start from, not to read: a working directory that may be
// entered but not read still leads to what the user names in it.
#ifdef O_PATH
constexpr int root_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int root_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

struct DirectoryNode {
    int parent = -1;
    std::string name;  // its name in the parent
    bool host_tree = false;
    bool follow_links = false;  // reached from "/" through a name the user typed
    int fd = -1;                // while in the descriptor cache
    DIR* stream = nullptr;      // owns fd once the listing has been read
    std::uint64_t last_use = 0;
    bool listed = false;
    bool searched = false;
    bool refused = false;  // reported once; nothing more is read from it
    int host_parent = -1;  // ".." as the host resolves it, once asked for
    int entry_index = -1;  // its entry in the parent's listing
    bool self_known = false;
    SearchRecord self;  // its own record, when no listing above holds it
    std::vector<ListedEntry> entries;
};

// A walk needs the descriptors of the directory it searches and of the one it
// is about to enter; a few more spare reopening a chain when it climbs back.
constexpr std::size_t descriptor_limit = 32;

void close_descriptor(DirectoryNode& directory);

// The directories met so far; their descriptors are closed at the end too.
struct Directories {
    std::deque<DirectoryNode> list;
    ~Directories() {
        for (DirectoryNode& d : list) close_descriptor(d);
    }
};
Directories directories;
std::vector<int> open_directories;  // those holding a descriptor, roots excepted
std::uint64_t use_clock = 0;
std::uint64_t generation = 1;

DirectoryNode& at(int directory) { return directories.list[static_cast<std::size_t>(directory)]; }

void make_roots() {
    if (!directories.list.empty()) return;
    directories.list.resize(2);
    at(host_root).host_tree = true;
    at(host_root).follow_links = true;
}

void close_descriptor(DirectoryNode& directory) {
    if (directory.stream != nullptr) {
        closedir(directory.stream);
    } else if (directory.fd >= 0) {
        close(directory.fd);
    }
    directory.stream = nullptr;
    directory.fd = -1;
}

void keep_descriptor(int directory) {
    if (is_root_directory(directory)) return;
    if (open_directories.size() >= descriptor_limit) {
        auto oldest =
            std::min_element(open_directories.begin(), open_directories.end(),
                             [](int a, int b) { return at(a).last_use < at(b).last_use; });
        close_descriptor(at(*oldest));
        *oldest = directory;
    } else {
        open_directories.push_back(directory);
    }
}

void refuse(int directory, int error_number) {
    if (at(directory).refused) return;
    at(directory).refused = true;
    report_host_problem(host_path_text(directory), error_number);
}

int open_root(int directory) {
    int fd = open(directory == drive_root ? "." : "/", root_flags);
    if (fd < 0) refuse(directory, errno);
    return fd;
}

int open_below(int directory, int parent_fd) {
    DirectoryNode& d = at(directory);
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (d.follow_links ? 0 : O_NOFOLLOW);
    int fd = openat(parent_fd, d.name.c_str(), flags);
    if (fd >= 0) return fd;
    if (errno == ENOENT) {
        d.refused = true;  // gone since it was listed: the search simply fails
    } else {
        refuse(directory, errno);
    }
    return -1;
}

// Opens the directories from the nearest one that is open down to directory,
// without a recursion whose depth follows the tree's.
int open_chain(int directory) {
    std::vector<int> chain;
    int top = directory;
    while (at(top).fd < 0 && at(top).parent >= 0) {
        chain.push_back(top);
        top = at(top).parent;
    }
    if (at(top).fd < 0) at(top).fd = open_root(top);
    int fd = at(top).fd;
    for (auto d = chain.rbegin(); d != chain.rend() && fd >= 0; ++d) {
        at(*d).last_use = ++use_clock;
        fd = open_below(*d, fd);
        if (fd < 0) break;
        keep_descriptor(*d);
        at(*d).fd = fd;
    }
    return fd;
}

EntryKind kind_of(unsigned char type) {
    switch (type) {
        case DT_REG:
            return EntryKind::file;
        case DT_DIR:
            return EntryKind::directory;
        case DT_LNK:
            return EntryKind::link;
        case DT_UNKNOWN:
            return EntryKind::unknown;
        default:
            return EntryKind::system;
    }
}

bool read_listing(int directory) {
    int fd = directory_fd(directory);
    if (fd < 0) return false;
    DirectoryNode& d = at(directory);
    // The stream takes the descriptor over; the cache closes it through the stream.
    int own =
        is_root_directory(directory) ? openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : fd;
    DIR* stream = own < 0 ? nullptr : fdopendir(own);
    if (stream == nullptr) {
        refuse(directory, errno);
        return false;
    }
    errno = 0;
    while (dirent* entry = readdir(stream)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        ListedEntry listed;
        listed.record.name.assign(name.data(), name.size());
        listed.kind = kind_of(entry->d_type);
        d.entries.push_back(std::move(listed));
        errno = 0;
    }
    if (errno != 0) refuse(directory, errno);
    if (is_root_directory(directory)) {
        closedir(stream);
    } else {
        d.stream = stream;
    }
    std::sort(d.entries.begin(), d.entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
        return a.record.name < b.record.name;
    });
    return true;
}

struct OwnOutput {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// The program's own standard output, when it is a file, is never found: a
// listing redirected into the directory it lists must not read itself.
bool is_own_output(const struct stat& status) {
    static OwnOutput output = [] {
        OwnOutput o;
        struct stat s;
        if (fstat(STDOUT_FILENO, &s) == 0 && S_ISREG(s.st_mode))
            o = OwnOutput{true, s.st_dev, s.st_ino};
        return o;
    }();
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

bool is_root_directory(int directory) { return directory == drive_root || directory == host_root; }

bool in_host_tree(int directory) {
    make_roots();
    return at(directory).host_tree;
}

int child_directory(int parent, std::size_t index, bool follow_links) {
    ListedEntry& entry = at(parent).entries[index];
    if (entry.child >= 0) return entry.child;
    DirectoryNode child;
    child.parent = parent;
    child.name = entry.record.name;
    child.host_tree = at(parent).host_tree;
    child.follow_links = follow_links;
    child.entry_index = static_cast<int>(index);
    directories.list.push_back(std::move(child));
    entry.child = static_cast<int>(directories.list.size() - 1);
    return entry.child;
}

int parent_as_host_sees_it(int directory) {
    if (at(directory).host_parent >= 0) return at(directory).host_parent;
    DirectoryNode up;
    up.parent = directory;
    up.name = "..";
    up.host_tree = true;
    up.follow_links = true;
    directories.list.push_back(std::move(up));
    at(directory).host_parent = static_cast<int>(directories.list.size() - 1);
    return at(directory).host_parent;
}

std::vector<ListedEntry>* directory_listing(int directory) {
    make_roots();
    DirectoryNode& d = at(directory);
    if (!d.listed && !d.refused) d.listed = read_listing(directory);
    return d.listed ? &at(directory).entries : nullptr;
}

bool is_listed(int directory) {
    make_roots();
    return at(directory).listed;
}

void mark_searched(int directory) { at(directory).searched = true; }

bool was_searched(int directory) {
    make_roots();
    return at(directory).searched;
}

ListedEntry& entry_with_status(int directory, std::size_t index) {
    ListedEntry& entry = at(directory).entries[index];
    if (entry.status_known) return entry;
    entry.status_known = true;
    int fd = directory_fd(directory);
    struct stat status;
    if (fd < 0 || fstatat(fd, entry.record.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since the listing was read: found by no search.
        if (fd >= 0 && errno != ENOENT)
            report_host_problem(host_path_text(directory, entry.record.name), errno);
        entry.kind = EntryKind::system;
        return entry;
    }
    entry.kind = kind_of(status);
    fill_record(entry.record, status);
    return entry;
}

// A directory's own record is that of its entry in the listing above, which a
// walk has taken already; a root, or a directory reached through a link, asks
// the host once.
static bool self_record(int directory, const char* name, SearchRecord& record) {
    DirectoryNode& d = at(directory);
    if (d.entry_index >= 0 && !d.follow_links) {
        record = entry_with_status(d.parent, static_cast<std::size_t>(d.entry_index)).record;
    } else if (!d.self_known) {
        int fd = directory_fd(directory);
        struct stat status;
        if (fd < 0 || fstat(fd, &status) != 0) return false;
        fill_record(d.self, status);
        d.self_known = true;
        record = d.self;
    } else {
        record = d.self;
    }
    record.name = name;
    return true;
}

bool dot_records(int directory, SearchRecord& dot, SearchRecord& dot_dot) {
    if (!self_record(directory, ".", dot)) return false;
    DirectoryNode& d = at(directory);
    if (d.parent >= 0 && !d.follow_links) return self_record(d.parent, "..", dot_dot);
    // Where the host's ".." is not the directory above it in this tree.
    int fd = directory_fd(directory);
    struct stat parent;
    if (fd < 0 || fstatat(fd, "..", &parent, 0) != 0) return false;
    fill_record(dot_dot, parent);
    dot_dot.name = "..";
    return true;
}

int directory_fd(int directory) {
    make_roots();
    DirectoryNode& d = at(directory);
    if (d.refused) return -1;
    d.last_use = ++use_clock;
    if (d.fd >= 0) return d.fd;
    return open_chain(directory);
}

void take_drive_root() {
    make_roots();
    if (at(drive_root).fd < 0) at(drive_root).fd = open(".", root_flags);
}

bool descriptor_is_open(int directory) {
    make_roots();
    return at(directory).fd >= 0;
}

std::string host_path_text(int directory, std::string_view name) {
    make_roots();
    std::vector<int> chain;
    for (int d = directory; d >= 0 && at(d).parent >= 0; d = at(d).parent) chain.push_back(d);
    int root = chain.empty() ? directory : at(chain.back()).parent;
    std::string text = root == drive_root ? "." : "";
    for (auto d = chain.rbegin(); d != chain.rend(); ++d) {
        text += '/';
        text += at(*d).name;
    }
    if (!name.empty()) {
        text += '/';
        text.append(name.data(), name.size());
    }
    if (text.empty()) text.push_back('/');
    return text;
}

std::uint64_t directories_generation() { return generation; }

void forget_directories() {
    for (DirectoryNode& d : directories.list) close_descriptor(d);
    directories.list.clear();
    open_directories.clear();
    ++generation;
}
