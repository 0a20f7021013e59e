// Inside the platform's POSIX files only: DOS paths resolved to host paths.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

enum class Lookup { found, missing, refused };

struct HostDirectory {
    std::string path;  // "." for a drive's root, "/" for the host's
    bool is_root = false;
};

std::string join_host_path(const std::string& directory, std::string_view name);

// Resolves every component in front of the last one. A refused lookup (the host
// said no for another reason than absence) has been reported already, naming
// what_for, the path as the program gave it.
Lookup resolve_directory_part(std::string_view dos_path, HostDirectory& directory,
                              std::string_view& last);

// The entry of directory named component: the one with exactly that name, else the
// first in byte order whose name is equal without regard to ASCII case.
// entry_status is the entry's own status (links not followed).
Lookup find_entry(const HostDirectory& directory, std::string_view component,
                  std::string_view what_for, std::string& host_path, struct stat& entry_status);

void forget_resolved_directories();
