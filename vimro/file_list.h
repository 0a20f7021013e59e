// The collected files: a doubly linked chain between two sentinels, kept in
// ascending byte order of the names while it grows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/heap.h"
#include "platform/host/search_record.h"

namespace vimro {

struct FileEntry {
    const char* dir;  // the directory text, shared by every entry of that directory
    FileEntry* next;
    FileEntry* prev;
    const char* name;  // as the search returned it
    // As the search found them. The report shows none of them; they stay as the
    // record of a found file, and the head's size is the list's own count.
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;  // in the head sentinel: the number of linked entries
    // Its place among the files in the order the walk found them, where those
    // are counted; no_place when it was not handed to the counting.
    std::uint32_t place;
};
constexpr std::uint32_t no_place = 0xFFFFFFFFu;

// The first entry of each name, so that finding where a name goes does not walk
// the chain: the order stays exactly that of the walk from the head.
using NameIndex = std::map<std::string_view, FileEntry*, std::less<>,
                           HeapAllocator<std::pair<const std::string_view, FileEntry*>>>;

struct FileList {
    FileEntry* head = nullptr;
    FileEntry* tail = nullptr;
    NameIndex index;
};

// Allocates the head sentinel (empty name) and the tail sentinel (the name 0xFF);
// false when memory runs out.
bool start_file_list(FileList& list);

// A new entry for a search result found in dir; nullptr when memory runs out.
FileEntry* new_file_entry(const char* dir, const SearchRecord& record);

// Puts the entry in front of the first entry whose name is not smaller than its
// own, so of equal names the one inserted last stands first; the tail sentinel
// stands after every name, one beginning with 0xFF too. Always true: the index's
// nodes come from the heap, and a failed allocation there ends the program.
bool insert_file_entry(FileList& list, FileEntry* entry);

// The path the entry's file opens by: its directory text and its name.
void file_entry_path(const FileEntry& entry, std::string& path);

}  // namespace vimro
