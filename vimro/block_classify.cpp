/*
 * Counts a text block by block through one carried BlockScan, then settles its unfinished last
 * line.
 */
#include "vimro/block_classify.h"

#include "vimro/block_window.h"

namespace vimro {

bool classify_block_portable(BlockScan& scan, std::string_view bytes, BlockCounts& counts) {
    return block_window::classify_windows(
        scan, bytes.data(), bytes.size(), counts,
        [](const char* at) { return block_window::portable_masks(at); });
}

bool classify_block(BlockScan& scan, std::string_view bytes, BlockCounts& counts) {
    return classify_block_as(best_vector_form(), scan, bytes, counts);
}

void classify_block_end(BlockScan& scan, BlockCounts& counts) {
    // A text ending in LF and two spaces gains one blank line here; one ending in LF alone gains
    // none.
    if (scan.before_first_byte && scan.blank_seen) {
        ++counts.lines;
        ++counts.blank_lines;
    }
    // Back to the start state, so a second call adds nothing.
    scan = BlockScan();
}

}  // namespace vimro
