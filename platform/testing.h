// Test-only hooks of the platform: declarations only; each is defined in the
// .cpp file of what it hooks.
#pragma once

// The allocation seam of heap_fail_after (heap.h), shared by heap_alloc and by
// the replacement operator new that the test binaries link: true while
// allocations may succeed, and then it counts one; false once they are used up.
bool allocation_allowed();
