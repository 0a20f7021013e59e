#include "moxi/follow_input.h"

#include <memory>
#include <string>
#include <string_view>

#include "moxi/restore.h"
#include "platform/std_output.h"
#include "platform/text_stream.h"

namespace moxi {

namespace {

// A line waits for its LF up to this many bytes (what the host form judges a
// line on); past them it goes on as it comes, a line of no build message.
constexpr std::size_t held_line_bytes = 64 * 1024;

// The bytes restored, the table read again first when one of their
// placeholders has a number that may have got its record since.
void restore_part(FollowedTable& followed, RestoreScan& scan, std::string_view bytes, bool at_end) {
    UnrecordedPlaceholders unrecorded =
        unrecorded_placeholders(scan, bytes, at_end, followed.table.record_count);
    if (unrecorded.awaited && read_again_if_changed(followed)) {
        scan.table = nullptr;  // its texts are measured again
        unrecorded = unrecorded_placeholders(scan, bytes, at_end, followed.table.record_count);
    }
    followed.without_record += unrecorded.count;
    if (at_end) {
        restore_text_end(scan, followed.table);
    } else {
        restore_text(scan, bytes, followed.table);
    }
}

// The complete lines of the bytes restored; the rest waits in held for its LF.
void restore_lines(FollowedTable& followed, RestoreScan& scan, std::string_view bytes,
                   std::string& held) {
    std::size_t last_lf = bytes.rfind('\n');
    if (last_lf == std::string_view::npos) {
        held.append(bytes.data(), bytes.size());
        if (held.size() >= held_line_bytes) {
            restore_part(followed, scan, held, false);
            held.clear();
        }
        return;
    }
    std::size_t lines_from = 0;
    if (!held.empty()) {
        lines_from = bytes.find('\n') + 1;
        held.append(bytes.data(), lines_from);
        restore_part(followed, scan, held, false);
        held.clear();
    }
    restore_part(followed, scan, bytes.substr(lines_from, last_lf + 1 - lines_from), false);
    held.assign(bytes.substr(last_lf + 1));
}

}  // namespace

void restore_input_following(FollowedTable& followed) {
    TextStream input;
    text_open_stdin(input, LineEnds::keep_every_cr);
    // On the heap: its padded texts are tens of KiB, and the stack of the
    // main thread is the user's to size (ulimit -s).
    std::unique_ptr<RestoreScan> scan = std::make_unique<RestoreScan>();
    std::string held;
    std::string_view bytes;
    while (text_read_block(input, bytes)) {
        restore_lines(followed, *scan, bytes, held);
        if (text_would_block(input)) out_flush();
    }
    if (!held.empty()) restore_part(followed, *scan, held, false);
    restore_part(followed, *scan, std::string_view(), true);
    end_following(followed);
}

}  // namespace moxi
