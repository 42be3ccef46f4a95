#pragma once
// Zero-filled pixel memory behind a replaceable allocator, so tests can make
// chosen requests fail and watch a bitmap fall back to row blocks or a file.
// Every block counts towards the pixel memory the process holds
// (QkPixelBudget.h).

#include <cstddef>
#include <cstdint>

class IQkPixelAllocator {
public:
    virtual ~IQkPixelAllocator() = default;
    // `size` zero-filled bytes, or nullptr when they cannot be had.
    virtual void* Allocate(size_t size) = 0;
    virtual void Free(void* block) = 0;
};

// A large block comes fresh from the system, its pages zeroed as they are
// first written: with 4 KiB pages that is one fault per page, and on a busy
// machine the faults made a 24-megapixel turn or flip take 600 ms instead
// of 50. Asks for huge pages, which fault once per 2 MiB, over the block's
// whole huge pages; where the system grants none, or the block is smaller
// than two, nothing changes.
void AdviseHugePages(void* block, size_t size);

// The allocator in use; nullptr restores the system heap.
IQkPixelAllocator& PixelAllocator();
void SetPixelAllocator(IQkPixelAllocator* allocator);

// One owned block, freed by the allocator that made it.
class TQkPixelBlock {
public:
    TQkPixelBlock() = default;
    ~TQkPixelBlock() { Reset(); }
    TQkPixelBlock(TQkPixelBlock&& other) noexcept;
    TQkPixelBlock& operator=(TQkPixelBlock&& other) noexcept;

    // Replaces the block by `size` zero-filled bytes; false (and empty) when
    // they cannot be had, or, `withinBudget`, when they would take the pixel
    // memory the process holds past its budget.
    bool Allocate(int64_t size, bool withinBudget = false);
    void Reset();
    uint8_t* Data() const { return static_cast<uint8_t*>(data_); }
    explicit operator bool() const { return data_ != nullptr; }

private:
    IQkPixelAllocator* allocator_ = nullptr;
    void* data_ = nullptr;
    int64_t size_ = 0;
};
