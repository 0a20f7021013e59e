// Processors other than x86-64: the byte compares.
#include "dunex/line_masks.h"

namespace dunex {

void line_masks(const char* bytes, std::size_t windows, MaskKinds kinds, LineMasks* masks) {
    line_masks_portable(bytes, windows, kinds, masks);
}

std::uint64_t count_line_feeds(const char* bytes, std::size_t length) {
    return count_line_feeds_portable(bytes, length);
}

}  // namespace dunex
