// Inside the platform only: DOS paths resolved to host directories. The
// portable part (host_path.cpp) keeps the texts a run has resolved and steps
// from a directory to an entry of its listing; the host's own file resolves a
// path from its root and opens files.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/host/host_directory.h"
#include "platform/host/host_io.h"

// short_of_handles: the host had no descriptor (handle) left for the file, and
// the caller asked to be told rather than have it reported.
enum class Lookup { found, missing, refused, short_of_handles };

// Resolves every component in front of the last one, from the drive root's
// descriptor (or the host's "/"), each through the listing of the one before.
// A refused directory has been reported already.
Lookup resolve_directories(const ParsedPath& parsed, int& directory);

// The host's part of it: every component from the root the path starts at.
Lookup resolve_from_root(const ParsedPath& parsed, int& directory);

// The directory part of a typed path as the host spells it, for a message
// about a directory that is not there: "./NOPE/SUB" below the drive root on
// POSIX, a host path as typed; on Windows the directory part as typed.
std::string shown_directory_part(const ParsedPath& parsed, std::string_view typed);

// One step: directory becomes the directory its entry component names.
Lookup enter_directory(int& directory, std::string_view component);

// The entry of directory named component: the one with exactly that name, else
// the first in byte order whose name is equal without regard to ASCII case.
// False when there is none or the directory cannot be read.
bool find_listed_entry(int directory, std::string_view component, std::size_t& index);

// Opens a file of directory for reading. A file of a directory that a search has
// run in is one a search found: it is opened without following a link and
// without blocking, and must be a regular file. no_handle when it cannot be
// opened; absence is left to the caller, every other reason is reported, and
// so is a want of descriptors (EMFILE, ENFILE) unless report_shortage is false.
HostHandle open_in_directory(int directory, std::string_view name, Lookup& found,
                             std::string& shown, bool report_shortage = true);

// For a service that names host files by path (the file writer): a resolved
// directory as a host path relative to the working directory, "." for a
// drive's root, "/..." below the host's.
struct HostDirectory {
    std::string path;
    int node = -1;
};

// A POSIX host's path of the entry name of directory (Windows names its files
// by wide paths built from the directory's node).
std::string join_host_path(const std::string& directory, std::string_view name);

// Resolves every component in front of the last one, as a search does.
Lookup resolve_directory_part(std::string_view dos_path, HostDirectory& directory,
                              std::string_view& last);

// What the entry name of directory is now (a link is not followed: a system
// entry). A failure other than absence is reported under what_for, the path as
// the caller was given it.
Lookup entry_kind(const HostDirectory& directory, const std::string& name,
                  std::string_view what_for, EntryKind& kind);

// The name a file written to dos_path takes in directory: the entry already
// there, found as an open finds it, or the last component as typed. Only a
// regular file is ever replaced: a rename over a device, a link or a pipe
// would put a file where they stood. A failure is reported: false.
bool find_write_target(std::string_view dos_path, HostDirectory& directory, std::string& name);
