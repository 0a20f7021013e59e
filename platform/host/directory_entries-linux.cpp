#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/host/directory_entries.h"

namespace {

// As the kernel lays out each record of getdents64.
struct LinuxEntry {
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

}  // namespace

// No directory stream: it would ask the host for the descriptor's status and
// flags first, three calls more for every directory a walk reads.
int read_directory_entries(int fd, std::vector<ListedEntry>& entries) {
    alignas(8) char block[32 * 1024];
    for (;;) {
        ssize_t length = getdents64(fd, block, sizeof block);
        if (length < 0 && errno == EINTR) continue;
        if (length < 0) return errno;
        if (length == 0) return 0;
        // A record is at least 24 bytes: room for all of the block's at once.
        entries.reserve(entries.size() + static_cast<std::size_t>(length) / 24);
        for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
            const char* record = block + at;
            unsigned short record_length;
            std::memcpy(&record_length, record + offsetof(LinuxEntry, length),
                        sizeof record_length);
            std::string_view name(record + offsetof(LinuxEntry, name));
            at += record_length;
            if (name == "." || name == "..") continue;
            ino64_t inode;
            std::memcpy(&inode, record + offsetof(LinuxEntry, inode), sizeof inode);
            ListedEntry listed;
            listed.record.name.assign(name.data(), name.size());
            listed.kind =
                kind_of_type(static_cast<unsigned char>(record[offsetof(LinuxEntry, type)]));
            listed.serial = static_cast<std::uint64_t>(inode);
            entries.push_back(std::move(listed));
        }
    }
}
