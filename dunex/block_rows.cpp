#include "dunex/block_rows.h"

#include <algorithm>
#include <cstring>

#include "dunex/line_masks.h"

namespace dunex {

namespace {

// Room asked of the writer at a time; a row longer than this goes through
// the writer's own row call.
constexpr std::size_t room_bytes = 64 * 1024;
// A row is copied in fixed lengths where it is short: this much may be
// written past its end, and read past its text's.
constexpr std::size_t slack = 64;
// The masks are found this many windows at a time, ahead of the rows.
constexpr std::size_t chunk_windows = 32;
// A line whose tabs expand it wider than this is the line writer's.
constexpr std::size_t widest_expanded = 4096;
constexpr std::size_t too_wide = ~std::size_t{0};

// The number prefix ("%4d: ") as the row starts with it, held as two words
// that stay in registers: the last digit is raised by an add, and the row's
// store reads no byte just written (which would stall the store).
struct RowPrefix {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::size_t length = 0;
    bool in_words = false;      // at most 16 bytes: numbers below 10^12
    unsigned digit_shift = 64;  // of the last digit in low; 64: not in low
};

RowPrefix prefix_of(const LineNumber& number) {
    RowPrefix prefix;
    prefix.length = sizeof number.prefix - number.first;
    prefix.in_words = prefix.length <= 16;
    if (prefix.in_words) {
        char text[16] = {};
        std::memcpy(text, number.prefix + number.first, prefix.length);
        std::memcpy(&prefix.low, text, 8);
        std::memcpy(&prefix.high, text + 8, 8);
        if (prefix.length <= 10)
            prefix.digit_shift = static_cast<unsigned>(8 * (prefix.length - 3));
    }
    return prefix;
}

// The prefix's text back in the line number, which the words ran ahead of.
void settle(const RowPrefix& prefix, LineNumber& number) {
    if (!prefix.in_words) return;
    char text[16];
    std::memcpy(text, &prefix.low, 8);
    std::memcpy(text + 8, &prefix.high, 8);
    std::memcpy(number.prefix + number.first, text, prefix.length);
}

// A raise that carries past the tens, or a number beyond the low word: by
// the line number itself.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
RowPrefix
raise_through_number(RowPrefix prefix, LineNumber& number) {
    settle(prefix, number);
    line_number_raise(number);
    return prefix_of(number);
}

// Ninety-nine numbers in a hundred raise the last digit alone or carry into
// the tens, in the low word while they have at most five digits.
inline void raise(RowPrefix& prefix, LineNumber& number) {
    const unsigned shift = prefix.digit_shift;
    if (shift < 64) {
        if (((prefix.low >> shift) & 0xFF) != '9') {
            prefix.low += std::uint64_t{1} << shift;
            return;
        }
        unsigned tens = shift >= 8 ? static_cast<unsigned>((prefix.low >> (shift - 8)) & 0xFF) : 0;
        if (tens >= '0' && tens < '9') {
            prefix.low += (std::uint64_t{1} << (shift - 8)) - (std::uint64_t{9} << shift);
            return;
        }
    }
    prefix = raise_through_number(prefix, number);
}

// The masks of the windows from first on, count of them; a last window that
// the bytes end inside is looked at as if blanks stood past their end.
void masks_of(const char* base, std::size_t size, std::size_t first, std::size_t count,
              MaskKinds kinds, LineMasks* masks) {
    std::size_t whole = count;
    if ((first + count) * 64 > size) --whole;
    line_masks(base + 64 * first, whole, kinds, masks);
    if (whole < count) {
        char window[64];
        std::memset(window, ' ', sizeof window);
        std::memcpy(window, base + 64 * (first + whole), size - 64 * (first + whole));
        line_masks(window, 1, kinds, masks + whole);
    }
}

// The room being filled, handed back to the writer as it fills: rows go
// at to, and one fits while it ends before last.
struct Room {
    char* start = nullptr;
    char* to = nullptr;
    char* last = nullptr;
};

void give_back(Room& room) {
    if (room.start != nullptr) out_rows_commit(static_cast<std::size_t>(room.to - room.start));
    room = Room{};
}

void take_room(Room& room) {
    room.start = out_rows_room(room_bytes);
    room.to = room.start;
    room.last = room.start + (room_bytes - slack);
}

// The line's text with each tab as the blanks up to the next multiple of
// width, into to; too_wide when that is wider than widest (then as much as
// twice widest, and 8 bytes more, may have been written).
std::size_t expand_tabs(char* to, const char* text, std::size_t length, std::size_t width,
                        std::size_t widest) {
    if (length > widest) return too_wide;
    const bool power_of_two = (width & (width - 1)) == 0;
    std::size_t column = 0;
    for (std::size_t i = 0; i < length; ++i) {
        char byte = text[i];
        if (byte != '\t') {
            to[column++] = byte;
            continue;
        }
        std::size_t next =
            power_of_two ? (column & ~(width - 1)) + width : column + width - column % width;
        if (next > widest) return too_wide;
        for (std::size_t k = column; k < next; k += 8) std::memcpy(to + k, "        ", 8);
        column = next;
    }
    return column > widest ? too_wide : column;
}

// A page that is full opens the next before the row about to begin.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void open_page(PageLayout& pages, Room& room) {
    give_back(room);
    ++pages.page;
    write_file_header(pages.directory_text, pages.name, pages.page);
    pages.rows = 0;
}

// The rows of write_block_rows, made for each choice of numbers, tabs and
// pages, so that the rows of the plainest listing check nothing of the others.
template <bool numbered, bool expands, bool paged>
std::size_t write_rows(std::string_view bytes, const RowRules& rules, LineNumber& number,
                       std::int64_t& listed, std::int64_t limit, PageLayout* pages) {
    const char* base = bytes.data();
    const std::size_t size = bytes.size();
    const std::int64_t widest = rules.widest;
    const std::size_t tab_width = static_cast<std::size_t>(rules.tab_width);
    const std::size_t widest_shown = std::min<std::size_t>(
        widest_expanded, static_cast<std::size_t>(std::max<std::int64_t>(widest, 0)));
    const std::int64_t page_rows = rules.page_rows;
    const MaskKinds kinds{expands, rules.ascii_only};
    const std::string_view line_end = out_rows_line_end();
    const char end_first = line_end[0];
    const char end_second = line_end.size() > 1 ? line_end[1] : '\0';
    const std::size_t end_length = line_end.size();
    RowPrefix prefix = prefix_of(number);
    std::int64_t written = listed;
    Room room;
    std::size_t line = 0;     // where the line being looked at starts
    bool tab_before = false;  // the line holds a tab in a window before
    LineMasks chunk[chunk_windows];
    const std::size_t windows = (size + 63) / 64;
    for (std::size_t first = 0; first < windows; first += chunk_windows) {
        const std::size_t count = std::min(chunk_windows, windows - first);
        masks_of(base, size, first, count, kinds, chunk);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t window = 64 * (first + k);
            const LineMasks masks = chunk[k];
            // A CR stands only right before an LF, which may be the next
            // window's first byte. The lines that end before the window's
            // first odd byte are listed as they stand; the line that holds
            // it is not.
            std::uint64_t next_lf = window + 64 < size && base[window + 64] == '\n' ? 1 : 0;
            std::uint64_t cr_before_lf = (masks.lf >> 1) | (next_lf << 63);
            std::uint64_t odd = masks.odd | (masks.cr & ~cr_before_lf);
            std::uint64_t before_odd = odd == 0 ? ~std::uint64_t{0} : (odd & (0 - odd)) - 1;
            std::uint64_t tabs = masks.tab;
            // A text shorter than this is copied as 32 bytes, which are there to read.
            const std::size_t shorter_than = window + 64 + 32 <= size ? 33 : 0;
            for (std::uint64_t lfs = masks.lf & before_odd; lfs != 0; lfs &= lfs - 1) {
                const unsigned bit = static_cast<unsigned>(__builtin_ctzll(lfs));
                const std::size_t lf = window + bit;
                std::size_t length = lf - line;
                if (length > 0 && base[lf - 1] == '\r') --length;
                if (static_cast<std::int64_t>(length) > widest || written >= limit) goto stop;
                const bool tabbed =
                    expands && (tab_before || (tabs & ((std::uint64_t{1} << bit) - 1)) != 0);
                if (paged && pages->rows == page_rows) open_page(*pages, room);
                const std::size_t prefix_length = numbered ? prefix.length : 0;
                const std::size_t row =
                    prefix_length + (tabbed ? 2 * widest_shown + 8 : length) + 2;
                if (static_cast<std::size_t>(room.last - room.to) < row) {  // none yet: 0
                    give_back(room);
                    if (row > room_bytes - slack) {
                        // A long row, which holds no tab to expand.
                        settle(prefix, number);
                        if (numbered) {
                            out_numbered_row(number, base + line, length);
                        } else {
                            out_plain_row(base + line, length);
                        }
                        goto row_written;
                    }
                    take_room(room);
                }
                {
                    char* to = room.to;
                    if (numbered && prefix.in_words) {
                        std::memcpy(to, &prefix.low, 8);
                        std::memcpy(to + 8, &prefix.high, 8);
                    } else if (numbered) {
                        std::memcpy(to, number.prefix + number.first, prefix_length);
                    }
                    to += prefix_length;
                    if (tabbed) {
                        length = expand_tabs(to, base + line, length, tab_width, widest_shown);
                        if (length == too_wide) goto stop;
                    } else if (length < shorter_than) {
                        std::memcpy(to, base + line, 32);
                    } else {
                        std::memcpy(to, base + line, length);
                    }
                    to[length] = end_first;
                    to[length + 1] = end_second;
                    room.to = to + length + end_length;
                }
            row_written:
                if (paged) ++pages->rows;
                raise(prefix, number);
                ++written;
                line = lf + 1;
                if (expands) {
                    tabs &= ~((std::uint64_t{2} << bit) - 1);
                    tab_before = false;
                }
            }
            if (odd != 0) goto stop;
            if (expands && tabs != 0) tab_before = true;
        }
    }
stop:
    give_back(room);
    settle(prefix, number);
    listed = written;
    return std::min(line, size);
}

// The form of the rows for the pages, once numbers and tabs are chosen.
template <bool numbered, bool expands>
std::size_t write_rows_paged_or_not(std::string_view bytes, const RowRules& rules,
                                    LineNumber& number, std::int64_t& listed, std::int64_t limit,
                                    PageLayout* pages) {
    if (pages != nullptr && rules.page_rows > 0) {
        return write_rows<numbered, expands, true>(bytes, rules, number, listed, limit, pages);
    }
    return write_rows<numbered, expands, false>(bytes, rules, number, listed, limit, pages);
}

}  // namespace

std::size_t write_block_rows(std::string_view bytes, const RowRules& rules, LineNumber& number,
                             std::int64_t& listed, std::int64_t limit, PageLayout* pages) {
    const bool expands = rules.tab_width > 0;
    if (rules.numbered && expands) {
        return write_rows_paged_or_not<true, true>(bytes, rules, number, listed, limit, pages);
    }
    if (rules.numbered) {
        return write_rows_paged_or_not<true, false>(bytes, rules, number, listed, limit, pages);
    }
    if (expands) {
        return write_rows_paged_or_not<false, true>(bytes, rules, number, listed, limit, pages);
    }
    return write_rows_paged_or_not<false, false>(bytes, rules, number, listed, limit, pages);
}

}  // namespace dunex
