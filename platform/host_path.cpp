#include "platform/host_path.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "platform/directory_lock.h"
#include "platform/dos_text.h"
#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"

namespace {

bool refuse(std::string_view path, int error_number) {
    report_host_problem(path, error_number);
    return false;
}

// The entry named component, as find_listed_entry finds it; name is its name in
// the listing.
Lookup find_entry(const HostDirectory& directory, std::string_view component,
                  std::string_view what_for, std::string& name, EntryKind& kind) {
    std::size_t index;
    if (!find_listed_entry(directory.node, component, index)) {
        return is_listed(directory.node) ? Lookup::missing : Lookup::refused;
    }
    name = (*directory_listing(directory.node))[index].record.name;
    return entry_kind(directory, name, what_for, kind);
}

// A walk searches every directory text twice, and once more per pattern: the
// texts met lately map straight to their directories. A text splits by the
// encoding of the whole path it stands in, so each encoding has its own map.
// Bounded by the bytes of the texts, since a deep tree's are long.
constexpr std::size_t known_text_limit = 1 << 20;
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>()(text);
    }
};
using KnownTexts = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;
KnownTexts known_texts[2];  // Shift-JIS, UTF-8
std::size_t known_text_bytes = 0;
std::uint64_t known_generation = 0;

void forget_texts() {
    known_texts[0].clear();
    known_texts[1].clear();
    known_text_bytes = 0;
}

void remember_text(const ParsedPath& parsed, int directory) {
    if (known_text_bytes + parsed.directory_text.size() > known_text_limit) forget_texts();
    known_texts[parsed.utf8].emplace(std::string(parsed.directory_text), directory);
    known_text_bytes += parsed.directory_text.size();
}

}  // namespace

// Below a drive root only real directories lead on, so that a path built by a
// walk never leaves the tree the walk saw; a path the user typed from the host's
// root reaches what the host reaches, links included (/dev/fd/63, /lib on a
// merged /usr).
Lookup enter_directory(int& directory, std::string_view component) {
    if (component == ".." && in_host_tree(directory)) {
        directory = parent_as_host_sees_it(directory);
        return Lookup::found;
    }
    std::size_t index;
    if (!find_listed_entry(directory, component, index)) {
        return is_listed(directory) ? Lookup::missing : Lookup::refused;
    }
    ListedEntry& entry = entry_with_kind(directory, index);
    bool host_link = entry.kind == EntryKind::link && in_host_tree(directory);
    if (entry.kind != EntryKind::directory && !host_link) return Lookup::missing;
    directory = child_directory(directory, index, host_link);
    return Lookup::found;
}

bool find_listed_entry(int directory, std::string_view component, std::size_t& index) {
    std::vector<ListedEntry>* entries = directory_listing(directory);
    if (entries == nullptr) return false;
    auto exact = std::lower_bound(
        entries->begin(), entries->end(), component,
        [](const ListedEntry& e, std::string_view name) { return e.record.name < name; });
    if (exact != entries->end() && exact->record.name == component) {
        index = static_cast<std::size_t>(exact - entries->begin());
        return true;
    }
    for (std::size_t i = 0; i < entries->size(); ++i) {
        if (names_equal_ignoring_case((*entries)[i].record.name, component)) {
            index = i;
            return true;
        }
    }
    return false;
}

// A walk enters each directory right below one it has searched: one step from
// there, whatever the depth. False when the text above is not known.
static bool resolve_below_known_parent(const ParsedPath& parsed, const KnownTexts& texts,
                                       int& directory, Lookup& found) {
    if (parsed.directories.empty() || parsed.directories.back() == "..") return false;
    std::string_view last = parsed.directories.back();
    std::size_t above = static_cast<std::size_t>(last.data() - parsed.directory_text.data());
    auto parent = texts.find(parsed.directory_text.substr(0, above));
    if (parent == texts.end()) return false;
    directory = parent->second;
    found = enter_directory(directory, last);
    return true;
}

Lookup resolve_directories(const ParsedPath& parsed, int& directory) {
    if (known_generation != directories_generation()) {
        forget_texts();
        known_generation = directories_generation();
    }
    KnownTexts& texts = known_texts[parsed.utf8];
    auto known = texts.find(parsed.directory_text);
    if (known != texts.end()) {
        directory = known->second;
        return Lookup::found;
    }
    Lookup found = Lookup::missing;
    if (!resolve_below_known_parent(parsed, texts, directory, found)) {
        found = resolve_from_root(parsed, directory);
    }
    if (found == Lookup::found) remember_text(parsed, directory);
    return found;
}

Lookup resolve_directory_part(std::string_view dos_path, HostDirectory& directory,
                              std::string_view& last) {
    ParsedPath parsed = parse_dos_path(dos_path);
    if (!parsed.valid) return Lookup::missing;
    last = parsed.last;
    Lookup found = resolve_directories(parsed, directory.node);
    if (found != Lookup::found) return found;
    directory.path = host_path_text(directory.node);
    return found;
}

// Every failure is reported: a directory that went between its listing and
// its open is one the path no longer names. A link, or anything that is no
// regular file, is refused by its own path.
bool find_write_target(std::string_view dos_path, HostDirectory& directory, std::string& name) {
    int reported = host_problem_count();
    auto unless_reported = [&] {
        return host_problem_count() == reported ? refuse(dos_path, ENOENT) : false;
    };
    std::string_view last;
    Lookup found = resolve_directory_part(dos_path, directory, last);
    if (found == Lookup::refused) return unless_reported();
    if (found == Lookup::missing || dos_path.empty()) return refuse(dos_path, ENOENT);
    if (last.empty() || last == "." || last == "..") return refuse(dos_path, EISDIR);
    EntryKind kind = EntryKind::unknown;
    found = find_entry(directory, last, dos_path, name, kind);
    if (found == Lookup::refused) return unless_reported();
    if (found == Lookup::missing) {
        name = last;
        return true;
    }
    if (kind == EntryKind::file) return true;
    report_host_problem_text(host_path_text(directory.node, name),
                             kind == EntryKind::link ? refused_link : refused_kind);
    return false;
}
