/*
 * Wraps the locked file update in one call and moves raw bytes between the host's handles and
 * memory. Whole reads gather everything into a string, while a SourceFile is opened, read at
 * offsets and closed. For a piped source, read_source_at joins two stores, the staging file for
 * bytes already taken and the pipe for new ones, and the counters in SourceFile say where one ends
 * and the other goes on. Failures are reported where they are found, so callers need only pass the
 * false on.
 */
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
    // A failed begin holds nothing, so this return owes no end_file_update. After a successful
    // one, the end below runs whether or not the replacement worked, or the directory would stay
    // locked.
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
    // One FileUpdate serves all holds, so an earlier lock is let go before the variable is filled
    // again.
    release_directory_lock();
    return begin_file_update(dos_path, held_by_test);
}

void release_directory_lock() { end_file_update(held_by_test); }

void write_standard_output(std::string_view bytes) {
    // Text still buffered goes out first, or these bytes, written straight to the handle, would
    // overtake it.
    out_flush();
    int error_number = 0;
    if (!write_handle(standard_handle(1), bytes.data(), bytes.size(), error_number)) {
        fail_on_output(error_number);
    }
}

bool read_whole_file(std::string_view path, std::string& bytes) {
    TextStream stream;
    // Comparing the count before and after the open shows whether it has already reported, so one
    // failure gives one message.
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
    // The loop stops at the end and at a read error alike; only the stream's problem text tells
    // them apart. Bytes are appended, so what the string held before stays in front.
    return stream.problem.empty();
}

bool read_standard_input(std::string& bytes) {
    // A file's size is known: the string takes it at once, plus the byte that
    // lets the last read find the end. A pipe's grows by doubling.
    constexpr std::size_t block_bytes = 128 * 1024;
    std::size_t left = standard_input_bytes_left();
    // With 10 bytes left the string gets 11: one read can fill 10, the next has room for 1,
    // returns 0, and the string is cut back to 10 without growing.
    bytes.assign(left != 0 ? left + 1 : block_bytes, '\0');
    std::size_t used = 0;
    HostHandle input = standard_handle(0);
    for (;;) {
        // A full buffer must grow before the read: asking for zero bytes could return 0 and pass
        // for the end of the input.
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
    // From here close_source closes the handle, which the failed probe below relies on.
    source.owned = true;
    source.name = file.name.empty() ? std::string(path) : file.name;
    // A directory that the open let through: its first read tells.
    char probe;
    std::size_t got = 0;
    // An empty file passes: it gives no byte, but the read itself succeeds.
    if (!read_source_at(source, 0, &probe, 1, got)) {
        close_source(source);
        return false;
    }
    return true;
}

// With 100 bytes piped and staged, a call for 64 at offset 60 takes 40 from the staging file, then
// up to 24 from the pipe, and stages those from 100 on.
bool read_source_at(SourceFile& source, std::uint64_t offset, char* into, std::size_t most,
                    std::size_t& got) {
    if (!source.piped) return read_source_file_at(source, offset, into, most, got);
    got = 0;
    if (offset < source.staged_bytes) {
        std::uint64_t staged = source.staged_bytes - offset;
        std::size_t part = staged < most ? static_cast<std::size_t>(staged) : most;
        if (!read_source_file_at(source, offset, into, part, got)) return false;
        // Bytes counted as staged must be there, so a short read here is an error and not the end
        // of the source.
        if (got < part) {
            report_host_problem(source.staging_directory, EIO);
            return false;
        }
    }
    // The pipe goes on where the last reading of it stopped: a reading
    // starts again only while every byte is staged.
    if (got == most || source.pipe_ended) return true;
    if (offset + got != source.piped_bytes) {
        report_host_problem(source.name, ESPIPE);
        return false;
    }
    const std::size_t from_pipe = got;
    while (got < most) {
        int error_number = 0;
        std::ptrdiff_t n = read_handle(standard_handle(0), into + got, most - got, error_number);
        if (n < 0) {
            report_host_problem(source.name, error_number);
            return false;
        }
        if (n == 0) {
            source.pipe_ended = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Counted even when nothing is staged: the two counters then part, and a later reading can go
    // on only from piped_bytes.
    source.piped_bytes += got - from_pipe;
    if (!source.staging || got == from_pipe) return true;
    int error_number = 0;
    if (!write_handle_at(source.handle, source.staged_bytes, into + from_pipe, got - from_pipe,
                         error_number)) {
        report_host_problem(source.staging_directory, error_number);
        return false;
    }
    source.staged_bytes += got - from_pipe;
    return true;
}

// staged_bytes is both the place of the next write and the length written so far; it moves only
// after success, so a failed append leaves the earlier bytes counted as before.
bool append_to_scratch_file(SourceFile& scratch, std::string_view bytes) {
    int error_number = 0;
    if (!write_handle_at(scratch.handle, scratch.staged_bytes, bytes.data(), bytes.size(),
                         error_number)) {
        report_host_problem(scratch.staging_directory, error_number);
        return false;
    }
    scratch.staged_bytes += bytes.size();
    return true;
}

void close_source(SourceFile& source) {
    if (source.owned && source.handle != -1) close_handle(source.handle);
    // The reset puts the handle back to -1, so closing twice does no harm.
    source = SourceFile{};
}

std::size_t source_block_bytes() {
    std::size_t chosen = seam_source_block_bytes();
    // Zero from the seam means that no test has chosen a size.
    return chosen != 0 ? chosen : 1024 * 1024;
}
