/*
 * Writes page headers and turns a line's tabs into blanks part by part, without building the
 * expanded line. start_pages resets the layout in which begin_row counts rows, and begin_row calls
 * write_file_header for each further page. next_shown_part is called until it returns false; its
 * TabExpansion must last for the whole line, so that columns run on from piece to piece.
 */
#include "dunex/page_layout.h"

#include <cstring>

#include "platform/std_output.h"

namespace dunex {

void write_file_header(std::string_view directory_text, std::string_view name, std::int64_t page) {
    out_page_break();
    out_write("   \n", 4);
    out_name(directory_text);
    out_write("\\", 1);
    out_name(name);
    if (page > 1) {
        std::string number = " page " + std::to_string(page);
        out_write(number.data(), number.size());
    }
    out_write("\n   ", 4);
}

void start_pages(PageLayout& layout, std::string_view directory_text, std::string_view name) {
    layout.directory_text.assign(directory_text);
    layout.name.assign(name);
    layout.page = 1;
    layout.rows = 0;
}

bool next_shown_part(TabExpansion& tabs, std::string_view& piece, std::int64_t width,
                     std::string_view& part) {
    static const char blank_run[] =
        "                                                                ";
    constexpr std::int64_t blank_run_length = sizeof blank_run - 1;
    if (tabs.blanks > 0) {
        std::int64_t taken = tabs.blanks < blank_run_length ? tabs.blanks : blank_run_length;
        part = std::string_view(blank_run, static_cast<std::size_t>(taken));
        tabs.blanks -= taken;
        return true;
    }
    if (piece.empty()) return false;
    if (piece[0] == '\t') {
        piece.remove_prefix(1);
        // width must be above 0, as it divides the column. With width 8, column 3 gives 5 blanks
        // and column 8 gives 8; at least one blank is then due, so the call below returns at once.
        tabs.blanks = width - tabs.column % width;
        tabs.column += tabs.blanks;
        return next_shown_part(tabs, piece, width, part);
    }
    const void* tab = std::memchr(piece.data(), '\t', piece.size());
    std::size_t run = tab == nullptr
                          ? piece.size()
                          : static_cast<std::size_t>(static_cast<const char*>(tab) - piece.data());
    part = piece.substr(0, run);
    piece.remove_prefix(run);
    tabs.column += static_cast<std::int64_t>(run);
    return true;
}

}  // namespace dunex
