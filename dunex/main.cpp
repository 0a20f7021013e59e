/*
 * Prepares the platform, then passes dunex_main's status on to dos_exit.
 */
#include "dunex/dunex.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform_start("dunex");
    platform_arguments(argc, argv);
    dos_exit(dunex::dunex_main(argc, argv));
}
