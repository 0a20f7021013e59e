#include "platform/dir_search.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos_path.h"
#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"
#include "platform/host/listings_ahead.h"
#include "platform/host_path.h"
#include "platform/test_seams.h"
#include "platform/wildcard.h"
#include "platform/worker_threads.h"

namespace {

TransferArea* current_area = nullptr;

constexpr std::size_t most_listing_readers = 3;

// The threads that read listings ahead, one CPU fewer than the process has,
// at most three; joined at the end, once told to stop.
struct ListingReaders {
    std::size_t wanted = 0;
    std::vector<std::thread> threads;
    ~ListingReaders() {
        stop_listings_ahead();
        for (std::thread& thread : threads) thread.join();
    }
};

// Made at first use, after the listings' own state: it ends before that does.
ListingReaders& listing_readers() {
    static ListingReaders readers;
    return readers;
}

// Without a reader, nothing waits to be read ahead.
void start_listing_readers() {
    ListingReaders& readers = listing_readers();
    run_unless_out_of_memory([&] {
        try {
            while (readers.threads.size() < readers.wanted &&
                   room_for_another_thread(readers.threads.size())) {
                readers.threads.emplace_back([] {
                    AllocationsMayFail scope;
                    read_listings_for_the_walk();
                });
            }
        } catch (const std::system_error&) {
        }
    });
    if (readers.threads.empty()) forget_listings_ahead();
}

bool is_plain_name(std::string_view name) {
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || c == '\\' || c == ':' || c == '/') return false;
    }
    return true;
}

bool same_components(const ParsedPath& a, const ParsedPath& b, std::size_t count) {
    if (!a.valid || a.from_host_root != b.from_host_root) return false;
    if (a.directories.size() != count) return false;
    for (std::size_t i = 0; i < b.directories.size() && i < count; ++i) {
        if (a.directories[i] != b.directories[i]) return false;
    }
    return true;
}

// Whether the path a program builds from the search's directory text and this
// name, read by the same parser, names the entry again; a directory's name also
// followed by the "\" that the walk puts after it.
bool names_entry_again(const ParsedPath& search, std::string_view name, bool directory) {
    // An ASCII name without separators or ":" changes neither the encoding of
    // the path nor where it splits.
    if (is_plain_name(name)) return true;
    std::string path(search.directory_text);
    path.append(name.data(), name.size());
    ParsedPath as_file = parse_dos_path(path);
    std::size_t depth = search.directories.size();
    if (!same_components(as_file, search, depth) || as_file.last != name) return false;
    if (!directory) return true;
    path += '\\';
    ParsedPath as_directory = parse_dos_path(path);
    return same_components(as_directory, search, depth + 1) && as_directory.last.empty() &&
           as_directory.directories.back() == name;
}

unsigned char fold(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Every later search of a directory runs over its whole listing in memory: a
// pattern that begins with a plain character passes over most names at once,
// since a name that matches must begin with that same character.
bool may_match(std::string_view pattern, std::string_view name) {
    char first = pattern[0];
    return first == '*' || first == '?' || fold(first) == fold(name[0]);
}

void report_unreachable(int directory, ListedEntry& entry) {
    if (entry.reported) return;
    entry.reported = true;
    ProblemKind kind =
        entry.kind == EntryKind::directory ? ProblemKind::directory : ProblemKind::file;
    report_host_problem_text(host_path_text(directory, entry.record.name),
                             "name not reachable by a DOS path, skipped", kind);
}

// Links are system entries whatever they point to: a walk never follows one.
bool is_returned(int directory, std::size_t index, const ParsedPath& search, unsigned char mask,
                 bool names_only) {
    ListedEntry& entry =
        names_only ? entry_with_kind(directory, index) : entry_with_status(directory, index);
    bool wanted = entry.kind == EntryKind::file ||
                  (entry.kind == EntryKind::directory && (mask & attribute_directory) != 0);
    if (!wanted) return false;
    bool directory_entry = entry.kind == EntryKind::directory;
    if (!entry.unholdable && names_entry_again(search, entry.record.name, directory_entry)) {
        return true;
    }
    // A search for files reports the files it would have returned, one for
    // directories the directories: never a file a pattern did not ask for.
    if (directory_entry || mask == 0) report_unreachable(directory, entry);
    return false;
}

void take_snapshot(int directory, const ParsedPath& search, unsigned char mask,
                   TransferArea& area) {
    std::vector<ListedEntry>* entries = directory_listing(directory);
    if (entries == nullptr) return;
    mark_searched(directory);
    bool every_name = search.last == "*.*";
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const std::string& name = (*entries)[i].record.name;
        if (name[0] == '.') continue;  // hidden
        if (!every_name && !(may_match(search.last, name) && dos_match(search.last, name))) {
            continue;
        }
        if (is_returned(directory, i, search, mask, area.names_only)) {
            area.found.push_back(static_cast<std::uint32_t>(i));
        }
    }
    bool dots_asked = search.last == "*.*" || search.last == "*.";
    if ((mask & attribute_directory) != 0 && dots_asked && !is_root_directory(directory)) {
        area.dots = 2;
    }
}

bool deliver_next(TransferArea& area) {
    bool current = area.generation == directories_generation();
    if (!current || area.next >= area.dots + area.found.size()) {
        area.found.clear();
        area.dots = 0;
        area.next = 0;
        return false;
    }
    std::size_t at = area.next++;
    if (at < area.dots && area.names_only) {
        area.record = SearchRecord();
        area.record.name = at == 0 ? "." : "..";
        area.record.attribute = attribute_directory;
    } else if (at < area.dots) {
        SearchRecord dot, dot_dot;
        if (!dot_records(area.directory, dot, dot_dot)) return deliver_next(area);
        area.record = at == 0 ? dot : dot_dot;
    } else {
        area.record = (*directory_listing(area.directory))[area.found[at - area.dots]].record;
    }
    seam_entry_found(area.record);
    return true;
}

}  // namespace

TransferArea::~TransferArea() {
    if (current_area == this) current_area = nullptr;
}

void set_transfer_area(TransferArea* area) { current_area = area; }

TransferArea* get_transfer_area() { return current_area; }

bool find_first(std::string_view path, unsigned char mask) {
    if (current_area == nullptr) return false;
    TransferArea& area = *current_area;
    area.found.clear();
    area.dots = 0;
    area.next = 0;
    area.generation = directories_generation();
    ParsedPath parsed = parse_dos_path(path);
    if (!parsed.valid || parsed.last.empty()) return false;
    if (resolve_directories(parsed, area.directory) != Lookup::found) return false;
    take_snapshot(area.directory, parsed, mask, area);
    if (start_listings_ahead(area.directory)) start_listing_readers();
    return deliver_next(area);
}

void set_read_ahead(bool on) {
    ListingReaders& readers = listing_readers();
    std::size_t cpus = static_cast<std::size_t>(usable_cpu_count());
    readers.wanted = std::min(most_listing_readers, cpus - 1);
    // Under an address-space limit nothing is read ahead: the listings run
    // ahead of the walk, and would take the room that it needs to end.
    set_listings_ahead(on && readers.wanted > 0 && !address_space_limited());
}

void end_listing_readers() {
    ListingReaders& readers = listing_readers();
    stop_listings_ahead();
    for (std::thread& thread : readers.threads) thread.join();
    readers.threads.clear();
    restart_listings_ahead();
}

void set_read_ahead_rules(std::vector<std::string> excluded_names,
                          std::vector<std::string> excluded_directories, long max_depth) {
    AheadRules rules;
    rules.excluded_names = std::move(excluded_names);
    rules.excluded_directories = std::move(excluded_directories);
    rules.max_depth = max_depth;
    set_listings_ahead_rules(std::move(rules));
}

namespace {

// The directories a wildcard matches, as the DOS search finds them.
void matched_identities(std::string_view path, std::vector<std::string>& identities) {
    TransferArea* previous = current_area;
    TransferArea area;
    current_area = &area;
    for (bool found = find_first(path, attribute_directory); found; found = find_next()) {
        std::string identity;
        if ((area.record.attribute & attribute_directory) != 0 &&
            found_directory_identity(area, identity)) {
            identities.push_back(std::move(identity));
        }
    }
    current_area = previous;
}

}  // namespace

void directory_identities_of_path(std::string_view path, std::vector<std::string>& identities) {
    ParsedPath parsed = parse_dos_path(path);
    if (!parsed.valid || parsed.last.empty()) return;
    if (parsed.last.find_first_of("*?") != std::string_view::npos) {
        matched_identities(path, identities);
        return;
    }
    int parent = -1;
    std::size_t index = 0;
    std::string identity;
    if (resolve_directories(parsed, parent) == Lookup::found &&
        find_listed_entry(parent, parsed.last, index) &&
        entry_with_kind(parent, index).kind == EntryKind::directory &&
        host_entry_identity(parent, index, identity)) {
        identities.push_back(std::move(identity));
    }
}

bool found_directory_identity(const TransferArea& area, std::string& identity) {
    EntryPlace place = last_found_place(area);
    return place.directory >= 0 && host_entry_identity(place.directory, place.index, identity);
}

bool find_next() {
    if (current_area == nullptr) return false;
    return deliver_next(*current_area);
}

EntryPlace last_found_place(const TransferArea& area) {
    if (area.next == 0 || area.next <= area.dots) return EntryPlace{};
    std::uint32_t index = area.found[area.next - 1 - area.dots];
    // Two paths may lead to two nodes of one directory (on Windows a path the
    // user types is resolved by the host): the place is that in the first.
    int first = first_node_of_directory(area.directory);
    std::size_t at;
    if (first != area.directory && find_listed_entry(first, area.record.name, at) &&
        (*directory_listing(first))[at].record.name == area.record.name) {
        return EntryPlace{first, static_cast<std::uint32_t>(at)};
    }
    return EntryPlace{area.directory, index};
}
