// The formats tests hold some reads to a memory budget through HeapCount.
// Under a sanitizer its allocator's hooks count the heap; in a plain build
// this file replaces the C library's allocator, as glibc allows a program to,
// by one that counts each block's usable size and hands every call on to
// glibc's own functions.

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "imaging/core/fuzz/HeapCount.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FORMATS_TESTS_SANITIZED 1
#endif
#endif

#ifdef FORMATS_TESTS_SANITIZED

#include "imaging/core/fuzz/SanitizerHeapHooks.h"

namespace {

[[maybe_unused]] const bool hooksInstalled = (CountHeapThroughSanitizerHooks(), true);

} // namespace

#else

#include <malloc.h>

// glibc's own allocator, under its names.
// NOLINTBEGIN(readability-identifier-naming)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* block);
}
// NOLINTEND(readability-identifier-naming)

namespace {

void* Counted(void* block)
{
    if (block)
        CountAllocation(malloc_usable_size(block));
    return block;
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept { return Counted(__libc_malloc(size)); }

void* calloc(size_t count, size_t size) noexcept { return Counted(__libc_calloc(count, size)); }

void free(void* block) noexcept
{
    if (block)
        CountRelease(malloc_usable_size(block));
    __libc_free(block);
}

void* realloc(void* block, size_t size) noexcept
{
    const size_t before = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    // A failed growth keeps the old block; a size of 0 frees it.
    if (!moved && size != 0)
        return nullptr;
    CountRelease(before);
    return Counted(moved);
}

void* reallocarray(void* block, size_t count, size_t size) noexcept
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

void* memalign(size_t alignment, size_t size) noexcept { return Counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size) noexcept
{
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* aligned = memalign(alignment, size);
    if (!aligned)
        return ENOMEM;
    *block = aligned;
    return 0;
}

void* valloc(size_t size) noexcept { return Counted(__libc_valloc(size)); }

void* pvalloc(size_t size) noexcept { return Counted(__libc_pvalloc(size)); }

} // extern "C"

#endif
