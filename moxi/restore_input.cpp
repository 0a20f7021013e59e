#include "moxi/restore_input.h"

#include <memory>
#include <string_view>

#include "moxi/parallel_restore.h"
#include "moxi/restore.h"
#include "platform/text_stream.h"
#include "platform/worker_threads.h"

namespace moxi {

void restore_input(const KanjiTable& table) {
    TextStream input;
    text_open_stdin(input, LineEnds::keep_every_cr);
    // On the heap: its padded texts are tens of KiB, and the stack of the
    // main thread is the user's to size (ulimit -s).
    std::unique_ptr<RestoreScan> scan = std::make_unique<RestoreScan>();
    take_room_to_unwind();
    std::size_t workers = restoring_workers();
    if (workers >= 2 && restore_on_workers(input, table, workers, *scan)) return;
    std::string_view bytes;
    while (text_read_block(input, bytes)) restore_text(*scan, bytes, table);
    restore_text_end(*scan, table);
}

}  // namespace moxi
