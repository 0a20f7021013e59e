// Processors other than x86-64: the byte compares.
#include "vimro/block_classify.h"

namespace vimro {

bool classify_block(BlockScan& scan, std::string_view bytes, BlockCounts& counts) {
    return classify_block_portable(scan, bytes, counts);
}

}  // namespace vimro
