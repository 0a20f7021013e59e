// vimro: counts the lines of assembler sources in a directory tree.
#pragma once

void show_usage();

// The whole program but its exit: the status to end with.
int vimro_main(int argc, char** argv);
