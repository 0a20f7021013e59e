// One found file listed under the options: numbered, limited, folded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dunex/option_scan.h"
#include "dunex/page_layout.h"
#include "platform/std_output.h"
#include "platform/text_stream.h"

namespace dunex {

// Where the folding of the line being listed stands when a block ends inside
// it: the characters are those of the line's own encoding.
struct RowFold {
    bool utf8 = false;
    std::int64_t row_used = 0;  // bytes on the current row
    char carry[4];              // a character that the block's end cut
    std::size_t carry_length = 0;
    PageLayout* pages = nullptr;  // where a row that folding begins is counted
};

// The line being listed, carried from one block to the next: it is listed as it
// streams, and only its first 64 KiB is ever held, to choose its encoding.
struct LineListing {
    LineNumber number;
    std::int64_t listed = 0;  // lines written
    bool open = false;        // the line's first row has begun
    bool text_ended = false;  // its first NUL is passed: the rest is not shown
    bool decided = false;     // its encoding is chosen
    std::string head;         // its start, gathered until the choice can be made
    RowFold fold;
    TabExpansion tabs;
    PageLayout pages;  // of the file being listed
};

// What the listings of all files share, made once by the program and handed
// to each: the stream with its block, the line being listed, the path.
struct ListingState {
    TextStream stream;
    LineListing listing;
    std::string path;
    std::string cooked;  // a line the rows leave to the line writer, its CRs dropped
    // The rows of the lines that stand as they are assembled a block at a
    // time; off, every line goes through the line writer (as the tests
    // compare).
    bool block_rows = true;
    // Whether a file is cut into pieces: when it is large (and the host has
    // CPUs for them), or, for the tests, whatever its size and the CPUs, or never.
    enum class Cutting { when_large, always, never } cutting = Cutting::when_large;
};

// Lists directory_text + "\" + name: every line, of any length, one numbered
// line shown whole up to its first NUL; a file that cannot be opened lists nothing.
void list_file(std::string_view directory_text, std::string_view name,
               const ListingOptions& options, ListingState& state);

// A file's listing taken up at the start of its line number line, the file's
// pages (set by start_pages) holding rows_before rows before it: so a piece of
// a file is listed as the whole file lists it there.
void resume_listing(ListingState& state, std::int64_t line, std::int64_t rows_before,
                    const ListingOptions& options);

// The next bytes of a file as they stand (CRs in place), listed where the
// listing stands; a 0x1A ends the text, and sets ended. False once
// lines_to_show lines are listed.
bool list_file_bytes(ListingState& state, std::string_view bytes, const ListingOptions& options,
                     bool& ended);
// The same for bytes known to hold no 0x1A.
bool list_file_text(ListingState& state, std::string_view bytes, const ListingOptions& options);
// After the file's last bytes: a last line without LF ends.
void end_file_bytes(ListingState& state, const ListingOptions& options);

// Lists a found file that is open already, as list_file lists it: read up to
// size bytes (0: to its end); the file is closed at the end.
void list_opened_file(OpenedFile& file, std::uint64_t size, std::string_view directory_text,
                      std::string_view name, const ListingOptions& options, ListingState& state);

// One line's whole text (no LF) as its row or rows, under number.
void write_listing_line(std::string_view text, const LineNumber& number,
                        const ListingOptions& options);

}  // namespace dunex
