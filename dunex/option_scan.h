// The options of the command line, wherever they stand, into ListingOptions.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/host_options.h"
#include "platform/walk_rules.h"

namespace dunex {

// dunex's host options, scanned before the designed words.
inline constexpr HostOption dunex_host_options[] = {{"--page", OptionValue::number},
                                                    {"--tabs", OptionValue::number},
                                                    exclude_option,
                                                    max_depth_option,
                                                    utf8_option,
                                                    sjis_option};

// The largest count: as many lines as any file has, a row no line fills.
constexpr std::int64_t no_limit = std::numeric_limits<std::int64_t>::max();

struct ListingOptions {
    std::int64_t lines_to_show = no_limit;
    bool fold_on = false;
    std::int64_t fold_column = 0;  // 0 never breaks
    bool no_numbers = false;
    // Host options, for listings that print: rows per page (0: each file on
    // one page) and the tab width (0: a tab is one byte, as designed).
    std::int64_t page_rows = 0;
    std::int64_t tab_width = 0;
};

// Fills options from every argument and returns the index of the first file
// argument: 1 plus the number of options counted, not the place of the first name.
int scan_options(int argc, char** argv, ListingOptions& options);

// Whether the argument is an option that the scan counts.
bool is_counted_option(const char* argument);

}  // namespace dunex
