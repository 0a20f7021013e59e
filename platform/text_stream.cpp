/*
 * Opens files by DOS path, or standard input, and delivers their bytes in blocks, with CRs and the
 * end of text treated as the stream's LineEnds asks. text_open_file turns a path into a handle,
 * text_start hands it to a stream, and refill reads and cooks one block whenever the bytes between
 * start and end are used up. text_read_line and text_read_block both draw on that range, so calls
 * to them can be mixed. text_read_into and text_read_at go round it: they read raw bytes at an
 * offset and leave the file's stream position alone.
 */
#include "platform/text_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/host_directory.h"
#include "platform/host/host_io.h"
#include "platform/host/host_report.h"
#include "platform/host/standard_streams.h"
#include "platform/host_path.h"
#include "platform/test_seams.h"

namespace {

constexpr std::size_t default_block_bytes = 128 * 1024;
constexpr std::size_t default_piece_bytes = 4 * 1024 * 1024;

// The block is allocated at the first read, on the thread that reads.
void prepare(TextStream& stream, HostHandle handle, LineEnds line_ends, std::string&& name) {
    // A stream can be started again while open: its old handle is closed first. The buffer is kept
    // for allocate_block to reuse.
    text_close(stream);
    stream.handle = handle;
    stream.line_ends = line_ends;
    stream.start = 0;
    stream.end = 0;
    stream.host_ended = false;
    // UINT64_MAX stands for no known size; refill then never counts it down.
    stream.bytes_left = UINT64_MAX;
    stream.held_cr = false;
    stream.is_directory = false;
    stream.name = std::move(name);
    stream.problem.clear();
}

// The first byte of the buffer is kept free for a CR held back from the block before.
void allocate_block(TextStream& stream) {
    std::size_t test_block_bytes = seam_text_block_bytes();
    // A size set by a test wins over the stream's own wish, and that over the default.
    std::size_t block_bytes = test_block_bytes != 0            ? test_block_bytes
                              : stream.wanted_block_bytes != 0 ? stream.wanted_block_bytes
                                                               : default_block_bytes;
    // A buffer of the right size is kept with its contents. Any other size replaces it, which ends
    // the views into it and loses unread bytes, so refill runs only when none are left.
    if (stream.buffer && stream.block_bytes == block_bytes) return;
    stream.buffer = std::make_unique_for_overwrite<char[]>(block_bytes + 1);
    stream.block_bytes = block_bytes;
}

// Closes the gaps in place by moving each run between CRs down, and returns the new length. For
// "a\rb\r\nc", out starts at 1; "b" moves there, then "\nc" moves to 2, which gives "ab\nc" and 4.
// Source and target can overlap, hence memmove.
std::size_t drop_every_cr(char* bytes, std::size_t length) {
    char* cr = static_cast<char*>(std::memchr(bytes, '\r', length));
    if (cr == nullptr) return length;
    char* out = cr;
    char* in = cr + 1;
    char* end = bytes + length;
    while (in < end) {
        char* next = static_cast<char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
        char* stop = next == nullptr ? end : next;
        std::size_t run = static_cast<std::size_t>(stop - in);
        std::memmove(out, in, run);
        out += run;
        in = stop + 1;
    }
    return static_cast<std::size_t>(out - bytes);
}

// Drops just the one CR directly before an LF; other CRs stay. "a\r\r\nb\r" becomes "a\r\nb\r". A
// CR at the very end is kept here, since its LF may be in the next block; refill decides about it.
std::size_t drop_cr_before_lf(char* bytes, std::size_t length) {
    char* out = bytes;
    char* in = bytes;
    char* end = bytes + length;
    while (in < end) {
        char* lf = static_cast<char*>(std::memchr(in, '\n', static_cast<std::size_t>(end - in)));
        if (lf == nullptr) {
            std::memmove(out, in, static_cast<std::size_t>(end - in));
            out += end - in;
            break;
        }
        std::size_t run = static_cast<std::size_t>(lf - in);
        // With an empty run there is no byte of this line before the LF, and at the start of the
        // buffer none at all, so lf[-1] is looked at only when run is positive.
        if (run > 0 && lf[-1] == '\r') --run;
        std::memmove(out, in, run);
        out += run;
        *out++ = '\n';
        in = lf + 1;
    }
    return static_cast<std::size_t>(out - bytes);
}

std::ptrdiff_t read_block(HostHandle handle, char* into, std::size_t length, int& error_number) {
    if (seam_text_read_fails(error_number)) return -1;
    return read_handle(handle, into, length, error_number);
}

// Reads and cooks the next block; false once nothing more is to come.
bool refill(TextStream& stream) {
    if (stream.handle == no_handle) return false;
    allocate_block(stream);
    char* base = stream.buffer.get();
    // A block can cook down to nothing, for example one of CRs alone under drop_every_cr. That is
    // not the end, so the loop reads on until bytes remain or the host has ended.
    while (!stream.host_ended) {
        std::size_t held = 0;
        // The held CR goes in front of the new bytes so that a pair cut by the block border is
        // seen whole. Blocks "ab\r" and "\ncd" give "ab" first; then "\r\ncd" is cooked to "\ncd".
        if (stream.held_cr) {
            base[0] = '\r';
            held = 1;
            stream.held_cr = false;
        }
        int error_number = 0;
        std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(stream.block_bytes, stream.bytes_left));
        std::ptrdiff_t n = read_block(stream.handle, base + held, want, error_number);
        // A directory is only noted here and ends the stream quietly; whether to report it is for
        // the function that opened the stream.
        if (n < 0 && error_number == EISDIR) {
            stream.is_directory = true;
            n = 0;
        } else if (n < 0) {
            // The earlier problem is forgotten first so that the reason kept belongs to this read.
            // The failure then acts as the end of the stream, and stream.problem is what tells the
            // two apart.
            forget_last_problem();
            report_host_problem(stream.name, error_number);
            stream.problem = last_problem_reason();
            n = 0;
        }
        std::size_t fresh = static_cast<std::size_t>(n);
        // With a known size the last expected byte ends the stream without one more read to find
        // the end. For 300000 bytes in full blocks of 131072 the reads ask for 131072, 131072 and
        // 37856.
        if (stream.bytes_left != UINT64_MAX) stream.bytes_left -= fresh;
        if (fresh == 0 || stream.bytes_left == 0) stream.host_ended = true;
        // Unless every byte is kept, the first 0x1A ends the text: it and all that follows are
        // dropped, and the host is not read again. The search covers the fresh bytes only, as a
        // held byte is a CR.
        char* stop = stream.line_ends == LineEnds::keep_every_byte
                         ? nullptr
                         : static_cast<char*>(std::memchr(base + held, 0x1A, fresh));
        if (stop != nullptr) {
            fresh = static_cast<std::size_t>(stop - (base + held));
            stream.host_ended = true;
        }
        std::size_t length = held + fresh;
        if (stream.line_ends == LineEnds::drop_every_cr) {
            length = drop_every_cr(base, length);
        } else if (stream.line_ends == LineEnds::drop_cr_before_lf) {
            length = drop_cr_before_lf(base, length);
            // A final CR is held back only while more may come. Once the host has ended, or a 0x1A
            // followed it, no LF can join it and it is delivered as an ordinary byte.
            if (length > 0 && base[length - 1] == '\r' && !stream.host_ended) {
                stream.held_cr = true;
                --length;
            }
        }
        stream.start = 0;
        stream.end = length;
        if (length > 0) return true;
    }
    return false;
}

bool have_bytes(TextStream& stream) { return stream.start < stream.end || refill(stream); }

}  // namespace

// The path as the host would see it, for a path whose directories did not all resolve.
static std::string typed_host_text(const ParsedPath& parsed, std::string_view path) {
    // A path from the host's root is shown as typed. Otherwise directories A and B with the last
    // part C.TXT give "./A/B/C.TXT".
    if (parsed.from_host_root) return std::string(path);
    std::string text = ".";
    for (std::string_view component : parsed.directories) {
        text += '/';
        text.append(component.data(), component.size());
    }
    text += '/';
    text.append(parsed.last.data(), parsed.last.size());
    return text;
}

static bool reports_missing(WhenMissing when_missing) {
    if (when_missing == WhenMissing::report_off_terminal) {
        return standard_output_kind() != StreamKind::terminal;
    }
    return when_missing == WhenMissing::report;
}

// A directory named where a file is wanted is what the program's own message
// says for the other modes (MOXI's "はありません", for one).
static bool reports_directory(WhenMissing when_missing) {
    return when_missing == WhenMissing::report_off_terminal && reports_missing(when_missing);
}

// On success file holds the open handle. On failure file.name still has a name to show, and
// file.problem has the reason if one was reported. An invalid path counts as missing.
bool text_open_file(OpenedFile& file, std::string_view path, WhenMissing when_missing,
                    WhenShort when_short) {
    forget_last_problem();
    file.problem.clear();
    file.short_of_handles = false;
    ParsedPath parsed = parse_dos_path(path);
    int directory = -1;
    Lookup found = parsed.valid ? resolve_directories(parsed, directory) : Lookup::missing;
    // A last part that is empty, "." or ".." can only name a directory, so it is refused without
    // an open.
    if (found == Lookup::found &&
        (parsed.last.empty() || parsed.last == "." || parsed.last == "..")) {
        file.name = typed_host_text(parsed, path);
        if (reports_directory(when_missing)) {
            report_host_problem(file.name, EISDIR);
            file.problem = last_problem_reason();
        }
        return false;
    }
    std::string shown;
    HostHandle handle = found == Lookup::found
                            ? open_in_directory(directory, parsed.last, found, shown,
                                                when_short == WhenShort::report)
                            : no_handle;
    if (shown.empty()) shown = typed_host_text(parsed, path);
    // This report has to come before file.problem is filled below, which takes the reason of the
    // last problem.
    if (found == Lookup::missing && reports_missing(when_missing)) {
        report_host_problem(shown, ENOENT);
    }
    file.name = std::move(shown);
    file.short_of_handles = found == Lookup::short_of_handles;
    if (handle == no_handle) {
        file.problem = last_problem_reason();
        // A refusal with nothing reported is a directory that the host's open
        // itself refused (Windows); POSIX opens one, and its first read tells.
        if (found == Lookup::refused && file.problem.empty() && reports_directory(when_missing)) {
            report_host_problem(file.name, EISDIR);
            file.problem = last_problem_reason();
        }
        return false;
    }
    file.handle = handle;
    return true;
}

void text_start(TextStream& stream, OpenedFile& file, LineEnds line_ends) {
    prepare(stream, file.handle, line_ends, std::move(file.name));
    // The stream now owns the handle and closes it; clearing it here leaves a single owner.
    file.handle = no_handle;
}

void text_start_sized(TextStream& stream, OpenedFile& file, LineEnds line_ends,
                      std::uint64_t size) {
    text_start(stream, file, line_ends);
    // A size of 0 sets no limit, so such a file is still read until a read brings nothing.
    if (size > 0) stream.bytes_left = size;
}

bool text_open(TextStream& stream, std::string_view path, LineEnds line_ends,
               WhenMissing when_missing) {
    OpenedFile file;
    if (!text_open_file(file, path, when_missing)) {
        stream.name = std::move(file.name);
        stream.problem = std::move(file.problem);
        return false;
    }
    text_start(stream, file, line_ends);
    // The first block is read at once: a directory refuses it, which spares a
    // status call for every file a user names.
    refill(stream);
    if (stream.is_directory) {
        if (reports_directory(when_missing)) {
            report_host_problem(stream.name, EISDIR);
            stream.problem = last_problem_reason();
        }
        text_close(stream);
        return false;
    }
    // A first read that failed for a reason other than a directory also ends here with true: the
    // stream is then at its end and stream.problem holds the reason.
    return true;
}

void text_open_stdin(TextStream& stream, LineEnds line_ends) {
    prepare(stream, standard_handle(0), line_ends, "standard input");
    // The first block is read at once, as for a file: a directory refuses it,
    // and for standard input that is a read error to report, not a quiet end.
    refill(stream);
    if (stream.is_directory) report_host_problem(stream.name, EISDIR);
}

void text_close(TextStream& stream) {
    // Standard input's handle belongs to the process, so the stream lets go of it without closing
    // it.
    if (stream.handle != standard_handle(0)) close_handle(stream.handle);
    stream.handle = no_handle;
}

bool text_would_block(const TextStream& stream) {
    // Cooked bytes at hand, or a known end, are answered without asking the host.
    if (stream.start < stream.end) return false;
    if (stream.handle == no_handle || stream.host_ended) return false;
    return handle_would_block(stream.handle);
}

TextStream::~TextStream() { text_close(*this); }

// Stores at most limit - 1 bytes and a NUL, keeps the LF, and returns the count, 0 at the end. A
// longer line goes on in the next call: with limit 5, "abcdef\n" comes as "abcd" and "ef\n". A
// line that crosses blocks is joined by the loop. With limit 1 the result is an empty string and
// nothing is consumed.
int text_read_line(TextStream& stream, char* line, int limit) {
    std::size_t want = limit > 1 ? static_cast<std::size_t>(limit - 1) : 0;
    std::size_t got = 0;
    while (got < want && have_bytes(stream)) {
        const char* from = stream.buffer.get() + stream.start;
        std::size_t take = std::min(stream.end - stream.start, want - got);
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', take));
        if (lf != nullptr) take = static_cast<std::size_t>(lf - from) + 1;
        std::memcpy(line + got, from, take);
        got += take;
        stream.start += take;
        if (lf != nullptr) break;
    }
    if (limit > 0) line[got] = '\0';
    return static_cast<int>(got);
}

// Allocates ahead of the first read, which then finds a buffer of the right size and keeps it.
void text_reserve_block(TextStream& stream) { allocate_block(stream); }

// Hands out all unread bytes without copying, never an empty view when true. The view points into
// the stream's buffer, so it must be used before the next read fills that buffer again.
bool text_read_block(TextStream& stream, std::string_view& bytes) {
    if (!have_bytes(stream)) return false;
    bytes = std::string_view(stream.buffer.get() + stream.start, stream.end - stream.start);
    stream.start = stream.end;
    return true;
}

std::size_t text_piece_bytes() {
    std::size_t test_piece_bytes = seam_text_piece_bytes();
    return test_piece_bytes != 0 ? test_piece_bytes : default_piece_bytes;
}

bool text_file_version(const TextStream& stream, FileVersion& version) {
    return handle_version(stream.handle, version.size, version.changed);
}

bool same_version(const FileVersion& a, const FileVersion& b) {
    return a.size == b.size && a.changed == b.changed;
}

// Repeats because a read may bring less than asked: for 10 bytes, 6 and then 4 are read at offset
// and offset + 6. True with got below length means the file ended early; false means a read
// failed, with got counting the bytes stored before it.
bool text_read_into(const TextStream& file, std::uint64_t offset, char* into, std::size_t length,
                    std::size_t& got, int& error_number) {
    got = 0;
    error_number = 0;
    while (got < length) {
        seam_piece_read(offset + got);
        std::ptrdiff_t n =
            read_handle_at(file.handle, offset + got, into + got, length - got, error_number);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void text_report_changed(const TextStream& file, std::string_view what) {
    report_host_problem_text(file.name, what);
}

void text_report_read_failure(const TextStream& file, int error_number) {
    report_host_problem(file.name, error_number);
}

// Borrows only the reader's buffer, while the handle is the file's, so threads with a reader each
// can share one file. One read is made and may bring fewer bytes than most; an empty view means
// the end. The view lasts until the reader's buffer is used again.
bool text_read_at(TextStream& reader, const TextStream& file, std::uint64_t offset,
                  std::uint64_t most, std::string_view& bytes) {
    seam_piece_read(offset);
    allocate_block(reader);
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(most, reader.block_bytes));
    int error_number = 0;
    std::ptrdiff_t n = read_handle_at(file.handle, offset, reader.buffer.get(), want, error_number);
    if (n < 0) return false;
    bytes = std::string_view(reader.buffer.get(), static_cast<std::size_t>(n));
    return true;
}
