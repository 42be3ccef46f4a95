#pragma once
// Feeds HeapCount from the sanitizer allocator's hooks, in programs built
// with AddressSanitizer or ThreadSanitizer. Blocks allocated before the hooks
// went in count only at their release, so a program installs them before
// its first read and measures from a start value, not from zero.

#include <sanitizer/allocator_interface.h>

#include <cstddef>

#include "platform/core/fuzz/HeapCount.h"

struct TSanitizerHeapHooks {
    static void Allocated(const volatile void*, size_t size) { CountAllocation(size); }

    // A block freed twice, which the sanitizer reports itself, has no size
    // left to read.
    static void Released(const volatile void* block)
    {
        if (__sanitizer_get_ownership(block))
            CountRelease(__sanitizer_get_allocated_size(block));
    }
};

inline void CountHeapThroughSanitizerHooks()
{
    static const int installed =
        __sanitizer_install_malloc_and_free_hooks(TSanitizerHeapHooks::Allocated, TSanitizerHeapHooks::Released);
    static_cast<void>(installed);
}
