// Replaces the global operator new and delete in the test binaries, so that the
// allocation seam of heap_fail_after reaches every std::string, std::vector and
// std::map of the programs, not only the platform heap. A refused allocation
// behaves as one the host refused: the new handler runs (the platform's ends
// the program), and without one std::bad_alloc is thrown.
#include <cstdlib>
#include <new>

#include "platform/testing.h"

namespace {

void* allocate(std::size_t bytes) {
    for (;;) {
        void* block = allocation_allowed() ? std::malloc(bytes == 0 ? 1 : bytes) : nullptr;
        if (block != nullptr) return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* allocate_or_null(std::size_t bytes) noexcept {
    try {
        return allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return allocate_or_null(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return allocate_or_null(bytes);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
