// Windows: SSE2 only. mingw-w64's compiler does not align the stack to 32
// bytes, and a wide register it spills there would fault.
#include "dunex/line_masks_wide.h"

namespace dunex {

bool wide_masks_usable() { return false; }

void line_masks_avx2(const char* bytes, std::size_t windows, MaskKinds kinds, LineMasks* masks) {
    line_masks_portable(bytes, windows, kinds, masks);
}

}  // namespace dunex
