#include "platform/host.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/host_directory.h"
#include "platform/host_io.h"
#include "platform/host_report.h"
#include "platform/std_output.h"
#include "platform/testing.h"
#include "platform/worker_threads.h"

namespace {

const char* program_name_text = "dos";
const char* out_of_memory_text = nullptr;
std::atomic<int> problems{0};
thread_local std::string* held_problems = nullptr;
bool ending_out_of_memory = false;
thread_local std::string last_reason;

void write_to_stderr(std::string_view line) {
    int ignored = 0;
    write_handle(standard_handle(2), line.data(), line.size(), ignored);
}

}  // namespace

void platform_start(const char* program_name, const char* out_of_memory_line) {
    program_name_text = program_name;
    out_of_memory_text = out_of_memory_line;
    make_sure_of_standard_handles();
    // The drive root's descriptor is taken at once, once 0, 1 and 2 are sure:
    // every directory below it is opened from it.
    take_drive_root();
    // Every operator new that fails (std::string, std::vector, std::map growth
    // included) ends here instead of throwing: no exception leaves main.
    std::set_new_handler(end_out_of_memory);
}

void platform_arguments(int& argc, char**& argv) { host_arguments(argc, argv); }

void end_out_of_memory() {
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
    write_to_stderr(program_name_text);
    write_to_stderr(": out of memory\n");
    std::_Exit(1);
}

void report_host_problem_text(std::string_view what, std::string_view reason) {
    std::string line(program_name_text);
    line += ": ";
    line.append(what.data(), what.size());
    line += ": ";
    line.append(reason.data(), reason.size());
    line += '\n';
    if (held_problems != nullptr) {
        held_problems->append(line);
    } else {
        write_to_stderr(line);
    }
    ++problems;
    last_reason.assign(reason.data(), reason.size());
}

void hold_host_problems(std::string* held) { held_problems = held; }

void write_held_problems(const std::string& held) { write_to_stderr(held); }

const std::string& last_problem_reason() { return last_reason; }

void forget_last_problem() { last_reason.clear(); }

void report_host_problem(std::string_view what, int error_number) {
    // The host ran out of memory for the program (a directory stream's buffer):
    // the same end as for the program's own allocations.
    if (error_number == ENOMEM) end_out_of_memory();
    report_host_problem_text(what, error_reason(error_number));
}

void set_out_of_memory_line(const char* out_of_memory_line) {
    out_of_memory_text = out_of_memory_line;
}

void write_note(std::string_view text) {
    std::string line(program_name_text);
    line += ": ";
    line.append(text.data(), text.size());
    line += '\n';
    write_to_stderr(line);
}

void fail_on_output(int error_number) {
    std::string line(program_name_text);
    line += ": write error: ";
    line += error_reason(error_number);
    line += '\n';
    write_to_stderr(line);
    std::_Exit(1);
}

int host_problem_count() { return problems; }

void reset_platform_state() {
    problems = 0;
    forget_directories();
}

void dos_exit(int status) {
    out_flush();
    std::exit(status == 0 && problems > 0 ? 1 : status);
}
