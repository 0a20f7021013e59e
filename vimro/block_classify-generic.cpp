// Processors other than x86-64: the byte compares.
#include "vimro/block_classify.h"

namespace vimro {

VectorForm best_vector_form() { return VectorForm::portable; }

bool vector_form_usable(VectorForm form) { return form == VectorForm::portable; }

bool classify_block_as(VectorForm, BlockScan& scan, std::string_view bytes, BlockCounts& counts) {
    return classify_block_portable(scan, bytes, counts);
}

}  // namespace vimro
