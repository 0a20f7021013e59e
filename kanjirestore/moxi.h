// MOXI: restores kanji identifiers from their placeholders, standard input to
// standard output, with the texts of a correspondence file.
#pragma once

void show_usage();

// The whole program but its exit: the status to end with.
int moxi_main(int argc, char** argv);
