#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"
#include "platform/host/open_beneath.h"
#include "platform/host_path.h"

namespace {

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

// From the drive root in one call that follows no link; the drive root's own
// descriptor may be given back for the file's. False where the host has no such
// open; otherwise fd and error_number are the answer.
bool open_from_drive_root(const std::string& shown, int flags, int& fd, int& error_number) {
    fd = open_beneath(directory_fd(drive_root), shown.c_str() + 2, flags);
    if (fd < 0 && out_of_descriptors(errno)) {
        fd = open_beneath(directory_fd(drive_root), shown.c_str() + 2, flags);
    }
    error_number = errno;
    return fd >= 0 || errno != ENOSYS;
}

// From the directory's descriptor; every other directory's may be given back
// for the file's. error_number -1: the directory refused its descriptor and
// has been reported.
int open_from_directory(int directory, const std::string& name, int flags, int& error_number) {
    int at = directory_fd(directory);
    if (at == no_descriptor) {
        error_number = -1;
        return -1;
    }
    int fd = openat(at, name.c_str(), flags);
    if (fd < 0 && out_of_descriptors(errno, directory)) fd = openat(at, name.c_str(), flags);
    error_number = errno;
    return fd;
}

// A found file whose directory has no descriptor open (vimro opens its files in
// name order, long after the walk) is opened from the drive root rather than by
// reopening every directory above it; so is one for which its directory's own
// descriptor had to be given back. shown is the path as host_path_text gives
// it: "./" and the path below the drive root.
int open_file(int directory, const std::string& name, const std::string& shown, int flags,
              int& error_number) {
    bool beneath =
        (flags & O_NOFOLLOW) != 0 && !in_host_tree(directory) && shown.size() - 2 < PATH_MAX;
    int fd = -1;
    if (beneath && !descriptor_is_open(directory) &&
        open_from_drive_root(shown, flags, fd, error_number)) {
        return fd;
    }
    fd = open_from_directory(directory, name, flags, error_number);
    if (fd >= 0 || !out_of_descriptors(error_number)) return fd;
    if (beneath && open_from_drive_root(shown, flags, fd, error_number)) return fd;
    return open_from_directory(directory, name, flags, error_number);
}

}  // namespace

Lookup resolve_from_root(const ParsedPath& parsed, int& directory) {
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
        Lookup found = enter_directory(directory, component);
        if (found != Lookup::found) return found;
    }
    return Lookup::found;
}

std::string shown_directory_part(const ParsedPath& parsed, std::string_view typed) {
    if (!parsed.valid || parsed.from_host_root) {
        std::string_view front =
            typed.substr(0, parsed.valid ? parsed.directory_text.size() : typed.size());
        // One separator, the one in front of the pattern: a 0x5C before it may
        // be the second byte of a character.
        if (front.size() > 1 && (front.back() == '/' || front.back() == '\\')) {
            front.remove_suffix(1);
        }
        return std::string(front);
    }
    std::string text = ".";
    for (std::string_view component : parsed.directories) {
        text += '/';
        text.append(component.data(), component.size());
    }
    return text;
}

HostHandle open_in_directory(int directory, std::string_view name, Lookup& found,
                             std::string& shown, bool report_shortage) {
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
        if (!report_shortage && (error_number == EMFILE || error_number == ENFILE)) {
            found = Lookup::short_of_handles;
            return -1;
        }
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

Lookup entry_kind(const HostDirectory& directory, const std::string& name,
                  std::string_view what_for, EntryKind& kind) {
    std::string path = join_host_path(directory.path, name);
    struct stat status;
    if (fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        kind = S_ISDIR(status.st_mode)   ? EntryKind::directory
               : S_ISREG(status.st_mode) ? EntryKind::file
                                         : EntryKind::system;
        return Lookup::found;
    }
    if (errno == ENOENT) return Lookup::missing;
    report_host_problem(what_for, errno);
    return Lookup::refused;
}
