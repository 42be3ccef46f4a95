#pragma once
// TQkTranslucentQuantizer: a palette of at most n colours with their alpha
// for an image with an alpha channel, as a palette that gives every entry an
// alpha holds it (PNG's tRNS). The pixels that show are counted in cells of
// 64 levels a channel, alpha included; the box of cells that strays most
// from its mean is cut in two at the median of its widest channel until the
// palette is full, and an entry is the mean of its box's pixels. A colour
// weighs by its alpha, as it shows: a faint pixel's colour shows little.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"

class TQkTranslucentQuantizer {
public:
    // `rgb` is qk24RGB and `alpha` its alpha channel; pixels whose alpha is
    // 0 show nothing and take no entry. n is at least 1.
    TQkTranslucentQuantizer(TQkBitmap& rgb, TQkBitmap& alpha, int32_t n);

    const std::vector<TRGBAPixel>& Palette() const { return palette_; }
    // The entry of a pixel of the image counted whose alpha is above 0.
    int32_t IndexOf(const TRGBPixel& colour, uint8_t alpha) const;

private:
    // Sums over the pixels of a cell: the count, the alpha, and the colour
    // channels (blue, green, red) weighed by alpha.
    struct TCell {
        uint32_t Key = 0;
        int64_t Count = 0;
        int64_t Alpha = 0;
        std::array<int64_t, 3> Colour{};
        // Where the cell's pixels lie on average, colour by alpha first,
        // alpha last; a box is cut along one of these.
        std::array<double, 4> Place() const;
    };
    // cells_[Begin, End).
    struct TBox {
        size_t Begin = 0;
        size_t End = 0;
        double Spread = 0;
        int32_t WidestChannel = 0;
    };

    static uint32_t KeyOf(const TRGBPixel& colour, uint8_t alpha);
    void CountPixels(TQkBitmap& rgb, TQkBitmap& alpha);
    TBox Measured(size_t begin, size_t end) const;
    // False when the box's cells all lie in one place.
    bool Split(const TBox& box, TBox& low, TBox& high);
    TRGBAPixel MeanOf(const TBox& box) const;

    std::vector<TCell> cells_;
    std::unordered_map<uint32_t, int32_t> entryOfCell_;
    std::vector<TRGBAPixel> palette_;
};
