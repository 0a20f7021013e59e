// Inside the platform only: what the host sets up for a program before it
// runs: the three standard streams, and the arguments in the programs' bytes.
// One -posix and one -win32 file.
#pragma once

// Makes sure that the three standard streams are open (a closed one is taken
// by the null device, so that no file the program opens lands on it).
void make_sure_of_standard_handles();

// The program's arguments as the host gives them, in the programs' bytes: on
// Windows taken from the wide command line and converted to code page 932.
// False when one cannot be held so (each such one has been reported).
bool host_arguments(int& argc, char**& argv);
