// The real tools that users pair the programs with (make, nasm, DOSBox),
// found as the shell finds them.
#pragma once

#include <string>

// The program's full path as the shell would find it on PATH, or empty.
std::string on_path(const std::string& program);

// Whether the project's scripts could have installed a missing tool: they
// install as root, or through sudo where there is one.
bool tools_can_be_installed();

// Finds the tool for a test, or ends the test: a missing tool is a skip, with
// its reason, only where the scripts could not have installed it; elsewhere
// (CI runs as root) it is a failure.
#define FIND_HOST_TOOL(variable, program, package)                                     \
    do {                                                                               \
        variable = on_path(program);                                                   \
        if (!variable.empty()) break;                                                  \
        if (tools_can_be_installed()) {                                                \
            FAIL() << program << " is not installed: scripts/install-deps " << package \
                   << " installs it (scripts/run-tests does)";                         \
        }                                                                              \
        GTEST_SKIP() << program << " is not installed, and without root or sudo "      \
                     << "scripts/install-deps cannot install " << package;             \
    } while (false)
