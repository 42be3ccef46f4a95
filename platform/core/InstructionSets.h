#pragma once
// The instruction sets the vector kernels are built for, and the one query
// each kernel asks where it picks its path. Every kernel builds its rows for
// the x86-64 baseline and for a wider set, with the same bytes; the kernels
// ask on every call, never keep the answer, so that a test can send them down
// each path in turn (TInstructionSetCeiling). The paths are not chosen
// through an ifunc, whose resolver would run before a sanitizer's runtime is
// ready.

#include <atomic>
#include <cstdint>

// Each set holds those before it.
enum class TInstructionSet : uint8_t { Baseline, Ssse3, Avx2 };

// The widest set the processor runs.
TInstructionSet ProcessorInstructionSet();

// The widest set the kernels take: the processor's, or less while a ceiling
// stands. Set once before main from the processor; until then the baseline,
// which gives the same bytes.
extern constinit std::atomic<TInstructionSet> KernelInstructionSet;

// One byte read, cheap enough to ask per row.
inline bool KernelsMayUse(TInstructionSet set) { return set <= KernelInstructionSet.load(std::memory_order_relaxed); }

// While it stands, the kernels take no set wider than `ceiling` (nor wider
// than the processor's); the set before it comes back when it goes. For
// tests, which run the kernels on every path.
class TInstructionSetCeiling {
public:
    explicit TInstructionSetCeiling(TInstructionSet ceiling);
    ~TInstructionSetCeiling();
    TInstructionSetCeiling(const TInstructionSetCeiling&) = delete;
    TInstructionSetCeiling& operator=(const TInstructionSetCeiling&) = delete;

private:
    TInstructionSet previous_;
};
