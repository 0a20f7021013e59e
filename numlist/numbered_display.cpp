/*
 * Lists one file as rows on standard output. list_file reads the file piece by piece and hands
 * each piece to write_listing_line, which writes the number and then the text, whole or folded.
 * The stream, line buffer and path live in one static state, so a listing must end before the next
 * begins.
 */
#include "numlist/numbered_display.h"

#include <cstring>
#include <string>

#include "platform/std_output.h"
#include "platform/text_stream.h"

namespace {

// Every file shares the stream's block and the one line buffer.
struct ListingState {
    TextStream stream;
    char line[512];
    std::string path;
};

ListingState& listing_state() {
    static ListingState state;
    return state;
}

void write_number_prefix(std::int16_t line_number) {
    out_decimal(line_number, 4);
    out_write(": ", 2);
}

// A row breaks before every byte whose index is a multiple of the fold column;
// a column of 0, below 0 or past the text breaks nothing.
void write_folded(const char* text, std::size_t length, const ListingOptions& options) {
    // Without a usable column the step is one more than the length, so the first write takes the
    // whole text and the loop never runs. With 12 bytes and a column of 5 the rows hold 5, 5 and 2
    // bytes.
    std::size_t step =
        options.fold_column > 0 ? static_cast<std::size_t>(options.fold_column) : length + 1;
    out_write(text, length < step ? length : step);
    for (std::size_t at = step; at < length; at += step) {
        out_byte('\n');
        // Six blanks match the width of a prefix such as "   1: ", which keeps folded text aligned
        // under the first row.
        if (!options.no_numbers) out_write("      ", 6);
        out_write(text + at, length - at < step ? length - at : step);
    }
    out_byte('\n');
}

}  // namespace

void write_listing_line(const char* text, std::size_t length, std::int16_t line_number,
                        const ListingOptions& options) {
    if (!options.no_numbers) write_number_prefix(line_number);
    if (options.fold_on) {
        write_folded(text, length, options);
        return;
    }
    out_write(text, length);
    out_byte('\n');
}

void list_file(std::string_view directory_text, std::string_view name,
               const ListingOptions& options) {
    ListingState& state = listing_state();
    state.path.assign(directory_text);
    state.path += '\\';
    state.path += name;
    if (!text_open(state.stream, state.path, LineEnds::drop_every_cr)) return;
    std::int16_t line_number = 1;
    // The 16-bit number wraps from 32767 to -32768, so under the default limit of 32767 this
    // condition always holds and only the end of the file stops the loop.
    while (line_number <= options.lines_to_show) {
        int delivered = text_read_line(state.stream, state.line, sizeof state.line);
        if (delivered == 0) break;
        // The length is taken up to the first NUL, so a NUL inside a piece hides the rest of that
        // piece.
        std::size_t length = std::strlen(state.line);
        // A piece that filled the buffer, or a last line without LF, has no LF to remove.
        if (length > 0 && state.line[length - 1] == '\n') --length;
        write_listing_line(state.line, length, line_number, options);
        line_number = static_cast<std::int16_t>(line_number + 1);
    }
    text_close(state.stream);
}
