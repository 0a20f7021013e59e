#include "dunex/numbered_display.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dunex/block_rows.h"
#include "dunex/cut_listing.h"
#include "platform/char_decoder.h"
#include "platform/std_output.h"
#include "platform/text_stream.h"

namespace dunex {

namespace {

// The encoding of a line is chosen on this much of its text.
constexpr std::size_t head_bytes = 64 * 1024;

const char indent[] = "      ";  // the width of the number prefix

// Bytes of the character at p[i] in the line's encoding; 0 when the bytes up
// to n do not yet tell and the text goes on (complete false). A byte that
// begins no character stands alone, a Shift-JIS pair keeps its two bytes.
std::size_t char_bytes(const unsigned char* p, std::size_t i, std::size_t n, bool complete,
                       bool utf8) {
    DecodedChar c = utf8 ? decode_utf8(p + i, n - i) : decode_sjis(p + i, n - i);
    if (c.status == DecodeStatus::incomplete) return complete ? 1 : 0;
    return c.status == DecodeStatus::character ? c.length : utf8 ? 1 : c.length;
}

// How many of the first n bytes are ASCII, eight at a time.
std::size_t ascii_prefix(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & 0x8080808080808080u) != 0) break;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

void break_row(RowFold& fold, const ListingOptions& options) {
    out_row_end();
    if (fold.pages != nullptr) begin_row(*fold.pages, options);
    if (!options.no_numbers) out_plain(indent, sizeof indent - 1);
    fold.row_used = 0;
}

// A row holds at most fold_column bytes and breaks before a character that
// would not fit; a character wider than the column stands alone.
void fold_run(RowFold& fold, const unsigned char* p, std::size_t n, bool complete,
              const ListingOptions& options) {
    std::size_t i = 0;
    std::size_t run = 0;
    std::int64_t column = options.fold_column;
    while (i < n) {
        // ASCII runs fill the row a word at a time: one byte, one character.
        std::size_t room =
            fold.row_used < column ? static_cast<std::size_t>(column - fold.row_used) : 0;
        std::size_t ascii = ascii_prefix(p + i, std::min(room, n - i));
        if (ascii > 0) {
            fold.row_used += static_cast<std::int64_t>(ascii);
            i += ascii;
            continue;
        }
        std::size_t length = p[i] < 0x80 ? 1 : char_bytes(p, i, n, complete, fold.utf8);
        if (length == 0) break;
        if (fold.row_used > 0 && fold.row_used + static_cast<std::int64_t>(length) > column) {
            out_plain(reinterpret_cast<const char*>(p + run), i - run);
            break_row(fold, options);
            run = i;
        }
        fold.row_used += static_cast<std::int64_t>(length);
        i += length;
    }
    out_plain(reinterpret_cast<const char*>(p + run), i - run);
    fold.carry_length = n - i;
    if (fold.carry_length > 0) std::memcpy(fold.carry, p + i, fold.carry_length);
}

// The next piece of the text under folding: a character cut by the last
// piece's end is completed first.
void fold_piece(RowFold& fold, std::string_view piece, bool complete,
                const ListingOptions& options) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(piece.data());
    std::size_t n = piece.size();
    if (fold.carry_length > 0) {
        unsigned char joined[8];
        std::size_t carried = fold.carry_length;
        std::size_t taken = std::min<std::size_t>(n, 4);
        std::memcpy(joined, fold.carry, carried);
        if (taken > 0) std::memcpy(joined + carried, p, taken);
        std::size_t length = carried + taken;
        bool joined_complete = complete && taken == n;
        std::size_t at = 0;
        while (at < carried) {
            std::size_t bytes = char_bytes(joined, at, length, joined_complete, fold.utf8);
            if (bytes == 0) break;
            fold_run(fold, joined + at, bytes, true, options);
            at += bytes;
        }
        if (at < carried) {  // still cut: all of this piece joins the carry
            fold.carry_length = length - at;
            std::memcpy(fold.carry, joined + at, fold.carry_length);
            return;
        }
        fold.carry_length = 0;
        p += at - carried;
        n -= at - carried;
    }
    fold_run(fold, p, n, complete, options);
}

bool folds(const ListingOptions& options) { return options.fold_on && options.fold_column > 0; }

void put_shown(LineListing& listing, std::string_view piece, bool complete,
               const ListingOptions& options) {
    if (folds(options)) {
        fold_piece(listing.fold, piece, complete, options);
    } else {
        out_plain(piece.data(), piece.size());
    }
}

// The text goes out as shown: its tabs expanded first, when asked for, so
// that folding counts the columns a printer shows.
void put_piece(LineListing& listing, std::string_view piece, bool complete,
               const ListingOptions& options) {
    if (options.tab_width <= 0) {
        put_shown(listing, piece, complete, options);
        return;
    }
    std::string_view part;
    while (next_shown_part(listing.tabs, piece, options.tab_width, part)) {
        put_shown(listing, part, false, options);
    }
    if (complete) put_shown(listing, std::string_view(), true, options);
}

// A piece of the line's shown text; done when the text ends with it.
void show_piece(LineListing& listing, std::string_view piece, bool done,
                const ListingOptions& options) {
    if (!folds(options)) {
        put_piece(listing, piece, done, options);
        return;
    }
    if (!listing.decided) {
        if (listing.head.empty() && (done || piece.size() > head_bytes)) {
            listing.fold.utf8 =
                out_judge_file_line(piece.substr(0, head_bytes), piece.size() > head_bytes);
        } else {
            std::size_t take = std::min(piece.size(), head_bytes + 1 - listing.head.size());
            listing.head.append(piece.data(), take);
            piece.remove_prefix(take);
            if (listing.head.size() <= head_bytes && !done) return;
            std::string_view head = listing.head;
            listing.fold.utf8 =
                out_judge_file_line(head.substr(0, head_bytes), head.size() > head_bytes);
            put_piece(listing, head, done && piece.empty(), options);
            listing.head.clear();
        }
        listing.decided = true;
    }
    put_piece(listing, piece, done, options);
}

void begin_line(LineListing& listing, const ListingOptions& options) {
    listing.fold.pages = &listing.pages;
    begin_row(listing.pages, options);
    listing.tabs = TabExpansion();
    if (!options.no_numbers) out_number_prefix(listing.number);
    listing.open = true;
    listing.text_ended = false;
    listing.decided = false;
    listing.fold.row_used = 0;
    listing.fold.carry_length = 0;
}

void end_line(LineListing& listing, const ListingOptions& options) {
    if (!listing.text_ended) show_piece(listing, std::string_view(), true, options);
    out_line_end();
    listing.open = false;
    line_number_raise(listing.number);
    ++listing.listed;
}

bool has_tab_to_expand(const char* text, std::size_t length, const ListingOptions& options) {
    return options.tab_width > 0 && std::memchr(text, '\t', length) != nullptr;
}

const char* first_nul(const char*& ahead, const char* p, const char* end) {
    if (ahead == nullptr || ahead < p) {
        const void* nul = std::memchr(p, '\0', static_cast<std::size_t>(end - p));
        ahead = nul == nullptr ? end : static_cast<const char*>(nul);
    }
    return ahead;
}

void start_listing(LineListing& listing) {
    line_number_start(listing.number);
    listing.listed = 0;
    listing.open = false;
    listing.head.clear();
}

// Lists the lines of the next bytes of a file, which may end inside a line;
// false once lines_to_show lines are listed. One search for the LF per line;
// NUL bytes are searched for once per block.
bool list_text(LineListing& listing, std::string_view bytes, const ListingOptions& options) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    const char* nul = nullptr;
    while (p < end) {
        const char* lf =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!listing.open) {
            if (listing.listed >= options.lines_to_show) return false;
            if (lf != nullptr) {
                // The whole line lies in the block, as nearly every line does.
                const char* text_end = std::min(lf, first_nul(nul, p, end));
                std::size_t length = static_cast<std::size_t>(text_end - p);
                bool as_it_stands =
                    !folds(options) || static_cast<std::int64_t>(length) <= options.fold_column;
                if (as_it_stands && !has_tab_to_expand(p, length, options)) {
                    begin_row(listing.pages, options);
                    if (options.no_numbers) {
                        out_plain_row(p, length);
                    } else {
                        out_numbered_row(listing.number, p, length);
                    }
                    line_number_raise(listing.number);
                    ++listing.listed;
                } else {
                    begin_line(listing, options);
                    show_piece(listing, std::string_view(p, length), true, options);
                    listing.text_ended = true;
                    end_line(listing, options);
                }
                p = lf + 1;
                continue;
            }
            begin_line(listing, options);
        }
        const char* stop = lf == nullptr ? end : lf;
        if (!listing.text_ended) {
            const char* text_end = std::min(stop, first_nul(nul, p, end));
            bool done = text_end < stop || lf != nullptr;
            show_piece(listing, std::string_view(p, static_cast<std::size_t>(text_end - p)), done,
                       options);
            if (done) listing.text_ended = true;
        }
        if (lf == nullptr) break;
        end_line(listing, options);
        p = lf + 1;
    }
    return listing.open || listing.listed < options.lines_to_show;
}

// Ends a last line without LF.
void list_text_end(LineListing& listing, const ListingOptions& options) {
    if (listing.open) end_line(listing, options);
}

// The rows assembled blockwise take the file's bytes as they stand; in the
// host form only ASCII lines, which are the same bytes there.
RowRules row_rules(const ListingOptions& options) {
    RowRules rules;
    rules.numbered = !options.no_numbers;
    rules.tab_width = options.tab_width;
    if (folds(options)) rules.widest = options.fold_column;
    rules.ascii_only = !out_is_shift_jis();
    rules.page_rows = options.page_rows;
    return rules;
}

// The file's bytes as they stand, a block of them: the rows take every line
// they can; the line writer takes each other line, and a line that goes on
// into the next block, with its CRs dropped. False once lines_to_show lines
// are listed.
bool list_raw_text(ListingState& state, std::string_view bytes, const RowRules& rules,
                   const ListingOptions& options) {
    LineListing& listing = state.listing;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (!listing.open) {
            at += write_block_rows(bytes.substr(at), rules, listing.number, listing.listed,
                                   options.lines_to_show,
                                   options.page_rows > 0 ? &listing.pages : nullptr);
            if (listing.listed >= options.lines_to_show) return false;
            if (at == bytes.size()) break;
        }
        const char* from = bytes.data() + at;
        const void* lf = std::memchr(from, '\n', bytes.size() - at);
        std::size_t stop =
            lf == nullptr
                ? bytes.size()
                : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
        state.cooked.clear();
        for (std::size_t k = at; k < stop; ++k) {
            if (bytes[k] != '\r') state.cooked += bytes[k];
        }
        if (!list_text(listing, state.cooked, options)) return false;
        at = stop;
    }
    return listing.open || listing.listed < options.lines_to_show;
}

void list_blockwise(ListingState& state, const ListingOptions& options) {
    bool more = true;
    bool ended = false;
    std::string_view bytes;
    while (more && !ended && text_read_block(state.stream, bytes)) {
        more = list_file_bytes(state, bytes, options, ended);
    }
    if (more) list_text_end(state.listing, options);
}

}  // namespace

bool list_file_bytes(ListingState& state, std::string_view bytes, const ListingOptions& options,
                     bool& ended) {
    // 0x1A ends the text: nothing after it is read.
    const void* stop = std::memchr(bytes.data(), 0x1A, bytes.size());
    if (stop != nullptr) {
        bytes = bytes.substr(
            0, static_cast<std::size_t>(static_cast<const char*>(stop) - bytes.data()));
        ended = true;
    }
    return list_raw_text(state, bytes, row_rules(options), options);
}

bool list_file_text(ListingState& state, std::string_view bytes, const ListingOptions& options) {
    return list_raw_text(state, bytes, row_rules(options), options);
}

void end_file_bytes(ListingState& state, const ListingOptions& options) {
    list_text_end(state.listing, options);
}

void resume_listing(ListingState& state, std::int64_t line, std::int64_t rows_before,
                    const ListingOptions& options) {
    LineListing& listing = state.listing;
    start_listing(listing);
    line_number_start(listing.number, line);
    listing.listed = line - 1;
    // A page is opened by the row that finds the one before full.
    PageLayout& pages = listing.pages;
    const std::int64_t page_rows = options.page_rows;
    pages.page = 1;
    pages.rows = 0;
    if (page_rows > 0 && rows_before > 0) {
        pages.page = (rows_before - 1) / page_rows + 1;
        pages.rows = (rows_before - 1) % page_rows + 1;
    }
}

void write_listing_line(std::string_view text, const LineNumber& number,
                        const ListingOptions& options) {
    LineListing listing;
    start_listing(listing);
    listing.number = number;
    begin_line(listing, options);
    show_piece(listing, text, true, options);
    listing.text_ended = true;
    end_line(listing, options);
}

namespace {

// The open stream's lines, as the options ask; the stream is closed at the end.
void list_stream(std::string_view directory_text, std::string_view name,
                 const ListingOptions& options, ListingState& state) {
    start_listing(state.listing);
    if (options.page_rows > 0) start_pages(state.listing.pages, directory_text, name);
    if (state.block_rows && options.lines_to_show > 0) {
        FileVersion version;
        if (state.cutting != ListingState::Cutting::never &&
            text_file_version(state.stream, version) &&
            lists_in_pieces(version.size, options, state)) {
            list_in_pieces(state, version, options);
        } else {
            list_blockwise(state, options);
        }
        text_close(state.stream);
        return;
    }
    bool more = options.lines_to_show > 0;
    std::string_view bytes;
    while (more && text_read_block(state.stream, bytes)) {
        more = list_text(state.listing, bytes, options);
    }
    if (more) list_text_end(state.listing, options);
    text_close(state.stream);
}

LineEnds line_ends(const ListingState& state) {
    return state.block_rows ? LineEnds::keep_every_byte : LineEnds::drop_every_cr;
}

}  // namespace

void list_file(std::string_view directory_text, std::string_view name,
               const ListingOptions& options, ListingState& state) {
    state.path.assign(directory_text);
    state.path += '\\';
    state.path += name;
    if (!text_open(state.stream, state.path, line_ends(state))) return;
    list_stream(directory_text, name, options, state);
}

void list_opened_file(OpenedFile& file, std::uint64_t size, std::string_view directory_text,
                      std::string_view name, const ListingOptions& options, ListingState& state) {
    text_start_sized(state.stream, file, line_ends(state), size);
    list_stream(directory_text, name, options, state);
}

}  // namespace dunex
