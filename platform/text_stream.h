// Text-stream input as DOS gives it: files by DOS path, and standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class LineEnds {
    drop_every_cr,      // every CR is dropped wherever it stands
    drop_cr_before_lf,  // only a CR directly before an LF is dropped
    keep_every_cr,      // every CR is delivered: the caller drops the one before an LF
    keep_every_byte     // the file's bytes as they stand: the caller drops CRs and ends at 0x1A
};

// Whether a file that is not there (or is a directory) is reported: always;
// never (the program says so itself); or only when standard output is not a
// terminal, for a program whose own message goes to standard output, where
// the person who typed the name does not see it.
enum class WhenMissing { report, quiet, report_off_terminal };

// An open that fails for want of descriptors (EMFILE, ENFILE) is reported, or
// given back to a caller that holds others and can try again once it has
// closed them.
enum class WhenShort { report, give_back };

// Owns its file: going out of scope closes it, as text_close does, and a
// stream that opens another file closes the one it had first. Not copied.
struct TextStream {
    TextStream() = default;
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    ~TextStream();

    std::intptr_t handle = -1;  // the host's: a descriptor, a HANDLE
    LineEnds line_ends = LineEnds::drop_every_cr;
    std::unique_ptr<char[]> buffer;
    std::size_t block_bytes = 0;
    std::size_t wanted_block_bytes = 0;  // the reader's choice of block, 0 for the usual one
    std::size_t start = 0;               // delivered up to here
    std::size_t end = 0;                 // cooked bytes up to here
    bool host_ended = false;
    // The bytes still to read when the file's size was known at its start, so
    // that no read after its last byte asks for an end it already knows;
    // UINT64_MAX when unknown.
    std::uint64_t bytes_left = UINT64_MAX;
    bool held_cr = false;  // a CR at a block's end waits for the next byte
    bool is_directory = false;
    std::string name;     // the path as the host sees it, for reports; set by a failed open too
    std::string problem;  // the reason reported for the last open or a read, empty when none
};

// Fails when the path does not resolve, names a directory or cannot be opened;
// a failure other than absence is always reported, absence unless quiet. A
// read that fails later ends the stream as its end does, and is reported.
// Either way problem holds the reason reported.
bool text_open(TextStream& stream, std::string_view path, LineEnds line_ends,
               WhenMissing when_missing = WhenMissing::report);
void text_open_stdin(TextStream& stream, LineEnds line_ends);

// A file opened on one thread and read on another: text_open_file opens it (its
// problems reported where it is called, nothing read yet); text_start gives it to
// a stream, which reads its first block at the first text_read_block. A
// directory then reads as no bytes, with is_directory set.
struct OpenedFile {
    std::intptr_t handle = -1;  // the host's: a descriptor, a HANDLE
    std::string name;           // the path as the host sees it, for reports; set by a failure too
    std::string problem;        // the reason reported for a failed open, empty when none
    bool short_of_handles = false;  // failed for want of descriptors, given back unreported
};
bool text_open_file(OpenedFile& file, std::string_view path,
                    WhenMissing when_missing = WhenMissing::report,
                    WhenShort when_short = WhenShort::report);
void text_start(TextStream& stream, OpenedFile& file, LineEnds line_ends);
// The same for a file whose status gave size: it is read up to that size and
// no further, so that one read takes a small file whole and a file that grows
// meanwhile is read as it stood (one that shrinks ends where it ends). A size
// of 0 is read to its end: a host may give 0 for a file that holds bytes.
void text_start_sized(TextStream& stream, OpenedFile& file, LineEnds line_ends, std::uint64_t size);
void text_close(TextStream& stream);

// Whether the next text_read_block would wait for the host: the block is all
// delivered and the pipe or terminal has no bytes ready. A file never waits.
bool text_would_block(const TextStream& stream);

// The stream's block allocated now rather than at its first read: a thread
// that must be able to go on alone takes it before its workers take the memory.
void text_reserve_block(TextStream& stream);

// A file large enough to be read by several threads at once is cut into
// pieces of this size (4 MiB, or what the tests chose), each read by
// text_read_at: the bytes of file's host file from offset on, at most most of
// them and at most a block, read into reader's block (reader's own file and
// file's position are left alone). Empty at the end; false when the read
// failed, which is not reported: the caller reads the file again as a whole.
std::size_t text_piece_bytes();

// What tells one version of the stream's file from another, so that a file
// read in pieces can be seen to have changed under them: false when the host
// cannot tell.
struct FileVersion {
    std::uint64_t size = 0;
    std::int64_t changed = 0;  // the time of its last change, in the host's units
};
bool text_file_version(const TextStream& stream, FileVersion& version);
bool same_version(const FileVersion& a, const FileVersion& b);

bool text_read_at(TextStream& reader, const TextStream& file, std::uint64_t offset,
                  std::uint64_t most, std::string_view& bytes);

// The same into memory of the caller's: length bytes from offset on, fewer
// only where the file ends (got says how many); false when a read failed
// (error_number says why; nothing is reported).
bool text_read_into(const TextStream& file, std::uint64_t offset, char* into, std::size_t length,
                    std::size_t& got, int& error_number);
// Such a failure reported, as a failed read of the stream is.
void text_report_read_failure(const TextStream& file, int error_number);

// A file read in pieces changed under them: it is reported, with what its
// listing or count may hold of it.
void text_report_changed(const TextStream& file, std::string_view what);

// At most limit - 1 bytes, through the next LF, which stays, then a NUL. Returns
// the bytes delivered (NUL bytes inside the line count); 0 at the end.
int text_read_line(TextStream& stream, char* line, int limit);

// Every cooked byte not yet taken, to the end of the block, as a view into the
// stream's block: all of them count as taken. A line that crosses blocks comes
// in pieces, never joined. Valid until the next read; false at the end.
bool text_read_block(TextStream& stream, std::string_view& bytes);
