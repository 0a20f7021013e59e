#include "dunex/line_masks.h"

namespace dunex {

LineMasks line_masks_portable(const char* window, bool tabs_expand) {
    LineMasks masks;
    for (int i = 0; i < 64; ++i) {
        std::uint64_t bit = std::uint64_t{1} << i;
        char byte = window[i];
        if (byte == '\n') masks.lf |= bit;
        if (byte == '\r') masks.cr |= bit;
        if (byte == '\0' || (tabs_expand && byte == '\t')) masks.odd |= bit;
    }
    return masks;
}

}  // namespace dunex
