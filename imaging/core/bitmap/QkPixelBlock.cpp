/*
 * Hands out zero-filled pixel blocks through the allocator chosen with SetPixelAllocator, by
 * default a calloc heap allocator that advises huge pages, and counts each block in the process's
 * pixel memory. Allocate reserves the bytes in the count before asking the allocator, and releases
 * them if the allocator fails. Reset frees through the allocator remembered at allocation and
 * releases the recorded size, so a later SetPixelAllocator does not send a block to the wrong
 * Free.
 */
#include "imaging/core/bitmap/QkPixelBlock.h"

#include "imaging/core/bitmap/QkPixelBudget.h"

#include <sys/mman.h>

#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// The size of an x86-64 huge page.
constexpr size_t HugePageBytes = size_t(1) << 21;

class THeapPixelAllocator : public IQkPixelAllocator {
public:
    void* Allocate(size_t size) override
    {
        void* block = std::calloc(1, size);
        if (block)
            AdviseHugePages(block, size);
        return block;
    }
    void Free(void* block) override { std::free(block); }
};

// Never destroyed: workers allocate and free pixels while the process ends.
IQkPixelAllocator& HeapAllocator()
{
    static auto& heap = *new THeapPixelAllocator;
    return heap;
}

// Nullptr for the heap.
IQkPixelAllocator* CurrentAllocator = nullptr;

} // namespace

void AdviseHugePages(void* block, size_t size)
{
    if (size < 2 * HugePageBytes)
        return;
    const auto start = reinterpret_cast<uintptr_t>(block);
    // Rounds the start up and the end down to 2 MiB boundaries, so only whole huge pages inside
    // the block are advised: a 5 MiB block starting at 1 MiB gives the range 2 MiB to 6 MiB.
    const uintptr_t first = (start + HugePageBytes - 1) & ~(HugePageBytes - 1);
    const uintptr_t end = (start + size) & ~(HugePageBytes - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

IQkPixelAllocator& PixelAllocator() { return CurrentAllocator ? *CurrentAllocator : HeapAllocator(); }

void SetPixelAllocator(IQkPixelAllocator* allocator) { CurrentAllocator = allocator; }

TQkPixelBlock::TQkPixelBlock(TQkPixelBlock&& other) noexcept
    : allocator_(std::exchange(other.allocator_, nullptr)), data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0))
{}

TQkPixelBlock& TQkPixelBlock::operator=(TQkPixelBlock&& other) noexcept
{
    if (this != &other) {
        // The held block is freed first, so moving into a full block does not leak it.
        Reset();
        allocator_ = std::exchange(other.allocator_, nullptr);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool TQkPixelBlock::Allocate(int64_t size, bool withinBudget)
{
    Reset();
    // The size check keeps the cast to size_t lossless, and a failed reservation returns before
    // any allocator is asked.
    if (size <= 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max() ||
        !ReservePixelMemory(size, withinBudget))
        return false;
    allocator_ = &PixelAllocator();
    data_ = allocator_->Allocate(static_cast<size_t>(size));
    if (!data_) {
        ReleasePixelMemory(size);
        return false;
    }
    size_ = size;
    return true;
}

void TQkPixelBlock::Reset()
{
    if (data_) {
        allocator_->Free(data_);
        ReleasePixelMemory(size_);
    }
    data_ = nullptr;
    allocator_ = nullptr;
    size_ = 0;
}
