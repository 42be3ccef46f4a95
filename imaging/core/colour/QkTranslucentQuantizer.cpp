/*
 * Builds a palette of colours with alpha by median cut over counted cells. CountPixels sums each
 * pixel whose alpha is above 0 into a cell keyed by the top six bits of its red, green, blue and
 * alpha. The constructor keeps boxes, each a contiguous range of cells_, and cuts the
 * widest-spread one with Split. Split sorts only that range, so the other boxes' ranges stay
 * valid. Each final box gives one entry through MeanOf, and entryOfCell_ sends every cell key to
 * that entry for IndexOf.
 */
#include "imaging/core/colour/QkTranslucentQuantizer.h"

#include <algorithm>
#include <optional>

#include "platform/core/Types.h"

namespace {

// Cells of 64 levels a channel: an entry of a cell left whole is a level or
// two off its pixels.
constexpr int32_t CellShift = 2;
// Six bits a channel, so the four channels fill the low 24 bits of a key.
constexpr int32_t CellBits = 8 - CellShift;

uint8_t RoundedMean(int64_t sum, int64_t count)
{
    // Callers pass a box's alpha sum or pixel count, both above 0 because only pixels with alpha
    // above 0 are counted; the clamp keeps the rounded mean within 0..255.
    return static_cast<uint8_t>(std::clamp<int64_t>(Round(static_cast<long double>(sum) / count), 0, 255));
}

} // namespace

std::array<double, 4> TQkTranslucentQuantizer::TCell::Place() const
{
    // Colour sums hold channel times alpha, so dividing by 255 and the count puts colour on the
    // same 0..255 scale as mean alpha: one pixel of blue 200 at alpha 128 places blue at 25600 /
    // 255 ≈ 100.4 and alpha at 128.
    const auto count = static_cast<double>(Count);
    return {static_cast<double>(Colour[0]) / (255 * count), static_cast<double>(Colour[1]) / (255 * count),
            static_cast<double>(Colour[2]) / (255 * count), static_cast<double>(Alpha) / count};
}

TQkTranslucentQuantizer::TQkTranslucentQuantizer(TQkBitmap& rgb, TQkBitmap& alpha, int32_t n)
{
    CountPixels(rgb, alpha);
    std::vector<TBox> boxes;
    if (!cells_.empty())
        boxes.push_back(Measured(0, cells_.size()));
    // Even with n below 1, an image with visible pixels keeps its one box, so its palette has at
    // least one entry.
    while (static_cast<int32_t>(boxes.size()) < n) {
        const auto widest = std::max_element(boxes.begin(), boxes.end(),
                                             [](const TBox& a, const TBox& b) { return a.Spread < b.Spread; });
        if (widest == boxes.end() || widest->Spread <= 0)
            break;
        TBox low;
        TBox high;
        if (!Split(*widest, low, high)) {
            // A box of one cell cannot be cut; zeroing its Spread keeps max_element from choosing
            // it again.
            widest->Spread = 0;
            continue;
        }
        *widest = low;
        boxes.push_back(high);
    }
    for (const TBox& box : boxes) {
        const auto entry = static_cast<int32_t>(palette_.size());
        palette_.push_back(MeanOf(box));
        for (size_t i = box.Begin; i < box.End; ++i)
            entryOfCell_.emplace(cells_[i].Key, entry);
    }
}

uint32_t TQkTranslucentQuantizer::KeyOf(const TRGBPixel& colour, uint8_t alpha)
{
    // Red takes bits 18-23, green 12-17, blue 6-11 and alpha 0-5: r 255, g 0, b 0 with alpha 255
    // gives 63 << 18 | 63.
    return uint32_t(colour.r >> CellShift) << (3 * CellBits) | uint32_t(colour.g >> CellShift) << (2 * CellBits) |
        uint32_t(colour.b >> CellShift) << CellBits | uint32_t(alpha >> CellShift);
}

void TQkTranslucentQuantizer::CountPixels(TQkBitmap& rgb, TQkBitmap& alpha)
{
    std::unordered_map<uint32_t, size_t> cellOfKey;
    for (int32_t y = 0; y < rgb.GetHeight(); ++y) {
        const auto* pixels = reinterpret_cast<const TRGBPixel*>(rgb.GetScanline(y));
        const uint8_t* opacity = alpha.GetScanline(y);
        // Reset on each row, so the first visible pixel of a row always looks its key up; an empty
        // optional compares unequal to any key.
        std::optional<uint32_t> previousKey;
        size_t cell = 0;
        for (int32_t x = 0; x < rgb.GetWidth(); ++x) {
            const uint8_t a = opacity[x];
            if (a == 0)
                continue;
            const uint32_t key = KeyOf(pixels[x], a);
            // Neighbouring pixels mostly share their cell.
            if (key != previousKey) {
                const auto [found, added] = cellOfKey.try_emplace(key, cells_.size());
                if (added)
                    cells_.push_back({key});
                cell = found->second;
                previousKey = key;
            }
            TCell& counted = cells_[cell];
            ++counted.Count;
            counted.Alpha += a;
            // Colour sums are weighted by alpha and stored blue first, the order in which Place
            // and MeanOf read them.
            counted.Colour[0] += int64_t{pixels[x].b} * a;
            counted.Colour[1] += int64_t{pixels[x].g} * a;
            counted.Colour[2] += int64_t{pixels[x].r} * a;
        }
    }
}

TQkTranslucentQuantizer::TBox TQkTranslucentQuantizer::Measured(size_t begin, size_t end) const
{
    TBox box{begin, end};
    std::array<double, 4> mean{};
    double count = 0;
    for (size_t i = begin; i < end; ++i) {
        const std::array<double, 4> place = cells_[i].Place();
        const auto weight = static_cast<double>(cells_[i].Count);
        for (size_t c = 0; c < place.size(); ++c)
            mean[c] += place[c] * weight;
        count += weight;
    }
    for (double& channel : mean)
        channel /= count;
    std::array<double, 4> spread{};
    for (size_t i = begin; i < end; ++i) {
        const std::array<double, 4> place = cells_[i].Place();
        for (size_t c = 0; c < place.size(); ++c)
            spread[c] += (place[c] - mean[c]) * (place[c] - mean[c]) * static_cast<double>(cells_[i].Count);
    }
    const auto widest = std::max_element(spread.begin(), spread.end());
    box.WidestChannel = static_cast<int32_t>(widest - spread.begin());
    for (double channel : spread)
        box.Spread += channel;
    return box;
}

bool TQkTranslucentQuantizer::Split(const TBox& box, TBox& low, TBox& high)
{
    if (box.End - box.Begin < 2)
        return false;
    const auto channel = static_cast<size_t>(box.WidestChannel);
    const auto first = cells_.begin() + static_cast<ptrdiff_t>(box.Begin);
    const auto last = cells_.begin() + static_cast<ptrdiff_t>(box.End);
    std::sort(first, last,
              [channel](const TCell& a, const TCell& b) { return a.Place()[channel] < b.Place()[channel]; });
    int64_t total = 0;
    for (auto cell = first; cell != last; ++cell)
        total += cell->Count;
    // The median pixel's cell ends the lower half, which leaves at least one
    // cell to the upper.
    size_t cut = box.Begin;
    // Counts 5, 3, 2 (total 10, half 5): the first cell fits with below 5 ≤ 5, the second would
    // make 8, so cut stops at Begin + 1 and each half holds 5 pixels.
    for (int64_t below = 0; cut < box.End - 1 && below + cells_[cut].Count <= total / 2; ++cut)
        below += cells_[cut].Count;
    cut = std::max(cut, box.Begin + 1);
    low = Measured(box.Begin, cut);
    high = Measured(cut, box.End);
    return true;
}

TRGBAPixel TQkTranslucentQuantizer::MeanOf(const TBox& box) const
{
    int64_t count = 0;
    int64_t alpha = 0;
    std::array<int64_t, 3> colour{};
    for (size_t i = box.Begin; i < box.End; ++i) {
        count += cells_[i].Count;
        alpha += cells_[i].Alpha;
        for (size_t c = 0; c < colour.size(); ++c)
            colour[c] += cells_[i].Colour[c];
    }
    // Colour means divide by the alpha sum, so a pixel's colour counts as much as it shows; the
    // alpha mean divides by the pixel count.
    return {RoundedMean(colour[0], alpha), RoundedMean(colour[1], alpha), RoundedMean(colour[2], alpha),
            RoundedMean(alpha, count)};
}

int32_t TQkTranslucentQuantizer::IndexOf(const TRGBPixel& colour, uint8_t alpha) const
{
    // at throws std::out_of_range for a key that was never counted, such as that of a pixel with
    // alpha 0.
    return entryOfCell_.at(KeyOf(colour, alpha));
}
