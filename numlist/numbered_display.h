// One found file listed under the options: numbered, limited, folded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct ListingOptions {
    std::int16_t lines_to_show = 32767;
    bool fold_on = false;
    std::int16_t fold_column = 0;
    bool no_numbers = false;
};

// Lists directory_text + "\" + name in pieces of at most 511 bytes, each a row
// (or several when folding); a file that cannot be opened lists nothing.
void list_file(std::string_view directory_text, std::string_view name,
               const ListingOptions& options);

// One line's text (no LF) as its row or rows; line_number is the row's number.
void write_listing_line(const char* text, std::size_t length, std::int16_t line_number,
                        const ListingOptions& options);
