// The notes of vimro and dunex on how their designed arguments were read,
// where the command line seems to ask for something else: the names that a
// shell leaves of an expanded pattern, and patterns that options shifted.
#pragma once

#include <string_view>
#include <vector>

// "A.ASM names a file here; if the shell expanded a pattern, quote it:
// EXAMPLE" (several: "A.ASM B.ASM name files here; ..."). Nothing for none.
void note_names_of_files_here(const std::vector<std::string_view>& names,
                              std::string_view quoted_example);

// "searched ...; skipped ...; the patterns are the arguments after as many as
// options were counted, so options go in front of them", skipped left out
// when there is none.
void note_shifted_patterns(const std::vector<std::string_view>& searched,
                           const std::vector<std::string_view>& skipped);
