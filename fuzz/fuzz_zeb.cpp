// ZEB's conversion on arbitrary sources and arbitrary tables already there:
// either it refuses, or MOXI's own loading and filter give the source back,
// but for the three differences ZEB notes (LF line ends, a last line without a
// line end, the end-of-file mark and what follows it), and the old table
// stands first in the new one byte for byte; and the conversion block by
// block gives what the whole source gives.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "moxi/kanji_table.h"
#include "moxi/restore_input.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/text_stream.h"
#include "zeb/conversion.h"
#include "zeb/loaded_table.h"
#include "zeb/round_trip.h"

namespace {

// The source as MOXI writes it back: every line ended by CR LF, nothing from
// the first 0x1A on (a source that was converted has none but its end mark).
std::string as_moxi_writes(std::string source) {
    source.resize(std::min(source.size(), source.find('\x1a')));
    std::string text;
    std::size_t at = 0;
    while (at < source.size()) {
        std::size_t lf = source.find('\n', at);
        std::size_t end = lf == std::string::npos ? source.size() : lf;
        text.append(source, at, end - at);
        if (lf == std::string::npos || lf == at || source[lf - 1] != '\r') text += '\r';
        text += '\n';
        at = end + 1;
    }
    return text;
}

// MOXI's filter on these bytes as its standard input.
std::string moxi_output(const std::string& converted, const moxi::KanjiTable& table) {
    std::string path = write_scratch_file("IN.ZEB", converted);
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) std::abort();
    close(fd);
    out_capture_begin();
    moxi::restore_input(table);
    return out_capture_end();
}

// Blocks of whole lines of about the size, a longer line whole, as ZEB reads
// a source: the conversion block by block gives what the whole source gives.
void expect_blockwise_as_whole(const std::string& source, const zeb::LoadedTable& loaded,
                               const zeb::Conversion& whole, std::size_t block_bytes) {
    zeb::SourceConversion state;
    zeb::start_conversion(state, loaded, zeb::judged_encoding(source));
    zeb::RoundTrip round_trip;
    std::string converted;
    std::vector<std::string> notes;
    for (std::size_t at = 0, size = block_bytes; at < source.size();) {
        std::size_t end = std::min(source.size(), at + size);
        std::size_t lf = source.rfind('\n', end - 1);
        if (end < source.size() && (lf == std::string::npos || lf < at)) {
            size *= 2;
            continue;
        }
        if (end < source.size()) end = lf + 1;
        std::string_view block(source.data() + at, end - at);
        at = end;
        if (!zeb::convert_block(state, block)) break;
        zeb::check_block_round_trip(round_trip, state, block);
        converted += state.result.converted;
        notes.insert(notes.end(), state.result.notes.begin(), state.result.notes.end());
    }
    zeb::finish_conversion(state);
    if (state.result.refusal != whole.refusal) std::abort();
    if (!whole.refusal.empty()) return;
    if (converted != whole.converted || state.result.table != whole.table || notes != whole.notes ||
        state.result.first_name_line != whole.first_name_line || !round_trip.refusal.empty() ||
        zeb::noted_differences(round_trip, state) != zeb::noted_differences(source)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    const std::size_t block_bytes = 1 + input.byte() % 64;
    set_text_block_bytes(block_bytes);
    // Up to 1020 bytes of a table, NUL and 0x1A bytes included.
    std::string old_table;
    for (std::size_t n = 4u * input.byte(); n > 0 && input.size > 0; --n) {
        old_table += static_cast<char>(input.byte());
    }
    std::string source = input.rest();
    zeb::LoadedTable loaded = zeb::load_table(old_table);
    if (!loaded.refusal.empty()) {
        if (!loaded.identifiers.empty()) std::abort();
        return 0;
    }
    zeb::Conversion conversion = zeb::convert_source(source, loaded);
    expect_blockwise_as_whole(source, loaded, conversion, block_bytes);
    if (!conversion.refusal.empty()) {
        if (!conversion.converted.empty() || !conversion.table.empty()) std::abort();
        return 0;
    }
    // What passed the source's checks always comes back: the check in memory
    // never has to refuse a conversion.
    if (!zeb::check_round_trip(source, conversion).empty()) std::abort();
    if (conversion.record_count > zeb::max_records) std::abort();
    if (conversion.table.compare(0, old_table.size(), old_table) != 0) std::abort();
    // A source without a kanji identifier adds nothing, and goes with a table
    // of either encoding.
    if (conversion.first_name_line == 0 &&
        (conversion.record_count != loaded.record_count ||
         !zeb::table_encoding_refusal(old_table, "T.TXT", conversion).empty())) {
        std::abort();
    }

    std::string table_path = write_scratch_file("T.TXT", conversion.table);
    static moxi::KanjiTable table;
    std::memset(&table, 0, sizeof table);
    if (!moxi::load_kanji_table(table_path.c_str(), table)) std::abort();
    if (moxi_output(conversion.converted, table) != as_moxi_writes(source)) std::abort();
    return 0;
}
