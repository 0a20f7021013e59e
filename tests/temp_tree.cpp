/*
 * Gathers a directory's entries, then sorts and joins them, since readdir promises no order.
 */
#include "tests/temp_tree.h"

#include <dirent.h>

#include <algorithm>
#include <vector>

std::string names_in(const std::string& directory) {
    std::vector<std::string> names;
    DIR* stream = opendir(directory.c_str());
    // A failed opendir ends the loop before readdir is given a null stream.
    while (dirent* entry = stream ? readdir(stream) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (stream) closedir(stream);
    // Bytes compare as unsigned, so 0x82 sorts after 'Z'.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
}
