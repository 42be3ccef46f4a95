#pragma once
// Contributor lists of the kernel resampler: for each destination column
// (or row), the source pixels that feed it and their integer weights
// (kernel value x 256, rounded). The weights of one destination are kept as
// one contiguous span of source indexes, zero weights inside the span
// included and the span padded with zeros to a multiple of 8, so the inner
// loops are plain multiply-adds; indexes outside the source are mirrored at
// its edges.

#include "imaging/core/transform/QkResampleKernels.h"

#include <cstdint>
#include <vector>

// Every span's length is a multiple of this.
constexpr int32_t WeightLanes = 8;

struct TContributor {
    // Source index of the first weight, before mirroring (may lie outside
    // the source).
    int32_t First = 0;
    int32_t Count = 0;
    // Offset of the first weight in TContributors::Weights.
    int32_t Offset = 0;
    // The sum of the weights; 256 when they add up to 0.
    int32_t Total = 256;
};

struct TContributors {
    std::vector<TContributor> Items;
    std::vector<int16_t> Weights;
    // How far the spans reach before index 0 and beyond the last index.
    int32_t PadBefore = 0;
    int32_t PadAfter = 0;
};

// The factor that turns a weighted sum into sum / total, truncated, in
// float arithmetic: 1 / total raised by 2^-20 and rounded up, so that the
// product never falls below the quotient and, for sums below 256 x total,
// exceeds it by less than 2^-11, which is less than 1 / total. 0 for
// totals above 2047, where that margin no longer holds, and for totals
// below 1.
float QuotientFactor(int32_t total);

// sum / total truncated and limited to 0..255, for a factor from
// QuotientFactor: a negative sum gives a negative product, a sum of 256 x
// total or more a product of at least 256. Inline, so that loops over
// sums vectorise.
inline uint8_t ScaledByte(int32_t sum, float factor)
{
    float value = static_cast<float>(sum) * factor;
    value = value < 0.0f ? 0.0f : value;
    value = value > 255.0f ? 255.0f : value;
    return static_cast<uint8_t>(static_cast<int32_t>(value));
}

// An index mirrored at the edges (-j before 0, 2 * length - j - 1 beyond
// the end), then limited to the source.
int32_t MirrorSourceIndex(int32_t index, int32_t length);

// The scale of a resample: corner-aligned, (destination - 1) / (source - 1),
// or destination / source when either length is 1.
double ResampleScale(int32_t sourceLength, int32_t destinationLength);

// Makes the contributors of one destination index at a time, so that the
// rows of a tall destination need no table of them all: the weights of
// each index cost a few kernel values, where a table held 32 bytes for
// every row. Both lengths must be positive.
class TContributorMaker {
public:
    TContributorMaker(int32_t sourceLength, int32_t destinationLength, const TResampleKernel& kernel);

    // Index i's contributor, its weights appended to `weights` (Offset
    // tells where they start).
    TContributor Make(int32_t index, std::vector<int16_t>& weights);
    // No index's span is longer: the kernel's reach, both ways, padded to
    // whole lanes.
    int32_t LongestSpan() const;

private:
    double scale_;
    const TResampleKernel& kernel_;
    // The span's weights before they are trimmed and padded.
    std::vector<int32_t> values_;
};

// The lists for every destination index; empty when either length is not
// positive.
TContributors BuildContributors(int32_t sourceLength, int32_t destinationLength, const TResampleKernel& kernel);
