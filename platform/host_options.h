// The two options that every host tool answers, --help and --version, when
// one of them is the program's only argument. Every other command line is the
// program's own, as its DOS design reads it.
#pragma once

#include <string_view>

// For --help writes help_text (English, ASCII, LF line ends) as it is, for
// --version "name VERSION" and LF; then true. Otherwise false, nothing written.
bool answer_help_or_version(int argc, char** argv, std::string_view name,
                            std::string_view help_text);
