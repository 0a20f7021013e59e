// The shape of a listing on paper: each file's header, the same header again
// at the top of every further page of a file, and a line's tabs expanded to
// the columns a printer shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dunex/option_scan.h"

namespace dunex {

// Where the rows of the file being listed stand on its pages.
struct PageLayout {
    std::string directory_text;
    std::string name;
    std::int64_t page = 1;
    std::int64_t rows = 0;  // rows begun on the page
};

// The form feed and three blanks, the line directory_text "\" name (with
// " page K" after it from the second page on), and the three blanks that the
// page's first row continues.
void write_file_header(std::string_view directory_text, std::string_view name,
                       std::int64_t page = 1);

// The file whose first page has just been headed.
void start_pages(PageLayout& layout, std::string_view directory_text, std::string_view name);

// Before every row, numbered or folded: a row that a full page has no room
// for opens the next page. A page is full only once a row follows, so no page
// is left empty.
inline void begin_row(PageLayout& layout, const ListingOptions& options) {
    if (options.page_rows <= 0) return;
    if (layout.rows == options.page_rows) {
        ++layout.page;
        write_file_header(layout.directory_text, layout.name, layout.page);
        layout.rows = 0;
    }
    ++layout.rows;
}

// Where the tab expansion of the line being listed stands: its column, in
// bytes of its text as shown, and the blanks of a tab still to be shown.
struct TabExpansion {
    std::int64_t column = 0;
    std::int64_t blanks = 0;
};

// The largest tab width and page length taken: far more than any paper, and
// no column count that a long line of tabs could overflow.
constexpr std::int64_t largest_layout_value = 2147483647;

// The next part of the piece as shown, taken off its front: a run without a
// tab, or blanks of a tab, which stands for the blanks up to the next multiple
// of width (at least one); columns are counted from the line's first byte,
// bytes being columns, as they are for folding. False once the piece and the
// blanks are used up. Nothing is copied, so a wide tab costs no memory.
bool next_shown_part(TabExpansion& tabs, std::string_view& piece, std::int64_t width,
                     std::string_view& part);

}  // namespace dunex
