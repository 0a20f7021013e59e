/*
 * Looks through PATH from left to right for the first entry that holds the program as an
 * executable, and takes root, or a sudo found that way, as leave to install tools.
 */
#include <unistd.h>

#include <cstdlib>

#include "tests/host_tools.h"

std::string on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    for (;;) {
        std::size_t colon = directories.find(':', at);
        std::string directory = directories.substr(at, colon - at);
        // An empty entry stands for the current directory.
        std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) return std::string();
        at = colon + 1;
    }
}

bool tools_can_be_installed() { return geteuid() == 0 || !on_path("sudo").empty(); }
