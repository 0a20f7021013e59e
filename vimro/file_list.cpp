/*
 * Keeps the chain sorted with the help of an index that maps each distinct name to its first
 * entry. An insert asks the index for the entry to stand before, then links the new one there; the
 * two sentinels give every entry a neighbour on both sides. Entries and names come from the heap
 * and are not freed here.
 */
#include "vimro/file_list.h"

#include <cstring>
#include <new>

namespace vimro {

namespace {

const char tail_name[] = "\xff";

FileEntry* new_sentinel(const char* name) {
    void* block = heap_alloc(sizeof(FileEntry));
    if (block == nullptr) return nullptr;
    return new (block) FileEntry{nullptr, nullptr, nullptr, name, 0, 0, 0, no_place};
}

}  // namespace

bool start_file_list(FileList& list) {
    list.head = new_sentinel("");
    if (list.head == nullptr) return false;
    list.tail = new_sentinel(tail_name);
    if (list.tail == nullptr) return false;
    list.head->next = list.tail;
    list.tail->prev = list.head;
    return true;
}

FileEntry* new_file_entry(const char* dir, const SearchRecord& record) {
    // The name with its terminating zero follows the entry in the same block, so one allocation
    // serves both.
    std::size_t name_bytes = record.name.size() + 1;
    void* block = heap_alloc(sizeof(FileEntry) + name_bytes);
    if (block == nullptr) return nullptr;
    char* name = static_cast<char*>(block) + sizeof(FileEntry);
    std::memcpy(name, record.name.c_str(), name_bytes);
    return new (block)
        FileEntry{dir, nullptr, nullptr, name, record.time, record.date, record.size, no_place};
}

bool insert_file_entry(FileList& list, FileEntry* entry) {
    // The tail stands after every name, whatever its bytes: it is the end of
    // the chain, not a name to compare with.
    std::string_view name(entry->name);
    auto first_not_smaller = list.index.lower_bound(name);
    bool seen = first_not_smaller != list.index.end() && first_not_smaller->first == name;
    if (!seen) list.index.emplace_hint(first_not_smaller, name, entry);
    FileEntry* after = list.tail;
    if (seen) {
        after = first_not_smaller->second;
        // Only the value changes: the key still views the name of the first entry inserted, which
        // must live as long as the index.
        first_not_smaller->second = entry;
    } else if (first_not_smaller != list.index.end()) {
        after = first_not_smaller->second;
    }
    // The old neighbour is reached through after->prev, so that link is overwritten last.
    entry->prev = after->prev;
    entry->next = after;
    after->prev->next = entry;
    after->prev = entry;
    ++list.head->size;
    return true;
}

void file_entry_path(const FileEntry& entry, std::string& path) {
    // No separator is added: the directory text must be empty or bring its own.
    path.assign(entry.dir);
    path += entry.name;
}

}  // namespace vimro
