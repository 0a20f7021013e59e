/*
 * Builds the kanji table from bytes already in memory: they are first turned into the text a
 * stream would deliver, then cut into records. A line longer than kanji_record_bytes - 1 runs on
 * into the following records, and text beyond the last record is ignored.
 */
#include "kanjirestore/table_bytes.h"

#include <cstring>
#include <string>

namespace moxi {

namespace {

// The bytes as the text stream delivers them: up to a 0x1A, a CR before an LF dropped.
std::string cooked(std::string_view bytes) {
    std::size_t stop = bytes.find('\x1a');
    if (stop != std::string_view::npos) bytes = bytes.substr(0, stop);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only the CR directly before the LF goes: "a\r\r\n" becomes "a\r\n".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

}  // namespace

void load_kanji_table_bytes(std::string_view bytes, KanjiTable& table) {
    // The zeros serve as terminators: a record receives at most one byte less than its size, so
    // its last byte stays 0.
    std::memset(&table, 0, sizeof table);
    std::string text = cooked(bytes);
    constexpr std::size_t piece_limit = kanji_record_bytes - 1;
    int filled = 0;
    std::size_t at = 0;
    while (at < text.size() && filled < kanji_records) {
        std::size_t lf = text.find('\n', at);
        std::size_t through = lf == std::string::npos ? text.size() : lf + 1;
        std::size_t take = through - at < piece_limit ? through - at : piece_limit;
        char* record = table.records[filled++];
        std::memcpy(record, text.data() + at, take);
        if (record[take - 1] == '\n') record[take - 1] = '\0';
        at += take;
    }
    table.record_count = static_cast<std::int16_t>(filled);
}

}  // namespace moxi
