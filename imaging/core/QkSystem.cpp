/*
 * System queries for the imaging code. The processor count is the smaller of the thread's CPU
 * affinity and the cgroup's CPU quota, and it is cached in ProcessorCoreCountCache. The other
 * queries return fixed answers or pass straight through to the platform.
 */
#include "imaging/core/QkSystem.h"

#include <algorithm>
#include <limits>
#include <sched.h>
#include <sstream>
#include <string>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkCgroup.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

namespace {

int32_t AffinityProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity query fails, the process counts as having one processor.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return CPU_COUNT(&set);
}

// Whole processors of the cgroup's "quota period" CPU limit, rounded up.
int32_t CgroupProcessorLimit()
{
    std::istringstream limit(ReadCgroupFile("cpu.max"));
    int64_t quota = 0;
    int64_t period = 0;
    // A missing or unparsable file (such as a quota of "max"), or a zero value, means no limit.
    // That gives the int32 maximum, so the affinity count wins. For "150000 100000", the result is
    // 1 with a remainder of 50000, rounded up to 2.
    if (!(limit >> quota >> period) || quota <= 0 || period <= 0)
        return std::numeric_limits<int32_t>::max();
    const int64_t processors = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<int32_t>(std::min<int64_t>(processors, std::numeric_limits<int32_t>::max()));
}

} // namespace

int32_t GetProcessorCoreCount()
{
    // Several threads may find the cache empty at once. Each computes the same count, so storing
    // it twice only repeats the work.
    int32_t count = ProcessorCoreCountCache;
    if (count < 1) {
        // The outer max keeps the count at least 1 even if CPU_COUNT reports 0.
        count = std::max(1, std::min(AffinityProcessorCount(), CgroupProcessorLimit()));
        ProcessorCoreCountCache = count;
    }
    return count;
}

bool IsRemoteSession() { return false; }

bool IsLeftButtonDown() { return GetKeyStateDown(VK_LBUTTON); }

TClipboard* OpenClipboardRetry() { return Clipboard(); }

bool IsMMXAvailable() { return __builtin_cpu_supports("mmx"); }
