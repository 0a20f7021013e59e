/*
 * Starts the platform layer, then passes dunex_main's result to dos_exit.
 */
#include "numlist/dunex.h"
#include "platform/host.h"

int main(int argc, char** argv) {
    platform_start("dunex");
    dos_exit(dunex::dunex_main(argc, argv));
}
