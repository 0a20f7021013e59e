/*
 * Makes one scratch directory per process on first use and moves the process into it, so relative
 * paths resolve there afterwards. Writing a name again replaces the earlier bytes, so one input's
 * file doesn't leak into the next.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

const std::string& scratch_directory() {
    static const std::string directory = [] {
        char pattern[] = "/tmp/dostools-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
        return std::string(pattern);
    }();
    return directory;
}

std::string write_scratch_file(const std::string& name, const std::string& bytes) {
    std::string path = scratch_directory() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return path;
}
