// vimro: counts the lines of assembler sources in a directory tree.
#pragma once

namespace vimro {

// Written on standard output when memory runs out, wherever that happens.
extern const char out_of_memory_message[];

// The whole program but its exit: the status to end with.
int vimro_main(int argc, char** argv);

}  // namespace vimro
