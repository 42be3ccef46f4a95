#pragma once
// A test that runs once on each path of the vector kernels, as FFmpeg's
// checkasm does: each run holds the kernels to one instruction set, so that
// the same inputs go through the baseline rows, the SSSE3 rows and the AVX2
// rows of every kernel, and a test that expects exact bytes expects them of
// every path. A path the processor lacks is skipped, saying so.
//   using TBlendPaths = TKernelPathTest;
//   TEST_P(TBlendPaths, ...) { ... }
//   INSTANTIATE_TEST_SUITE_P(EveryPath, TBlendPaths, EveryKernelPath(), KernelPathName);

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/core/InstructionSets.h"

inline std::string InstructionSetName(TInstructionSet set)
{
    switch (set) {
    case TInstructionSet::Baseline: return "Baseline";
    case TInstructionSet::Ssse3: return "Ssse3";
    case TInstructionSet::Avx2: return "Avx2";
    }
    return "Unknown";
}

// How a failure names the path it ran on.
inline void PrintTo(TInstructionSet set, std::ostream* out) { *out << InstructionSetName(set); }

class TKernelPathTest : public ::testing::TestWithParam<TInstructionSet> {
protected:
    void SetUp() override
    {
        if (GetParam() > ProcessorInstructionSet())
            GTEST_SKIP() << "the processor does not run " << InstructionSetName(GetParam());
        ceiling_.emplace(GetParam());
    }
    void TearDown() override { ceiling_.reset(); }

private:
    std::optional<TInstructionSetCeiling> ceiling_;
};

inline auto EveryKernelPath()
{
    return ::testing::Values(TInstructionSet::Baseline, TInstructionSet::Ssse3, TInstructionSet::Avx2);
}

inline std::string KernelPathName(const ::testing::TestParamInfo<TInstructionSet>& info)
{
    return InstructionSetName(info.param);
}
