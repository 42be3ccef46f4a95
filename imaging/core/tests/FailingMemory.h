#pragma once
// Memory that runs out on purpose, for the imaging tests, in three ways. TFailingMemory refuses
// every request of at least `smallest` bytes in this process: through operator new
// (TFailingAllocations) and for bitmaps' pixel blocks, which then go to row blocks or a temporary
// file as they do when memory is short. RunWithinAddressSpace holds the process's address space
// to what it uses and a little more, as `ulimit -v` does: it is for a death test's child.
// TShortStorage holds the bitmaps' pixels to a budget and gives them no temporary file.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkPixelBlock.h"
#include "imaging/core/bitmap/QkPixelBudget.h"
#include "testing/AddressSpaceLimit.h"
#include "testing/TestFolders.h"
#include "testing/failing/FailingAllocations.h"

namespace failing_memory {

// One for the program: the blocks it gave stay its to free after the test
// that refused others ended.
class TRefusingPixels : public IQkPixelAllocator {
public:
    static TRefusingPixels& Instance()
    {
        static TRefusingPixels pixels;
        return pixels;
    }
    void* Allocate(size_t size) override
    {
        const size_t smallest = Smallest.load();
        return smallest != 0 && size >= smallest ? nullptr : std::calloc(1, size);
    }
    void Free(void* block) override { std::free(block); }

    // 0 while no block is refused.
    std::atomic<size_t> Smallest{0};
};

} // namespace failing_memory

class TFailingMemory {
public:
    explicit TFailingMemory(size_t smallest) : allocations_(smallest)
    {
        failing_memory::TRefusingPixels::Instance().Smallest = smallest;
        SetPixelAllocator(&failing_memory::TRefusingPixels::Instance());
    }
    ~TFailingMemory()
    {
        SetPixelAllocator(nullptr);
        failing_memory::TRefusingPixels::Instance().Smallest = 0;
    }
    TFailingMemory(const TFailingMemory&) = delete;
    TFailingMemory& operator=(const TFailingMemory&) = delete;

private:
    TFailingAllocations allocations_;
};

// Memory and temporary file space that run short together, as in a container with a memory limit
// whose temporary folder is full or read-only: while a TShortStorage stands, bitmaps find room for
// `memory` bytes of pixels beyond those held when it was made, and no temporary file at all.
class TShortStorage {
public:
    explicit TShortStorage(int64_t memory) : keptFolder_(TemporaryDirectory)
    {
        TemporaryDirectory = folder_.File("missing");
        SetPixelMemoryBudget(PixelMemoryHeld() + memory);
    }
    ~TShortStorage()
    {
        SetPixelMemoryBudget(-1);
        TemporaryDirectory = keptFolder_;
    }
    TShortStorage(const TShortStorage&) = delete;
    TShortStorage& operator=(const TShortStorage&) = delete;

private:
    TestFolder folder_;
    std::string keptFolder_;
};

// Runs `call` while requests of at least `smallest` bytes fail; a test
// failure when anything escapes it.
inline void CallWithFailingMemory(size_t smallest, const std::function<void()>& call)
{
    const TFailingMemory failing(smallest);
    EXPECT_NO_THROW(call());
}

// Runs `work` with the process's address space held to what it uses now and `room` bytes more,
// as `ulimit -v` holds it, then lifts the limit; false, saying why on the standard error, when
// the limit cannot be set. For a death test's child, since the limit is the process's.
inline bool RunWithinAddressSpace(size_t room, const std::function<bool()>& work)
{
    const TAddressSpaceLimit limit(room);
    if (!limit.Set()) {
        std::fputs("the address space could not be limited\n", stderr);
        return false;
    }
    return work();
}

// RunWithinAddressSpace for a call that must raise nothing: false, naming
// `what` and what it raised on the standard error, when it does.
inline bool CallWithinAddressSpace(size_t room, const std::string& what, const std::function<void()>& call)
{
    return RunWithinAddressSpace(room, [&] {
        try {
            call();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s raised %s\n", what.c_str(), error.what());
            return false;
        }
        return true;
    });
}
