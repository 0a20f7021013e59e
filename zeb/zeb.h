// ZEB: replaces the kanji identifiers of a Shift-JIS assembler source by
// placeholders and writes the correspondence file with which MOXI restores it.
#pragma once

namespace zeb {

// The whole program but its exit: the status to end with.
int zeb_main(int argc, char** argv);

}  // namespace zeb
