/*
 * Gives a test a directory tree of its own on a POSIX host, fills it with files, directories,
 * links, FIFOs and sockets, and removes it when the object dies. Relative names are joined to the
 * root, and the creating methods make missing parent directories first. Failures in setting up
 * become exceptions that carry the errno text, while the destructor passes over them. A second
 * class moves the process into a directory and back, and small helpers read files and set the time
 * zone.
 */
#include <fcntl.h>
#include <ftw.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/process.h"
#include "platform/testing.h"
#include "tests/remove_tree.h"
#include "tests/temp_tree.h"

namespace {

// The message is made from errno, so no other call that may change it should come between the
// failing call and this one.
void check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// For /tmp/t/a/b.txt this makes /tmp, /tmp/t and /tmp/t/a. The search starts at 1 to pass the
// leading slash. Results are ignored because most parents exist already; a real failure shows when
// the caller creates its entry.
void make_parents(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        mkdir(path.substr(0, at).c_str(), 0755);
    }
}

// Returning 0 keeps the walk going after an entry that could not be removed.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

// A test may have taken permissions away from a directory, and its entries can be listed and
// deleted only with them. Files need no change, as deleting depends on the directory.
int open_up(const char* path, const struct stat* status, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DNR) ::chmod(path, 0755);
    (void)status;
    return 0;
}

}  // namespace

bool posix_host() { return true; }

TempTree::TempTree() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dostools-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place and creates the directory with
    // mode 0700, which the chmod below widens.
    check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    root_ = pattern;
    // An unprivileged child must be able to enter the tree.
    ::chmod(root_.c_str(), 0755);
}

TempTree::~TempTree() {
    // Permissions come first, then the removal with contents before their directory. FTW_PHYS
    // keeps both walks from following links out of the tree.
    nftw(root_.c_str(), open_up, 16, FTW_PHYS);
    nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    remove_tree_below(root_);  // what was too deep for a path
    ::rmdir(root_.c_str());
}

std::string TempTree::path(const std::string& relative) const { return root_ + "/" + relative; }

void TempTree::write(const std::string& relative, const std::string& bytes) const {
    std::string full = path(relative);
    make_parents(full);
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out), "write " + full);
}

void TempTree::make_dir(const std::string& relative) const {
    std::string full = path(relative);
    make_parents(full);
    check(mkdir(full.c_str(), 0755) == 0 || errno == EEXIST, "mkdir " + full);
}

void TempTree::symlink(const std::string& target, const std::string& relative) const {
    std::string full = path(relative);
    make_parents(full);
    // The target is stored as given: it need not exist, and a relative one counts from the link's
    // own directory.
    check(::symlink(target.c_str(), full.c_str()) == 0, "symlink " + full);
}

void TempTree::fifo(const std::string& relative) const {
    std::string full = path(relative);
    make_parents(full);
    check(mkfifo(full.c_str(), 0644) == 0, "mkfifo " + full);
}

void TempTree::socket(const std::string& relative) const {
    std::string full = path(relative);
    make_parents(full);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    check(fd >= 0, "socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A socket path is short; bind through the directory instead of the full path.
    std::string directory = full.substr(0, full.rfind('/'));
    std::string name = full.substr(full.rfind('/') + 1);
    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
    char previous[4096];
    // The current directory belongs to the whole process, so no other thread should use relative
    // paths during the bind.
    check(getcwd(previous, sizeof previous) != nullptr, "getcwd");
    check(chdir(directory.c_str()) == 0, "chdir");
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // chdir and close may overwrite the errno of bind, which the last check reports.
    int saved = errno;
    check(chdir(previous) == 0, "chdir back");
    // The socket's name stays in the directory after the descriptor is closed.
    close(fd);
    errno = saved;
    check(bound == 0, "bind " + full);
}

void TempTree::chmod(const std::string& relative, unsigned mode) const {
    check(::chmod(path(relative).c_str(), mode) == 0, "chmod");
}

void TempTree::set_attributes(const std::string& relative, unsigned long) const {
    throw std::runtime_error("no file attributes on this host: " + relative);
}

void TempTree::remove(const std::string& relative) const {
    check(::remove(path(relative).c_str()) == 0, "remove");
}

// Works from one directory descriptor to the next, so the depth is not bounded by the longest path
// the system accepts. With levels 5 and every 2, files are written at levels 2 and 4; every must
// not be 0.
void TempTree::deep_tree(const std::string& name, int levels, const std::string& file_name,
                         const std::string& bytes, int every) const {
    int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
    check(fd >= 0, "open " + root_);
    for (int level = 1; level <= levels && fd >= 0; ++level) {
        check(mkdirat(fd, name.c_str(), 0755) == 0 || errno == EEXIST, "mkdirat");
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        check(fd >= 0, "openat");
        if (level % every != 0) continue;
        int file = openat(fd, file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        check(file >= 0 &&
                  ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
              "write " + file_name);
        close(file);
    }
    close(fd);
}

WorkingDirectory::WorkingDirectory(const std::string& directory) {
    char previous[4096];
    check(getcwd(previous, sizeof previous) != nullptr, "getcwd");
    previous_ = previous;
    check(chdir(directory.c_str()) == 0, "chdir " + directory);
    reset_platform_state();
}

WorkingDirectory::~WorkingDirectory() {
    // A destructor should not throw, and going on in the wrong directory would upset later tests.
    if (chdir(previous_.c_str()) != 0) std::abort();
    reset_platform_state();
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void set_time_zone(const std::string& zone) {
    if (zone.empty()) {
        unsetenv("TZ");
    } else {
        setenv("TZ", zone.c_str(), 1);
    }
    // Makes the C library take up the changed variable.
    tzset();
}
