/*
 * Finds line ends and special bytes one byte at a time, for processors without a wider form; the
 * x86-64 count also ends here, with the tail shorter than 16 bytes.
 */
#include "dunex/line_masks.h"

namespace dunex {

// Reads all 64 * windows bytes, so a shorter last window must be readable to its full 64.
void line_masks_portable(const char* bytes, std::size_t windows, MaskKinds kinds,
                         LineMasks* masks) {
    for (std::size_t w = 0; w < windows; ++w) {
        const char* window = bytes + 64 * w;
        LineMasks found;
        for (int i = 0; i < 64; ++i) {
            // Byte i is bit i: a line feed at window[3] sets 8 in lf.
            std::uint64_t bit = std::uint64_t{1} << i;
            char byte = window[i];
            if (byte == '\n') found.lf |= bit;
            if (byte == '\r') found.cr |= bit;
            // Where char is signed, 0x95 is negative and would fail the compare without the cast.
            if (byte == '\0' || (kinds.high && static_cast<unsigned char>(byte) >= 0x80)) {
                found.odd |= bit;
            }
            if (kinds.tabs && byte == '\t') found.tab |= bit;
        }
        masks[w] = found;
    }
}

std::uint64_t count_line_feeds_portable(const char* bytes, std::size_t length) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < length; ++i) count += bytes[i] == '\n' ? 1 : 0;
    return count;
}

}  // namespace dunex
