#include "platform/process.h"

#include <cstdlib>
#include <new>
#include <string>

#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"
#include "platform/host/host_start.h"
#include "platform/std_output.h"
#include "platform/worker_threads.h"

namespace {

const char* out_of_memory_text = nullptr;
bool ending_out_of_memory = false;
const char* exact_names_way = "--utf8 shows them exactly";

// One note a run for the names that a Shift-JIS stream showed approximately.
void note_names_shown_approximately() {
    std::size_t names = out_names_shown_approximately();
    if (names == 0) return;
    std::string text = std::to_string(names);
    text += names == 1 ? " name has" : " names have";
    text += " no exact Shift-JIS form and ";
    text += names == 1 ? "is" : "are";
    // The geta mark, in UTF-8 as standard error's texts are.
    text += " shown approximately (\xe3\x80\x93 where Shift-JIS has no character); ";
    text += exact_names_way;
    write_note(text);
}

// Every operator new that fails comes here, and tries again when this returns:
// once the workers' memory is back, the main thread goes on alone.
void on_failed_allocation() {
    if (!allocations_may_fail() && hand_back_worker_memory()) return;
    end_out_of_memory();
}

}  // namespace

void platform_start(const char* program_name, const char* out_of_memory_line) {
    set_program_name(program_name);
    out_of_memory_text = out_of_memory_line;
    // Every operator new that fails (std::string, std::vector, std::map growth
    // included) ends here instead of throwing: no exception leaves main. Set
    // first, so that the start's own allocations end so too.
    std::set_new_handler(on_failed_allocation);
    prepare_threads();
    make_sure_of_standard_handles();
    // The drive root's descriptor is taken at once, once 0, 1 and 2 are sure:
    // every directory below it is opened from it.
    take_drive_root();
}

void platform_arguments(int& argc, char**& argv) {
    if (!host_arguments(argc, argv)) dos_exit(1);
}

void end_out_of_memory() {
    // Work with a way that needs less memory goes that way.
    if (allocations_may_fail()) throw std::bad_alloc();
    // A worker may not touch the output: the main thread ends the run for it.
    if (on_worker_thread()) end_worker_out_of_memory();
    // The flush may need memory itself (a terminal's conversion): if it fails
    // again the output is given up, and the line on standard error still goes.
    if (!ending_out_of_memory) {
        ending_out_of_memory = true;
        out_flush();
        if (out_of_memory_text != nullptr) {
            write_line(out_of_memory_text);
            out_flush();
        }
    }
    write_program_line("out of memory");
    std::_Exit(1);
}

void write_note(std::string_view text) { write_program_note(text); }

void set_exact_names_way(const char* way) { exact_names_way = way; }

std::string path_for_message(std::string_view path) { return path_as_shown(path); }

void set_out_of_memory_line(const char* out_of_memory_line) {
    out_of_memory_text = out_of_memory_line;
}

void dos_exit(int status) {
    out_flush();
    note_names_shown_approximately();
    std::exit(status == 0 && host_problems_reported() ? 1 : status);
}
