/*
 * Writes diagnostics to standard error, each starting with the program's name, and counts the host
 * problems among them, so that a run that otherwise succeeded still ends with status 1.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/host_path.h"
#include "platform/host_report.h"
#include "platform/std_output.h"

namespace {

const char* program_name_text = "dos";
int problems = 0;

void write_to_stderr(const std::string& line) {
    std::size_t done = 0;
    // A write may take only part of the line: the next one goes on from there.
    while (done < line.size()) {
        ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

// Only the pointer is kept: the string must outlive every later message.
void platform_start(const char* program_name) { program_name_text = program_name; }

void report_host_problem(std::string_view what, int error_number) {
    std::string line(program_name_text);
    line += ": ";
    line.append(what.data(), what.size());
    line += ": ";
    line += std::strerror(error_number);
    line += '\n';
    write_to_stderr(line);
    ++problems;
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
    line += std::strerror(error_number);
    line += '\n';
    write_to_stderr(line);
    // Ends at once, with no exit handlers or static destructors run.
    std::_Exit(1);
}

int host_problem_count() { return problems; }

void reset_platform_state() {
    problems = 0;
    forget_resolved_directories();
}

void dos_exit(int status) {
    out_flush();
    // With two problems counted, status 0 becomes 1, but status 3 stays 3.
    std::exit(status == 0 && problems > 0 ? 1 : status);
}
