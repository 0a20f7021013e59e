// The walk over trees whose names come from the input: host names with "\",
// ":", lone lead bytes and 0xFF, and now and then a chain deeper than PATH_MAX.
// No file is collected or listed twice, each opens by the path the program
// built and holds its own bytes, and none whose path is plain ASCII is lost:
// not with several patterns that find every file again either, and with an
// exclude no file below a directory it matches is collected, and none other
// is lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "dunex/file_search.h"
#include "fuzz/fuzz_support.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/text_stream.h"
#include "platform/walk_rules.h"
#include "platform/wildcard.h"
#include "tests/remove_tree.h"
#include "vimro/file_collection.h"

namespace {

struct Tree {
    std::vector<int> open;  // the directories being filled, the root first
    int files = 0;
    std::set<int> plain;  // files every name on whose path is plain ASCII
    std::vector<bool> plain_path;
    std::vector<std::string> open_names;              // of the directories below the root
    std::vector<std::vector<std::string>> file_dirs;  // each file's directories
    std::string exclude;                              // the first plain directory name
};

// Control bytes stay out so that a listing's rows can be told from its headers.
bool usable(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() >= 200) return false;
    for (char c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

bool is_plain(const std::string& name) {
    if (name[0] == '.') return false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\\' || c == ':') return false;
    }
    return true;
}

void add_file(Tree& tree, const std::string& name) {
    int fd = openat(tree.open.back(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return;
    std::string bytes = "F" + std::to_string(tree.files) + "\n";
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
    if (tree.plain_path.back() && is_plain(name)) tree.plain.insert(tree.files);
    tree.file_dirs.push_back(tree.open_names);
    ++tree.files;
}

void enter_directory(Tree& tree, const std::string& name) {
    if (tree.open.size() >= 32) return;
    mkdirat(tree.open.back(), name.c_str(), 0755);
    int fd = openat(tree.open.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return;
    tree.open.push_back(fd);
    tree.plain_path.push_back(tree.plain_path.back() && is_plain(name));
    tree.open_names.push_back(name);
    if (tree.exclude.empty() && is_plain(name)) tree.exclude = name;
}

// 20 levels of a 250-byte name: 5020 bytes of path, past PATH_MAX, with a file
// at the bottom. (The end-to-end tests walk 5000 levels on a small stack.)
void add_deep_chain(Tree& tree) {
    const std::string name(250, 'D');
    int fd = dup(tree.open.back());
    for (int level = 0; level < 20 && fd >= 0; ++level) {
        mkdirat(fd, name.c_str(), 0755);
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        close(fd);
        fd = next;
    }
    if (fd < 0) return;
    tree.open.push_back(fd);
    tree.plain_path.push_back(tree.plain_path.back());
    tree.open_names.insert(tree.open_names.end(), 20, name);
    add_file(tree, "DEEP.ASM");
    tree.open_names.resize(tree.open_names.size() - 20);
    close(tree.open.back());
    tree.open.pop_back();
    tree.plain_path.pop_back();
}

int file_number(const std::string& bytes) {
    if (bytes.size() < 3 || bytes[0] != 'F' || bytes.back() != '\n') std::abort();
    return std::atoi(bytes.c_str() + 1);
}

bool is_excluded(const Tree& tree, int file) {
    if (tree.exclude.empty()) return false;
    for (const std::string& directory : tree.file_dirs[static_cast<std::size_t>(file)]) {
        if (dos_match(tree.exclude, directory)) return true;
    }
    return false;
}

// Every file of the list once; with excluded, none below a directory that the
// exclude matches, and every other plain one.
void check_collected(const Tree& tree, const vimro::FileList& list, bool excluded = false) {
    std::set<int> seen;
    TextStream stream;
    for (vimro::FileEntry* e = list.head->next; e->next != nullptr; e = e->next) {
        std::string path = std::string(e->dir) + e->name;
        if (!text_open(stream, path, LineEnds::drop_every_cr)) std::abort();
        char line[64];
        int length = text_read_line(stream, line, sizeof line);
        text_close(stream);
        int file = file_number(std::string(line, static_cast<std::size_t>(length)));
        if (!seen.insert(file).second || (excluded && is_excluded(tree, file))) std::abort();
    }
    for (int file : tree.plain) {
        if (seen.count(file) == 0 && !(excluded && is_excluded(tree, file))) std::abort();
    }
}

void check_vimro(const Tree& tree) {
    {
        vimro::FileList list;
        if (!vimro::start_file_list(list) || !vimro::collect_files("", "*.*", list)) std::abort();
        check_collected(tree, list);
    }
    heap_release_all();
    {
        vimro::FileList list;
        WalkRules none;
        if (!vimro::start_file_list(list) ||
            !vimro::collect_pattern_files({"*.*", "?*.*", ".\\*.*"}, none, list)) {
            std::abort();
        }
        check_collected(tree, list);
    }
    heap_release_all();
    if (tree.exclude.empty()) return;
    {
        vimro::FileList list;
        WalkRules excludes;
        add_walk_exclude(excludes, tree.exclude);
        if (!vimro::start_file_list(list) ||
            !vimro::collect_pattern_files({"*.*"}, excludes, list)) {
            std::abort();
        }
        check_collected(tree, list, true);
    }
    heap_release_all();
}

void check_dunex() {
    out_capture_begin();
    dunex::ListingState state;
    dunex::list_file_argument("*.*", dunex::ListingOptions(), state);
    std::string out = out_capture_end();
    std::set<int> seen;
    // Each file: form feed, "   ", CR LF, its header, CR LF, "      1: F<n>" CR LF.
    for (std::size_t at = out.find('\f'); at != std::string::npos; at = out.find('\f', at + 1)) {
        std::size_t row = out.find("\r\n", at + 6);
        if (row == std::string::npos || out.compare(row + 2, 9, "      1: ") != 0) std::abort();
        std::size_t end = out.find('\r', row + 2);
        std::string text = out.substr(row + 11, end - row - 11) + "\n";
        if (!seen.insert(file_number(text)).second) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int runs = 0;
    const std::string root = scratch_directory() + "/walk" + std::to_string(runs++);
    if (mkdir(root.c_str(), 0755) != 0) return 0;
    Tree tree;
    tree.open.push_back(open(root.c_str(), O_RDONLY | O_DIRECTORY));
    tree.plain_path.push_back(true);
    FuzzInput input{data, size};
    bool deep_done = false;
    while (input.size > 0 && tree.files < 64) {
        std::uint8_t byte = input.byte();
        // A deep chain costs thousands of directories: one byte value only asks for it.
        if (byte == 0xDE) {
            if (!deep_done) add_deep_chain(tree);
            deep_done = true;
            continue;
        }
        std::uint8_t op = byte % 3;
        if (op == 2) {
            if (tree.open.size() > 1) {
                close(tree.open.back());
                tree.open.pop_back();
                tree.plain_path.pop_back();
                tree.open_names.pop_back();
            }
            continue;
        }
        std::string name = input.field();
        if (!usable(name)) continue;
        if (op == 0) enter_directory(tree, name);
        if (op == 1) add_file(tree, name);
    }
    for (int fd : tree.open) close(fd);
    if (chdir(root.c_str()) != 0) std::abort();
    reset_platform_state();
    check_vimro(tree);
    check_dunex();
    if (chdir(scratch_directory().c_str()) != 0) std::abort();
    reset_platform_state();
    remove_tree_below(root);
    rmdir(root.c_str());
    return 0;
}
