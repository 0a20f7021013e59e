// The blockwise classification with vectors wider than SSE2's, where the host
// build is safe with them; the x86-64 forms of classify_block ask here.
#pragma once

#include <string_view>

#include "vimro/block_classify.h"

namespace vimro {

// Whether this build has the form (avx2 or avx512) and the processor runs it.
bool wide_form_usable(VectorForm form);

// Only where wide_form_usable says so.
bool classify_block_avx2(BlockScan& scan, std::string_view bytes, BlockCounts& counts);
bool classify_block_avx512(BlockScan& scan, std::string_view bytes, BlockCounts& counts);

}  // namespace vimro
