#include <windows.h>

#include "tests/host_tools.h"

std::string on_path(const std::string& program) {
    char found[MAX_PATH];
    DWORD length = SearchPathA(nullptr, program.c_str(), ".exe", MAX_PATH, found, nullptr);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return std::string(found, length);
}

// Nothing installs a tool on Windows: the tools that need one are POSIX's.
bool tools_can_be_installed() { return false; }
