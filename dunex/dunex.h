// dunex: lists the files found in a directory tree, every line numbered.
#pragma once

namespace dunex {

// The whole program but its exit: the status to end with.
int dunex_main(int argc, char** argv);

}  // namespace dunex
