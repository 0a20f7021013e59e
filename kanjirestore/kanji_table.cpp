/*
 * Fills a fixed table of records from a text file, one line or piece of a line per record, and
 * hands single records back as views into that table. A view is therefore good only as long as the
 * table is.
 */
#include "kanjirestore/kanji_table.h"

#include <cstring>

#include "platform/text_stream.h"

namespace moxi {

bool load_kanji_table(const char* name, KanjiTable& table) {
    TextStream stream;
    if (!text_open(stream, name, LineEnds::drop_cr_before_lf, WhenMissing::quiet)) return false;
    char dropped[kanji_record_bytes];
    int filled = 0;
    for (;;) {
        // Once the table is full the remaining lines go into a scratch buffer, so the file is read
        // to its end and filled stops at kanji_records.
        char* record = filled < kanji_records ? table.records[filled] : dropped;
        int length = text_read_line(stream, record, kanji_record_bytes);
        if (length == 0) break;
        // A piece cut by the size limit or by the end of the file has no LF and keeps its last
        // byte.
        if (record[length - 1] == '\n') record[length - 1] = '\0';
        if (filled < kanji_records) ++filled;
    }
    text_close(stream);
    table.record_count = static_cast<std::int16_t>(filled);
    return true;
}

std::string_view record_text(const KanjiTable& table, int n) {
    if (n < 0 || n >= kanji_records) return std::string_view();
    const char* record = table.records[n];
    const void* end = std::memchr(record, '\0', kanji_record_bytes);
    std::size_t length = end == nullptr
                             ? kanji_record_bytes
                             : static_cast<std::size_t>(static_cast<const char*>(end) - record);
    return std::string_view(record, length);
}

}  // namespace moxi
