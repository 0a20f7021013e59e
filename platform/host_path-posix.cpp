#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <unordered_map>

#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "platform/host_path.h"
#include "platform/host_report.h"

namespace {

// A walk asks for the same directory text once per pass and once per file it
// opens; every lookup would otherwise repeat one status call per component.
constexpr std::size_t cache_limit = 8192;
// Looked up by the directory text as the program gave it, without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>()(text);
    }
};
std::unordered_map<std::string, HostDirectory, TextHash, std::equal_to<>> resolved_directories;

bool has_ascii_letter(std::string_view text) {
    for (char c : text) {
        if (is_ascii_letter(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

Lookup refuse(std::string_view what_for, int error_number) {
    report_host_problem(what_for, error_number);
    return Lookup::refused;
}

Lookup lookup_failure(std::string_view what_for, int error_number) {
    if (error_number == ENOENT || error_number == ENOTDIR) return Lookup::missing;
    return refuse(what_for, error_number);
}

Lookup find_ignoring_case(const HostDirectory& directory, std::string_view component,
                          std::string_view what_for, std::string& host_path,
                          struct stat& entry_status) {
    DIR* stream = opendir(directory.path.c_str());
    if (stream == nullptr) return lookup_failure(what_for, errno);
    std::string best;
    bool have_best = false;
    while (dirent* entry = readdir(stream)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (!names_equal_ignoring_case(name, component)) continue;
        if (!have_best || name < std::string_view(best)) {
            best.assign(name.data(), name.size());
            have_best = true;
        }
    }
    closedir(stream);
    if (!have_best) return Lookup::missing;
    host_path = join_host_path(directory.path, best);
    if (fstatat(AT_FDCWD, host_path.c_str(), &entry_status, AT_SYMLINK_NOFOLLOW) != 0) {
        return lookup_failure(what_for, errno);
    }
    return Lookup::found;
}

// A directory the user typed from the host's root may be reached through links,
// as the host reaches it (/dev/fd/63 from a shell's process substitution, /lib on
// a merged /usr); below a drive's root only real directories lead on, so that a
// path built by a walk never leaves the tree the walk saw.
bool leads_on(const ParsedPath& parsed, const std::string& path, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return true;
    struct stat target;
    return parsed.from_host_root && S_ISLNK(status.st_mode) && stat(path.c_str(), &target) == 0 &&
           S_ISDIR(target.st_mode);
}

Lookup resolve_directories(const ParsedPath& parsed, std::string_view what_for,
                           HostDirectory& directory) {
    directory.path.assign(1, parsed.from_host_root ? '/' : '.');
    std::vector<std::size_t> lengths;
    for (std::string_view component : parsed.directories) {
        if (component == ".." && parsed.from_host_root) {
            directory.path = join_host_path(directory.path, "..");
            lengths.push_back(directory.path.size());
            continue;
        }
        if (component == "..") {
            if (lengths.empty()) return Lookup::missing;
            directory.path.resize(lengths.back());
            lengths.pop_back();
            continue;
        }
        HostDirectory here{directory.path, lengths.empty()};
        std::string next;
        struct stat status;
        Lookup found = find_entry(here, component, what_for, next, status);
        if (found != Lookup::found) return found;
        if (!leads_on(parsed, next, status)) return Lookup::missing;
        lengths.push_back(directory.path.size());
        directory.path = std::move(next);
    }
    directory.is_root = lengths.empty();
    return Lookup::found;
}

}  // namespace

// A walk enters each directory right below one it has searched already: one
// lookup then resolves it, whatever its depth. False when the parent is not known.
static bool resolve_below_parent(const ParsedPath& parsed, std::string_view dos_path,
                                 HostDirectory& directory, Lookup& found) {
    if (parsed.directories.empty() || parsed.directories.back() == "..") return false;
    std::string_view component = parsed.directories.back();
    std::size_t parent_length = static_cast<std::size_t>(component.data() - dos_path.data());
    auto parent = resolved_directories.find(dos_path.substr(0, parent_length));
    if (parent == resolved_directories.end()) return false;
    std::string next;
    struct stat status;
    found = find_entry(parent->second, component, dos_path, next, status);
    if (found == Lookup::found && !leads_on(parsed, next, status)) found = Lookup::missing;
    if (found == Lookup::found) {
        directory.path = std::move(next);
        directory.is_root = false;
    }
    return true;
}

std::string join_host_path(const std::string& directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name.data(), name.size());
    return path;
}

Lookup find_entry(const HostDirectory& directory, std::string_view component,
                  std::string_view what_for, std::string& host_path, struct stat& entry_status) {
    host_path = join_host_path(directory.path, component);
    if (fstatat(AT_FDCWD, host_path.c_str(), &entry_status, AT_SYMLINK_NOFOLLOW) == 0) {
        return Lookup::found;
    }
    int error_number = errno;
    if (error_number == ENOENT && has_ascii_letter(component)) {
        return find_ignoring_case(directory, component, what_for, host_path, entry_status);
    }
    return lookup_failure(what_for, error_number);
}

Lookup resolve_directory_part(std::string_view dos_path, HostDirectory& directory,
                              std::string_view& last) {
    ParsedPath parsed = parse_dos_path(dos_path);
    if (!parsed.valid) return Lookup::missing;
    last = parsed.last;
    auto cached = resolved_directories.find(parsed.directory_text);
    if (cached != resolved_directories.end()) {
        directory = cached->second;
        return Lookup::found;
    }
    Lookup found;
    if (!resolve_below_parent(parsed, dos_path, directory, found)) {
        found = resolve_directories(parsed, dos_path, directory);
    }
    if (found == Lookup::found) {
        if (resolved_directories.size() >= cache_limit) resolved_directories.clear();
        resolved_directories.emplace(std::string(parsed.directory_text), directory);
    }
    return found;
}

void forget_resolved_directories() { resolved_directories.clear(); }
