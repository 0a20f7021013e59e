#include "dunex/cut_listing.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dunex/line_masks.h"
#include "platform/process.h"
#include "platform/std_output.h"
#include "platform/text_stream.h"
#include "platform/worker_threads.h"

// The hand-off between the writing thread (the one that lists the file) and
// its workers. Every change of state is made under signal.lock.
//
// A piece (Piece::state), in a ring of a few more places than workers, piece
// k in place k % ring size:
//   free        its place holds no piece. A worker takes the next piece into
//               it (taken) once every piece before the ring's reach is
//               written, and the writing thread takes it itself (by_writer)
//               when it comes to write a piece that no worker has taken.
//   taken       a worker reads and counts it without the lock, then waits
//               until every piece before it is on the chain (chained == k),
//               which the thread that puts piece k - 1 on it wakes; it takes
//               its start there and puts its own counts on (chained = k + 1,
//               waking all). It then lists it into the piece's buffer and
//               sets listed; or, when its memory runs out, hands it back
//               (by_writer) before it gave a chunk, and stops. Rows that
//               outgrow the buffer's room (a line longer than the piece,
//               rows that expand more than the file's first bytes said)
//               leave it as a chunk (chunk_ready): the worker then waits
//               until the writing thread, in the piece's turn, takes it, so
//               a place holds at most one room's rows.
//   by_writer   the writing thread lists it itself in its turn, straight to
//               standard output, counting it first when no worker had.
//   listed      for the writing thread to write in its turn, which lets go
//               a chunk's buffer the place kept, then free.
// A read that fails lists nothing past it: its piece ends the chain there
// (the pieces after it are not needed) and the writing thread reports it in
// the piece's turn. A piece that finds the file shorter than its size lists
// what it found, and the file is reported once all are written.
//
// Who waits for whom, and why no wait lasts for good:
// - the writing thread waits on work_done only for the oldest piece not yet
//   written, and only while a worker holds it (one no worker took it lists
//   itself): that worker counts without waiting, waits on the chain only for
//   pieces before its own (each held by a worker or by the writing thread,
//   which wrote them first), and each end of the oldest piece (listed, a
//   chunk ready, handed back, the worker's memory gone with rows of it
//   written: signal.out_of_memory) wakes work_done;
// - a worker waits on work_ready for a piece to take: each piece written
//   frees a place and wakes one, and the end wakes all; on its piece's turn
//   for the chain, which the thread that puts the piece before on it wakes
//   (counting never waits, so every piece before gets there, the writing
//   thread's own in its turn), or the end; and for its chunk to be taken,
//   which the writing thread wakes as it takes it in the piece's turn, or
//   the end.
// Every path ends a piece so: a read that fails (the piece is listed up to
// there, the chain ends at it), a file that shrank (its pieces list what
// they read), a worker out of memory (its piece handed back, or the run ended
// by the writing thread). The writing thread ends the run itself when a
// write fails, EPIPE too (standard output's own end): no thread waits on it
// then. It sets finished once every needed piece is written; a worker then
// still holding a piece past them lists it as nothing and ends.

namespace dunex {

namespace {

// Past a piece's nominal end, this much is read with it for the rest of its
// last line; a longer line is read on in blocks of this size.
constexpr std::size_t tail_bytes = 64 * 1024;
// A piece is listed a part at a time, of at most this many bytes, and fewer
// where rows may expand: so that what a part's rows may take past the
// buffer's room is at most slack_bytes. After each part, rows that outgrew
// the room (a line longer than the piece, tabs expanded on folded rows) leave
// it for standard output.
constexpr std::size_t most_part_bytes = 64 * 1024;
constexpr std::size_t fewest_part_bytes = 1024;
constexpr std::size_t slack_bytes = 256 * 1024;
// The rows of the file's first this many bytes say how far rows expand: the
// pieces are made smaller where a piece's rows would outgrow the room.
constexpr std::size_t sample_bytes = 64 * 1024;
constexpr std::uint64_t fewest_piece_bytes = 16 * 1024;
// At most this many workers list pieces: the writing thread is the limit well
// before them, and each holds a piece and its place's room.
constexpr std::size_t most_workers = 8;
// A file of at least this many pieces is cut.
constexpr std::uint64_t fewest_pieces = 4;

enum class PieceState { free, taken, by_writer, listed };

struct Piece {
    PieceState state = PieceState::free;
    std::size_t number = 0;
    bool counted = false;
    // What the count found, in the piece's bytes as nominally cut.
    std::int64_t lines = 0;
    std::int64_t rows = 0;
    bool text_ends = false;    // a 0x1A stands in it
    bool ends_before = false;  // one stands before its first line, which is not listed then
    bool read_failed = false;
    int error_number = 0;
    bool cut_short = false;  // the file ended before its size
    // Where its listing starts, taken on the chain.
    std::int64_t first_line = 1;
    std::int64_t rows_before = 0;
    bool not_listed = false;  // its start is past the text's end or past -N
    std::string output;       // its room, the rows in its first output_length bytes
    std::size_t output_length = 0;
    std::string chunk;
    bool chunk_ready = false;
    bool chunk_given = false;  // rows of it went out already
    // Its thread waits here for its turn on the chain and for its chunk to
    // be taken.
    std::condition_variable turn;
};

struct CutListing {
    WorkerSignal signal;
    std::vector<WorkerThread> threads;
    const ListingOptions* options = nullptr;
    ListingOptions counting_options;  // pages off: the rows of a piece counted
    bool counts_rows = false;         // the pages count folded rows
    const TextStream* file = nullptr;
    std::string directory_text;
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t piece_bytes = 0;
    std::size_t part_bytes = most_part_bytes;
    std::size_t room_bytes = 0;   // of each place's buffer, kept for its every piece
    std::size_t chunk_bytes = 0;  // rows past this leave the buffer as a chunk
    std::size_t pieces = 0;
    std::unique_ptr<Piece[]> ring;
    std::size_t ring_size = 0;
    std::size_t taken = 0;
    std::size_t written = 0;
    std::size_t needed = 0;  // no piece from here on is listed
    // The chain: the start of piece chained, once every piece before it counted.
    std::size_t chained = 0;
    std::int64_t next_line = 1;
    std::int64_t next_rows = 0;
    bool ended = false;
    bool finished = false;
    bool cut_short = false;
};

Piece& place_of(CutListing& cut, std::size_t number) { return cut.ring[number % cut.ring_size]; }

// What a thread lists pieces with, made once for all its pieces.
struct PieceWork {
    ListingState state;
    std::unique_ptr<char[]> input;  // a piece and its tail
    std::size_t input_bytes = 0;
    std::unique_ptr<char[]> tail;  // a long line's further blocks
    std::string counted;           // rows listed to be counted
    std::string taken;
};

void make_piece_work(CutListing& cut, PieceWork& work) {
    work.input_bytes = static_cast<std::size_t>(cut.piece_bytes) + tail_bytes + 1;
    work.input = std::make_unique_for_overwrite<char[]>(work.input_bytes);
    work.tail = std::make_unique_for_overwrite<char[]>(tail_bytes);
    start_pages(work.state.listing.pages, cut.directory_text, cut.name);
}

std::int64_t count_lfs(const char* bytes, std::size_t length) {
    return static_cast<std::int64_t>(count_line_feeds(bytes, length));
}

// A piece as read: bytes [0, read) of the file from offset on; its lines are
// those that start in [start, starts_before), and its listing takes the bytes
// [start, end), then, when the last line goes on past them (long), the file's
// bytes from offset + end on through the next LF.
struct PieceBytes {
    std::uint64_t offset = 0;
    std::size_t read = 0;
    std::size_t start = 0;
    std::size_t starts_before = 0;
    std::size_t end = 0;
    bool long_line = false;
    std::size_t text_end = 0;  // the first 0x1A read, or read
};

const char* find_byte(const char* from, const char* to, char byte) {
    if (from >= to) return nullptr;
    return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(to - from)));
}

// Reads piece number and finds its lines; false when the read failed.
bool read_piece(CutListing& cut, PieceWork& work, Piece& piece, PieceBytes& bytes) {
    const std::uint64_t begin = piece.number * cut.piece_bytes;
    const std::uint64_t nominal_end = std::min(begin + cut.piece_bytes, cut.size);
    bytes.offset = begin == 0 ? 0 : begin - 1;
    const std::uint64_t want =
        std::min<std::uint64_t>(nominal_end + tail_bytes, cut.size) - bytes.offset;
    if (!text_read_into(*cut.file, bytes.offset, work.input.get(), static_cast<std::size_t>(want),
                        bytes.read, piece.error_number)) {
        return false;
    }
    if (bytes.read < want) piece.cut_short = true;
    const char* base = work.input.get();
    const char* read_end = base + bytes.read;
    const std::size_t starts_before =
        static_cast<std::size_t>(std::min<std::uint64_t>(nominal_end - bytes.offset, bytes.read));
    bytes.starts_before = starts_before;
    if (begin > 0) {
        // The first line begins after the first LF at begin - 1 or later.
        const char* lf = find_byte(base, base + starts_before - (starts_before > 0 ? 1 : 0), '\n');
        if (starts_before == 0 || (lf == nullptr && base[starts_before - 1] != '\n')) {
            bytes.start = starts_before;
        } else {
            bytes.start = lf != nullptr ? static_cast<std::size_t>(lf - base) + 1 : starts_before;
        }
    }
    const char* text_end = find_byte(base, read_end, 0x1A);
    bytes.text_end = text_end != nullptr ? static_cast<std::size_t>(text_end - base) : bytes.read;
    piece.text_ends = bytes.text_end < starts_before;
    piece.ends_before = bytes.text_end < bytes.start;
    if (bytes.start >= starts_before) {
        bytes.end = bytes.start;
        return true;
    }
    piece.lines = 1 + count_lfs(base + bytes.start, starts_before - 1 - bytes.start);
    // The last line ends at the first LF at starts_before - 1 or later.
    const char* lf = find_byte(base + starts_before - 1, read_end, '\n');
    if (lf != nullptr) {
        bytes.end = static_cast<std::size_t>(lf - base) + 1;
    } else {
        bytes.end = bytes.read;
        bytes.long_line = !piece.cut_short && bytes.offset + bytes.read < cut.size;
    }
    return true;
}

// Lists the piece's bytes where work's listing stands, a long last line read
// on through its LF: each block handed to give (after it is listed) may hand
// on what the listing wrote. False when a read of the long line failed.
template <class Give>
bool list_piece_bytes(CutListing& cut, PieceWork& work, Piece& piece, const PieceBytes& bytes,
                      const ListingOptions& options, Give give) {
    bool more = true;
    // The 0x1A that ends the text was looked for as the piece was read.
    bool ended = bytes.text_end < bytes.end;
    std::string_view text(work.input.get() + bytes.start,
                          std::min(bytes.end, bytes.text_end) - bytes.start);
    while (more && !text.empty()) {
        std::string_view part = text.substr(0, cut.part_bytes);
        text.remove_prefix(part.size());
        more = list_file_text(work.state, part, options);
        give();
    }
    std::uint64_t at = bytes.offset + bytes.end;
    bool long_line = bytes.long_line;
    while (more && !ended && long_line) {
        std::size_t got = 0;
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(tail_bytes, cut.size - at));
        if (!text_read_into(*cut.file, at, work.tail.get(), want, got, piece.error_number)) {
            piece.read_failed = true;
            break;
        }
        if (got < want) piece.cut_short = true;
        const char* lf = find_byte(work.tail.get(), work.tail.get() + got, '\n');
        std::size_t through =
            lf != nullptr ? static_cast<std::size_t>(lf - work.tail.get()) + 1 : got;
        at += through;
        long_line = lf == nullptr && got == want && at < cut.size;
        std::string_view block(work.tail.get(), through);
        while (more && !ended && !block.empty()) {
            std::string_view part = block.substr(0, cut.part_bytes);
            block.remove_prefix(part.size());
            more = list_file_bytes(work.state, part, options, ended);
            give();
        }
    }
    if (more) end_file_bytes(work.state, options);
    give();
    return !piece.read_failed;
}

// The rows of the piece's lines as listed, without pages: the line ends in
// what they write.
bool count_rows(CutListing& cut, PieceWork& work, Piece& piece, const PieceBytes& bytes) {
    work.counted.clear();
    std::int64_t rows = 0;
    out_divert_begin(work.counted);
    resume_listing(work.state, 1, 0, cut.counting_options);
    bool read = list_piece_bytes(cut, work, piece, bytes, cut.counting_options, [&] {
        // Taken seldom: each buffer taken is cleared again as the next grows.
        if (out_diverted_size() < slack_bytes) return;
        out_divert_take(work.taken);
        rows += count_lfs(work.taken.data(), work.taken.size());
    });
    out_divert_end();
    rows += count_lfs(work.counted.data(), work.counted.size());
    piece.rows = rows;
    return read;
}

// Under the lock: the piece goes on the chain once every piece before it is
// on it, and takes its start there.
void chain_piece(CutListing& cut, Piece& piece, std::unique_lock<std::mutex>& lock) {
    piece.turn.wait(lock, [&] { return cut.chained == piece.number || cut.finished; });
    if (cut.chained != piece.number) {
        piece.not_listed = true;  // past the needed pieces, whose writing has ended
        return;
    }
    const ListingOptions& options = *cut.options;
    piece.first_line = cut.next_line;
    piece.rows_before = cut.next_rows;
    piece.not_listed = cut.ended || piece.ends_before || cut.next_line > options.lines_to_show;
    cut.next_line += piece.lines;
    cut.next_rows += cut.counts_rows ? piece.rows : piece.lines;
    if (piece.text_ends || piece.read_failed) cut.ended = true;
    if (cut.ended || cut.next_line > options.lines_to_show) {
        cut.needed = std::min(cut.needed, piece.number + 1);
    }
    if (piece.cut_short) cut.cut_short = true;
    cut.chained = piece.number + 1;
    place_of(cut, piece.number + 1).turn.notify_all();
}

// Reads and counts a piece without the lock, then puts it on the chain.
void count_piece(CutListing& cut, PieceWork& work, Piece& piece, PieceBytes& bytes,
                 std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    piece.lines = 0;
    piece.rows = 0;
    piece.text_ends = false;
    piece.ends_before = false;
    piece.cut_short = false;
    piece.read_failed = !read_piece(cut, work, piece, bytes);
    if (!piece.read_failed && cut.counts_rows && bytes.start < bytes.starts_before) {
        piece.read_failed = !count_rows(cut, work, piece, bytes);
    }
    lock.lock();
    piece.counted = true;
    chain_piece(cut, piece, lock);
}

// Under the lock: the writing thread waits only for the oldest piece not
// written, so only that piece's end wakes it.
void wake_writer_for(CutListing& cut, const Piece& piece) {
    if (piece.number == cut.written) cut.signal.work_done.notify_one();
}

// A worker's hand-over of the rows that outgrew its buffer's room: the chunk
// waits for the writing thread, and the worker with it, so that a piece holds
// at most one room's rows whatever they expand to.
void give_chunk(CutListing& cut, Piece& piece) {
    if (out_diverted_size() < cut.chunk_bytes) return;
    // The buffer goes on in the chunk's room, taken whole: grown a step at a
    // time it would be allocated again and again.
    if (piece.chunk.capacity() < cut.room_bytes) piece.chunk.reserve(cut.room_bytes);
    out_divert_take(piece.chunk);
    std::unique_lock<std::mutex> lock(cut.signal.lock);
    piece.chunk_ready = true;
    piece.chunk_given = true;
    wake_writer_for(cut, piece);
    piece.turn.wait(lock, [&] { return !piece.chunk_ready || cut.finished; });
}

// Lists a taken piece into its buffer; without the lock but for the chain.
void list_taken(CutListing& cut, PieceWork& work, Piece& piece,
                std::unique_lock<std::mutex>& lock) {
    PieceBytes bytes;
    count_piece(cut, work, piece, bytes, lock);
    if (piece.not_listed || piece.read_failed) {
        piece.output_length = 0;
        return;
    }
    lock.unlock();
    // Room for the rows of short lines (13 bytes and their line end take 25
    // with a number of 8 digits), taken once and kept by the place for its
    // every piece: one size for all, for a room that grows is allocated again,
    // and every allocation and release of a mapping stops every thread of the
    // process a while. Rows that outgrow it leave it in chunks.
    if (piece.output.size() < cut.room_bytes) piece.output.resize(cut.room_bytes);
    out_divert_into_room(piece.output);
    resume_listing(work.state, piece.first_line, piece.rows_before, *cut.options);
    bool read =
        list_piece_bytes(cut, work, piece, bytes, *cut.options, [&] { give_chunk(cut, piece); });
    piece.output_length = out_divert_end_in_room();
    lock.lock();
    if (!read) {
        cut.needed = std::min(cut.needed, piece.number + 1);
    }
    if (piece.cut_short) cut.cut_short = true;
}

// Under the lock: the next piece taken into its place, which keeps the room
// of its buffers.
Piece& take_piece(CutListing& cut, PieceState state) {
    Piece& piece = place_of(cut, cut.taken);
    piece.state = state;
    piece.number = cut.taken++;
    piece.counted = false;
    piece.lines = 0;
    piece.rows = 0;
    piece.text_ends = false;
    piece.ends_before = false;
    piece.read_failed = false;
    piece.error_number = 0;
    piece.cut_short = false;
    piece.not_listed = false;
    piece.chunk.clear();
    piece.chunk_ready = false;
    piece.chunk_given = false;
    piece.output_length = 0;
    return piece;
}

// Under the lock: the next piece a worker may take.
bool piece_to_take(const CutListing& cut) {
    return cut.taken < std::min(cut.pieces, cut.needed) && cut.taken < cut.written + cut.ring_size;
}

void work_on_pieces(CutListing& cut) {
    PieceWork work;
    if (!run_unless_out_of_memory([&] { make_piece_work(cut, work); })) return;
    std::unique_lock<std::mutex> lock(cut.signal.lock);
    for (;;) {
        cut.signal.work_ready.wait(lock, [&] { return cut.finished || piece_to_take(cut); });
        if (!piece_to_take(cut)) return;
        Piece& piece = take_piece(cut, PieceState::taken);
        bool listed = run_unless_out_of_memory([&] { list_taken(cut, work, piece, lock); });
        if (!listed) {
            // Unwound where the allocation failed, the lock held or not: the
            // piece goes back to the writing thread unless rows of it went out.
            out_divert_drop();
            if (!lock.owns_lock()) lock.lock();
            if (piece.chunk_given) {
                piece.state = PieceState::listed;
                cut.signal.out_of_memory = true;
            } else {
                piece.state = PieceState::by_writer;
            }
            cut.signal.work_done.notify_one();
            return;
        }
        piece.state = PieceState::listed;
        wake_writer_for(cut, piece);
    }
}

// In the writing thread: a piece handed back, or one no worker took, listed
// here straight to standard output, counted first unless it was.
void list_by_writer(CutListing& cut, PieceWork& work, Piece& piece,
                    std::unique_lock<std::mutex>& lock) {
    PieceBytes bytes;
    piece.output_length = 0;  // its rows go out here
    if (!piece.counted) {
        count_piece(cut, work, piece, bytes, lock);
        lock.unlock();
    } else {
        lock.unlock();
        piece.read_failed = !read_piece(cut, work, piece, bytes);
    }
    if (!piece.not_listed && !piece.read_failed) {
        resume_listing(work.state, piece.first_line, piece.rows_before, *cut.options);
        list_piece_bytes(cut, work, piece, bytes, *cut.options, [] {});
    }
    lock.lock();
    if (piece.read_failed) cut.needed = std::min(cut.needed, piece.number + 1);
    if (piece.cut_short) cut.cut_short = true;
}

// In the writing thread, the piece written and its place not yet free: a
// chunk's buffer, and a room grown past its size, are let go, so that what
// the places keep stays their rooms.
void release_grown_rooms(const CutListing& cut, Piece& piece) {
    if (piece.chunk.capacity() > 0) std::string().swap(piece.chunk);
    if (piece.output.capacity() > cut.room_bytes + slack_bytes) std::string().swap(piece.output);
}

// In the writing thread: the oldest piece not written, once it is listed
// (its chunks written as they come), written; false when none is needed.
bool write_oldest(CutListing& cut, PieceWork& own, std::string& writing,
                  std::unique_lock<std::mutex>& lock) {
    if (cut.written >= std::min(cut.pieces, cut.needed)) return false;
    if (cut.taken == cut.written) take_piece(cut, PieceState::by_writer);
    Piece& piece = place_of(cut, cut.written);
    for (;;) {
        cut.signal.work_done.wait(lock, [&] {
            return piece.state == PieceState::listed || piece.state == PieceState::by_writer ||
                   piece.chunk_ready || cut.signal.out_of_memory;
        });
        if (cut.signal.out_of_memory) {
            // A worker ran out of memory with rows of its piece written.
            lock.unlock();
            end_out_of_memory();
        }
        if (piece.chunk_ready) {
            writing.swap(piece.chunk);
            piece.chunk_ready = false;
            piece.turn.notify_all();
            lock.unlock();
            out_write_buffer(writing);
            writing.clear();
            lock.lock();
            continue;
        }
        if (piece.state == PieceState::by_writer) {
            list_by_writer(cut, own, piece, lock);
            piece.state = PieceState::listed;
        }
        break;
    }
    lock.unlock();
    out_write_buffer(std::string_view(piece.output).substr(0, piece.output_length));
    if (piece.read_failed) text_report_read_failure(*cut.file, piece.error_number);
    release_grown_rooms(cut, piece);
    lock.lock();
    piece.state = PieceState::free;
    ++cut.written;
    cut.signal.work_ready.notify_one();
    return true;
}

void write_pieces(CutListing& cut) {
    PieceWork own;
    make_piece_work(cut, own);
    std::string writing;
    std::unique_lock<std::mutex> lock(cut.signal.lock);
    while (write_oldest(cut, own, writing, lock)) {
    }
    cut.finished = true;
    cut.signal.work_ready.notify_all();
    for (std::size_t k = 0; k < cut.ring_size; ++k) cut.ring[k].turn.notify_all();
}

// The most bytes of rows one byte of a file may make under options: its
// columns (a tab's, expanded) converted, and the rows it begins (an empty
// line's, or a tab's folded), each with its number or indent, its line end
// and its share of a page's header.
std::size_t most_row_bytes_per_byte(const ListingOptions& options, std::string_view directory_text,
                                    std::string_view name) {
    constexpr std::size_t row_bytes = 20 + 2 + 2;  // a number, ": ", CR LF
    const std::size_t columns =
        std::max<std::size_t>(static_cast<std::size_t>(options.tab_width), 1);
    std::size_t rows = 1;
    if (options.fold_on && options.fold_column > 0) {
        rows += columns / static_cast<std::size_t>(options.fold_column);
    }
    std::size_t header_bytes = 0;
    if (options.page_rows > 0) {
        header_bytes = (3 * (directory_text.size() + name.size()) + 64) /
                           static_cast<std::size_t>(options.page_rows) +
                       1;
    }
    return rows * (row_bytes + header_bytes) + 3 * columns;
}

// The bytes of pieces whose rows fit a place's room, as the rows of the
// file's first bytes expand, numbered as the file's lines about its end are;
// at most nominal. A read that fails here leaves the pieces as they are (the
// piece that reads it reports it).
std::uint64_t piece_bytes_for_rows(const CutListing& cut, std::uint64_t nominal) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sample_bytes, cut.size));
    std::string sample(want, '\0');
    std::size_t got = 0;
    int error_number = 0;
    if (!text_read_into(*cut.file, 0, sample.data(), want, got, error_number) || got == 0) {
        return nominal;
    }
    sample.resize(got);
    const std::int64_t lines = 1 + count_lfs(sample.data(), sample.size());
    const std::int64_t last_line = lines * static_cast<std::int64_t>(cut.size / got);
    ListingState state;
    start_pages(state.listing.pages, cut.directory_text, cut.name);
    resume_listing(
        state, std::max<std::int64_t>(1, std::min(last_line, cut.options->lines_to_show - lines)),
        0, *cut.options);
    std::string rows;
    out_divert_begin(rows);
    bool ended = false;
    list_file_bytes(state, sample, *cut.options, ended);
    out_divert_end();
    const double expansion = static_cast<double>(rows.size()) / static_cast<double>(got);
    if (static_cast<double>(nominal) * expansion <= static_cast<double>(cut.chunk_bytes))
        return nominal;
    const auto fitting =
        static_cast<std::uint64_t>(static_cast<double>(cut.chunk_bytes) * 0.75 / expansion);
    return std::max(fewest_piece_bytes, fitting);
}

}  // namespace

void list_in_pieces(ListingState& state, const FileVersion& before, const ListingOptions& options) {
    const std::uint64_t size = before.size;
    CutListing cut;
    cut.options = &options;
    cut.counting_options = options;
    cut.counting_options.page_rows = 0;
    cut.counts_rows = options.page_rows > 0 && options.fold_on && options.fold_column > 0;
    cut.file = &state.stream;
    cut.directory_text = state.listing.pages.directory_text;
    cut.name = state.listing.pages.name;
    cut.size = size;
    // Rows that expand (tabs, folds) take two or three times the bytes:
    // pieces of half the size keep the places' rooms near those of the rest.
    const bool expands = options.tab_width > 0 || (options.fold_on && options.fold_column > 0);
    cut.room_bytes = static_cast<std::size_t>(listing_piece_bytes()) * 2 + 4096;
    // What a part adds past the chunk's bytes fits the room (the tests' small
    // rooms grow, and leave chunks often).
    cut.chunk_bytes =
        std::max(cut.room_bytes - std::min(cut.room_bytes, slack_bytes), cut.room_bytes / 2);
    cut.part_bytes = std::clamp<std::size_t>(
        slack_bytes / most_row_bytes_per_byte(options, cut.directory_text, cut.name),
        fewest_part_bytes, most_part_bytes);
    out_choose_form();
    cut.piece_bytes = std::max<std::uint64_t>(1, listing_piece_bytes() / (expands ? 2 : 1));
    cut.piece_bytes = std::min(cut.piece_bytes, piece_bytes_for_rows(cut, cut.piece_bytes));
    cut.pieces = static_cast<std::size_t>((size + cut.piece_bytes - 1) / cut.piece_bytes);
    cut.needed = cut.pieces;
    take_room_to_unwind();
    std::size_t cpus = static_cast<std::size_t>(usable_cpu_count());
    // The writing thread lists pieces too, when it would wait for them.
    std::size_t workers = std::min({std::max<std::size_t>(cpus - 1, 2), most_workers, cut.pieces});
    cut.ring_size = workers + 2;
    cut.ring = std::make_unique<Piece[]>(cut.ring_size);
    start_workers(cut.signal, cut.threads, workers, [&cut] { work_on_pieces(cut); });
    write_pieces(cut);
    for (WorkerThread& thread : cut.threads) join_worker(thread);
    FileVersion after;
    bool changed =
        cut.cut_short || (text_file_version(state.stream, after) && !same_version(before, after));
    if (changed) {
        text_report_changed(state.stream,
                            "changed while it was listed in pieces: the listing may hold two "
                            "versions of it");
    }
}

std::uint64_t listing_piece_bytes() { return std::max<std::uint64_t>(1, text_piece_bytes() / 4); }

bool lists_in_pieces(std::uint64_t size, const ListingOptions& options, const ListingState& state) {
    if (!state.block_rows || options.lines_to_show <= 0 || size == 0) return false;
    switch (state.cutting) {
        case ListingState::Cutting::when_large:
            // Under an address-space limit, only with room for a worker
            // beside the writer: else it is listed as on one CPU.
            return size >= fewest_pieces * listing_piece_bytes() && usable_cpu_count() > 1 &&
                   room_for_another_thread(0);
        case ListingState::Cutting::always:
            return true;
        case ListingState::Cutting::never:
            return false;
    }
    return false;
}

}  // namespace dunex
