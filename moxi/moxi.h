// MOXI: restores kanji identifiers from their placeholders, standard input to
// standard output, with the texts of a correspondence file.
#pragma once

namespace moxi {

// The whole program but its exit: the status to end with.
int moxi_main(int argc, char** argv);

}  // namespace moxi
