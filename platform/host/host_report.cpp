/*
 * Builds the program's lines for standard error and records the problems behind them. A problem
 * given by errno is worded and passed to the text form, which writes or holds the line, counts it,
 * remembers its reason and adds it to the caller's list if one is set. The count is shared by all
 * threads, while the held text, the list and the last reason belong to the reporting thread.
 */
#include "platform/host/host_report.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/host/host_io.h"

namespace {

const char* program_name_text = "dos";
// Workers report too: the count that decides the exit status is shared.
std::atomic<int> problems{0};
thread_local std::string* held_problems = nullptr;
// Of trivial types: a worker registers no destructor for them, which could
// fail for want of memory where nothing could report it.
constexpr std::size_t most_reason_bytes = 256;
thread_local char last_reason[most_reason_bytes];
thread_local std::size_t last_reason_bytes = 0;
thread_local std::vector<HostProblem>* kept_problems = nullptr;

void write_to_stderr(std::string_view line) {
    int ignored = 0;
    // A failure here is dropped, since standard error is itself the place for reports.
    write_handle(standard_handle(2), line.data(), line.size(), ignored);
}

std::string program_line(std::string_view text) {
    std::string line(program_name_text);
    line += ": ";
    line.append(text.data(), text.size());
    line += '\n';
    return line;
}

}  // namespace

// Keeps the pointer, not a copy, so the text must outlive every later report.
void set_program_name(const char* program_name) { program_name_text = program_name; }

std::string path_as_shown(std::string_view path) {
    static const char hex_digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(path.size());
    for (char c : path) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes;
        // as unsigned they pass through unchanged.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            shown += "\\x";
            // One hex digit for each half of the byte: 0x1B is shown as \x1b.
            shown += hex_digits[byte >> 4];
            shown += hex_digits[byte & 0x0F];
        }
    }
    return shown;
}

void report_host_problem_text(std::string_view what, std::string_view reason, ProblemKind kind) {
    std::string line = program_line(path_as_shown(what));
    // Takes off the newline that program_line added, so the reason can follow on the same line.
    line.pop_back();
    line += ": ";
    line.append(reason.data(), reason.size());
    line += '\n';
    if (held_problems != nullptr) {
        held_problems->append(line);
    } else {
        write_to_stderr(line);
    }
    ++problems;
    // A reason of 300 bytes is cut to 256; the length is kept beside it, as no terminator is
    // stored.
    last_reason_bytes = std::min(reason.size(), most_reason_bytes);
    std::memcpy(last_reason, reason.data(), last_reason_bytes);
    if (kept_problems != nullptr) {
        // The list gets the path unescaped, unlike the line.
        kept_problems->push_back(HostProblem{kind, std::string(what), std::string(reason)});
    }
}

void report_host_problem(std::string_view what, int error_number, ProblemKind kind) {
    // The host ran out of memory for the program (a directory stream's buffer):
    // the same end as for the program's own allocations, through the handler
    // that platform_start installs for them.
    if (error_number == ENOMEM) {
        if (std::new_handler handler = std::get_new_handler()) handler();
        // Reached when no handler is set or when the handler returns.
        throw std::bad_alloc();
    }
    report_host_problem_text(what, error_reason(error_number), kind);
}

std::vector<HostProblem>* keep_host_problems(std::vector<HostProblem>* kept) {
    std::vector<HostProblem>* previous = kept_problems;
    // The caller can set the returned list again afterwards, so uses may nest.
    kept_problems = kept;
    return previous;
}

void fail_on_output(int error_number) {
    write_to_stderr(program_line(std::string("write error: ") + error_reason(error_number)));
    // Ends at once without running destructors or exit handlers.
    std::_Exit(1);
}

void write_program_line(std::string_view text) {
    // Four writes in place of one joined string, which would need memory; another thread's output
    // may fall between them.
    write_to_stderr(program_name_text);
    write_to_stderr(": ");
    write_to_stderr(text);
    write_to_stderr("\n");
}

void write_program_note(std::string_view text) { write_to_stderr(program_line(text)); }

void hold_problem_lines(std::string* held) { held_problems = held; }

void write_problem_lines(const std::string& held) { write_to_stderr(held); }

bool host_problems_reported() { return problems > 0; }

void forget_host_problems() { problems = 0; }

int host_problem_count() { return problems; }

// The view points into this thread's buffer, so its next report overwrites the text.
std::string_view last_problem_reason() { return std::string_view(last_reason, last_reason_bytes); }

void forget_last_problem() { last_reason_bytes = 0; }
