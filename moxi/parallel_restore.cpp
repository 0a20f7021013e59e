#include "moxi/parallel_restore.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "moxi/restore.h"
#include "platform/host.h"
#include "platform/std_output.h"

namespace moxi {

namespace {

constexpr std::size_t most_workers = 4;
constexpr std::size_t pieces_per_worker = 2;

RestorePiece& piece_of(ParallelRestore& work, std::size_t number) {
    return work.pieces[number % work.pieces.size()];
}

void restore_for_main_thread(ParallelRestore& work) {
    RestoreScan scan;  // its texts measured once for every piece
    std::unique_lock<std::mutex> lock(work.signal.lock);
    for (;;) {
        if (work.taken < work.ready) {
            RestorePiece& piece = piece_of(work, work.taken++);
            piece.state = PieceState::taken;
            lock.unlock();
            // A piece begins a line: nothing carried, no CR before it.
            scan.carry_length = 0;
            scan.last_byte = '\n';
            // A placeholder of 8 bytes gives at most 30, a bare LF 2, and a
            // record is copied as its padded 32 bytes.
            std::size_t room = piece.input.size() * 4 + 64;
            if (piece.output_room < room) {
                piece.output = std::make_unique_for_overwrite<char[]>(room);
                piece.output_room = room;
            }
            scan.into = piece.output.get();
            restore_text(scan, piece.input, *work.table);
            piece.output_length = static_cast<std::size_t>(scan.into - piece.output.get());
            lock.lock();
            piece.state = PieceState::restored;
            work.signal.work_done.notify_one();
            continue;
        }
        if (work.finished) return;
        work.signal.work_ready.wait(lock);
    }
}

// Writes the oldest piece; with wait, once it is restored, else only if it is.
bool write_oldest(ParallelRestore& work, bool wait) {
    if (work.written == work.ready) return false;
    RestorePiece& piece = piece_of(work, work.written);
    {
        std::unique_lock<std::mutex> lock(work.signal.lock);
        if (!wait && piece.state != PieceState::restored) return false;
        work.signal.work_done.wait(
            lock, [&] { return piece.state == PieceState::restored || work.signal.out_of_memory; });
        if (work.signal.out_of_memory) {
            lock.unlock();
            end_out_of_memory();
        }
    }
    out_cooked(piece.output.get(), piece.output_length);
    piece.state = PieceState::free;
    ++work.written;
    return true;
}

void write_all_pieces(ParallelRestore& work) {
    while (write_oldest(work, true)) {
    }
}

void hand_over(ParallelRestore& work, std::string& tail, std::string_view lines) {
    if (work.ready - work.written == work.pieces.size()) write_oldest(work, true);
    RestorePiece& piece = piece_of(work, work.ready);
    piece.input.swap(tail);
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

void run_pieces(ParallelRestore& work, TextStream& input) {
    const KanjiTable& table = *work.table;
    RestoreScan scan;      // for a line longer than a block, restored here in order
    bool in_long = false;  // scan is inside such a line
    std::string tail;      // the bytes after the last LF read
    std::string_view bytes;
    while (text_read_block(input, bytes)) {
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
        tail.assign(bytes.substr(last_lf + 1));
    }
    write_all_pieces(work);
    restore_text(scan, tail, table);
    restore_text_end(scan, table);
}

}  // namespace

std::size_t restoring_workers() {
    return std::min(static_cast<std::size_t>(usable_cpu_count()), most_workers);
}

bool restore_on_workers(TextStream& input, const KanjiTable& table, std::size_t workers) {
    ParallelRestore work;
    work.table = &table;
    work.pieces.resize(workers * pieces_per_worker);
    start_workers(work.signal, work.threads, workers, [&work] { restore_for_main_thread(work); });
    if (work.threads.empty()) return false;
    run_pieces(work, input);
    {
        std::lock_guard<std::mutex> hold(work.signal.lock);
        work.finished = true;
    }
    work.signal.work_ready.notify_all();
    for (std::thread& thread : work.threads) thread.join();
    return true;
}

}  // namespace moxi
