/*
 * Stamps an entry of a resolved directory through its descriptor: the exact name first, then the
 * listed name that matches without case. Whatever still fails comes back as a missing stamp.
 */
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/file_stamp.h"
#include "platform/host/host_directory.h"
#include "platform/host_path.h"

namespace {

FileStamp stamp_of(const struct stat& status) {
    FileStamp stamp;
    stamp.kind = S_ISREG(status.st_mode) ? StampedKind::regular : StampedKind::other;
    stamp.volume = static_cast<std::uint64_t>(status.st_dev);
    stamp.serial = static_cast<std::uint64_t>(status.st_ino);
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005, so writes within one second can
    // still differ.
    stamp.written =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

FileStamp host_file_stamp(int directory, std::string_view name) {
    int at = directory_fd(directory);
    if (at == no_descriptor) return {};
    std::string host_name(name);
    struct stat status;
    // Flag 0 follows a link, so the stamp describes its target; a dangling link fails with ENOENT.
    int result = fstatat(at, host_name.c_str(), &status, 0);
    std::size_t index;
    // Only an absent exact name costs a look at the listing for one without case.
    if (result != 0 && errno == ENOENT && find_listed_entry(directory, name, index)) {
        host_name = directory_listing(directory)->at(index).record.name;
        result = fstatat(at, host_name.c_str(), &status, 0);
    }
    if (result != 0) return {};
    return stamp_of(status);
}
