#include "zeb/loaded_table.h"

#include <memory>
#include <unordered_set>

#include "moxi/kanji_table.h"
#include "moxi/table_bytes.h"
#include "zeb/conversion.h"

namespace zeb {

namespace {

std::string refusal_at(int line, const char* why) {
    return "line " + std::to_string(line) + " of the table: " + why;
}

// Why MOXI would not give the line back whole as the text of the records
// from first on; nullptr when it would.
const char* line_problem(std::string_view line, const moxi::KanjiTable& records, int first) {
    if (line.find('\x1a') != std::string_view::npos) {
        return "a 0x1A, where MOXI stops reading the table";
    }
    if (line.find('\0') != std::string_view::npos) {
        return "a NUL byte, where MOXI cuts the line short";
    }
    int count = records_for(line.size());
    if (first + count > max_records) return "past the 1000 records that MOXI loads";
    std::string_view rest = line;
    for (int n = first; n < first + count; ++n) {
        std::string_view text = moxi::record_text(records, n);
        if (rest.substr(0, text.size()) != text) return "MOXI would not give this line back";
        rest.remove_prefix(text.size());
    }
    if (!rest.empty()) return "MOXI would not give this line back";
    // The table's encoding is checked against the source's here, once sources
    // come in more than one.
    return nullptr;
}

}  // namespace

LoadedTable load_table(std::string_view bytes) {
    LoadedTable table;
    table.bytes = bytes;
    table.needs_line_end = !bytes.empty() && bytes.back() != '\n';
    // Numbered as the table will stand when new lines follow its last one.
    std::string ended(bytes);
    if (table.needs_line_end) ended += "\r\n";
    auto records = std::make_unique<moxi::KanjiTable>();
    moxi::load_kanji_table_bytes(ended, *records);
    std::unordered_set<std::string_view> seen;
    std::size_t at = 0;
    int line_number = 0;
    while (at < bytes.size()) {
        ++line_number;
        std::size_t lf = bytes.find('\n', at);
        std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        std::string_view line = bytes.substr(at, end - at);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        at = lf == std::string_view::npos ? bytes.size() : lf + 1;
        if (const char* problem = line_problem(line, *records, table.record_count)) {
            table.refusal = refusal_at(line_number, problem);
            table.identifiers.clear();
            return table;
        }
        if (!line.empty() && seen.insert(line).second) {
            table.identifiers.push_back({line, table.record_count});
        }
        table.record_count += records_for(line.size());
    }
    return table;
}

}  // namespace zeb
