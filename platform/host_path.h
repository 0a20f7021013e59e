// Inside the platform's POSIX files only: DOS paths resolved to host directories.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/dos_path.h"

enum class Lookup { found, missing, refused };

// Resolves every component in front of the last one, from the drive root's
// descriptor (or the host's "/"), each through the listing of the one before.
// A refused directory has been reported already.
Lookup resolve_directories(const ParsedPath& parsed, int& directory);

// The entry of directory named component: the one with exactly that name, else
// the first in byte order whose name is equal without regard to ASCII case.
// False when there is none or the directory cannot be read.
bool find_listed_entry(int directory, std::string_view component, std::size_t& index);

// Opens a file of directory for reading. A file of a directory that a search has
// run in is one a search found: it is opened without following a link and
// without blocking, and must be a regular file. -1 when it cannot be opened;
// absence is left to the caller, every other reason is reported.
int open_in_directory(int directory, std::string_view name, Lookup& found, std::string& shown);

// For a service that names host files by path (the file writer): a resolved
// directory as a host path relative to the working directory, "." for a
// drive's root, "/..." below the host's.
struct HostDirectory {
    std::string path;
    bool is_root = false;
    int node = -1;
};

std::string join_host_path(const std::string& directory, std::string_view name);

// Resolves every component in front of the last one, as a search does.
Lookup resolve_directory_part(std::string_view dos_path, HostDirectory& directory,
                              std::string_view& last);

// The entry named component, as find_listed_entry finds it; host_path is its
// path and entry_status its own status (links not followed). A failure other
// than absence is reported under what_for, the path as the caller was given it.
Lookup find_entry(const HostDirectory& directory, std::string_view component,
                  std::string_view what_for, std::string& host_path, struct stat& entry_status);
