/*
 * Hands out blocks by moving a pointer through malloc'd chunks, which are linked through a header
 * at their front so that heap_release_all can free them. The list and the free position are shared
 * without a lock, so calls must not overlap.
 */
#include "platform/heap.h"

#include <atomic>
#include <cstdlib>

#include "platform/test_seams.h"
#include "platform/worker_threads.h"

namespace {

constexpr std::size_t chunk_bytes = 256 * 1024;
constexpr std::size_t alignment = alignof(std::max_align_t);

struct Chunk {
    Chunk* previous;
};

Chunk* chunks = nullptr;
char* free_start = nullptr;
std::size_t free_bytes = 0;

// Rounded up so that the memory after the header stays aligned: an 8-byte header takes 16 at an
// alignment of 16.
std::size_t header_bytes() { return (sizeof(Chunk) + alignment - 1) / alignment * alignment; }

char* new_chunk(std::size_t usable) {
    void* raw = std::malloc(header_bytes() + usable);
    // The workers' memory, when they have any, is the main thread's first.
    while (raw == nullptr && hand_back_worker_memory()) raw = std::malloc(header_bytes() + usable);
    if (raw == nullptr) return nullptr;
    Chunk* chunk = static_cast<Chunk*>(raw);
    chunk->previous = chunks;
    chunks = chunk;
    return static_cast<char*>(raw) + header_bytes();
}

}  // namespace

void* heap_alloc(std::size_t bytes) {
    if (!seam_allocation_allowed()) return nullptr;
    std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    // Zero bytes still get a block of their own.
    if (rounded == 0) rounded = alignment;
    char* block;
    // Above 65536 bytes; so a chunk given up for a new one wastes less than a quarter.
    if (rounded > chunk_bytes / 4) {
        // A large block gets a chunk of its own; the current chunk stays in use.
        block = new_chunk(rounded);
        if (block == nullptr) return nullptr;
    } else {
        if (rounded > free_bytes) {
            char* fresh = new_chunk(chunk_bytes);
            if (fresh == nullptr) return nullptr;
            free_start = fresh;
            free_bytes = chunk_bytes;
        }
        block = free_start;
        free_start += rounded;
        free_bytes -= rounded;
    }
    return block;
}

void heap_release_all() {
    while (chunks != nullptr) {
        // Read before the free, which takes the link with it.
        Chunk* previous = chunks->previous;
        std::free(chunks);
        chunks = previous;
    }
    free_start = nullptr;
    free_bytes = 0;
}
