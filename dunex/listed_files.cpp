#include "dunex/listed_files.h"

#include <algorithm>
#include <mutex>

#include "dunex/page_layout.h"
#include "platform/process.h"
#include "platform/std_output.h"

namespace dunex {

namespace {

constexpr std::size_t most_workers = 15;
// The files in flight at once, and how many a worker takes in one look at
// the lock; the searching thread hands them over as many at a time.
constexpr std::size_t ring_files = 256;
constexpr std::size_t take_files = 8;
// The most a file's listing may take in a buffer, by its bound, and the room
// of all buffers together before the workers wait for them to be written.
// Under an address-space limit the buffers take little of what the searching
// thread may need to end the run alone, and keep no room from file to file.
constexpr std::uint64_t most_file_bytes = 4 << 20;
constexpr std::size_t most_buffered = 32 << 20;
constexpr std::uint64_t most_file_bytes_limited = 256 << 10;
constexpr std::size_t most_buffered_limited = 1 << 20;
// A buffer keeps its room for the next file up to this much.
constexpr std::size_t kept_room = 256 << 10;

ListedFile& file_at(FileListing& listing, std::size_t place) {
    return listing.ring[place % listing.ring_size];
}

std::uint64_t digits_of(std::uint64_t value) {
    std::uint64_t digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// The most bytes that a file of size bytes lists as in a buffer, its first
// header aside; UINT64_MAX when that is past most. A byte of text is
// at most a tab of tab_width columns, each at most three bytes in the host
// form (U+FFFD) and, folded, a row of its own with its indent and line end;
// an LF at most a line of its own with the widest number prefix and a line
// end; and under --page every row at most a page's header of its own.
std::uint64_t most_listed_bytes(std::uint64_t size, const ListingOptions& options,
                                std::size_t path_bytes, std::uint64_t most) {
    constexpr std::uint64_t widest_tab = 1 << 10;
    std::uint64_t columns =
        options.tab_width > 0 ? static_cast<std::uint64_t>(options.tab_width) : 1;
    if (columns > widest_tab || size > most) return UINT64_MAX;
    std::uint64_t header = 0;
    if (options.page_rows > 0) {
        std::uint64_t bytes = 3 * path_bytes + 48;
        header = (bytes + static_cast<std::uint64_t>(options.page_rows) - 1) /
                 static_cast<std::uint64_t>(options.page_rows);
    }
    bool folds = options.fold_on && options.fold_column > 0;
    std::uint64_t text_byte = columns * (3 + (folds ? 6 + 2 + header : 0));
    std::uint64_t line = std::max<std::uint64_t>(4, digits_of(size + 1)) + 2 + 2 + header;
    std::uint64_t each = std::max(text_byte, line);
    return size > (most - header) / each ? UINT64_MAX : size * each + header;
}

// Any thread: one user of the directory is done with it; the last lets its
// descriptor go.
void let_directory_go(FileListing& listing, ListedDirectory& directory) {
    if (directory.users.fetch_sub(1) != 1) return;
    if (directory.held) {
        release_found_directory(directory.found);
        listing.held.fetch_sub(1);
    }
    directory.let_go.store(true);
}

// Any thread, without the lock: the directory's descriptor, opened by the
// first thread that needs it.
bool open_directory_once(ListedDirectory& directory) {
    std::call_once(directory.opening,
                   [&] { directory.opened = open_held_directory(directory.found); });
    return directory.opened;
}

// On a worker, without the lock: the file listed into its buffer, or left to
// be listed in its turn. Its problem lines are held for its turn; a file left
// to its path keeps none, for that try reports its own.
ListedState list_into_buffer(FileListing& listing, ListedFile& file, ListingState& state) {
    std::string lines;
    ListedState result = ListedState::in_turn;
    OpenedFile opened;
    bool diverted = false;
    file.listed_bytes = 0;
    // Never in pieces: the pieces of a large file write standard output
    // themselves.
    const ListingState::Cutting cutting = state.cutting;
    state.cutting = ListingState::Cutting::never;
    hold_host_problems(&lines);
    bool done = run_unless_out_of_memory([&] {
        std::uint64_t size = 0;
        if (!open_directory_once(*file.directory)) return;
        bool open = open_found_file(file.directory->found, file.name, opened, size);
        if (opened.short_of_handles) {
            file.short_of_handles = true;
            return;
        }
        if (!open) {
            result = ListedState::listed;
            return;
        }
        std::size_t path_bytes = file.directory_text.size() + file.name.size();
        if (most_listed_bytes(size, *listing.options, path_bytes, listing.most_file_bytes) ==
            UINT64_MAX) {
            // Listed in its turn from this open.
            std::swap(file.opened, opened);
            file.size = size;
            return;
        }
        // The room the buffer kept from its last file is written over, not
        // cleared first.
        out_divert_into_room(file.rows);
        diverted = true;
        list_opened_file(opened, size, file.directory_text, file.name, *listing.options, state);
        file.listed_bytes = out_divert_end_in_room();
        diverted = false;
        result = ListedState::listed;
    });
    hold_host_problems(nullptr);
    state.cutting = cutting;
    if (!done) {
        if (diverted) out_divert_drop();
        // The file's descriptor is closed with the stream, whichever holds it.
        if (opened.handle != -1) text_start(state.stream, opened, LineEnds::keep_every_byte);
        text_close(state.stream);
        std::string().swap(file.rows);
        return ListedState::in_turn;
    }
    if (result == ListedState::listed) file.problems.swap(lines);
    return result;
}

// Under the lock: a worker may take files.
bool may_take(const FileListing& listing) {
    return !listing.holding_back && listing.next_to_take < listing.handed &&
           listing.buffered.load() < listing.most_buffered;
}

// Without the lock: the searching thread is woken if it waits.
void wake_searcher(FileListing& listing) {
    if (!listing.searcher_waits.load()) return;
    std::lock_guard<std::mutex> hold(listing.signal.lock);
    listing.signal.work_done.notify_one();
}

// Under the lock, on any thread: the next files handed over, taken and
// listed into their buffers without the lock.
void list_taken(FileListing& listing, ListingState& state, std::unique_lock<std::mutex>& lock) {
    std::size_t first = listing.next_to_take;
    std::size_t last = std::min(first + listing.take_files, listing.handed);
    listing.next_to_take = last;
    ++listing.holding;
    // Work is left for a sleeping worker: this thread wakes it, so that the
    // search need not.
    if (listing.sleeping > 0 && may_take(listing)) listing.signal.work_ready.notify_one();
    lock.unlock();
    for (std::size_t place = first; place < last; ++place) {
        ListedFile& file = file_at(listing, place);
        // One left to its turn from the start has no directory held.
        if (file.state.load() != ListedState::waiting) continue;
        file.state.store(ListedState::listing);
        ListedDirectory& directory = *file.directory;
        ListedState result = list_into_buffer(listing, file, state);
        listing.buffered.fetch_add(file.rows.capacity());
        // The file is the searching thread's from here on.
        file.state.store(result);
        let_directory_go(listing, directory);
        if (!on_worker_thread()) continue;
        wake_searcher(listing);
    }
    lock.lock();
    --listing.holding;
    if (listing.holding_back && listing.holding == 0) listing.signal.work_done.notify_one();
}

void work_for_searcher(FileListing& listing, ListingState& state) {
    std::unique_lock<std::mutex> lock(listing.signal.lock);
    for (;;) {
        if (may_take(listing)) {
            list_taken(listing, state, lock);
            continue;
        }
        if (listing.finished) return;
        ++listing.sleeping;
        listing.signal.work_ready.wait(lock);
        --listing.sleeping;
    }
}

void start_worker(FileListing& listing) {
    const bool block_rows = listing.state->block_rows;
    start_workers(listing.signal, listing.threads, listing.threads.size() + 1,
                  [&listing, block_rows] {
                      ListingState state;
                      state.block_rows = block_rows;
                      work_for_searcher(listing, state);
                  });
}

// The files found so far go to the workers: one more starts while none
// sleeps, up to as many as allowed.
void hand_over(FileListing& listing) {
    if (listing.handed == listing.found) return;
    bool start = false;
    {
        std::lock_guard<std::mutex> hold(listing.signal.lock);
        listing.handed = listing.found;
        if (listing.sleeping > 0) {
            listing.signal.work_ready.notify_one();
        } else {
            start = listing.threads.size() < listing.most_threads;
        }
    }
    if (start) {
        std::size_t before = listing.threads.size();
        start_worker(listing);
        // The host refused one: no more are asked for. The files in flight
        // are still written in turn, those none took listed here.
        if (listing.threads.size() == before) listing.most_threads = before;
    }
}

// Waits for the file while a worker has it, listing the files handed over
// after it meanwhile, as a worker would; its state then.
ListedState wait_for(FileListing& listing, ListedFile& file) {
    ListedState state = file.state.load();
    if (state == ListedState::listed || state == ListedState::in_turn) return state;
    std::unique_lock<std::mutex> lock(listing.signal.lock);
    for (;;) {
        state = file.state.load();
        if (state == ListedState::listed || state == ListedState::in_turn) break;
        if (listing.signal.out_of_memory) break;
        if (may_take(listing)) {
            list_taken(listing, *listing.state, lock);
            continue;
        }
        listing.searcher_waits.store(true);
        state = file.state.load();
        if (state == ListedState::listed || state == ListedState::in_turn) break;
        listing.signal.work_done.wait(lock);
    }
    listing.searcher_waits.store(false);
    if (listing.signal.out_of_memory) {
        lock.unlock();
        end_out_of_memory();
    }
    return state;
}

// Until no worker holds a file, so that the descriptors are free for one the
// workers had none for.
void wait_until_idle(FileListing& listing) {
    std::unique_lock<std::mutex> lock(listing.signal.lock);
    listing.holding_back = true;
    listing.searcher_waits.store(true);
    while (listing.holding > 0 && !listing.signal.out_of_memory) {
        listing.signal.work_done.wait(lock);
    }
    listing.searcher_waits.store(false);
    listing.holding_back = false;
    if (listing.signal.out_of_memory) {
        lock.unlock();
        end_out_of_memory();
    }
    if (listing.sleeping > 0) listing.signal.work_ready.notify_all();
}

// The file listed here in its turn: from the open a worker made, or opened
// here in the directory held for it (mine: no worker took it), or by its path
// where that cannot be. A file is read as it stood when it was opened,
// whichever thread lists it.
void list_here(FileListing& listing, ListedFile& file, bool mine) {
    write_file_header(file.directory_text, file.name);
    const ListingOptions& options = *listing.options;
    if (mine && open_directory_once(*file.directory)) {
        std::uint64_t size = 0;
        if (open_found_file(file.directory->found, file.name, file.opened, size)) {
            file.size = size;
        } else if (file.opened.short_of_handles) {
            file.short_of_handles = true;
        } else {
            return;  // its problem is reported
        }
    }
    if (file.opened.handle != -1) {
        list_opened_file(file.opened, file.size, file.directory_text, file.name, options,
                         *listing.state);
        return;
    }
    if (file.short_of_handles) wait_until_idle(listing);
    list_file(file.directory_text, file.name, options, *listing.state);
}

void write_buffer(FileListing& listing, ListedFile& file) {
    write_file_header(file.directory_text, file.name);
    if (!file.problems.empty()) write_held_problems(file.problems);
    out_write_buffer(std::string_view(file.rows.data(), file.listed_bytes));
    std::size_t room = file.rows.capacity();
    std::size_t before = listing.buffered.fetch_sub(room);
    if (room > listing.kept_room) std::string().swap(file.rows);
    if (before >= listing.most_buffered && before - room < listing.most_buffered) {
        std::lock_guard<std::mutex> hold(listing.signal.lock);
        if (listing.sleeping > 0) listing.signal.work_ready.notify_one();
    }
}

// The next file in the order found, written: listed here if no worker took it.
void write_next(FileListing& listing) {
    ListedFile& file = file_at(listing, listing.written);
    ListedState state = file.state.load();
    if (state == ListedState::waiting) {
        bool mine = false;
        {
            std::lock_guard<std::mutex> hold(listing.signal.lock);
            if (listing.next_to_take == listing.written) {
                ++listing.next_to_take;
                mine = true;
            }
        }
        if (mine) {
            list_here(listing, file, true);
            let_directory_go(listing, *file.directory);
        } else {
            state = wait_for(listing, file);
        }
    } else {
        state = wait_for(listing, file);
    }
    if (state == ListedState::listed) {
        write_buffer(listing, file);
    } else if (state == ListedState::in_turn) {
        list_here(listing, file, false);
    }
    if (!file.after.empty()) write_held_problems(file.after);
    file.after.clear();
    file.problems.clear();
    file.short_of_handles = false;
    file.state.store(ListedState::waiting);
    ++listing.written;
}

// The files at the head of the order that need no wait, written.
void write_ready(FileListing& listing) {
    while (listing.written < listing.found) {
        ListedState state = file_at(listing, listing.written).state.load();
        if (state != ListedState::listed && state != ListedState::in_turn) return;
        write_next(listing);
    }
}

void forget_let_go_directories(FileListing& listing) {
    while (!listing.directories.empty() && listing.directories.front().let_go.load()) {
        listing.directories.pop_front();
    }
}

void end_found_directory(FileListing& listing) {
    if (listing.finding == nullptr) return;
    let_directory_go(listing, *listing.finding);
    listing.finding = nullptr;
}

// The directory whose files the search now finds, held when a descriptor can
// be spared for it: when all are taken, the files in flight are written until
// one is let go.
void start_found_directory(FileListing& listing, const TransferArea& area) {
    forget_let_go_directories(listing);
    ListedDirectory& directory = listing.directories.emplace_back();
    directory.users = 1;
    listing.finding = &directory;
    if (listing.held >= listing.most_held) {
        hand_over(listing);
        while (listing.held >= listing.most_held && listing.written < listing.found) {
            write_next(listing);
        }
    }
    if (listing.held < listing.most_held &&
        hold_found_directory(area, listing.anchor, directory.found)) {
        directory.held = true;
        ++listing.held;
    }
}

}  // namespace

void start_file_listing(FileListing& listing, const ListingOptions& options, ListingState& state,
                        std::size_t most) {
    listing.options = &options;
    listing.state = &state;
    // The search runs on this thread while the workers list: one CPU is left
    // to it, and it writes what they listed.
    std::size_t cpus = static_cast<std::size_t>(usable_cpu_count());
    if (most == as_the_cpus_allow) most = std::min(cpus - 1, most_workers);
    std::size_t workers = std::min(most, files_to_hold_open());
    listing.most_held = found_directories_to_hold();
    if (workers == 0 || listing.most_held == 0 || !room_for_another_thread(0)) return;
    // What this thread needs to list alone is taken before the workers start,
    // so that it can list every file that they leave to it.
    text_reserve_block(state.stream);
    take_room_to_unwind();
    widen_descriptor_table();
    out_choose_form();
    bool limited = address_space_limited();
    listing.most_buffered = limited ? most_buffered_limited : most_buffered;
    listing.most_file_bytes = limited ? most_file_bytes_limited : most_file_bytes;
    listing.take_files = limited ? 1 : take_files;
    listing.kept_room = limited ? 0 : kept_room;
    listing.ring = std::make_unique<ListedFile[]>(ring_files);
    listing.ring_size = ring_files;
    listing.most_threads = workers;
}

void list_found_file(FileListing& listing, const TransferArea& area,
                     std::string_view directory_text, std::string_view name) {
    if (listing.ring_size == 0) {
        write_file_header(directory_text, name);
        list_file(directory_text, name, *listing.options, *listing.state);
        return;
    }
    if (listing.finding != nullptr &&
        file_at(listing, listing.found - 1).directory_text != directory_text) {
        end_found_directory(listing);
    }
    if (listing.finding == nullptr) start_found_directory(listing, area);
    if (listing.found - listing.written == listing.ring_size) {
        hand_over(listing);
        write_next(listing);
    }
    ListedFile& file = file_at(listing, listing.found);
    file.directory = listing.finding;
    file.directory_text.assign(directory_text);
    file.name.assign(name);
    if (listing.finding->held) {
        ++listing.finding->users;
        file.state.store(ListedState::waiting);
    } else {
        file.state.store(ListedState::in_turn);
    }
    ++listing.found;
    if (listing.found - listing.handed >= take_files) hand_over(listing);
    write_ready(listing);
}

bool files_in_flight(const FileListing& listing) { return listing.written < listing.found; }

void after_found_files(FileListing& listing, std::string& lines) {
    if (lines.empty()) return;
    if (files_in_flight(listing)) {
        file_at(listing, listing.found - 1).after += lines;
    } else {
        write_held_problems(lines);
    }
    lines.clear();
}

void write_found_files(FileListing& listing) {
    if (listing.ring_size == 0) return;
    end_found_directory(listing);
    hand_over(listing);
    while (listing.written < listing.found) write_next(listing);
    forget_let_go_directories(listing);
}

void finish_file_listing(FileListing& listing) {
    write_found_files(listing);
    bool out_of_memory = false;
    {
        std::lock_guard<std::mutex> hold(listing.signal.lock);
        listing.finished = true;
        out_of_memory = listing.signal.out_of_memory;
    }
    // A worker that ran out of memory outside a listing never ends.
    if (out_of_memory) end_out_of_memory();
    listing.signal.work_ready.notify_all();
    for (WorkerThread& thread : listing.threads) join_worker(thread);
    listing.threads.clear();
}

}  // namespace dunex
