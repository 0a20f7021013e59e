// Whether the tests are built with AddressSanitizer: its shadow memory cannot
// run under an address-space limit, and its runtime needs descriptors of its
// own under a descriptor limit.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#endif
