// The classification of 64 bytes from their masks, one bit a byte, shared by
// the portable and the vector forms of classify_block: each builds the masks
// its own way and runs the same arithmetic on them, inlined into its loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vimro/block_classify.h"

#if defined(__GNUC__)
#define VIMRO_WINDOW_INLINE inline __attribute__((always_inline))
#else
#define VIMRO_WINDOW_INLINE inline
#endif

namespace vimro::block_window {

constexpr std::size_t window_bytes = 64;

// Bit i stands for byte i of the window.
struct WindowMasks {
    std::uint64_t lf;
    std::uint64_t semicolon;
    std::uint64_t skipped;  // space, tab and CR: what stands before a line's first byte
    std::uint64_t rare;     // NUL or 0x1A, looked at apart when there is one
};

struct RareMasks {
    std::uint64_t nul;
    std::uint64_t ctrl_z;
};

VIMRO_WINDOW_INLINE bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

VIMRO_WINDOW_INLINE WindowMasks portable_masks(const char* bytes) {
    WindowMasks masks{0, 0, 0, 0};
    for (std::size_t i = 0; i < window_bytes; ++i) {
        char byte = bytes[i];
        std::uint64_t bit = std::uint64_t{1} << i;
        if (byte == '\n') masks.lf |= bit;
        if (byte == ';') masks.semicolon |= bit;
        if (is_blank(byte) || byte == '\r') masks.skipped |= bit;
        if (byte == '\0' || byte == '\x1a') masks.rare |= bit;
    }
    return masks;
}

inline RareMasks rare_masks(const char* bytes) {
    RareMasks masks{0, 0};
    for (std::size_t i = 0; i < window_bytes; ++i) {
        std::uint64_t bit = std::uint64_t{1} << i;
        if (bytes[i] == '\0') masks.nul |= bit;
        if (bytes[i] == '\x1a') masks.ctrl_z |= bit;
    }
    return masks;
}

// a + b, and the carry out of bit length - 1 (a and b hold no bit from there on).
VIMRO_WINDOW_INLINE std::uint64_t add_carrying(std::uint64_t a, std::uint64_t b, std::size_t length,
                                               bool& carry) {
    std::uint64_t sum = a + b;
    carry = length == window_bytes ? sum < a : ((sum >> length) & 1) != 0;
    return sum;
}

// Whether a line that has had only blanks and CRs since its start, the
// last LF of the window or the window's start, has had a blank among them.
inline bool blank_before(const BlockScan& scan, const char* bytes, std::uint64_t lf,
                         std::size_t length) {
    std::size_t from = 0;
    if (lf != 0) {
        from = window_bytes - static_cast<std::size_t>(std::countl_zero(lf));
    } else if (scan.blank_seen) {
        return true;
    }
    for (std::size_t i = from; i < length; ++i) {
        if (is_blank(bytes[i])) return true;
    }
    return false;
}

// The first length bytes of a window. The first byte of each line other
// than a blank or a CR is found by one addition: a line's start, added into
// the run of skipped bytes it begins, carries to the end of that run. A
// statement's first byte, added into the run of bytes that are neither ";"
// nor LF nor NUL, carries to what ends its examined part: a ";" there makes
// it a commented statement. A carry out of the window is the state the next
// one begins with.
VIMRO_WINDOW_INLINE void classify_window(BlockScan& scan, const char* bytes, WindowMasks masks,
                                         std::uint64_t nul, std::size_t length,
                                         BlockCounts& counts) {
    std::uint64_t valid =
        length == window_bytes ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
    std::uint64_t lf = masks.lf & valid;
    std::uint64_t semicolon = masks.semicolon & valid;
    std::uint64_t skipped = masks.skipped & valid;
    std::uint64_t ends = lf | (nul & valid);
    std::uint64_t starts = ((lf << 1) | std::uint64_t{scan.before_first_byte}) & valid;
    bool still_skipping;
    std::uint64_t first = add_carrying(skipped, starts, length, still_skipping) & ~skipped & valid;
    std::uint64_t stops = ends | semicolon;
    std::uint64_t open = ~stops & valid;
    std::uint64_t statement_first = first & open;
    bool still_open;
    std::uint64_t reached = add_carrying(open, statement_first | std::uint64_t{scan.statement_open},
                                         length, still_open) &
                            stops;
    counts.lines += static_cast<std::uint64_t>(std::popcount(first));
    counts.blank_lines += static_cast<std::uint64_t>(std::popcount(first & ends));
    counts.comment_lines += static_cast<std::uint64_t>(std::popcount(first & semicolon));
    counts.commented_statements += static_cast<std::uint64_t>(std::popcount(reached & semicolon));
    bool lf_last = ((lf >> (length - 1)) & 1) != 0;
    scan.blank_seen = still_skipping && blank_before(scan, bytes, lf, length);
    scan.before_first_byte = still_skipping || lf_last;
    scan.statement_open = still_open;
}

// A window that holds a NUL or a 0x1A; false when the text ends in it.
inline bool classify_rare_window(BlockScan& scan, const char* bytes, WindowMasks masks,
                                 std::size_t length, BlockCounts& counts) {
    RareMasks rare = rare_masks(bytes);
    if (length < window_bytes) rare.ctrl_z &= (std::uint64_t{1} << length) - 1;
    if (rare.ctrl_z != 0) length = static_cast<std::size_t>(std::countr_zero(rare.ctrl_z));
    if (length > 0) classify_window(scan, bytes, masks, rare.nul, length, counts);
    if (rare.ctrl_z == 0) return true;
    scan.ended = true;
    return false;
}

// The loop of every form: masks_of(bytes) gives the WindowMasks of 64 bytes.
template <class MasksOf>
VIMRO_WINDOW_INLINE bool classify_windows(BlockScan& scan, const char* bytes, std::size_t size,
                                          BlockCounts& counts, MasksOf masks_of) {
    if (scan.ended) return false;
    while (size >= window_bytes) {
        WindowMasks masks = masks_of(bytes);
        if (masks.rare == 0) {
            classify_window(scan, bytes, masks, 0, window_bytes, counts);
        } else if (!classify_rare_window(scan, bytes, masks, window_bytes, counts)) {
            return false;
        }
        bytes += window_bytes;
        size -= window_bytes;
    }
    if (size == 0) return true;
    // The last bytes, copied so that no load reads past the block; what
    // follows them in the copy is masked off.
    char tail[window_bytes] = {};
    std::memcpy(tail, bytes, size);
    WindowMasks masks = masks_of(tail);
    if ((masks.rare & ((std::uint64_t{1} << size) - 1)) == 0) {
        classify_window(scan, tail, masks, 0, size, counts);
        return true;
    }
    return classify_rare_window(scan, tail, masks, size, counts);
}

}  // namespace vimro::block_window
