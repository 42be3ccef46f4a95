#pragma once
// Memory that runs out on purpose, for the tests of what code does then. While a
// TFailingAllocations stands, every request of at least `smallest` bytes made through operator
// new fails, in every thread, as requests fail under an address-space limit: the large ones,
// while small ones still find room. While a TFailingAfterRequests stands, the thread that made it
// is served `granted` more requests through operator new, and every one it makes after them
// fails, whatever its size: a test can run out of memory at each allocation of a call in turn.
// A test program that uses either gets the allocation functions of FailingAllocations.cpp in
// place of the standard library's; they serve every other request from malloc.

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

class TFailingAfterRequests {
public:
    explicit TFailingAfterRequests(size_t granted);
    ~TFailingAfterRequests();
    TFailingAfterRequests(const TFailingAfterRequests&) = delete;
    TFailingAfterRequests& operator=(const TFailingAfterRequests&) = delete;

    // Whether a request of the thread failed while this stood.
    bool Refused() const;
};
