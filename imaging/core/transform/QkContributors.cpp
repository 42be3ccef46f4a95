#include "imaging/core/transform/QkContributors.h"

#include "imaging/core/bitmap/QkPixels.h"

#include "platform/core/Types.h"

#include <algorithm>
#include <climits>
#include <cmath>

float QuotientFactor(int32_t total)
{
    constexpr int32_t largestTotal = 2047;
    if (total <= 0 || total > largestTotal)
        return 0;
    const double wanted = (1.0 / total) * (1.0 + 0x1p-20);
    float factor = static_cast<float>(wanted);
    if (factor < wanted)
        factor = std::nextafter(factor, 1.0f);
    return factor;
}

int32_t MirrorSourceIndex(int32_t index, int32_t length)
{
    int64_t mirrored = index;
    if (mirrored < 0)
        mirrored = -mirrored;
    else if (mirrored >= length)
        mirrored = 2 * static_cast<int64_t>(length) - mirrored - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(mirrored, 0, length - 1));
}

double ResampleScale(int32_t sourceLength, int32_t destinationLength)
{
    if (sourceLength == 1 || destinationLength == 1)
        return static_cast<double>(destinationLength) / sourceLength;
    return static_cast<double>(destinationLength - 1) / (sourceLength - 1);
}

namespace {

// Half the width of the source the kernel reads for one destination index.
double KernelReach(double scale, const TResampleKernel& kernel)
{
    return scale >= 1 ? kernel.Support : kernel.Support / scale;
}

} // namespace

TContributorMaker::TContributorMaker(int32_t sourceLength, int32_t destinationLength, const TResampleKernel& kernel)
    : scale_(ResampleScale(sourceLength, destinationLength)), kernel_(kernel)
{}

TContributor TContributorMaker::Make(int32_t index, std::vector<int16_t>& weights)
{
    // The weights from the source index `first` on, zero weights at both
    // ends dropped.
    const double centre = index / scale_;
    const bool enlarging = scale_ >= 1;
    const double reach = KernelReach(scale_, kernel_);
    int32_t first = FloorInt(centre - reach);
    const int32_t right = CeilInt(centre + reach);
    values_.clear();
    for (int32_t j = first; j <= right; ++j) {
        const double weight =
            enlarging ? kernel_.Function(centre - j) * 256 : kernel_.Function((centre - j) * scale_) * 256 * scale_;
        // Half to even, as Round, by nearbyint under the default rounding
        // mode: a weight lies far inside 32 bits, and the rows of a tall
        // destination take many.
        values_.push_back(static_cast<int32_t>(std::nearbyint(weight)));
    }
    const auto isWeight = [](int32_t value) { return value != 0; };
    values_.erase(std::find_if(values_.rbegin(), values_.rend(), isWeight).base(), values_.end());
    const auto nonzero = std::find_if(values_.begin(), values_.end(), isWeight);
    first += static_cast<int32_t>(nonzero - values_.begin());
    values_.erase(values_.begin(), nonzero);
    // Reducing by more than about 1/512 rounds every weight to 0, which
    // would make the pixel black: the nearest source pixel stands in.
    if (values_.empty()) {
        first = static_cast<int32_t>(Round(index / scale_));
        values_.push_back(1);
    }
    // Zero weights up to a whole number of vector lanes: the sums stay the
    // same and the multiply-add loops need no scalar tail.
    const size_t lanes = WeightLanes;
    values_.resize((values_.size() + lanes - 1) / lanes * lanes, 0);
    TContributor item;
    item.First = first;
    item.Count = static_cast<int32_t>(values_.size());
    item.Offset = static_cast<int32_t>(weights.size());
    int32_t total = 0;
    for (const int32_t value : values_) {
        weights.push_back(static_cast<int16_t>(value));
        total += value;
    }
    item.Total = total == 0 ? 256 : total;
    return item;
}

int32_t TContributorMaker::LongestSpan() const
{
    // A span runs from FloorInt(centre - reach) to CeilInt(centre + reach).
    const double longest = std::ceil(2 * KernelReach(scale_, kernel_)) + 3;
    const int32_t span = static_cast<int32_t>(std::min<double>(longest, INT32_MAX - WeightLanes));
    return (span + WeightLanes - 1) / WeightLanes * WeightLanes;
}

TContributors BuildContributors(int32_t sourceLength, int32_t destinationLength, const TResampleKernel& kernel)
{
    TContributors lists;
    if (sourceLength <= 0 || destinationLength <= 0)
        return lists;
    TContributorMaker maker(sourceLength, destinationLength, kernel);
    lists.Items.reserve(static_cast<size_t>(destinationLength));
    for (int32_t i = 0; i < destinationLength; ++i) {
        const TContributor item = maker.Make(i, lists.Weights);
        lists.Items.push_back(item);
        lists.PadBefore = std::max(lists.PadBefore, -item.First);
        lists.PadAfter = std::max(lists.PadAfter, item.First + item.Count - sourceLength);
    }
    return lists;
}
