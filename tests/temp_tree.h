// A directory tree made for one test in the system's temporary directory and
// removed with everything in it when the test ends.
#pragma once

#include <string>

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
};

std::string read_file(const std::string& path);
