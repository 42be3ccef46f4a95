#include "imaging/core/bitmap/QkPixelBudget.h"

#include "imaging/core/bitmap/QkMemory.h"

#include <atomic>

namespace {

// Used when the physical memory cannot be read.
constexpr int64_t FallbackShare = 33554432;

// Bitmaps are made and freed on worker threads too.
std::atomic<int64_t> held{0};
std::atomic<int64_t> budgetOverride{-1};

int64_t ComputePixelMemoryShare()
{
    const int64_t total = GetPhysicalMemory(false);
    if (total == 0)
        return FallbackShare;
    return static_cast<int64_t>(static_cast<long double>(total) / 1.3L);
}

} // namespace

// Read once, at the first bitmap: every budgeted block asks for it, and the
// memory and cgroup files are not worth a read each time.
int64_t PixelMemoryShare()
{
    static const int64_t share = ComputePixelMemoryShare();
    return share;
}

int64_t PixelMemoryBudget()
{
    const int64_t budget = budgetOverride.load();
    return budget == -1 ? PixelMemoryShare() : budget;
}

void SetPixelMemoryBudget(int64_t bytes) { budgetOverride = bytes; }

bool ReservePixelMemory(int64_t bytes, bool withinBudget)
{
    if (!withinBudget) {
        held += bytes;
        return true;
    }
    const int64_t budget = PixelMemoryBudget();
    int64_t now = held.load();
    do {
        if (bytes > budget - now)
            return false;
    } while (!held.compare_exchange_weak(now, now + bytes));
    return true;
}

void ReleasePixelMemory(int64_t bytes) { held -= bytes; }

int64_t PixelMemoryHeld() { return held.load(); }
