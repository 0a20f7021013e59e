/*
 * Lists a directory through readdir and turns each entry into a ListedEntry, with errno telling a
 * failure from the end.
 */
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/host/directory_entries.h"

// The stream takes a copy of the descriptor, which it closes.
int read_directory_entries(int fd, std::vector<ListedEntry>& entries) {
    // The copy shares its read position with fd, so reading also moves fd along.
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    DIR* stream = fdopendir(copy);
    if (stream == nullptr) {
        int error_number = errno;
        close(copy);
        return error_number;
    }
    errno = 0;
    while (dirent* entry = readdir(stream)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        ListedEntry listed;
        listed.record.name.assign(name.data(), name.size());
        listed.kind = kind_of_type(entry->d_type);
        listed.serial = static_cast<std::uint64_t>(entry->d_ino);
        entries.push_back(std::move(listed));
        // A value left by the work above would make the end of the listing look like a failure.
        errno = 0;
    }
    int error_number = errno;
    closedir(stream);
    return error_number;
}
