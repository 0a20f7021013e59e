#include <windows.h>

#include "platform/host/host_start.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/host/host_report.h"
#include "platform/host/windows_host.h"

// The C runtime expands no wildcards in the arguments: the programs search themselves.
extern "C" {
int _dowildcard = 0;
}

// A closed standard stream has no handle that a file could take on Windows.
void make_sure_of_standard_handles() {}

bool host_arguments(int& argc, char**& argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return true;
    texts.assign(static_cast<std::size_t>(count > 0 ? count : 1), std::string());
    texts[0] = argc > 0 ? argv[0] : "";
    bool all_held = true;
    for (int i = 1; i < count; ++i) {
        std::size_t at = static_cast<std::size_t>(i);
        if (!wide_to_cp932(wide[i], texts[at])) {
            report_host_problem_text(texts[at], "argument not representable in code page 932");
            all_held = false;
        }
    }
    LocalFree(wide);
    if (!all_held) return false;
    pointers.clear();
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(texts.size());
    argv = pointers.data();
    return true;
}
