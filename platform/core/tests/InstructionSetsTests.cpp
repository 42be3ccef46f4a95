#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/core/InstructionSets.h"

namespace {

// The flags the kernel reads from the processor, as it lists them.
bool CpuinfoListsFlag(const std::string& flag)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.starts_with("flags"))
            return (line + ' ').find(' ' + flag + ' ') != std::string::npos;
    return false;
}

} // namespace

TEST(InstructionSets, TheProcessorsSetIsTheWidestItsFlagsList)
{
    const TInstructionSet expected = CpuinfoListsFlag("avx2") ? TInstructionSet::Avx2
        : CpuinfoListsFlag("ssse3")                           ? TInstructionSet::Ssse3
                                                              : TInstructionSet::Baseline;
    EXPECT_EQ(ProcessorInstructionSet(), expected);
    EXPECT_EQ(KernelInstructionSet.load(), expected);
}

// Ceilings nest, none lifts the kernels above the processor's set, and each
// gives back the set it found.
TEST(InstructionSets, ACeilingHoldsTheKernelsUnderItWhileItStands)
{
    const TInstructionSet processor = ProcessorInstructionSet();
    {
        const TInstructionSetCeiling baseline(TInstructionSet::Baseline);
        EXPECT_TRUE(KernelsMayUse(TInstructionSet::Baseline));
        EXPECT_FALSE(KernelsMayUse(TInstructionSet::Ssse3));
        {
            const TInstructionSetCeiling widest(TInstructionSet::Avx2);
            EXPECT_EQ(KernelInstructionSet.load(), processor);
        }
        EXPECT_FALSE(KernelsMayUse(TInstructionSet::Ssse3));
    }
    EXPECT_EQ(KernelInstructionSet.load(), processor);
}
