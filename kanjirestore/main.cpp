/*
 * Starts the platform, then ends with the status moxi_main returns.
 */
#include "kanjirestore/moxi.h"
#include "platform/host.h"

int main(int argc, char** argv) {
    platform_start("MOXI");
    dos_exit(moxi::moxi_main(argc, argv));
}
