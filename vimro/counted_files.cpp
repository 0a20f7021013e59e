#include "vimro/counted_files.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/process.h"

namespace vimro {

namespace {

constexpr std::size_t most_workers = 16;
// A batch is a few files, of one directory or several: a thread takes it in
// one look at the lock, and a directory of many files is still shared among
// the threads. It is handed over once it holds this much work by the cost of
// a file as the threads measure it (so a sparse tree's few files a directory
// go out as they are found), or once it is full.
constexpr std::size_t batch_files = 64;
constexpr std::uint64_t batch_nanoseconds = 500'000;
constexpr std::size_t batches_per_worker = 4;
constexpr std::size_t chunk_files = 512;
// A sleeping worker is woken, or one more started, once the waiting batches
// hold this much work: a wake costs the thread that wakes about as much as
// counting a few tiny files.
constexpr std::uint64_t wake_nanoseconds = 2'000'000;
// A file of at least this many pieces is cut for every thread: a smaller one is
// read by one thread faster than others hear of its pieces.
constexpr std::uint64_t fewest_pieces = 2;
// At most this many threads open and count found files at once, the calling
// thread among them, whatever the number of CPUs: every open and close takes
// the process's descriptor table for itself, and past this many threads they
// wait on it more than they count (see bench/README.md). The pieces of a cut
// file are read by every thread: they open nothing.
constexpr std::size_t most_opening = 4;

FoundFile& file_at(FileCounting& count, std::size_t place) {
    return count.chunks[place / chunk_files][place % chunk_files];
}

std::size_t pieces_of_size(std::uint64_t size) {
    return static_cast<std::size_t>(std::max<std::uint64_t>(1, size / text_piece_bytes()));
}

// Under the lock: the oldest batch that waits for a thread, unless as many
// threads as may open files count batches already.
bool take_waiting(FileCounting& count, FileBatch& batch) {
    if (count.waiting_count == 0 || count.batches_running >= most_opening) return false;
    batch = count.waiting[count.waiting_first];
    count.waiting_first = (count.waiting_first + 1) % count.waiting.size();
    --count.waiting_count;
    count.waiting_files -= batch.count;
    ++count.batches_running;
    return true;
}

std::uint64_t work_of(const FileCounting& count, std::size_t files) {
    return files * count.file_nanoseconds.load(std::memory_order_relaxed);
}

// Under the lock: enough work waits to wake a sleeping worker for it.
bool worth_a_wake(const FileCounting& count) {
    return work_of(count, count.waiting_files) >= wake_nanoseconds &&
           count.batches_running < most_opening;
}

// Under the lock: what a file of the batch took, the files cut into pieces
// aside (they say nothing of the rest), weighed into the cost of a file.
void learn_file_cost(FileCounting& count, std::size_t files, std::chrono::nanoseconds took) {
    if (files == 0) return;
    auto each = static_cast<std::uint64_t>(took.count()) / files;
    std::uint64_t known = count.file_nanoseconds.load(std::memory_order_relaxed);
    count.file_nanoseconds.store((3 * known + each) / 4, std::memory_order_relaxed);
}

// Any thread: one user of the directory is done with it; the last lets its
// descriptor go.
void let_directory_go(FileCounting& count, HeldDirectory& directory) {
    if (directory.users.fetch_sub(1) != 1 || !directory.held) return;
    release_found_directory(directory.directory);
    directory.held = false;
    count.held.fetch_sub(1);
}

// Each directory whose files a batch holds, once: a batch's files stand in
// runs of one directory.
template <class Each>
void each_directory_of(const FileBatch& batch, Each each) {
    for (std::size_t i = 0; i < batch.count; ++i) {
        if (i == 0 || batch.first[i].directory != batch.first[i - 1].directory) {
            each(*batch.first[i].directory);
        }
    }
}

// Under the lock: a file being counted in pieces, with a piece that no
// thread counts yet (pieces_left) or not.
CutFile* cut_file(FileCounting& count, bool pieces_left) {
    for (CutFile& file : count.cuts) {
        if (file.source != nullptr && (!pieces_left || file.given < file.pieces.size())) {
            return &file;
        }
    }
    return nullptr;
}

// Under the lock: a piece of a cut file that no thread counts yet.
bool take_piece(FileCounting& count, CutFile*& cut, std::size_t& piece) {
    cut = cut_file(count, true);
    if (cut == nullptr) return false;
    piece = cut->given++;
    return true;
}

// Counts a taken piece without the lock, read into reader's block.
void count_taken_piece(FileCounting& count, CutFile& cut, std::size_t piece, TextStream& reader,
                       std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::uint64_t piece_bytes = text_piece_bytes();
    std::uint64_t begin = piece * piece_bytes;
    std::uint64_t end = piece + 1 == cut.pieces.size() ? to_the_end : begin + piece_bytes;
    PieceResult result;
    run_unless_out_of_memory([&] {
        result.read = count_piece(reader, *cut.source, begin, end, cut.size, result.counts,
                                  result.ended, result.cut_short);
    });
    lock.lock();
    cut.pieces[piece] = result;
    if (++cut.counted == cut.pieces.size()) count.pieces_counted.notify_all();
}

// The counts of the pieces in file order, up to the one whose text ended;
// false when one of those was not read, or met the file's end before its size.
bool add_pieces(const std::vector<PieceResult>& pieces, LineCounts& counts) {
    for (const PieceResult& piece : pieces) {
        if (!piece.read || piece.cut_short) return false;
        add_block_counts(counts, piece.counts);
        if (piece.ended) break;
    }
    return true;
}

void start_workers_up_to(FileCounting& count, std::size_t threads);

// A large file, cut into pieces at LF boundaries that every thread counts,
// this one too, and the counts added in file order. False when a piece could
// not be read, or when the file changed under the pieces (one met its end
// before the size it had at its open, or its size or change time differ after
// them), so that the pieces may hold two versions of it: the file is then
// counted again as a whole, by one thread, in its row's turn, which reports
// what it meets. Memory running out unwinds before the pieces are offered.
bool count_cut_file(FileCounting& count, OpenedFile& file, std::uint64_t size, std::size_t pieces,
                    TextStream& stream, LineCounts& counts, std::string& reason) {
    text_start(stream, file, LineEnds::keep_every_byte);
    reserve_counting_block(stream);
    FileVersion before;
    bool known = text_file_version(stream, before) && before.size == size;
    std::vector<PieceResult> results(pieces);
    std::unique_lock<std::mutex> lock(count.signal.lock);
    // Each thread cuts one file at a time, and there is a place for each.
    CutFile& cut = *std::find_if(count.cuts.begin(), count.cuts.end(),
                                 [](const CutFile& c) { return c.source == nullptr; });
    cut.pieces.swap(results);
    cut.given = 0;
    cut.counted = 0;
    cut.size = size;
    cut.source = &stream;
    count.signal.work_ready.notify_all();
    count.signal.work_done.notify_one();
    if (!on_worker_thread()) {
        // The calling thread cut it: it starts the workers that help.
        lock.unlock();
        start_workers_up_to(count, count.most_threads);
        lock.lock();
    }
    while (cut.given < cut.pieces.size()) {
        count_taken_piece(count, cut, cut.given++, stream, lock);
    }
    while (cut.counted < cut.pieces.size()) count.pieces_counted.wait(lock);
    cut.source = nullptr;
    cut.pieces.swap(results);
    count.signal.work_done.notify_one();
    lock.unlock();
    FileVersion after;
    bool one_version = known && text_file_version(stream, after) && same_version(before, after);
    bool read = one_version && add_pieces(results, counts);
    reason = stream.problem;
    text_close(stream);
    return read;
}

// Any thread, without the lock: the directory's descriptor, opened by the
// first thread that needs it.
bool open_directory_once(HeldDirectory& directory) {
    std::call_once(directory.opening,
                   [&] { directory.opened = open_held_directory(directory.directory); });
    return directory.opened;
}

// Opens and counts one found file without the lock, its problems kept for
// its row. A file left to be counted by its path keeps none: that try
// reports its own.
FileState count_found(FileCounting& count, FoundFile& found, TextStream& stream, bool& cut) {
    std::string lines;
    std::string reason;
    FileState state = FileState::by_path;
    OpenedFile file;
    hold_host_problems(&lines);
    bool done = run_unless_out_of_memory([&] {
        std::uint64_t size = 0;
        if (!open_directory_once(*found.directory)) return;
        bool opened = open_found_file(found.directory->directory, found.entry->name, file, size);
        if (file.short_of_handles) return;
        if (!opened) {
            state = FileState::not_counted;
            reason = file.problem;
            return;
        }
        // Cut only where other threads can count pieces (the places for cut
        // files are made with the first worker).
        std::size_t pieces = count.cuts.empty() ? 1 : pieces_of_size(size);
        if (pieces >= fewest_pieces) {
            cut = true;
            bool read = count_cut_file(count, file, size, pieces, stream, found.counts, reason);
            state = read ? FileState::counted : FileState::by_path;
            return;
        }
        state = count_opened_file(stream, file, size, found.counts) ? FileState::counted
                                                                    : FileState::not_counted;
        reason = stream.problem;
    });
    hold_host_problems(nullptr);
    if (!done) {
        // The file's descriptor is closed with the stream, whichever holds it.
        if (file.handle != -1) text_start(stream, file, LineEnds::keep_every_byte);
        text_close(stream);
        return FileState::by_path;
    }
    // A file counted by its path takes the counts of that try alone.
    if (state == FileState::by_path) return state;
    if (!lines.empty() || !reason.empty()) {
        done = run_unless_out_of_memory([&] {
            found.problems = std::make_unique<FileProblems>();
            found.problems->lines = std::move(lines);
            found.problems->reason = std::move(reason);
        });
        if (!done) return FileState::by_path;
    }
    return state;
}

// Counts a taken batch without the lock, and tells its files' states under it.
void count_batch(FileCounting& count, const FileBatch& batch, TextStream& stream,
                 std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    FileState states[batch_files];
    auto started = std::chrono::steady_clock::now();
    bool cut = false;
    for (std::size_t i = 0; i < batch.count; ++i) {
        states[i] = count_found(count, batch.first[i], stream, cut);
    }
    auto took = std::chrono::steady_clock::now() - started;
    lock.lock();
    if (!cut) learn_file_cost(count, batch.count, took);
    for (std::size_t i = 0; i < batch.count; ++i) batch.first[i].state = states[i];
    --count.batches_running;
    each_directory_of(batch, [&](HeldDirectory& directory) { let_directory_go(count, directory); });
    count.signal.work_done.notify_one();
}

// Under the lock, on any thread: a piece or a batch counted; false when there
// was none.
bool count_some(FileCounting& count, TextStream& stream, std::unique_lock<std::mutex>& lock) {
    CutFile* cut = nullptr;
    std::size_t piece = 0;
    if (take_piece(count, cut, piece)) {
        count_taken_piece(count, *cut, piece, stream, lock);
        return true;
    }
    FileBatch batch;
    if (take_waiting(count, batch)) {
        // Work is left for a sleeping worker: this thread wakes it, so that
        // the walk need not.
        if (count.sleeping > 0 && worth_a_wake(count)) count.signal.work_ready.notify_one();
        count_batch(count, batch, stream, lock);
        return true;
    }
    return false;
}

void work_for_main_thread(FileCounting& count) {
    TextStream stream;  // one block for every file this worker reads
    std::unique_lock<std::mutex> lock(count.signal.lock);
    for (;;) {
        // The main thread needs this worker's memory: what waits is its to count.
        if (count.signal.retiring) return;
        if (count_some(count, stream, lock)) continue;
        if (count.finished) return;
        ++count.sleeping;
        count.signal.work_ready.wait(lock);
        --count.sleeping;
    }
}

// Starts workers up to threads in all (at most most_threads). What they
// share is made with the first, so that a run whose memory allows no worker
// needs no more than one that counts alone. Once the host refuses one, no
// more are asked for.
void start_workers_up_to(FileCounting& count, std::size_t threads) {
    threads = std::min(threads, count.most_threads);
    if (count.no_more_threads || count.threads.size() >= threads) return;
    // Without the memory for more, the workers that started count.
    run_unless_out_of_memory([&] {
        if (count.threads.empty()) {
            count.waiting.resize(
                std::max<std::size_t>(count.most_threads * batches_per_worker, 32));
            count.cuts.resize(count.most_threads + 1);
            hand_back_on_need(count.signal, count.threads);
        }
        start_workers(count.signal, count.threads, threads,
                      [&count] { work_for_main_thread(count); });
    });
    if (count.threads.size() < threads) count.no_more_threads = true;
}

// Workers start as there is work for them: the first with the first batch,
// one more each time the waiting batches hold a wake's worth of work while
// none is idle. So no more start than keep up with the walk, and few wait to
// be woken.
// No more start for batches than may open files beside the calling thread:
// the rest start only for the pieces of a cut file.
void start_worker_if_wanted(FileCounting& count, bool piling_up) {
    if (count.threads.empty() || piling_up) {
        start_workers_up_to(count, std::min(count.threads.size() + 1, most_opening - 1));
    }
}

// Gives the batch being filled to the threads; with none, counts it here.
void hand_over(FileCounting& count) {
    FileBatch batch = count.filling;
    count.filling = FileBatch();
    if (batch.count == 0) return;
    if (count.threads.empty()) start_worker_if_wanted(count, false);
    std::unique_lock<std::mutex> lock(count.signal.lock);
    if (count.threads.empty()) {
        ++count.batches_running;
        count_batch(count, batch, count.stream, lock);
        return;
    }
    // Every place taken: the oldest is counted here, so the walk waits only
    // while as many threads as may open files count theirs.
    while (count.waiting_count == count.waiting.size()) {
        FileBatch oldest;
        if (take_waiting(count, oldest)) {
            count_batch(count, oldest, count.stream, lock);
        } else {
            count.signal.work_done.wait(lock);
        }
    }
    count.waiting[(count.waiting_first + count.waiting_count) % count.waiting.size()] = batch;
    ++count.waiting_count;
    count.waiting_files += batch.count;
    // A worker woken while as many threads as may open files count batches
    // would find nothing to take.
    bool piling_up = worth_a_wake(count);
    if (count.sleeping > 0 && piling_up) count.signal.work_ready.notify_one();
    bool none_idle = count.sleeping == 0;
    lock.unlock();
    start_worker_if_wanted(count, piling_up && none_idle);
}

// The directory whose files the walk now finds, held when a descriptor can be
// spared for it: when every one is taken, batches are counted here until one
// is let go.
void start_found_directory(FileCounting& count, const TransferArea& area) {
    HeldDirectory& directory = count.directories.emplace_back();
    directory.users = 1;
    count.finding = &directory;
    if (count.most_held == 0) return;
    if (count.held >= count.most_held) {
        // The batch being filled may hold one of them.
        hand_over(count);
        std::unique_lock<std::mutex> lock(count.signal.lock);
        while (count.held >= count.most_held) {
            if (!count_some(count, count.stream, lock)) count.signal.work_done.wait(lock);
        }
    }
    if (!hold_found_directory(area, count.anchor, directory.directory)) {
        // Its files are left to their paths and join no batch: a batch is a
        // run of neighbouring files, so the batch being filled ends here.
        hand_over(count);
        return;
    }
    directory.held = true;
    ++count.held;
}

// Under the lock, on the calling thread: waits until no other thread holds a
// file, counting what waits meanwhile.
void wait_until_idle(FileCounting& count, std::unique_lock<std::mutex>& lock) {
    while (count.waiting_count > 0 || count.batches_running > 0 ||
           cut_file(count, false) != nullptr) {
        if (!count_some(count, count.stream, lock)) count.signal.work_done.wait(lock);
    }
}

// Under the lock: waits for the file, counting what waits meanwhile; its
// state. A file left to be counted by its path waits until no other thread
// holds a file, so that descriptors are free for it.
FileState wait_for(FileCounting& count, FoundFile& found, std::unique_lock<std::mutex>& lock) {
    while (found.state == FileState::waiting && !count.signal.out_of_memory) {
        if (cut_file(count, true) != nullptr && count.threads.size() < count.most_threads &&
            !count.no_more_threads) {
            // A large file is being cut: every worker the host allows helps.
            lock.unlock();
            start_workers_up_to(count, count.most_threads);
            lock.lock();
            continue;
        }
        if (!count_some(count, count.stream, lock)) count.signal.work_done.wait(lock);
    }
    if (count.signal.out_of_memory) {
        lock.unlock();
        end_out_of_memory();
    }
    if (found.state == FileState::by_path) wait_until_idle(count, lock);
    return found.state;
}

// A file counted here by its path, in its row's turn, as on one thread.
void count_by_path(FileCounting& count, const FileEntry& entry, CountedFile& file) {
    file_entry_path(entry, count.path);
    file.counts = LineCounts();
    file.counted = count_file_lines(count.path.c_str(), count.stream, file.counts);
    count.row_path.assign(count.stream.name);
    file.host_path = count.row_path;
    file.reason = count.stream.problem;
}

}  // namespace

void start_counting(FileCounting& count) {
    // What this thread needs to count alone is taken before the workers start,
    // so that it can count every file that they leave to it.
    reserve_counting_block(count.stream);
    take_room_to_unwind();
    widen_descriptor_table();
    std::size_t cpus = static_cast<std::size_t>(usable_cpu_count());
    // The walk runs on this thread while the workers count: one CPU is left
    // to it, which the rows wait for.
    std::size_t workers = std::min({cpus - 1, most_workers, files_to_hold_open()});
    count.most_held = found_directories_to_hold();
    // Without the room for one worker, nothing is made for them either.
    count.most_threads = room_for_another_thread(0) ? workers : 0;
}

void count_found_file(FileCounting& count, const TransferArea& area, FileEntry& entry) {
    if (count.finding == nullptr) start_found_directory(count, area);
    if (count.found % chunk_files == 0) {
        // A batch never spans two chunks.
        hand_over(count);
        count.chunks.push_back(std::make_unique<FoundFile[]>(chunk_files));
    }
    FoundFile& found = file_at(count, count.found);
    found.entry = &entry;
    found.directory = count.finding;
    entry.place = static_cast<std::uint32_t>(count.found++);
    if (!count.finding->held) {
        found.state = FileState::by_path;
        return;
    }
    FileBatch& batch = count.filling;
    if (batch.count == 0) batch.first = &found;
    if (batch.count == 0 || batch.first[batch.count - 1].directory != count.finding) {
        ++count.finding->users;
    }
    if (++batch.count == batch_files || work_of(count, batch.count) >= batch_nanoseconds) {
        hand_over(count);
    }
}

void end_found_directory(FileCounting& count) {
    if (count.finding == nullptr) return;
    let_directory_go(count, *count.finding);
    count.finding = nullptr;
}

void start_rows(FileCounting& count, const FileList& list) {
    end_found_directory(count);
    hand_over(count);
    // What waits is all there is to count now: every worker takes a part.
    std::size_t waiting = 0;
    {
        std::lock_guard<std::mutex> hold(count.signal.lock);
        waiting = count.waiting_count;
    }
    if (waiting > 0 && !count.threads.empty()) {
        start_workers_up_to(count, std::min(count.threads.size() + waiting, most_opening - 1));
    }
    count.signal.work_ready.notify_all();
    count.next_entry = list.head->next;
}

bool next_counted(FileCounting& count, CountedFile& file) {
    const FileEntry* entry = count.next_entry;
    if (entry == nullptr || entry->next == nullptr) return false;
    count.next_entry = entry->next;
    file.entry = entry;
    FoundFile* found = entry->place == no_place ? nullptr : &file_at(count, entry->place);
    FileState state = found != nullptr ? found->state.load() : FileState::by_path;
    if (state == FileState::waiting || state == FileState::by_path) {
        std::unique_lock<std::mutex> lock(count.signal.lock);
        if (found != nullptr) {
            state = wait_for(count, *found, lock);
        } else {
            wait_until_idle(count, lock);
        }
    }
    if (state == FileState::by_path) {
        count_by_path(count, *entry, file);
        return true;
    }
    if (found->problems && !found->problems->lines.empty()) {
        write_held_problems(found->problems->lines);
    }
    file.counted = state == FileState::counted;
    file.counts = found->counts;
    file.reason = found->problems ? std::string_view(found->problems->reason) : std::string_view();
    file.host_path = std::string_view();
    if (count.host_paths || !file.counted || !file.reason.empty()) {
        count.row_path.assign(found->directory->directory.shown);
        count.row_path += entry->name;
        file.host_path = count.row_path;
    }
    return true;
}

void finish_counting(FileCounting& count) {
    {
        std::lock_guard<std::mutex> hold(count.signal.lock);
        count.finished = true;
    }
    count.signal.work_ready.notify_all();
    for (WorkerThread& thread : count.threads) join_worker(thread);
    count.threads.clear();
}

}  // namespace vimro
