#pragma once
// Memory that runs out on purpose, for the tests of what code does then. While a
// TFailingAllocations stands, every request of at least `smallest` bytes made through operator
// new fails, in every thread, as requests fail under an address-space limit: the large ones,
// while small ones still find room. A test program that uses it gets the allocation functions of
// FailingAllocations.cpp in place of the standard library's; they serve every other request
// from malloc.

#include <cstddef>

// ThreadSanitizer's runtime brings allocation functions of its own, which a program cannot
// replace: under it no request fails, and the tests that need failures are skipped.
#if defined(__SANITIZE_THREAD__)
#define FAILING_ALLOCATIONS_UNAVAILABLE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FAILING_ALLOCATIONS_UNAVAILABLE 1
#endif
#endif
#ifdef FAILING_ALLOCATIONS_UNAVAILABLE
constexpr bool AllocationsCanFail = false;
#else
constexpr bool AllocationsCanFail = true;
#endif

class TFailingAllocations {
public:
    explicit TFailingAllocations(size_t smallest);
    ~TFailingAllocations();
    TFailingAllocations(const TFailingAllocations&) = delete;
    TFailingAllocations& operator=(const TFailingAllocations&) = delete;
};
