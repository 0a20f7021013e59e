// The correspondence file loaded from bytes in memory, by the rules MOXI reads
// the file with, so that a converter can check what MOXI will make of its table.
#pragma once

#include <string_view>

#include "moxi/kanji_table.h"

namespace moxi {

// The table all zero, then filled as load_kanji_table fills it from a file of
// these bytes: DOS text (a CR before an LF dropped, 0x1A ends it) in pieces of
// at most 29 bytes through the next LF, a trailing LF removed.
void load_kanji_table_bytes(std::string_view bytes, KanjiTable& table);

}  // namespace moxi
