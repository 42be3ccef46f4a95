#include "platform/core/InstructionSets.h"

#include <algorithm>

constinit std::atomic<TInstructionSet> KernelInstructionSet{TInstructionSet::Baseline};

TInstructionSet ProcessorInstructionSet()
{
    // The processor's features are read by a constructor of the runtime,
    // which need not have run before this unit's initialiser below.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return TInstructionSet::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return TInstructionSet::Ssse3;
    return TInstructionSet::Baseline;
}

namespace {

// The kernels widen to what the processor runs before main.
[[maybe_unused]] const bool KernelsWidened = [] {
    KernelInstructionSet.store(ProcessorInstructionSet(), std::memory_order_relaxed);
    return true;
}();

} // namespace

TInstructionSetCeiling::TInstructionSetCeiling(TInstructionSet ceiling)
    : previous_(KernelInstructionSet.load(std::memory_order_relaxed))
{
    KernelInstructionSet.store(std::min(ceiling, ProcessorInstructionSet()), std::memory_order_relaxed);
}

TInstructionSetCeiling::~TInstructionSetCeiling() { KernelInstructionSet.store(previous_, std::memory_order_relaxed); }
