// Standard input restored to standard output: on worker threads where the
// host gives them, else on the calling thread alone, the output the same.
#pragma once

#include "moxi/kanji_table.h"

namespace moxi {

// Standard input to standard output, each line restored.
void restore_input(const KanjiTable& table);

}  // namespace moxi
