// Windows: SSE2 only. mingw-w64's compiler does not align the stack to 32
// bytes, and a wide register it spills there would fault.
#include "vimro/block_classify_wide.h"

namespace vimro {

bool wide_form_usable(VectorForm) { return false; }

bool classify_block_avx2(BlockScan& scan, std::string_view bytes, BlockCounts& counts) {
    return classify_block_portable(scan, bytes, counts);
}

bool classify_block_avx512(BlockScan& scan, std::string_view bytes, BlockCounts& counts) {
    return classify_block_portable(scan, bytes, counts);
}

}  // namespace vimro
