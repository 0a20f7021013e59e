// The bytes of 64-byte windows of a file that the rows look at, as masks:
// bit i stands for the window's byte i.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dunex {

struct LineMasks {
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t odd = 0;  // NUL, and a byte above 0x7F where only ASCII is taken
    std::uint64_t tab = 0;  // where tabs are expanded
};

// Which bytes besides LF, CR and NUL are marked.
struct MaskKinds {
    bool tabs = false;
    bool high = false;  // bytes above 0x7F, in odd
};

// The masks of the windows at bytes, 64 bytes each, all readable: SSE2 on
// x86-64 (AVX2 where the processor has it, on hosts whose build is safe with
// it), byte compares elsewhere.
void line_masks(const char* bytes, std::size_t windows, MaskKinds kinds, LineMasks* masks);

// How many LFs the bytes hold: SSE2 on x86-64, byte compares elsewhere.
std::uint64_t count_line_feeds(const char* bytes, std::size_t length);
std::uint64_t count_line_feeds_portable(const char* bytes, std::size_t length);

// The same by byte compares, on every processor.
void line_masks_portable(const char* bytes, std::size_t windows, MaskKinds kinds, LineMasks* masks);

}  // namespace dunex
