#include "moxi/parallel_restore.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "moxi/restore.h"
#include "platform/process.h"
#include "platform/std_output.h"

namespace moxi {

namespace {

constexpr std::size_t most_workers = 4;
constexpr std::size_t pieces_per_worker = 2;

RestorePiece& piece_of(ParallelRestore& work, std::size_t number) {
    return work.pieces[number % work.pieces.size()];
}

// A piece's output room: a placeholder of 8 bytes gives at most 30, a bare LF
// 2, and a record is copied as its padded 32 bytes.
void make_room(RestorePiece& piece) {
    std::size_t room = piece.input.size() * 4 + 64;
    if (piece.output_room >= room) return;
    piece.output = std::make_unique_for_overwrite<char[]>(room);
    piece.output_room = room;
}

// Restores a taken piece without the lock; false, the piece handed back, when
// there is no memory for its output.
bool restore_taken(ParallelRestore& work, RestorePiece& piece, RestoreScan& scan,
                   std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    bool room = run_unless_out_of_memory([&] { make_room(piece); });
    if (room) {
        // A piece begins a line: nothing carried, no CR before it.
        scan.carry_length = 0;
        scan.last_byte = '\n';
        scan.into = piece.output.get();
        restore_text(scan, piece.input, *work.table);
        piece.output_length = static_cast<std::size_t>(scan.into - piece.output.get());
    }
    lock.lock();
    piece.state = room ? PieceState::restored : PieceState::handed_back;
    return room;
}

// A worker out of memory stops: what it held is freed for the others.
void restore_for_main_thread(ParallelRestore& work) {
    RestoreScan scan;  // its texts measured once for every piece
    std::unique_lock<std::mutex> lock(work.signal.lock);
    for (;;) {
        if (work.taken < work.ready) {
            RestorePiece& piece = piece_of(work, work.taken++);
            piece.state = PieceState::taken;
            bool restored = restore_taken(work, piece, scan, lock);
            if (!restored) ++work.workers_stopped;
            work.signal.work_done.notify_one();
            if (!restored) return;
            continue;
        }
        if (work.finished) return;
        work.signal.work_ready.wait(lock);
    }
}

// Writes the oldest piece; with wait, once it is restored, else only if it is.
// A piece handed back, or one no worker has taken when this thread would wait
// for it, is restored here, in its turn.
bool write_oldest(ParallelRestore& work, bool wait) {
    if (work.written == work.ready) return false;
    RestorePiece& piece = piece_of(work, work.written);
    {
        std::unique_lock<std::mutex> lock(work.signal.lock);
        bool settled =
            piece.state == PieceState::restored || piece.state == PieceState::handed_back;
        if (!wait && !settled) return false;
        if (piece.state == PieceState::ready && work.taken == work.written) {
            ++work.taken;
            piece.state = PieceState::handed_back;
        }
        work.signal.work_done.wait(lock, [&] {
            return piece.state == PieceState::restored || piece.state == PieceState::handed_back ||
                   work.signal.out_of_memory;
        });
        if (work.signal.out_of_memory) {
            lock.unlock();
            end_out_of_memory();
        }
    }
    if (piece.state == PieceState::restored) {
        out_cooked(piece.output.get(), piece.output_length);
    } else {
        restore_text(*work.scan, piece.input, *work.table);
    }
    piece.state = PieceState::free;
    ++work.written;
    return true;
}

void write_all_pieces(ParallelRestore& work) {
    while (write_oldest(work, true)) {
    }
}

// From here on this thread restores the input alone: the pieces before are
// written, and their memory goes back.
void go_alone(ParallelRestore& work) {
    write_all_pieces(work);
    work.alone = true;
    for (RestorePiece& piece : work.pieces) {
        piece.input = std::string();
        piece.output.reset();
        piece.output_room = 0;
    }
}

bool workers_left(ParallelRestore& work) {
    std::lock_guard<std::mutex> hold(work.signal.lock);
    return work.workers_stopped < work.threads.size();
}

// Hands the tail and the lines after it to the workers as one piece; without
// the memory for it, or without a worker left, this thread goes alone.
void hand_over(ParallelRestore& work, std::string& tail, std::string_view lines) {
    if (work.ready - work.written == work.pieces.size()) write_oldest(work, true);
    RestorePiece& piece = piece_of(work, work.ready);
    std::size_t size = tail.size() + lines.size();
    if (!workers_left(work) || !run_unless_out_of_memory([&] { piece.input.reserve(size); })) {
        go_alone(work);
        restore_text(*work.scan, tail, *work.table);
        restore_text(*work.scan, lines, *work.table);
        tail.clear();
        return;
    }
    piece.input.assign(tail);
    piece.input.append(lines.data(), lines.size());
    tail.clear();
    {
        std::lock_guard<std::mutex> hold(work.signal.lock);
        piece.state = PieceState::ready;
        ++work.ready;
    }
    work.signal.work_ready.notify_one();
    while (write_oldest(work, false)) {
    }
}

// The bytes after the last LF of a block wait for the next block; without the
// memory for them this thread goes alone.
void keep_tail(ParallelRestore& work, std::string& tail, std::string_view rest) {
    if (run_unless_out_of_memory([&] { tail.assign(rest); })) return;
    go_alone(work);
    restore_text(*work.scan, rest, *work.table);
}

void run_pieces(ParallelRestore& work, TextStream& input) {
    const KanjiTable& table = *work.table;
    RestoreScan& scan = *work.scan;  // for a line longer than a block, restored here in order
    bool in_long = false;            // scan is inside such a line
    std::string tail;                // the bytes after the last LF read
    std::string_view bytes;
    while (text_read_block(input, bytes)) {
        if (work.alone) {
            restore_text(scan, bytes, table);
            continue;
        }
        if (in_long) {
            const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
            std::size_t through =
                lf == nullptr
                    ? bytes.size()
                    : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
            restore_text(scan, bytes.substr(0, through), table);
            if (lf == nullptr) continue;
            in_long = false;
            bytes.remove_prefix(through);
            if (bytes.empty()) continue;
        }
        std::size_t last_lf = bytes.rfind('\n');
        if (last_lf == std::string_view::npos) {
            // No line ends in this block: what came before goes out first.
            write_all_pieces(work);
            restore_text(scan, tail, table);
            tail.clear();
            restore_text(scan, bytes, table);
            in_long = true;
            continue;
        }
        hand_over(work, tail, bytes.substr(0, last_lf + 1));
        std::string_view rest = bytes.substr(last_lf + 1);
        if (work.alone) {
            restore_text(scan, rest, table);
        } else {
            keep_tail(work, tail, rest);
        }
    }
    write_all_pieces(work);
    restore_text(scan, tail, table);
    restore_text_end(scan, table);
}

}  // namespace

std::size_t restoring_workers() {
    return std::min(static_cast<std::size_t>(usable_cpu_count()), most_workers);
}

bool restore_on_workers(TextStream& input, const KanjiTable& table, std::size_t workers,
                        RestoreScan& scan) {
    ParallelRestore work;
    work.table = &table;
    work.scan = &scan;
    // Without the memory for all of them, the workers that started restore.
    run_unless_out_of_memory([&] {
        work.pieces.resize(workers * pieces_per_worker);
        start_workers(work.signal, work.threads, workers,
                      [&work] { restore_for_main_thread(work); });
    });
    if (work.threads.empty()) return false;
    run_pieces(work, input);
    {
        std::lock_guard<std::mutex> hold(work.signal.lock);
        work.finished = true;
    }
    work.signal.work_ready.notify_all();
    for (WorkerThread& thread : work.threads) join_worker(thread);
    return true;
}

}  // namespace moxi
