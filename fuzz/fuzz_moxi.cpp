// MOXI's load_kanji_table on arbitrary files, restore_line on arbitrary lines
// with the table loaded, and the streaming restore of arbitrary input in
// arbitrary pieces, with the count of placeholders left without a record,
// against restore_line on its whole lines.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "moxi/kanji_table.h"
#include "moxi/restore.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/text_stream.h"

// This harness drives one program: its names, unqualified.
using namespace moxi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    std::size_t piece = 1 + input.byte() % 64;
    set_text_block_bytes(piece);
    std::string table_bytes = input.field();
    std::string line = input.rest();
    std::string path = write_scratch_file("T.TXT", table_bytes);
    static KanjiTable table;
    std::memset(&table, 0, sizeof table);
    if (!load_kanji_table(path.c_str(), table)) std::abort();
    if (table.record_count < 0 || table.record_count > kanji_records) std::abort();
    for (int n = 0; n < kanji_records; ++n) {
        if (table.records[n][kanji_record_bytes - 1] != '\0') std::abort();
    }
    std::string output;
    std::size_t first = find_placeholder(line, 0);
    restore_line(line, first, table, output);
    if (first == std::string_view::npos && output != line) std::abort();
    // Eight bytes become at most 29: a line cannot grow by more than 21 a placeholder.
    if (output.size() > line.size() + 21 * (line.size() / 5 + 1)) std::abort();

    // The same bytes as standard input, every CR in them, against the lines
    // cooked as the reader would (a CR before an LF dropped), each restored.
    std::string raw = line.substr(0, line.find('\x1a'));
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += raw[i];
    }
    // And the placeholders without a record, as --follow counts them before
    // each piece, against those restore_line meets on the whole lines.
    std::string whole;
    std::size_t unrecorded = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::string_view one = std::string_view(text).substr(at, end - at);
        restore_line(one, find_placeholder(one, 0), table, output);
        whole += output;
        whole += "\r\n";
        for (std::size_t p = find_placeholder(one, 0); p != std::string_view::npos;
             p = find_placeholder(one, p + 8)) {
            int n = placeholder_number(one, p);
            if (n < 0 || n >= table.record_count) ++unrecorded;
        }
        at = end + 1;
    }
    RestoreScan scan;
    std::size_t counted = 0;
    out_capture_begin();
    for (std::size_t from = 0; from < raw.size(); from += piece) {
        std::string_view bytes = std::string_view(raw).substr(from, piece);
        counted += unrecorded_placeholders(scan, bytes, false, table.record_count).count;
        restore_text(scan, bytes, table);
    }
    counted += unrecorded_placeholders(scan, std::string_view(), true, table.record_count).count;
    restore_text_end(scan, table);
    if (out_capture_end() != whole) std::abort();
    if (counted != unrecorded) std::abort();
    return 0;
}
