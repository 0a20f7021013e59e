#include "moxi/table_bytes.h"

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
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return text;
}

}  // namespace

void load_kanji_table_bytes(std::string_view bytes, KanjiTable& table) {
    split_kanji_records(cooked(bytes), table);
}

}  // namespace moxi
