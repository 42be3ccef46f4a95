/*
 * Memory helpers for bitmaps. Zeroed heap blocks are freed with delete[] and zeroed calloc blocks
 * with free. A mixed allocator picks one of the two and records its choice in the byte just before
 * the address it returns, so FreeMixed can release the block the same way. GetPhysicalMemory
 * reports total or available memory, each capped by the cgroup limit.
 */
#include "imaging/core/bitmap/QkMemory.h"

#include "imaging/core/bitmap/QkCgroup.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <unistd.h>

namespace {

constexpr int64_t MixedHeapLimit = 1048576;
constexpr int64_t MixedTagSize = 4;
constexpr uint8_t HeapTag = 0;
constexpr uint8_t GlobalTag = 1;

uint8_t* HeapAllocZero(int64_t size)
{
    if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max())
        return nullptr;
    // A zero size still gets one byte, so nullptr means only failure.
    return new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(size, 1))]();
}

int64_t MemAvailable()
{
    std::ifstream file("/proc/meminfo");
    std::string key;
    int64_t kilobytes = 0;
    std::string unit;
    // Reads key, value and unit triples and turns the kilobytes into bytes; when the file or key
    // is absent, available pages times page size are used instead.
    while (file >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    }
    return static_cast<int64_t>(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}

} // namespace

void* GlobalAllocZero(int64_t size)
{
    if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max())
        return nullptr;
    return std::calloc(static_cast<size_t>(std::max<int64_t>(size, 1)), 1);
}

void GlobalFreeAndNil(void*& block)
{
    std::free(block);
    block = nullptr;
}

uint8_t* AllocMixed(int64_t size)
{
    // Rejects negative sizes and any size whose total, with the tag room added, would overflow.
    if (size < 0 || size > std::numeric_limits<int64_t>::max() - MixedTagSize)
        return nullptr;
    const int64_t total = size + MixedTagSize;
    uint8_t* block = nullptr;
    uint8_t tag = GlobalTag;
    // A 100-byte request makes a 104-byte total, under the limit, so the heap is tried first and
    // calloc takes over only if it fails. A 1048576-byte request makes 1048580 and goes straight
    // to calloc.
    if (total < MixedHeapLimit) {
        block = HeapAllocZero(total);
        tag = HeapTag;
    }
    if (block == nullptr) {
        block = static_cast<uint8_t*>(GlobalAllocZero(total));
        tag = GlobalTag;
    }
    if (block == nullptr)
        return nullptr;
    block[0] = tag;
    return block + 1;
}

void FreeMixed(uint8_t*& address)
{
    if (address == nullptr)
        return;
    uint8_t* block = address - 1;
    // The tag written by AllocMixed picks delete[] or free to match how the block was obtained.
    if (block[0] == HeapTag) {
        delete[] block;
    } else {
        void* global = block;
        GlobalFreeAndNil(global);
    }
    address = nullptr;
}

bool TryGetMem(void*& address, int64_t size)
{
    address = HeapAllocZero(size);
    return address != nullptr;
}

void FreeMem(void*& address)
{
    delete[] static_cast<uint8_t*>(address);
    address = nullptr;
}

int64_t GetPhysicalMemory(bool available)
{
    // The available figure is read afresh on each call, unlike the cached total below.
    if (available)
        return std::min(MemAvailable(), CgroupMemoryLimit());
    // Every new bitmap asks for its memory threshold: the machine's memory
    // and the process's limit are read once, not from files each time.
    static const int64_t physical =
        std::min(static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE), CgroupMemoryLimit());
    return physical;
}
