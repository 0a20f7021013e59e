/*
 * Answers find first by reading the whole directory from the host into the current transfer area,
 * filtered, turned into DOS records and sorted, and find next by handing out those records one by
 * one. Host changes after find first therefore do not alter a running search. The position lies in
 * the area itself, so searches in separate areas can be interleaved, but set_transfer_area must
 * name an area before either call.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dir_search.h"
#include "platform/host_path.h"
#include "platform/host_report.h"
#include "platform/wildcard.h"

namespace {

// Not owned. Null means that no area is set, and both searches then fail.
TransferArea* current_area = nullptr;

// Both passes of a walk ask for an unreadable directory; it is reported once.
std::string last_unreadable;

void report_unreadable(std::string_view path, const HostDirectory& directory, int error_number) {
    // Compares the directory, not the searched path, so *.TXT and *.* in one directory count as
    // the same problem. Only the latest directory is remembered.
    if (directory.path == last_unreadable) return;
    last_unreadable = directory.path;
    report_host_problem(path, error_number);
}

// Device and inode are needed together, since inode numbers repeat across file systems. While
// known is false, no entry matches.
struct OwnOutput {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// The program's own standard output, when it is a file, is never found: a
// listing redirected into the directory it lists must not read itself.
const OwnOutput& own_output() {
    // Asked of the host once, at the first comparison, and kept for the rest of the run.
    static OwnOutput output = [] {
        OwnOutput o;
        struct stat status;
        if (fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
            o.known = true;
            o.device = status.st_dev;
            o.inode = status.st_ino;
        }
        return o;
    }();
    return output;
}

bool is_own_output(const struct stat& status) {
    const OwnOutput& output = own_output();
    return output.known && status.st_dev == output.device && status.st_ino == output.inode;
}

SearchRecord record_of(std::string_view name, const struct stat& status) {
    SearchRecord record;
    record.name.assign(name.data(), name.size());
    if (S_ISDIR(status.st_mode)) {
        record.attribute = attribute_directory;
    } else {
        record.attribute = attribute_archive;
        // The owner's write bit alone decides, whoever runs the program. Directories never get the
        // read-only attribute here.
        if ((status.st_mode & S_IWUSR) == 0) record.attribute |= attribute_read_only;
    }
    pack_dos_time(static_cast<std::int64_t>(status.st_mtime), record.time, record.date);
    std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
    // Sizes beyond 32 bits stop at the largest value: 5368709120 bytes become 4294967295, where a
    // plain cast would give 1073741824.
    record.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
    return record;
}

// The status DOS sees: a link to a regular file is that file; everything that is
// neither a regular file nor a real directory is a system entry, never returned.
// error_number is set when the host refused to say what the entry is.
bool visible_status(int directory_fd, const char* name, unsigned char type, bool want_directories,
                    struct stat& status, int& error_number) {
    // The type from readdir rules out entries without asking for their status. DT_UNKNOWN must
    // pass, as some file systems give no type, and the status below then decides.
    if (type == DT_DIR && !want_directories) return false;
    if (type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) return false;
    if (fstatat(directory_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // ENOENT means the entry went away after readdir named it, which is no problem to report.
        if (errno != ENOENT) error_number = errno;
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        // Asks again, this time following the link. A broken link fails here and is skipped
        // without setting error_number.
        if (fstatat(directory_fd, name, &status, 0) != 0) return false;
        if (!S_ISREG(status.st_mode)) return false;
    } else if (S_ISDIR(status.st_mode)) {
        return want_directories;
    } else if (!S_ISREG(status.st_mode)) {
        return false;
    }
    return !is_own_output(status);
}

bool byte_order(const SearchRecord& a, const SearchRecord& b) { return a.name < b.name; }

// "." and ".." as every directory but a root holds them, from the open directory.
void add_dot_entries(int directory_fd, std::vector<SearchRecord>& found) {
    struct stat here, parent;
    if (fstat(directory_fd, &here) != 0) return;
    if (fstatat(directory_fd, "..", &parent, 0) != 0) parent = here;
    // Put in front after the sort, because a name that begins with a character below ".", such as
    // "!", would otherwise come before them.
    found.insert(found.begin(), {record_of(".", here), record_of("..", parent)});
}

bool take_snapshot(std::string_view path, unsigned char mask, std::vector<SearchRecord>& found) {
    HostDirectory directory;
    std::string_view pattern;
    if (resolve_directory_part(path, directory, pattern) != Lookup::found) return false;
    if (pattern.empty()) return false;
    DIR* stream = opendir(directory.path.c_str());
    if (stream == nullptr) {
        // A directory that does not exist is an ordinary failed search, so just the other errors
        // are reported.
        if (errno != ENOENT && errno != ENOTDIR) report_unreadable(path, directory, errno);
        return false;
    }
    int fd = dirfd(stream);
    bool want_directories = (mask & attribute_directory) != 0;
    errno = 0;
    while (dirent* entry = readdir(stream)) {
        // Skips hidden names and the host's own "." and "..", which are added below only when
        // asked for.
        if (entry->d_name[0] == '.') continue;
        if (!dos_match(pattern, entry->d_name)) continue;
        struct stat status;
        int refused = 0;
        if (visible_status(fd, entry->d_name, entry->d_type, want_directories, status, refused)) {
            found.push_back(record_of(entry->d_name, status));
        }
        if (refused != 0) report_unreadable(path, directory, refused);
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so what the status calls left in it must be cleared.
        errno = 0;
    }
    if (errno != 0) report_unreadable(path, directory, errno);
    std::sort(found.begin(), found.end(), byte_order);
    if (want_directories && !directory.is_root && (pattern == "*.*" || pattern == "*.")) {
        add_dot_entries(fd, found);
    }
    // Closes fd as well, so the dot entries have to be read before this.
    closedir(stream);
    return !found.empty();
}

bool deliver_next(TransferArea& area) {
    if (area.next >= area.found.size()) {
        // Emptying the area makes every further find_next fail too, until a new find first.
        area.found.clear();
        area.next = 0;
        return false;
    }
    area.record = std::move(area.found[area.next++]);
    return true;
}

}  // namespace

TransferArea::~TransferArea() {
    // An area that goes out of scope while current would otherwise leave a dangling pointer for
    // find_next.
    if (current_area == this) current_area = nullptr;
}

void set_transfer_area(TransferArea* area) { current_area = area; }

TransferArea* get_transfer_area() { return current_area; }

bool find_first(std::string_view path, unsigned char mask) {
    if (current_area == nullptr) return false;
    TransferArea& area = *current_area;
    // Cleared before the path is looked at, so that after a failed search find_next cannot go on
    // with the previous one.
    area.found.clear();
    area.next = 0;
    if (!take_snapshot(path, mask, area.found)) return false;
    return deliver_next(area);
}

bool find_next() {
    if (current_area == nullptr) return false;
    return deliver_next(*current_area);
}

// Packs local time into the two DOS words, seconds in steps of two. 2024-03-05 14:30:45 gives time
// 14 << 11 | 30 << 5 | 22 = 29654 and date 44 << 9 | 3 << 5 | 5 = 22629.
void pack_dos_time(std::int64_t seconds, std::uint16_t& time, std::uint16_t& date) {
    std::time_t host_time = static_cast<std::time_t>(seconds);
    std::tm local{};
    bool known = localtime_r(&host_time, &local) != nullptr;
    // Times before 1980 become 1980-01-01 00:00:00. When the host cannot convert the value, its
    // sign picks this end or the other.
    if ((known && local.tm_year < 80) || (!known && seconds < 0)) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    // The year has seven bits, so 1980 + 127 = 2107 is the last one, and later times become its
    // final even second, 23:59:58.
    if (!known || local.tm_year > 207) {
        time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                      (local.tm_sec / 2));
    date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                      local.tm_mday);
}
