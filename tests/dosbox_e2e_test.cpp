// The nasm example's program run where it is made for: DOS, in DOSBox with no
// window and no sound. Its kanji names are gone once it is assembled; what it
// prints is Shift-JIS text, and DOS writes it to a file on the mounted drive.
#include <gtest/gtest.h>

#include <string>

#include "tests/host_tools.h"
#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

// Nothing but the drive, the program and its redirected output: no sound
// card, no joystick, no serial port, no keyboard layout to load.
std::string dosbox_config(const std::string& drive) {
    return "[sdl]\noutput=surface\n"
           "[mixer]\nnosound=true\n"
           "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
           "[sblaster]\nsbtype=none\noplmode=none\n"
           "[gus]\ngus=false\n"
           "[midi]\nmpu401=none\nmididevice=none\n"
           "[joystick]\njoysticktype=none\n"
           "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
           "[ipx]\nipx=false\n"
           "[dos]\nkeyboardlayout=none\n"
           "[autoexec]\n"
           "mount c \"" +
           drive +
           "\"\n"
           "c:\n"
           "MAIN.COM > OUT.TXT\n"
           "exit\n";
}

TEST(DosboxRun, TheExamplesProgramPrintsItsShiftJisTextOnDos) {
    std::string make, nasm, dosbox;
    FIND_HOST_TOOL(make, "make", "make");
    FIND_HOST_TOOL(nasm, "nasm", "nasm");
    FIND_HOST_TOOL(dosbox, "dosbox", "dosbox");

    TempTree tree;
    const std::string project = "my project/";  // a blank on the way, also in the mounted path
    for (const char* name : {"MAIN.ASM", "DEFS.INC", "Makefile"}) {
        tree.write(project + name, read_file(std::string(EXAMPLES_PATH "/nasm/") + name));
    }
    RunOptions options;
    options.working_directory = tree.path(project);
    RunResult built = run_program(
        make,
        {"-j4", std::string("ZEB=") + ZEB_PATH, std::string("MOXI=") + MOXI_PATH, "NASM=" + nasm},
        options);
    ASSERT_EQ(built.status, 0) << built.out << built.err;

    // DOSBox's own settings and home stay in the tree; SDL draws nowhere.
    tree.write("dosbox/dosbox.conf", dosbox_config(tree.path(project + "build")));
    tree.make_dir("dosbox/home");
    options.working_directory = tree.path("dosbox");
    options.time_limit = 120;
    RunResult run =
        run_program("/usr/bin/env",
                    {"HOME=" + tree.path("dosbox/home"), "SDL_VIDEODRIVER=dummy",
                     "SDL_AUDIODRIVER=dummy", dosbox, "-conf", tree.path("dosbox/dosbox.conf")},
                    options);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(read_file(tree.path(project + "build/OUT.TXT")),
              sjis("1 から 10 までの和は 55 です。\r\n完了\r\n"))
        << run.out << run.err;
}

}  // namespace
