#include "moxi/kanji_table.h"

#include <cstring>
#include <string>

#include "platform/text_stream.h"

namespace moxi {

void split_kanji_records(std::string_view text, KanjiTable& table) {
    std::memset(&table, 0, sizeof table);
    constexpr std::size_t piece_limit = kanji_record_bytes - 1;
    int filled = 0;
    std::size_t at = 0;
    while (at < text.size() && filled < kanji_records) {
        std::size_t lf = text.find('\n', at);
        std::size_t through = lf == std::string_view::npos ? text.size() : lf + 1;
        std::size_t take = through - at < piece_limit ? through - at : piece_limit;
        char* record = table.records[filled++];
        std::memcpy(record, text.data() + at, take);
        if (record[take - 1] == '\n') record[take - 1] = '\0';
        at += take;
    }
    table.record_count = static_cast<std::int16_t>(filled);
}

bool load_kanji_table(const char* name, KanjiTable& table, WhenMissing when_missing) {
    TextStream stream;
    // The program's own message says that the file is not there; standard error
    // says it too where that message goes into a file.
    if (!text_open(stream, name, LineEnds::drop_cr_before_lf, when_missing)) {
        return false;
    }
    // Every record takes at least one byte and at most 29, so the records come
    // from this much of the text; the rest is read and dropped.
    constexpr std::size_t used_bytes = std::size_t{kanji_records} * (kanji_record_bytes - 1);
    std::string text;
    std::string_view bytes;
    while (text_read_block(stream, bytes)) {
        if (text.size() < used_bytes) text.append(bytes.substr(0, used_bytes - text.size()));
    }
    text_close(stream);
    split_kanji_records(text, table);
    return true;
}

void add_new_records(KanjiTable& table, const KanjiTable& read_again) {
    for (int n = table.record_count; n < read_again.record_count; ++n) {
        std::memcpy(table.records[n], read_again.records[n], kanji_record_bytes);
    }
    if (read_again.record_count > table.record_count) table.record_count = read_again.record_count;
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
