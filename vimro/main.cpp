/*
 * Sets the platform up before vimro_main runs, and passes its return value to dos_exit.
 */
#include "platform/process.h"
#include "vimro/vimro.h"

int main(int argc, char** argv) {
    platform_start("vimro", vimro::out_of_memory_message);
    set_exact_names_way("--utf8 and vimro --json show them exactly");
    platform_arguments(argc, argv);
    dos_exit(vimro::vimro_main(argc, argv));
}
