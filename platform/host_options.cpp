#include "platform/host_options.h"

#include <string>

#include "platform/std_output.h"

bool answer_help_or_version(int argc, char** argv, std::string_view name,
                            std::string_view help_text) {
    if (argc != 2) return false;
    std::string_view argument = argv[1];
    if (argument == "--help") {
        out_host_text(help_text);
        return true;
    }
    if (argument == "--version") {
        std::string line(name);
        line += " " DOSTOOLS_VERSION "\n";
        out_host_text(line);
        return true;
    }
    return false;
}
