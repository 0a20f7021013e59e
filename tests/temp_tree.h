// A directory tree made for one test in the system's temporary directory and
// removed with everything in it when the test ends.
#pragma once

#include <string>

// False on Windows: no FIFOs, sockets, symbolic links, names that differ only
// in case or bytes that no code page 932 name holds, no uids, ptys or rlimits.
bool posix_host();

// For a test of what only POSIX has.
#define SKIP_UNLESS_POSIX(what) \
    if (!posix_host()) GTEST_SKIP() << "POSIX only: " << what

class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const;

    // Parent directories are made as needed.
    void write(const std::string& relative, const std::string& bytes) const;
    void make_dir(const std::string& relative) const;
    void symlink(const std::string& target, const std::string& relative) const;
    void fifo(const std::string& relative) const;
    void socket(const std::string& relative) const;
    void chmod(const std::string& relative, unsigned mode) const;
    void remove(const std::string& relative) const;
    // Windows only: the file attributes, FILE_ATTRIBUTE_HIDDEN and the like.
    void set_attributes(const std::string& relative, unsigned long attributes) const;
    // levels directories named name, each in the one before, made through
    // descriptors so that the tree may be deeper than PATH_MAX; file_name with
    // bytes in every directory whose depth is a multiple of every.
    void deep_tree(const std::string& name, int levels, const std::string& file_name,
                   const std::string& bytes, int every) const;

  private:
    std::string root_;
};

// Makes a directory the working directory while it lives, and forgets the
// platform's resolved directories on the way in and out.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::string& directory);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::string previous_;
    std::wstring previous_wide_;
};

std::string read_file(const std::string& path);

// The names in a directory ("." and ".." left out) in byte order, each
// followed by a blank: "A.TXT B.TXT "; empty for none or no such directory.
std::string names_in(const std::string& directory);

// TZ set for the local time of this process; an empty text unsets it.
void set_time_zone(const std::string& zone);
