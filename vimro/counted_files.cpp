#include "vimro/counted_files.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/process.h"

namespace vimro {

namespace {

constexpr std::size_t most_workers = 16;
constexpr std::size_t slots_per_worker = 4;
// A file this small (by the size the walk found) is counted here, at once: a
// worker would take longer to hear of it than to count it.
constexpr std::uint32_t small_file_bytes = 8 * 1024;
// One more worker is woken only when each awake one has a few files waiting:
// a small file is counted faster than a sleeping thread wakes.
constexpr std::size_t files_per_wake = 4;
// A file of at least this many pieces is cut for every thread: a smaller one is
// read by one thread faster than others hear of its pieces.
constexpr std::uint64_t fewest_pieces = 2;

CountSlot& slot_of(FileCounting& count, std::size_t file) {
    return count.slots[file % count.slots.size()];
}

// The next opened file in list order that no thread counts yet, taken under
// the lock; nullptr when there is none.
CountSlot* take_opened(FileCounting& count) {
    while (count.taken < count.opened && slot_of(count, count.taken).state != SlotState::opened) {
        ++count.taken;
    }
    if (count.taken == count.opened) return nullptr;
    CountSlot& slot = slot_of(count, count.taken++);
    slot.state = SlotState::taken;
    return &slot;
}

// What the report names a file by and why it was not read, once its stream
// is done with them.
void keep_names(CountSlot& slot, const std::string& host_path, const std::string& reason) {
    slot.host_path.assign(host_path);
    slot.reason.assign(reason);
}

// A piece of a cut file that no thread counts yet, taken under the lock; the
// oldest file's first, since the rows wait for it.
bool take_piece(FileCounting& count, CountSlot*& cut, std::size_t& piece) {
    if (count.cut_files == 0) return false;
    for (std::size_t file = count.handed; file < count.opened; ++file) {
        CountSlot& slot = slot_of(count, file);
        if (slot.source == nullptr || slot.pieces_given == slot.pieces.size()) continue;
        cut = &slot;
        piece = slot.pieces_given++;
        if (slot.pieces_given == slot.pieces.size()) --count.cut_files;
        return true;
    }
    return false;
}

// Counts a taken piece without the lock, read into reader's block; false when
// this thread ran out of memory for that block.
bool count_taken_piece(FileCounting& count, CountSlot& slot, std::size_t piece, TextStream& reader,
                       std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::uint64_t piece_bytes = text_piece_bytes();
    std::uint64_t begin = piece * piece_bytes;
    std::uint64_t end = piece + 1 == slot.pieces.size() ? to_the_end : begin + piece_bytes;
    PieceResult result;
    bool done = run_unless_out_of_memory([&] {
        result.read = count_piece(reader, *slot.source, begin, end, result.counts, result.ended);
    });
    lock.lock();
    slot.pieces[piece] = result;
    if (++slot.pieces_counted == slot.pieces.size()) count.pieces_counted.notify_all();
    return done;
}

// What a file of entry's size is cut into when threads count it.
std::size_t pieces_of_entry(const FileEntry& entry) {
    return static_cast<std::size_t>(std::max<std::uint64_t>(1, entry.size / text_piece_bytes()));
}

std::size_t pieces_of(const FileCounting& count, const CountSlot& slot) {
    return count.threads.empty() ? 1 : pieces_of_entry(*slot.entry);
}

// The counts of the pieces in file order, up to the one whose text ended;
// false when one of those was not read.
bool add_pieces(const std::vector<PieceResult>& pieces, LineCounts& counts) {
    for (const PieceResult& piece : pieces) {
        if (!piece.read) return false;
        add_block_counts(counts, piece.counts);
        if (piece.ended) break;
    }
    return true;
}

// A large file, cut into pieces at LF boundaries that every thread counts,
// this one too, and the counts added in file order. A piece that could not be
// read or had no memory hands the file back, to be counted again as a whole
// in its turn by the calling thread, which reports what it meets then.
void count_cut_file(FileCounting& count, CountSlot& slot, std::size_t pieces, TextStream& stream,
                    std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    text_start(stream, slot.file, LineEnds::keep_every_byte);
    bool done = run_unless_out_of_memory([&] {
        reserve_counting_block(stream);
        slot.pieces.assign(pieces, PieceResult());
    });
    lock.lock();
    if (done) {
        slot.source = &stream;
        slot.pieces_given = 0;
        slot.pieces_counted = 0;
        ++count.cut_files;
        count.signal.work_ready.notify_all();
        count.signal.work_done.notify_one();
        while (slot.pieces_given < slot.pieces.size()) {
            std::size_t piece = slot.pieces_given++;
            if (slot.pieces_given == slot.pieces.size()) --count.cut_files;
            count_taken_piece(count, slot, piece, stream, lock);
        }
        while (slot.pieces_counted < slot.pieces.size()) count.pieces_counted.wait(lock);
        slot.source = nullptr;
    }
    lock.unlock();
    LineCounts counts;
    done = done && add_pieces(slot.pieces, counts) &&
           run_unless_out_of_memory([&] { keep_names(slot, stream.name, stream.problem); });
    text_close(stream);
    lock.lock();
    slot.counts = counts;
    slot.state = done ? SlotState::counted : SlotState::handed_back;
}

// Counts a taken file without the lock, its problems held in the slot. Out of
// memory, the file is handed back, closed, to be opened and counted again in
// its turn by the calling thread: false.
bool count_taken(FileCounting& count, CountSlot& slot, TextStream& stream,
                 std::unique_lock<std::mutex>& lock) {
    std::size_t pieces = pieces_of(count, slot);
    if (pieces >= fewest_pieces) {
        count_cut_file(count, slot, pieces, stream, lock);
        return true;
    }
    lock.unlock();
    bool counted = false;
    hold_host_problems(&slot.problems);
    bool done = run_unless_out_of_memory([&] {
        counted = count_opened_file(stream, slot.file, slot.counts);
        keep_names(slot, stream.name, stream.problem);
    });
    hold_host_problems(nullptr);
    if (!done) text_close(stream);
    lock.lock();
    slot.state = !done     ? SlotState::handed_back
                 : counted ? SlotState::counted
                           : SlotState::not_counted;
    return done;
}

// A worker's life: the next opened file in list order, counted; a worker
// out of memory stops, and its block is freed for the others.
void count_for_main_thread(FileCounting& count) {
    TextStream stream;  // one block for every file this worker reads
    std::unique_lock<std::mutex> lock(count.signal.lock);
    for (;;) {
        CountSlot* cut = nullptr;
        std::size_t piece = 0;
        if (take_piece(count, cut, piece)) {
            if (!count_taken_piece(count, *cut, piece, stream, lock)) return;
            continue;
        }
        if (CountSlot* slot = take_opened(count)) {
            bool done = count_taken(count, *slot, stream, lock);
            count.signal.work_done.notify_one();
            if (!done) return;
            continue;
        }
        if (count.finished) return;
        ++count.sleeping;
        count.signal.work_ready.wait(lock);
        --count.sleeping;
    }
}

// Keeps every slot busy: the files are opened here, in list order, so that the
// directory caches stay on this thread and the open problems keep their order;
// a small one is counted here too. A file that finds no descriptor free is
// handed back at once, and no file after it is opened until it has been
// counted in its turn, once the files before it are closed.
void open_ahead(FileCounting& count) {
    while (!count.short_of_handles && count.opened < count.total &&
           count.opened - count.handed < count.slots.size()) {
        CountSlot& slot = slot_of(count, count.opened);
        slot.entry = count.next_entry;
        count.next_entry = count.next_entry->next;
        slot.problems.clear();
        slot.counts = LineCounts();
        file_entry_path(*slot.entry, count.path);
        hold_host_problems(&slot.problems);
        bool opened =
            text_open_file(slot.file, count.path, WhenMissing::report, WhenShort::give_back);
        SlotState state = opened ? SlotState::opened : SlotState::not_counted;
        if (!opened) keep_names(slot, slot.file.name, slot.file.problem);
        if (slot.file.short_of_handles) {
            state = SlotState::handed_back;
            count.short_of_handles = true;
        }
        if (opened && slot.entry->size < small_file_bytes) {
            bool counted = count_opened_file(count.stream, slot.file, slot.counts);
            keep_names(slot, count.stream.name, count.stream.problem);
            state = counted ? SlotState::counted : SlotState::not_counted;
        }
        hold_host_problems(nullptr);
        std::lock_guard<std::mutex> hold(count.signal.lock);
        slot.state = state;
        ++count.opened;
        std::size_t busy = count.threads.size() - count.sleeping;
        if (state == SlotState::opened && count.sleeping > 0 &&
            count.opened - count.taken >= files_per_wake * (busy + 1)) {
            count.signal.work_ready.notify_one();
        }
    }
}

// A file handed back, opened and counted here in its turn as on one thread:
// every file before it is closed by now, and none after it is opened when it
// was handed back for want of a descriptor. Its problems are those of this
// try alone.
void count_handed_back(FileCounting& count, CountSlot& slot, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    slot.problems.clear();
    slot.counts = LineCounts();
    file_entry_path(*slot.entry, count.path);
    hold_host_problems(&slot.problems);
    bool counted = count_file_lines(count.path.c_str(), count.stream, slot.counts);
    keep_names(slot, count.stream.name, count.stream.problem);
    hold_host_problems(nullptr);
    lock.lock();
    slot.state = counted ? SlotState::counted : SlotState::not_counted;
    count.short_of_handles = false;
}

}  // namespace

std::size_t counting_workers(const FileList& list) {
    // A large file is as many files as the pieces it is cut into.
    std::size_t files = 0;
    for (const FileEntry* entry = list.head->next; entry->next != nullptr && files < most_workers;
         entry = entry->next) {
        files += pieces_of_entry(*entry);
    }
    std::size_t cpus = static_cast<std::size_t>(usable_cpu_count());
    return std::min({cpus, most_workers, files});
}

void start_counting(FileCounting& count, const FileList& list) {
    count.next_entry = list.head->next;
    for (const FileEntry* entry = count.next_entry; entry->next != nullptr; entry = entry->next) {
        ++count.total;
    }
    std::size_t workers = counting_workers(list);
    // What this thread needs to count alone is taken before the workers start,
    // so that it can count every file that they hand back.
    reserve_counting_block(count.stream);
    take_room_to_unwind();
    if (workers >= 2) {
        // Without the memory for all of them, the workers that started count.
        run_unless_out_of_memory([&] {
            count.slots.resize(workers * slots_per_worker);
            start_workers(count.signal, count.threads, workers,
                          [&count] { count_for_main_thread(count); });
        });
    }
    // Alone, one file is open at a time, as when nothing ran beside this thread.
    if (count.threads.empty()) count.slots.resize(1);
}

bool next_counted(FileCounting& count, CountedFile& file) {
    if (count.handed == count.total) return false;
    open_ahead(count);
    CountSlot& slot = slot_of(count, count.handed);
    {
        std::unique_lock<std::mutex> lock(count.signal.lock);
        // While the file is not counted this thread counts the next one that
        // waits, rather than sleep: it waits only for files being counted.
        while (slot.state != SlotState::counted && slot.state != SlotState::not_counted &&
               slot.state != SlotState::handed_back && !count.signal.out_of_memory) {
            CountSlot* cut = nullptr;
            std::size_t piece = 0;
            if (take_piece(count, cut, piece)) {
                count_taken_piece(count, *cut, piece, count.stream, lock);
            } else if (CountSlot* next = take_opened(count)) {
                count_taken(count, *next, count.stream, lock);
            } else {
                count.signal.work_done.wait(lock);
            }
        }
        if (count.signal.out_of_memory) {
            lock.unlock();
            end_out_of_memory();
        }
        if (slot.state == SlotState::handed_back) count_handed_back(count, slot, lock);
        file.counted = slot.state == SlotState::counted;
        slot.state = SlotState::free;
        ++count.handed;
        count.taken = std::max(count.taken, count.handed);
    }
    if (!slot.problems.empty()) write_held_problems(slot.problems);
    file.entry = slot.entry;
    file.counts = slot.counts;
    file.host_path = slot.host_path;
    file.reason = slot.reason;
    return true;
}

void finish_counting(FileCounting& count) {
    {
        std::lock_guard<std::mutex> hold(count.signal.lock);
        count.finished = true;
    }
    count.signal.work_ready.notify_all();
    for (std::thread& thread : count.threads) thread.join();
    count.threads.clear();
}

}  // namespace vimro
