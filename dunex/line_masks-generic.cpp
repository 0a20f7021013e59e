// Processors other than x86-64: the byte compares.
#include "dunex/line_masks.h"

namespace dunex {

LineMasks line_masks(const char* window, bool tabs_expand) {
    return line_masks_portable(window, tabs_expand);
}

}  // namespace dunex
