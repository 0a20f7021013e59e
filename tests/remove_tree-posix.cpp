#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "tests/remove_tree.h"

// Removes a tree of any depth without a path longer than two names: every
// subdirectory is first moved up beside the root, then emptied in its turn.
void remove_tree_below(const std::string& root) {
    int top = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    if (top < 0) return;
    std::vector<std::string> pending;
    DIR* stream = fdopendir(dup(top));
    while (dirent* entry = stream != nullptr ? readdir(stream) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") pending.push_back(name);
    }
    if (stream != nullptr) closedir(stream);
    unsigned moved = 0;
    while (!pending.empty()) {
        std::string name = pending.back();
        pending.pop_back();
        if (unlinkat(top, name.c_str(), 0) == 0) continue;
        int fd = openat(top, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        DIR* inner = fd < 0 ? nullptr : fdopendir(fd);
        while (dirent* entry = inner != nullptr ? readdir(inner) : nullptr) {
            std::string child = entry->d_name;
            if (child == "." || child == "..") continue;
            std::string up = ".moved-" + std::to_string(moved++);
            if (renameat(fd, child.c_str(), top, up.c_str()) == 0) pending.push_back(up);
        }
        if (inner != nullptr) closedir(inner);
        unlinkat(top, name.c_str(), AT_REMOVEDIR);
    }
    close(top);
}
