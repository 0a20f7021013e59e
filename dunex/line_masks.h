// The bytes of a 64-byte window of a file that the rows look at, as masks:
// bit i stands for the window's byte i.
#pragma once

#include <cstdint>

namespace dunex {

struct LineMasks {
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t odd = 0;  // NUL, and TAB where tabs are expanded
};

// The masks of the 64 bytes at window: SSE2 on x86-64, byte compares elsewhere.
LineMasks line_masks(const char* window, bool tabs_expand);

// The same by byte compares, on every processor.
LineMasks line_masks_portable(const char* window, bool tabs_expand);

}  // namespace dunex
