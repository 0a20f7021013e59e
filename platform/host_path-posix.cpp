#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <unordered_map>

#include "platform/dos_text.h"
#include "platform/host_directory.h"
#include "platform/host_path.h"
#include "platform/host_report.h"
#include "platform/open_beneath.h"

namespace {

// A walk searches every directory text twice, and once more per pattern: the
// texts met lately map straight to their directories. A text splits by the
// encoding of the whole path it stands in, so each encoding has its own map.
// Bounded by the bytes of the texts, since a deep tree's are long.
constexpr std::size_t known_text_limit = 1 << 20;
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>()(text);
    }
};
using KnownTexts = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;
KnownTexts known_texts[2];  // Shift-JIS, UTF-8
std::size_t known_text_bytes = 0;
std::uint64_t known_generation = 0;

void forget_texts() {
    known_texts[0].clear();
    known_texts[1].clear();
    known_text_bytes = 0;
}

void remember_text(const ParsedPath& parsed, int directory) {
    if (known_text_bytes + parsed.directory_text.size() > known_text_limit) forget_texts();
    known_texts[parsed.utf8].emplace(std::string(parsed.directory_text), directory);
    known_text_bytes += parsed.directory_text.size();
}

// Below a drive root only real directories lead on, so that a path built by a
// walk never leaves the tree the walk saw; a path the user typed from the host's
// root reaches what the host reaches, links included (/dev/fd/63, /lib on a
// merged /usr).
Lookup enter(int& directory, std::string_view component) {
    if (component == ".." && in_host_tree(directory)) {
        directory = parent_as_host_sees_it(directory);
        return Lookup::found;
    }
    std::size_t index;
    if (!find_listed_entry(directory, component, index)) {
        return is_listed(directory) ? Lookup::missing : Lookup::refused;
    }
    ListedEntry& entry = entry_with_status(directory, index);
    bool host_link = entry.kind == EntryKind::link && in_host_tree(directory);
    if (entry.kind != EntryKind::directory && !host_link) return Lookup::missing;
    directory = child_directory(directory, index, host_link);
    return Lookup::found;
}

int open_flags(int directory) {
    if (!was_searched(directory)) return O_RDONLY | O_CLOEXEC;
    return O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
}

// A found file that is no longer a regular file (swapped for a FIFO, a device or
// a directory) is not read: a FIFO would block the run for ever.
bool is_regular(int fd, const std::string& shown) {
    struct stat status;
    if (fstat(fd, &status) != 0) {
        report_host_problem(shown, errno);
        return false;
    }
    if (S_ISREG(status.st_mode)) return true;
    report_host_problem_text(shown, "not a regular file, skipped");
    return false;
}

// A found file whose directory has no descriptor open (vimro opens its files in
// name order, long after the walk) is opened from the drive root in one call
// that follows no link, rather than by reopening every directory above it.
// shown is the path as host_path_text gives it: "./" and the path below the drive root.
int open_file(int directory, const std::string& name, const std::string& shown, int flags,
              int& error_number) {
    if ((flags & O_NOFOLLOW) != 0 && !descriptor_is_open(directory) && !in_host_tree(directory)) {
        if (shown.size() - 2 < PATH_MAX) {
            int fd = open_beneath(directory_fd(drive_root), shown.c_str() + 2, flags);
            error_number = errno;
            if (fd >= 0 || errno != ENOSYS) return fd;
        }
    }
    int at = directory_fd(directory);
    if (at < 0) {
        error_number = -1;
        return -1;
    }
    int fd = openat(at, name.c_str(), flags);
    error_number = errno;
    return fd;
}

}  // namespace

bool find_listed_entry(int directory, std::string_view component, std::size_t& index) {
    std::vector<ListedEntry>* entries = directory_listing(directory);
    if (entries == nullptr) return false;
    auto exact = std::lower_bound(
        entries->begin(), entries->end(), component,
        [](const ListedEntry& e, std::string_view name) { return e.record.name < name; });
    if (exact != entries->end() && exact->record.name == component) {
        index = static_cast<std::size_t>(exact - entries->begin());
        return true;
    }
    for (std::size_t i = 0; i < entries->size(); ++i) {
        if (names_equal_ignoring_case((*entries)[i].record.name, component)) {
            index = i;
            return true;
        }
    }
    return false;
}

static Lookup resolve_each(const ParsedPath& parsed, int& directory) {
    directory = parsed.from_host_root ? host_root : drive_root;
    std::vector<int> above;
    for (std::string_view component : parsed.directories) {
        if (component == ".." && !in_host_tree(directory)) {
            // Never above a drive's root, as on a DOS disk.
            if (above.empty()) return Lookup::missing;
            directory = above.back();
            above.pop_back();
            continue;
        }
        above.push_back(directory);
        Lookup found = enter(directory, component);
        if (found != Lookup::found) return found;
    }
    return Lookup::found;
}

// A walk enters each directory right below one it has searched: one step from
// there, whatever the depth. False when the text above is not known.
static bool resolve_below_known_parent(const ParsedPath& parsed, const KnownTexts& texts,
                                       int& directory, Lookup& found) {
    if (parsed.directories.empty() || parsed.directories.back() == "..") return false;
    std::string_view last = parsed.directories.back();
    std::size_t above = static_cast<std::size_t>(last.data() - parsed.directory_text.data());
    auto parent = texts.find(parsed.directory_text.substr(0, above));
    if (parent == texts.end()) return false;
    directory = parent->second;
    found = enter(directory, last);
    return true;
}

Lookup resolve_directories(const ParsedPath& parsed, int& directory) {
    if (known_generation != directories_generation()) {
        forget_texts();
        known_generation = directories_generation();
    }
    KnownTexts& texts = known_texts[parsed.utf8];
    auto known = texts.find(parsed.directory_text);
    if (known != texts.end()) {
        directory = known->second;
        return Lookup::found;
    }
    Lookup found = Lookup::missing;
    if (!resolve_below_known_parent(parsed, texts, directory, found)) {
        found = resolve_each(parsed, directory);
    }
    if (found == Lookup::found) remember_text(parsed, directory);
    return found;
}

int open_in_directory(int directory, std::string_view name, Lookup& found, std::string& shown) {
    shown = host_path_text(directory, name);
    int flags = open_flags(directory);
    std::string host_name(name);
    int error_number = 0;
    int fd = open_file(directory, host_name, shown, flags, error_number);
    std::size_t index;
    // Only an absent exact name costs a look at the listing for one without case.
    if (fd < 0 && error_number == ENOENT && find_listed_entry(directory, name, index)) {
        host_name = directory_listing(directory)->at(index).record.name;
        shown = host_path_text(directory, host_name);
        fd = open_file(directory, host_name, shown, flags, error_number);
    }
    if (fd < 0) {
        bool absent = error_number == ENOENT || error_number == ENOTDIR;
        found = absent ? Lookup::missing : Lookup::refused;
        // A directory that refused its descriptor has been reported already.
        if (!absent && error_number != -1) report_host_problem(shown, error_number);
        return -1;
    }
    if ((flags & O_NOFOLLOW) != 0 && !is_regular(fd, shown)) {
        close(fd);
        found = Lookup::refused;
        return -1;
    }
    found = Lookup::found;
    return fd;
}

std::string join_host_path(const std::string& directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name.data(), name.size());
    return path;
}

Lookup resolve_directory_part(std::string_view dos_path, HostDirectory& directory,
                              std::string_view& last) {
    ParsedPath parsed = parse_dos_path(dos_path);
    if (!parsed.valid) return Lookup::missing;
    last = parsed.last;
    Lookup found = resolve_directories(parsed, directory.node);
    if (found != Lookup::found) return found;
    directory.path = host_path_text(directory.node);
    directory.is_root = is_root_directory(directory.node);
    return found;
}

Lookup find_entry(const HostDirectory& directory, std::string_view component,
                  std::string_view what_for, std::string& host_path, struct stat& entry_status) {
    std::size_t index;
    if (!find_listed_entry(directory.node, component, index)) {
        return is_listed(directory.node) ? Lookup::missing : Lookup::refused;
    }
    host_path =
        join_host_path(directory.path, (*directory_listing(directory.node))[index].record.name);
    if (fstatat(AT_FDCWD, host_path.c_str(), &entry_status, AT_SYMLINK_NOFOLLOW) == 0) {
        return Lookup::found;
    }
    if (errno == ENOENT) return Lookup::missing;
    report_host_problem(what_for, errno);
    return Lookup::refused;
}
