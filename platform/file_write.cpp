#include "platform/file_write.h"

#include <cerrno>
#include <string>

#include "platform/host/host_io.h"
#include "platform/host/host_report.h"
#include "platform/host/standard_streams.h"
#include "platform/std_output.h"
#include "platform/test_seams.h"
#include "platform/text_stream.h"

bool write_file(std::string_view path, std::string_view bytes) {
    FileUpdate update;
    if (!begin_file_update(path, update)) return false;
    bool written = replace_updated_file(update, bytes);
    end_file_update(update);
    return written;
}

namespace {

// The lock a test holds, as another run would hold it.
FileUpdate held_by_test;

}  // namespace

bool hold_directory_lock(std::string_view dos_path) {
    release_directory_lock();
    return begin_file_update(dos_path, held_by_test);
}

void release_directory_lock() { end_file_update(held_by_test); }

void write_standard_output(std::string_view bytes) {
    out_flush();
    int error_number = 0;
    if (!write_handle(standard_handle(1), bytes.data(), bytes.size(), error_number)) {
        fail_on_output(error_number);
    }
}

bool read_whole_file(std::string_view path, std::string& bytes) {
    TextStream stream;
    int reported = host_problem_count();
    if (!text_open(stream, path, LineEnds::keep_every_byte, WhenMissing::report)) {
        // What the open leaves unsaid is a directory where the file was named.
        if (host_problem_count() == reported) {
            report_host_problem(stream.name.empty() ? path : std::string_view(stream.name), EISDIR);
        }
        return false;
    }
    std::string_view block;
    while (text_read_block(stream, block)) bytes.append(block);
    return stream.problem.empty();
}

bool read_standard_input(std::string& bytes) {
    // A file's size is known: the string takes it at once, plus the byte that
    // lets the last read find the end. A pipe's grows by doubling.
    constexpr std::size_t block_bytes = 128 * 1024;
    std::size_t left = standard_input_bytes_left();
    bytes.assign(left != 0 ? left + 1 : block_bytes, '\0');
    std::size_t used = 0;
    HostHandle input = standard_handle(0);
    for (;;) {
        if (used == bytes.size()) bytes.resize(2 * bytes.size());
        int error_number = 0;
        std::ptrdiff_t n =
            read_handle(input, bytes.data() + used, bytes.size() - used, error_number);
        if (n <= 0) {
            bytes.resize(used);
            if (n == 0) return true;
            report_host_problem("standard input", error_number);
            return false;
        }
        used += static_cast<std::size_t>(n);
    }
}

bool open_named_source(std::string_view path, SourceFile& source) {
    close_source(source);
    OpenedFile file;
    int reported = host_problem_count();
    if (!text_open_file(file, path)) {
        if (host_problem_count() == reported) {
            report_host_problem(file.name.empty() ? path : std::string_view(file.name), EISDIR);
        }
        return false;
    }
    source.handle = file.handle;
    source.owned = true;
    source.name = file.name.empty() ? std::string(path) : file.name;
    // A directory that the open let through: its first read tells.
    char probe;
    std::size_t got = 0;
    if (!read_source_at(source, 0, &probe, 1, got)) {
        close_source(source);
        return false;
    }
    return true;
}

void close_source(SourceFile& source) {
    if (source.owned && source.handle != -1) close_handle(source.handle);
    source = SourceFile{};
}

std::size_t source_block_bytes() {
    std::size_t chosen = seam_source_block_bytes();
    return chosen != 0 ? chosen : 1024 * 1024;
}
