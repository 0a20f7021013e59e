// The rows' masks with vectors wider than SSE2's, where the host build is
// safe with them; the x86-64 form of line_masks asks here.
#pragma once

#include <cstddef>

#include "dunex/line_masks.h"

namespace dunex {

// Whether this build has AVX2 masks and the processor runs them.
bool wide_masks_usable();

// Only where wide_masks_usable says so.
void line_masks_avx2(const char* bytes, std::size_t windows, MaskKinds kinds, LineMasks* masks);

}  // namespace dunex
