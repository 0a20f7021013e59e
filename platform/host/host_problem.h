// A host problem as a program can list it besides its line on standard error:
// what it is of, the path as the line shows it, and the reason.
#pragma once

#include <string>

enum class ProblemKind { directory, file };

struct HostProblem {
    ProblemKind kind = ProblemKind::file;
    std::string path;  // as the host sees it: "./SUB/X.ASM", "/usr/include"
    std::string reason;
};
