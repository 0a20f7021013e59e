/*
 * Keeps the state behind the test seams: each setter stores a hook or a number in a variable here,
 * and the seam functions that the services call answer from it. A null hook or a size of 0 leaves
 * the service as it is. Only the allocation count and its flag are atomic; the rest are plain
 * variables, so a test has to set them before it starts threads that read them.
 */
#include "platform/testing.h"

#include <atomic>

#include "platform/host/host_directory.h"
#include "platform/host/host_report.h"

namespace {

// Counted by every thread that allocates.
std::atomic<long> allocations_left{-1};
std::atomic<bool> refused{false};

void (*found_hook)(const SearchRecord&) = nullptr;
void (*file_write_hook)(FileWriteStep step) = nullptr;
void (*directory_open_hook)(std::string_view name) = nullptr;
void (*piece_read_hook)(std::uint64_t offset) = nullptr;
void (*listing_ahead_hook)(std::string_view name) = nullptr;

std::size_t test_block_bytes = 0;   // for every stream; 0 when not set
std::size_t test_piece_bytes = 0;   // for every file cut into pieces; 0 when not set
std::size_t test_source_bytes = 0;  // for every source read twice; 0 when not set
// Reads still to let through before the one that fails; negative means no failure is planned.
long reads_before_failure = -1;
int read_failure_error = 0;

}  // namespace

void heap_fail_after(long allocations) {
    allocations_left = allocations < 0 ? -1 : allocations;
    refused = false;
}

bool allocation_was_refused() { return refused; }

// A negative count allows without counting, a positive one is lowered by one, and 0 refuses. After
// heap_fail_after(2), two calls see 2 and 1 and succeed; the third sees 0, sets refused and
// returns false, as does every later one.
bool allocation_allowed() {
    long left = allocations_left.load(std::memory_order_relaxed);
    // A failed exchange reloads left, so two threads cannot use up the same count, nor take it
    // from 0 to -1, which would turn failures off. After a successful exchange left still holds
    // the old positive value, which makes the result true.
    while (left > 0 && !allocations_left.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) refused = true;
    return left != 0;
}

void set_found_hook(void (*hook)(const SearchRecord& record)) { found_hook = hook; }

void seam_entry_found(const SearchRecord& record) {
    if (found_hook != nullptr) found_hook(record);
}

void reset_platform_state() {
    forget_host_problems();
    forget_directories();
}

void set_text_block_bytes(std::size_t bytes) { test_block_bytes = bytes; }

std::size_t seam_text_block_bytes() { return test_block_bytes; }

void set_text_piece_bytes(std::size_t bytes) { test_piece_bytes = bytes; }

std::size_t seam_text_piece_bytes() { return test_piece_bytes; }

void fail_text_read_after(long reads, int error_number) {
    reads_before_failure = reads;
    read_failure_error = error_number;
}

bool seam_text_read_fails(int& error_number) {
    // The decrement happens only while the count is not negative. With 2, the reads see 2 and 1
    // and pass; the next sees 0, fails and leaves -1, so the failure comes once.
    if (reads_before_failure < 0 || reads_before_failure-- != 0) return false;
    error_number = read_failure_error;
    return true;
}

void set_piece_read_hook(void (*hook)(std::uint64_t offset)) { piece_read_hook = hook; }

void seam_piece_read(std::uint64_t offset) {
    if (piece_read_hook != nullptr) piece_read_hook(offset);
}

void set_file_write_hook(void (*hook)(FileWriteStep step)) { file_write_hook = hook; }

void set_directory_open_hook(void (*hook)(std::string_view name)) { directory_open_hook = hook; }

void seam_directory_open(std::string_view name) {
    if (directory_open_hook != nullptr) directory_open_hook(name);
}

void set_listing_ahead_hook(void (*hook)(std::string_view name)) { listing_ahead_hook = hook; }

void seam_listing_ahead_open(std::string_view name) {
    if (listing_ahead_hook != nullptr) listing_ahead_hook(name);
}

void seam_file_write_step(FileWriteStep step) {
    if (file_write_hook != nullptr) file_write_hook(step);
}

bool seam_allocation_allowed() { return allocation_allowed(); }

void set_source_block_bytes(std::size_t bytes) { test_source_bytes = bytes; }

std::size_t seam_source_block_bytes() { return test_source_bytes; }
