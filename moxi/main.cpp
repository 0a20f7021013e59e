/*
 * Starts the platform layer first, then exits with moxi_main's status.
 */
#include "moxi/moxi.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform_start("MOXI");
    platform_arguments(argc, argv);
    dos_exit(moxi::moxi_main(argc, argv));
}
