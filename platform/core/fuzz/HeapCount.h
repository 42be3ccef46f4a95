#pragma once
// The heap's live bytes, for the fuzz targets' memory cap. The sanitizer
// allocator's hooks (SanitizerHeapHooks.h) report every allocation and
// release. Sizes are the requested sizes, so the counts are the same from
// run to run.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

struct THeapCount {
    std::atomic<int64_t> Live{0};
    // Live bytes above Cap call OnCapPassed with them and the allocation's
    // size, from inside that allocation.
    std::atomic<int64_t> Cap{std::numeric_limits<int64_t>::max()};
    std::atomic<void (*)(int64_t live, size_t size)> OnCapPassed{nullptr};
};

inline THeapCount HeapCount;

inline void CountAllocation(size_t size)
{
    const auto bytes = static_cast<int64_t>(size);
    const int64_t live = HeapCount.Live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (live > HeapCount.Cap.load(std::memory_order_relaxed))
        if (const auto report = HeapCount.OnCapPassed.load())
            report(live, size);
}

inline void CountRelease(size_t size)
{
    HeapCount.Live.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
}
