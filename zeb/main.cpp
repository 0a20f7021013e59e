/*
 * Readies the platform, then hands zeb_main's status to dos_exit.
 */
#include "platform/process.h"
#include "zeb/zeb.h"

int main(int argc, char** argv) {
    platform_start("ZEB");
    platform_arguments(argc, argv);
    dos_exit(zeb::zeb_main(argc, argv));
}
