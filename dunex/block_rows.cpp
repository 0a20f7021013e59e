#include "dunex/block_rows.h"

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

// The number prefix ("%4d: ") as the row starts with it, held as two words
// that stay in registers: the last digit is raised by an add, and the row's
// store reads no byte just written (which would stall the store).
struct RowPrefix {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::size_t length = 0;
    bool in_words = false;  // at most 16 bytes: numbers below 10^12
    unsigned digit_shift = 0;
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

// A raise whose carry runs left through the 9s: in the words, a blank it
// reaches becoming a 1; a number that outgrows its field, or one beyond the
// words, by the line number itself.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void raise_with_carry(RowPrefix& prefix, LineNumber& number) {
    if (prefix.in_words) {
        std::uint64_t words[2] = {prefix.low, prefix.high};
        for (unsigned shift = prefix.digit_shift;; shift -= 8) {
            std::uint64_t& word = words[shift / 64];
            unsigned at = shift % 64;
            unsigned digit = static_cast<unsigned>((word >> at) & 0xFF);
            if (digit == ' ' || digit != '9') {
                word += (digit == ' ' ? std::uint64_t{'1' - ' '} : 1) << at;
                prefix.low = words[0];
                prefix.high = words[1];
                return;
            }
            word -= std::uint64_t{'9' - '0'} << at;
            if (shift == 0) break;
        }
        settle(prefix, number);
    }
    line_number_raise(number);
    prefix = prefix_of(number);
}

// Nine numbers in ten raise the last digit alone, in the low word while
// they have fewer than six digits.
inline void raise(RowPrefix& prefix, LineNumber& number) {
    if (prefix.digit_shift < 64 && ((prefix.low >> prefix.digit_shift) & 0xFF) != '9' &&
        prefix.in_words) {
        prefix.low += std::uint64_t{1} << prefix.digit_shift;
        return;
    }
    raise_with_carry(prefix, number);
}

// The masks of the window at, where fewer than 64 bytes are left: the bytes
// past the end count as none of the bytes looked at.
LineMasks masks_at(const char* base, std::size_t size, std::size_t at, bool tabs_expand) {
    if (at + 64 <= size) return line_masks(base + at, tabs_expand);
    if (at >= size) return LineMasks{};
    char window[64];
    std::memset(window, 'x', sizeof window);
    std::memcpy(window, base + at, size - at);
    return line_masks(window, tabs_expand);
}

// The room being filled, handed back to the writer as it fills.
struct Room {
    char* at = nullptr;
    std::size_t used = 0;
};

void give_back(Room& room) {
    if (room.at != nullptr) out_commit(room.used);
    room.at = nullptr;
    room.used = 0;
}

void copy_text(char* to, const char* text, std::size_t length, const char* end) {
    if (length <= 32 && end - text >= 32) {
        std::memcpy(to, text, 32);
    } else {
        std::memcpy(to, text, length);
    }
}

inline void write_row(Room& room, bool numbered, const RowPrefix& prefix, LineNumber& number,
                      const char* text, std::size_t length, const char* end) {
    std::size_t row = (numbered ? prefix.length : 0) + length + 2;
    if (room.at == nullptr || room.used + row + slack > room_bytes) {
        give_back(room);
        if (row + slack > room_bytes) {
            settle(prefix, number);
            if (numbered) {
                out_numbered_row(number, text, length);
            } else {
                out_plain_row(text, length);
            }
            return;
        }
        room.at = out_room(room_bytes);
    }
    char* to = room.at + room.used;
    if (numbered && prefix.in_words) {
        std::memcpy(to, &prefix.low, 8);
        std::memcpy(to + 8, &prefix.high, 8);
        to += prefix.length;
    } else if (numbered) {
        std::memcpy(to, number.prefix + number.first, prefix.length);
        to += prefix.length;
    }
    copy_text(to, text, length, end);
    to[length] = '\r';
    to[length + 1] = '\n';
    room.used += row;
}

}  // namespace

std::size_t write_block_rows(std::string_view bytes, const RowRules& rules, LineNumber& number,
                             std::int64_t& listed, std::int64_t limit) {
    const char* base = bytes.data();
    const std::size_t size = bytes.size();
    const char* end = base + size;
    RowPrefix prefix = prefix_of(number);
    const bool numbered = rules.numbered;
    const bool tabs_expand = rules.tabs_expand;
    const std::int64_t widest = rules.widest;
    std::int64_t written = listed;
    Room room;
    std::size_t line = 0;  // where the line being looked at starts
    LineMasks next = masks_at(base, size, 0, tabs_expand);
    for (std::size_t window = 0; window < size; window += 64) {
        LineMasks masks = next;
        next = masks_at(base, size, window + 64, tabs_expand);
        // A CR stands only right before an LF, which may be the next window's
        // first byte. The lines of the window before its first odd byte are
        // listed as they stand; the line that holds it is not.
        std::uint64_t cr_before_lf = (masks.lf >> 1) | (next.lf << 63);
        std::uint64_t odd = masks.odd | (masks.cr & ~cr_before_lf);
        std::size_t first_odd = odd == 0 ? 64 : static_cast<std::size_t>(__builtin_ctzll(odd));
        for (std::uint64_t lfs = masks.lf; lfs != 0; lfs &= lfs - 1) {
            std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(lfs));
            std::size_t lf = window + bit;
            std::size_t length = lf - line;
            if (length > 0 && base[lf - 1] == '\r') --length;
            if (first_odd < bit || static_cast<std::int64_t>(length) > widest || written >= limit) {
                give_back(room);
                settle(prefix, number);
                listed = written;
                return line;
            }
            write_row(room, numbered, prefix, number, base + line, length, end);
            raise(prefix, number);
            ++written;
            line = lf + 1;
        }
        // The line goes on into the next window: a byte here that does not
        // stand as it is leaves it to the line writer at once.
        if (first_odd < 64 && line <= window + first_odd) break;
    }
    give_back(room);
    settle(prefix, number);
    listed = written;
    return line < size ? line : size;
}

}  // namespace dunex
