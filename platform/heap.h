// Heap allocation that reports failure to its caller instead of ending the
// program. Blocks live until the program ends (nothing is ever freed one by
// one), so they come from large chunks.
#pragma once

#include <cstddef>

#include "platform/process.h"

// Memory for bytes, aligned for any type, or nullptr when none can be had.
void* heap_alloc(std::size_t bytes);

// For the tests, between runs: gives back every block of heap_alloc; nothing
// allocated before may be used after.
void heap_release_all();

// For standard containers whose nodes live as long as the program: failure
// ends the program as every failed allocation does.
template <class T>
struct HeapAllocator {
    using value_type = T;
    HeapAllocator() = default;
    template <class U>
    HeapAllocator(const HeapAllocator<U>&) {}
    T* allocate(std::size_t count) {
        void* block = heap_alloc(count * sizeof(T));
        if (block == nullptr) end_out_of_memory();
        return static_cast<T*>(block);
    }
    void deallocate(T*, std::size_t) {}
    template <class U>
    bool operator==(const HeapAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const HeapAllocator<U>&) const {
        return false;
    }
};
