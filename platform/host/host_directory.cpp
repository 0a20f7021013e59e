/*
 * Keeps a table of the directories a run meets, each known by its index, and answers searches from
 * what it has cached there. directory_listing reads and sorts a directory's entries through the
 * host's functions, child_directory turns one of those entries into a node of its own, and the
 * entry and record functions ask the host for status only when it is first needed. Paths are not
 * stored but built by climbing the parent indices. An index holds until forget_directories empties
 * the table.
 */
#include "platform/host/host_directory.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>

#include "platform/host/host_report.h"

namespace {

// Made at first use, inside main: a deque's first block is an allocation,
// and one that failed before main could not end the run as the program's own
// out-of-memory does.
std::optional<std::deque<DirectoryNode>> made_directories;
std::uint64_t generation = 1;
// Nodes that name one host directory, asked for only when a program compares
// what two searches found: each node's first node, -1 until asked, and the
// first node of each identity.
std::vector<int> first_nodes;
std::unordered_map<std::string, int> node_of_identity;

std::deque<DirectoryNode>& directories() {
    if (!made_directories) made_directories.emplace();
    return *made_directories;
}

DirectoryNode& at(int directory) { return directories()[static_cast<std::size_t>(directory)]; }

// add_directory_node does not come back here, so make_host_roots can add its nodes without
// recursion.
void make_roots() {
    if (directories().empty()) make_host_roots();
}

}  // namespace

DirectoryNode& directory_node(int directory) {
    make_roots();
    return at(directory);
}

// The new node's index is the old size: with 5 nodes in the table it returns 5. Growing a deque at
// its end leaves references to the nodes already there valid.
int add_directory_node(DirectoryNode node) {
    directories().push_back(std::move(node));
    return static_cast<int>(directories().size() - 1);
}

void refuse_directory(int directory, int error_number) {
    if (at(directory).refused) return;
    at(directory).refused = true;
    report_host_problem(host_path_text(directory), error_number, ProblemKind::directory);
}

bool is_root_directory(int directory) {
    make_roots();
    return at(directory).is_root;
}

bool in_host_tree(int directory) {
    make_roots();
    return at(directory).host_tree;
}

int child_directory(int parent, std::size_t index, bool follow_links) {
    ListedEntry& entry = at(parent).entries[index];
    // follow_links counts only when the node is made; later calls for the same entry get that node
    // as it is.
    if (entry.child >= 0) return entry.child;
    DirectoryNode child;
    child.parent = parent;
    child.name = entry.record.name;
    child.host_tree = at(parent).host_tree;
    child.follow_links = follow_links;
    child.entry_index = static_cast<int>(index);
    int added = add_directory_node(std::move(child));
    at(parent).entries[index].child = added;
    return added;
}

int first_node_of_directory(int directory) {
    std::size_t at_node = static_cast<std::size_t>(directory);
    if (first_nodes.size() <= at_node) first_nodes.resize(at_node + 1, -1);
    if (first_nodes[at_node] >= 0) return first_nodes[at_node];
    std::string identity;
    int first = directory;
    if (host_directory_identity(directory, identity)) {
        // emplace keeps a node already stored for the identity. If node 3 was asked about first
        // and node 7 has the same identity, 7 gets 3 as its answer.
        first = node_of_identity.emplace(std::move(identity), directory).first->second;
    }
    first_nodes[at_node] = first;
    return first;
}

int parent_as_host_sees_it(int directory) {
    if (at(directory).host_parent >= 0) return at(directory).host_parent;
    DirectoryNode up;
    // The parent is the directory itself, so host_path_text shows its path followed by "..".
    // entry_index stays -1, which makes self_record ask the host.
    up.parent = directory;
    up.name = "..";
    up.host_tree = true;
    up.follow_links = true;
    int added = add_directory_node(std::move(up));
    at(directory).host_parent = added;
    return added;
}

void sort_listing(std::vector<ListedEntry>& entries) {
    auto by_name = [](const ListedEntry& a, const ListedEntry& b) {
        // std::string compares chars as unsigned, so a byte such as 0x81 sorts after all of ASCII.
        return a.record.name < b.record.name;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), by_name)) {
        std::sort(entries.begin(), entries.end(), by_name);
    }
}

std::vector<ListedEntry>* directory_listing(int directory) {
    make_roots();
    DirectoryNode& d = at(directory);
    // Every search after the first finds the listing there.
    if (d.listed) return &d.entries;
    if (!d.refused) {
        std::vector<ListedEntry> entries;
        bool read = read_host_listing(directory, entries);
        // The order must be settled before the entries are stored: entry_index and the index given
        // to child_directory are positions in this vector, and a later reordering would tie nodes
        // to the wrong entries.
        sort_listing(entries);
        at(directory).entries = std::move(entries);
        at(directory).listed = read;
    }
    return at(directory).listed ? &at(directory).entries : nullptr;
}

bool is_listed(int directory) {
    make_roots();
    return at(directory).listed;
}

void mark_searched(int directory) { at(directory).searched = true; }

bool was_searched(int directory) {
    make_roots();
    return at(directory).searched;
}

ListedEntry& entry_with_status(int directory, std::size_t index) {
    ListedEntry& entry = at(directory).entries[index];
    if (entry.status_known) return entry;
    // Set before the host is asked, so the status is taken at most once, whatever comes of it.
    entry.status_known = true;
    take_host_status(directory, entry);
    return entry;
}

ListedEntry& entry_with_kind(int directory, std::size_t index) {
    ListedEntry& entry = at(directory).entries[index];
    if (entry.status_known || !listing_gives_kind(entry))
        return entry_with_status(directory, index);
    // status_known stays false, so a later entry_with_status still fetches the time and size.
    entry.record.attribute =
        entry.kind == EntryKind::directory ? attribute_directory : attribute_archive;
    return entry;
}

// A directory's own record is that of its entry in the listing above, which a
// walk has taken already; a root, or a directory reached through a link, asks
// the host once.
static bool self_record(int directory, const char* name, SearchRecord& record) {
    DirectoryNode& d = at(directory);
    if (d.entry_index >= 0 && !d.follow_links) {
        record = entry_with_status(d.parent, static_cast<std::size_t>(d.entry_index)).record;
    } else if (!d.self_known) {
        SearchRecord own;
        if (!host_directory_record(directory, false, own)) return false;
        at(directory).self = own;
        at(directory).self_known = true;
        record = own;
    } else {
        record = d.self;
    }
    // Only the caller's copy is renamed; the listing's entry keeps its real name.
    record.name = name;
    return true;
}

bool dot_records(int directory, SearchRecord& dot, SearchRecord& dot_dot) {
    if (!self_record(directory, ".", dot)) return false;
    DirectoryNode& d = at(directory);
    if (d.parent >= 0 && !d.follow_links) return self_record(d.parent, "..", dot_dot);
    // Where the host's ".." is not the directory above it in this tree.
    if (!host_directory_record(directory, true, dot_dot)) return false;
    dot_dot.name = "..";
    return true;
}

std::string host_path_text(int directory, std::string_view name) {
    make_roots();
    std::vector<int> chain;
    // Collects the nodes from the bottom up and stops below the top one, whose name is the path's
    // start. For SUB\INC under "C:" the chain holds INC, SUB and is read backwards to give
    // "C:\SUB\INC".
    for (int d = directory; d >= 0 && at(d).parent >= 0; d = at(d).parent) chain.push_back(d);
    int top = chain.empty() ? directory : at(chain.back()).parent;
    std::string text = at(top).name;
    for (auto d = chain.rbegin(); d != chain.rend(); ++d) {
        text += host_separator;
        text += at(*d).name;
    }
    if (!name.empty()) {
        text += host_separator;
        text.append(name.data(), name.size());
    }
    // A top node with an empty name, shown alone, is the bare separator.
    if (text.empty()) text.push_back(host_separator);
    return text;
}

std::uint64_t directories_generation() { return generation; }

void forget_directories() {
    // Everything keyed by node index goes together, since new nodes count from 0 again: an entry
    // left in first_nodes would answer for a different directory.
    forget_host_directories();
    first_nodes.clear();
    node_of_identity.clear();
    made_directories.reset();
    ++generation;
}
