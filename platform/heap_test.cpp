/*
 * Makes heap_alloc fail on request and checks that it goes on failing until the limit is lifted,
 * then checks the placement of its blocks.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/testing.h"

namespace {

TEST(Heap, FailsAfterTheGivenNumberOfAllocationsUntilReset) {
    heap_fail_after(2);
    EXPECT_NE(heap_alloc(10), nullptr);
    EXPECT_NE(heap_alloc(1 << 20), nullptr);  // a large block counts too
    EXPECT_EQ(heap_alloc(10), nullptr);
    EXPECT_EQ(heap_alloc(10), nullptr);
    heap_fail_after(-1);
    EXPECT_NE(heap_alloc(10), nullptr);
    heap_release_all();
}

TEST(Heap, BlocksAreAlignedAndDistinct) {
    char* a = static_cast<char*>(heap_alloc(1));
    char* b = static_cast<char*>(heap_alloc(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // With only one byte handed out before it, b would be misaligned if block sizes were not
    // rounded up.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
    heap_release_all();
}

}  // namespace
