// The replaceable allocation functions, all of them, so that none of the standard library's
// (or a sanitizer's) is mixed with these.

#include "testing/failing/FailingAllocations.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace failing_allocations {

// 0 while no request fails.
std::atomic<size_t> smallestFailing{0};
// The requests this thread is still served while it counts them, and
// whether one was refused.
thread_local bool countingRequests = false;
thread_local size_t requestsLeft = 0;
thread_local bool requestRefused = false;

// Counts a request against this thread's allowance: with none left it refuses, and every later
// request refuses too, since requestsLeft stays 0. With 2 granted, the third request is the first
// refused.
bool RefusedByCount()
{
    if (!countingRequests)
        return false;
    if (requestsLeft == 0) {
        requestRefused = true;
        return true;
    }
    --requestsLeft;
    return false;
}

bool Refuses(size_t size)
{
    const size_t smallest = smallestFailing.load(std::memory_order_relaxed);
    // The size threshold applies to every thread; a request refused by size does not use up the
    // count, since || then skips RefusedByCount.
    return (smallest != 0 && size >= smallest) || RefusedByCount();
}

// malloc(0) may return null, which would read as a refusal; asking for 1 byte gives a real block.
void* Allocate(size_t size) noexcept { return Refuses(size) ? nullptr : std::malloc(size != 0 ? size : 1); }

void* AllocateAligned(size_t size, std::align_val_t alignment) noexcept
{
    const auto align = static_cast<size_t>(alignment);
    // A size within an alignment of the largest one would wrap round to a small block.
    if (Refuses(size) || size > SIZE_MAX - (align - 1))
        return nullptr;
    // aligned_alloc wants the size a multiple of the alignment: 10 bytes at 16 round to 16, and 0
    // is asked as one alignment.
    const size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded != 0 ? rounded : align);
}

void* Required(void* block)
{
    // The throwing forms of new must throw bad_alloc rather than return null.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace failing_allocations

using namespace failing_allocations;

// Sets the process-wide threshold; the destructor sets 0, not an earlier threshold.
TFailingAllocations::TFailingAllocations(size_t smallest) { smallestFailing = smallest; }

TFailingAllocations::~TFailingAllocations() { smallestFailing = 0; }

// Takes effect on the calling thread only; the count starts from `granted` and the refused flag is
// cleared before counting is turned on.
TFailingAfterRequests::TFailingAfterRequests(size_t granted)
{
    requestsLeft = granted;
    requestRefused = false;
    countingRequests = true;
}

TFailingAfterRequests::~TFailingAfterRequests() { countingRequests = false; }

// True once any request on this thread was refused since construction.
bool TFailingAfterRequests::Refused() const { return requestRefused; }

#ifndef FAILING_ALLOCATIONS_UNAVAILABLE

// The throwing forms turn a null from Allocate into bad_alloc; the nothrow forms hand the null
// back.
void* operator new(size_t size) { return Required(Allocate(size)); }
void* operator new[](size_t size) { return Required(Allocate(size)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) { return Required(AllocateAligned(size, alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return Required(AllocateAligned(size, alignment)); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}

// Every block comes from malloc or aligned_alloc, so free releases each, whatever size or
// alignment the delete form is given.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
#endif
