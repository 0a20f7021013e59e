/*
 * Walks a directory tree and puts an entry for each matching file into the list. collect_files
 * takes the files of one directory first, then calls itself for each subdirectory. Every level has
 * its own TransferArea, which holds the state of its search. A false return from any level ends
 * the whole walk.
 */
#include "linecount/file_collection.h"

#include <cstring>

#include "platform/heap.h"

namespace {

const char* keep_directory_text(std::string_view dir_text) {
    // One byte more than the text, for the terminator; a null result makes collect_files return
    // false.
    char* copy = static_cast<char*>(heap_alloc(dir_text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, dir_text.data(), dir_text.size());
    copy[dir_text.size()] = '\0';
    return copy;
}

bool collect_matching_files(const char* dir, std::string_view dir_text,
                            std::string_view file_pattern, TransferArea& area, FileList& list) {
    std::string search_path(dir_text);
    search_path += file_pattern;
    set_transfer_area(&area);
    bool found = find_first(search_path, 0);
    while (found) {
        FileEntry* entry = new_file_entry(dir, area.record);
        if (entry == nullptr || !insert_file_entry(list, entry)) return false;
        set_transfer_area(&area);
        found = find_next();
    }
    return true;
}

bool enter_subdirectories(std::string_view dir_text, std::string_view file_pattern,
                          TransferArea& area, FileList& list) {
    std::string search_path(dir_text);
    search_path += "*.";
    set_transfer_area(&area);
    bool found = find_first(search_path, attribute_directory);
    while (found) {
        const SearchRecord& record = area.record;
        // The directory attribute also lets ordinary files through, hence the first test. The
        // second skips "." and "..", which would make the recursion endless, and with them every
        // other name that begins with a dot.
        if ((record.attribute & attribute_directory) != 0 && record.name[0] != '.') {
            // The running search no longer needs its pattern, so the string is reused for the
            // child's path.
            search_path.assign(dir_text);
            search_path += record.name;
            search_path += '\\';
            if (!collect_files(search_path, file_pattern, list)) return false;
        }
        // The deeper level has set its own area; without this find_next would not continue the
        // search of this level.
        set_transfer_area(&area);
        found = find_next();
    }
    return true;
}

}  // namespace

ArgumentSplit split_argument(std::string_view argument) {
    ArgumentSplit split;
    std::size_t at = argument.find_last_of("\\:");
    // A slash separates only where the argument has neither backslash nor colon. "SRC\*.ASM"
    // splits after the backslash; "A:*.ASM" gives "A:\" and "*.ASM".
    if (at == std::string_view::npos) at = argument.rfind('/');
    if (at == std::string_view::npos) {
        split.file_pattern.assign(argument);
        return split;
    }
    split.start_directory.assign(argument.substr(0, at + 1));
    if (argument[at] == ':') split.start_directory += '\\';
    split.file_pattern.assign(argument.substr(at + 1));
    return split;
}

bool collect_files(std::string_view dir_text, std::string_view file_pattern, FileList& list) {
    const char* dir = keep_directory_text(dir_text);
    if (dir == nullptr) return false;
    TransferArea area;
    return collect_matching_files(dir, dir_text, file_pattern, area, list) &&
           enter_subdirectories(dir_text, file_pattern, area, list);
}
