// Inside the platform only, POSIX: the entries of an open directory as the
// host lists them. Linux reads them with getdents64 straight from the
// descriptor (directory_entries-linux.cpp); elsewhere through a directory
// stream of a copy of it (directory_entries-posix.cpp).
#pragma once

#include <dirent.h>

#include <vector>

#include "platform/host/host_directory.h"

// The kind that an entry's type in the listing tells, as its status would.
inline EntryKind kind_of_type(unsigned char type) {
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

// Adds the entries of the directory open at fd ("." and ".." left out), each
// with its name, kind and inode number; the descriptor stays open and the
// caller's. 0, or the errno value of a failure (the entries read before it
// stay).
int read_directory_entries(int fd, std::vector<ListedEntry>& entries);
