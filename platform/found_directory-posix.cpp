#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/found_directory.h"
#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"
#include "platform/host/open_beneath.h"

namespace {

// The standard streams, and a few for the searching thread's own opens: a
// listing, a directory entered, a file opened by path.
constexpr std::size_t kept_for_the_run = 3 + 8;
constexpr std::size_t most_found_directories = 512;
// A table of this many descriptors is made with the process; one for the
// found directories, the directory cache, the listings read ahead and the
// files read at once holds 1024.
constexpr std::size_t first_table_descriptors = 64;
constexpr std::size_t most_table_descriptors = 1024;

std::size_t spare_descriptors() {
    std::size_t all = open_files_limit();
    std::size_t kept = kept_for_the_run + directory_cache_descriptors();
    return all > kept ? all - kept : 0;
}

}  // namespace

std::size_t found_directories_to_hold() {
    return std::min(most_found_directories, spare_descriptors() / 2);
}

std::size_t files_to_hold_open() { return spare_descriptors() - found_directories_to_hold(); }

void widen_descriptor_table() {
    // The highest descriptor a run may have open: the found directories and
    // the files beside them, within the limit.
    std::size_t wanted = std::min<std::size_t>(open_files_limit(), most_table_descriptors);
    if (wanted <= first_table_descriptors) return;
    int any = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (any < 0) return;
    // The host grows the table to hold the new descriptor's number; the
    // table stays that large once the descriptor is closed.
    int top = fcntl(any, F_DUPFD_CLOEXEC, static_cast<int>(wanted - 1));
    if (top >= 0) close(top);
    close(any);
}

FoundAnchor::~FoundAnchor() {
    if (handle >= 0) close(static_cast<int>(handle));
}

namespace {

constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// The drive's root, where a path below it opens in one call.
bool take_anchor(FoundAnchor& anchor) {
    if (anchor.handle == -1) {
        int fd = duplicate_directory_fd(drive_root);
        int tried = fd >= 0 ? open_beneath(fd, ".", directory_flags) : -1;
        if (tried >= 0) close(tried);
        if (tried < 0 && fd >= 0) close(fd);
        anchor.handle = tried >= 0 ? fd : -2;
    }
    return anchor.handle >= 0;
}

// A directory whose descriptor the search does not hold is named below the
// anchor, where it can be; opening it again from the directories above would
// cost the searching thread a path walk.
bool name_below_anchor(const TransferArea& area, FoundAnchor& anchor, FoundDirectory& directory) {
    if (descriptor_is_open(area.directory) ||
        !path_below_drive_root(area.directory, directory.beneath) || !take_anchor(anchor)) {
        directory.beneath.clear();
        return false;
    }
    directory.anchor = anchor.handle;
    return true;
}

}  // namespace

bool hold_found_directory(const TransferArea& area, FoundAnchor& anchor,
                          FoundDirectory& directory) {
    // The host's path of a file is the directory's, a separator and the name.
    directory.shown = host_path_text(area.directory, "x");
    directory.shown.pop_back();
    if (name_below_anchor(area, anchor, directory)) return true;
    int fd = duplicate_directory_fd(area.directory);
    if (fd < 0) return false;
    directory.handle = fd;
    return true;
}

bool open_held_directory(FoundDirectory& directory) {
    if (directory.handle >= 0) return true;
    if (directory.beneath.empty() || directory.anchor < 0) return false;
    int fd = open_beneath(static_cast<int>(directory.anchor), directory.beneath.c_str(),
                          directory_flags);
    if (fd < 0) return false;
    directory.handle = fd;
    return true;
}

void release_found_directory(FoundDirectory& directory) {
    if (directory.handle >= 0) close(static_cast<int>(directory.handle));
    directory.handle = -1;
}

bool open_found_file(const FoundDirectory& directory, std::string_view name, OpenedFile& file,
                     std::uint64_t& size) {
    start_found_open(directory, name, file);
    const char* own_name = file.name.c_str() + directory.shown.size();
    int fd = openat(static_cast<int>(directory.handle), own_name,
                    O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
        file.short_of_handles = true;
        return false;
    }
    struct stat status;
    if (fd < 0) {
        // Gone since the search, or a directory above it swapped: absent.
        report_host_problem(file.name, errno == ENOTDIR ? ENOENT : errno);
    } else if (fstat(fd, &status) != 0) {
        report_host_problem(file.name, errno);
        close(fd);
    } else if (!S_ISREG(status.st_mode)) {
        // Swapped for a FIFO or a device since the search: it would block the run.
        report_host_problem_text(file.name, "not a regular file, skipped");
        close(fd);
    } else {
        size = static_cast<std::uint64_t>(status.st_size);
        file.handle = fd;
        return true;
    }
    file.problem = last_problem_reason();
    return false;
}
