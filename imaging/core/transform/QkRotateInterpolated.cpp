// Rotation by inverse mapping with bilinear or bicubic interpolation. The
// image is sampled as if it had a border of three background pixels on
// every side; the rotated result loses that border again.

#include "imaging/core/transform/QkRotate.h"

#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/core/transform/QkThreadPool.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int32_t BackgroundBorder = 3;

// The source with its border: pixel (x, y) of the padded image, the
// background outside the image (and outside the border).
template <int Bytes>
class TPaddedSource {
public:
    TPaddedSource(const TQkRowTable& rows, int32_t width, int32_t height, const uint8_t* background)
        : FRows(rows), FWidth(width), FHeight(height), FBackground(background)
    {
        for (size_t i = 0; i < FBackgroundRun.size(); ++i)
            FBackgroundRun[i] = background[i % Bytes];
    }
    const uint8_t* Pixel(int32_t x, int32_t y) const
    {
        x -= BackgroundBorder;
        y -= BackgroundBorder;
        if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
            return FBackground;
        return FRows[y] + static_cast<ptrdiff_t>(x) * Bytes;
    }
    // Pixel (x, y) of the padded image where it is known to lie inside the
    // image.
    const uint8_t* Direct(int32_t x, int32_t y) const
    {
        return FRows[y - BackgroundBorder] + static_cast<ptrdiff_t>(x - BackgroundBorder) * Bytes;
    }
    // True when the `size` x `size` pixels from (x, y) on all lie inside the
    // image: they can then be read straight from its rows.
    bool Inside(int32_t x, int32_t y, int32_t size) const
    {
        return x >= BackgroundBorder && y >= BackgroundBorder && x + size <= FWidth + BackgroundBorder &&
            y + size <= FHeight + BackgroundBorder;
    }

    // True when the `size` x `size` pixels from (x, y) on all lie outside
    // the image.
    bool Outside(int32_t x, int32_t y, int32_t size) const
    {
        return x + size <= BackgroundBorder || y + size <= BackgroundBorder || x >= FWidth + BackgroundBorder ||
            y >= FHeight + BackgroundBorder;
    }
    // Four background pixels in a row.
    const uint8_t* BackgroundRun() const { return FBackgroundRun.data(); }

private:
    const TQkRowTable& FRows;
    int32_t FWidth;
    int32_t FHeight;
    const uint8_t* FBackground;
    std::array<uint8_t, 4 * Bytes> FBackgroundRun;
};

// Trunc and FloorInt for coordinates and sums, which stay far inside 32
// bits: the per-pixel calls would cost more than the sampling.
inline int32_t TruncInRange(double value) { return static_cast<int32_t>(value); }

inline int32_t FloorInRange(double value)
{
    const auto cut = static_cast<int32_t>(value);
    return cut > value ? cut - 1 : cut;
}

template <int Bytes>
void SampleBilinear(const TPaddedSource<Bytes>& source, double sx, double sy, uint8_t* out)
{
    const int32_t x0 = FloorInRange(sx);
    const int32_t y0 = FloorInRange(sy);
    const double fx = sx - x0;
    const double fy = sy - y0;
    const bool inside = source.Inside(x0, y0, 2);
    const uint8_t* p00 = inside ? source.Direct(x0, y0) : source.Pixel(x0, y0);
    const uint8_t* p10 = inside ? p00 + Bytes : source.Pixel(x0 + 1, y0);
    const uint8_t* p01 = inside ? source.Direct(x0, y0 + 1) : source.Pixel(x0, y0 + 1);
    const uint8_t* p11 = inside ? p01 + Bytes : source.Pixel(x0 + 1, y0 + 1);
    for (int c = 0; c < Bytes; ++c) {
        const double top = p00[c] + (p10[c] - p00[c]) * fx;
        const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
        out[c] = static_cast<uint8_t>(TruncInRange(top + (bottom - top) * fy));
    }
}

// Cubic convolution weights (a = -1) for the offsets -1, 0, 1 and 2, of
// one fraction or of a pixel's fraction in each lane.
template <class Fraction>
std::array<Fraction, 4> CubicWeights(Fraction f)
{
    return {-f * (1 - f) * (1 - f), 1 - 2 * f * f + f * f * f, f * (1 + f - f * f), -(1 - f) * f * f};
}

// The sum is rounded (half to even, as Round: nearbyint under the default
// rounding mode), as the resampling kernels round, so that a flat area
// keeps its value where the weights add up to a hair under 1; it is
// limited to 0..255: the ringing beside an edge may go below 0, and must
// stay dark.
template <int Bytes>
void SampleBicubic(const TPaddedSource<Bytes>& source, double sx, double sy, uint8_t* out)
{
    const int32_t x0 = TruncInRange(sx);
    const int32_t y0 = TruncInRange(sy);
    const std::array<double, 4> wx = CubicWeights(sx - x0);
    const std::array<double, 4> wy = CubicWeights(sy - y0);
    const bool inside = source.Inside(x0 - 1, y0 - 1, 4);
    std::array<double, Bytes> sums{};
    for (int32_t j = 0; j < 4; ++j) {
        const uint8_t* row = inside ? source.Direct(x0 - 1, y0 - 1 + j) : nullptr;
        for (int32_t i = 0; i < 4; ++i) {
            const uint8_t* pixel = inside ? row + i * Bytes : source.Pixel(x0 - 1 + i, y0 - 1 + j);
            const double weight = wx[i] * wy[j];
            for (int c = 0; c < Bytes; ++c)
                sums[c] += weight * pixel[c];
        }
    }
    for (int c = 0; c < Bytes; ++c)
        out[c] = static_cast<uint8_t>(std::clamp(std::nearbyint(sums[c]), 0.0, 255.0));
}

// Four neighbouring pixels of a row sampled side by side, a lane each, when
// the taps of each lie all inside the image or all outside it: every lane computes what
// SampleBicubic computes for its pixel, operation for operation (no fused
// multiply-add), so the bytes stay the same while the arithmetic runs on
// vectors.
static_assert(std::endian::native == std::endian::little, "pixel bytes are cut out of little-endian words");
using TLanes = double __attribute__((vector_size(4 * sizeof(double))));
using TIntLanes = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));
constexpr int32_t LaneCount = 4;

// The bytes of `Taps` neighbouring pixels from each lane's pointer on, a
// vector of lanes per byte: the run is read as whole words (none reaching
// past its end) and each byte is cut out of its word.
template <int Bytes, int Taps>
[[gnu::always_inline]] inline std::array<TIntLanes, Taps * Bytes>
TapLanes(const std::array<const uint8_t*, LaneCount>& runs)
{
    constexpr int RunBytes = Taps * Bytes;
    constexpr int WordBytes = std::min(RunBytes, 4);
    constexpr int Words = (RunBytes + 3) / 4;
    const auto wordStart = [](int m) { return std::min(4 * m, RunBytes - WordBytes); };
    std::array<std::array<int32_t, LaneCount>, Words> lanes{};
    for (int32_t k = 0; k < LaneCount; ++k)
        for (int m = 0; m < Words; ++m)
            std::memcpy(&lanes[m][k], runs[k] + wordStart(m), WordBytes);
    std::array<TIntLanes, Words> words;
    for (int m = 0; m < Words; ++m)
        words[m] = TIntLanes{lanes[m][0], lanes[m][1], lanes[m][2], lanes[m][3]};
    std::array<TIntLanes, RunBytes> bytes;
    for (int at = 0; at < RunBytes; ++at) {
        const int m = std::min(at / 4, Words - 1);
        bytes[at] = (words[m] >> (8 * (at - wordStart(m)))) & 0xFF;
    }
    return bytes;
}

// Where the taps of each lane start, whether they all lie outside the
// image, and the fractions the weights come from. Vectors are built from
// whole scalars: writing single lanes in place would go through memory.
struct TLanePlaces {
    std::array<int32_t, LaneCount> X;
    std::array<int32_t, LaneCount> Y;
    std::array<bool, LaneCount> Outside;
    TLanes FractionX;
    TLanes FractionY;
};

// `cut` gives the whole part of a position; the `size` x `size` taps start
// `before` pixels before it. False when some lane's taps straddle the
// image's edge.
template <int Bytes, class Cut>
[[gnu::always_inline]] inline bool PlaceLanes(const TPaddedSource<Bytes>& source, const double* sx, const double* sy,
                                              Cut cut, int32_t before, int32_t size, TLanePlaces& places)
{
    std::array<double, LaneCount> fractionX;
    std::array<double, LaneCount> fractionY;
    for (int32_t k = 0; k < LaneCount; ++k) {
        const int32_t x = cut(sx[k]);
        const int32_t y = cut(sy[k]);
        places.X[k] = x - before;
        places.Y[k] = y - before;
        places.Outside[k] = source.Outside(x - before, y - before, size);
        if (!places.Outside[k] && !source.Inside(x - before, y - before, size))
            return false;
        fractionX[k] = sx[k] - x;
        fractionY[k] = sy[k] - y;
    }
    places.FractionX = TLanes{fractionX[0], fractionX[1], fractionX[2], fractionX[3]};
    places.FractionY = TLanes{fractionY[0], fractionY[1], fractionY[2], fractionY[3]};
    return true;
}

// Four neighbouring pixels of a row sampled bilinearly side by side, as
// SampleBicubicLanes below does bicubically.
template <int Bytes>
[[gnu::always_inline]] inline bool SampleBilinearLanes(const TPaddedSource<Bytes>& source, const double* sx,
                                                       const double* sy, uint8_t* out)
{
    TLanePlaces places{};
    if (!PlaceLanes(source, sx, sy, FloorInRange, 0, 2, places))
        return false;
    std::array<const uint8_t*, LaneCount> top;
    std::array<const uint8_t*, LaneCount> bottom;
    for (int32_t k = 0; k < LaneCount; ++k) {
        const bool outside = places.Outside[k];
        top[k] = outside ? source.BackgroundRun() : source.Direct(places.X[k], places.Y[k]);
        bottom[k] = outside ? source.BackgroundRun() : source.Direct(places.X[k], places.Y[k] + 1);
    }
    const std::array<TIntLanes, 2 * Bytes> up = TapLanes<Bytes, 2>(top);
    const std::array<TIntLanes, 2 * Bytes> down = TapLanes<Bytes, 2>(bottom);
    for (int c = 0; c < Bytes; ++c) {
        const TLanes upper = __builtin_convertvector(up[c], TLanes) +
            __builtin_convertvector(up[Bytes + c] - up[c], TLanes) * places.FractionX;
        const TLanes lower = __builtin_convertvector(down[c], TLanes) +
            __builtin_convertvector(down[Bytes + c] - down[c], TLanes) * places.FractionX;
        const TIntLanes values = __builtin_convertvector(upper + (lower - upper) * places.FractionY, TIntLanes);
        for (int32_t k = 0; k < LaneCount; ++k)
            out[k * Bytes + c] = static_cast<uint8_t>(values[k]);
    }
    return true;
}

template <int Bytes>
[[gnu::always_inline]] inline bool SampleBicubicLanes(const TPaddedSource<Bytes>& source, const double* sx,
                                                      const double* sy, uint8_t* out)
{
    TLanePlaces places{};
    if (!PlaceLanes(source, sx, sy, TruncInRange, 1, 4, places))
        return false;
    const std::array<TLanes, 4> wx = CubicWeights(places.FractionX);
    const std::array<TLanes, 4> wy = CubicWeights(places.FractionY);
    std::array<TLanes, Bytes> sums{};
    for (int32_t j = 0; j < 4; ++j) {
        std::array<const uint8_t*, LaneCount> runs;
        for (int32_t k = 0; k < LaneCount; ++k)
            runs[k] = places.Outside[k] ? source.BackgroundRun() : source.Direct(places.X[k], places.Y[k] + j);
        const std::array<TIntLanes, 4 * Bytes> bytes = TapLanes<Bytes, 4>(runs);
        for (int32_t i = 0; i < 4; ++i) {
            const TLanes weight = wx[i] * wy[j];
            for (int c = 0; c < Bytes; ++c) {
                sums[c] += weight * __builtin_convertvector(bytes[i * Bytes + c], TLanes);
            }
        }
    }
    for (int c = 0; c < Bytes; ++c)
        for (int32_t k = 0; k < LaneCount; ++k)
            out[k * Bytes + c] = static_cast<uint8_t>(std::clamp(std::nearbyint(sums[c][k]), 0.0, 255.0));
    return true;
}

// The source position of each destination pixel.
struct TInverseRotation {
    double Cosine;
    double Sine;
    double CentreX;
    double CentreY;
    double TurnedCentreX;
    double TurnedCentreY;
};

// Destination pixels left .. right - 1 of row y.
template <int Bytes>
[[gnu::always_inline]] inline void InterpolateRun(const TPaddedSource<Bytes>& source, const TInverseRotation& r,
                                                  uint8_t mode, int32_t y, int32_t left, int32_t right, uint8_t* row)
{
    const double dy = y + BackgroundBorder - r.TurnedCentreY;
    std::array<double, LaneCount> sx;
    std::array<double, LaneCount> sy;
    int32_t x = left;
    while (x < right) {
        int32_t count = std::min(LaneCount, right - x);
        for (int32_t k = 0; k < count; ++k) {
            const double dx = x + k + BackgroundBorder - r.TurnedCentreX;
            sx[k] = dx * r.Cosine - dy * r.Sine + r.CentreX;
            sy[k] = dx * r.Sine + dy * r.Cosine + r.CentreY;
        }
        uint8_t* out = row + static_cast<ptrdiff_t>(x) * Bytes;
        if (count == LaneCount &&
            (mode == 1 ? SampleBilinearLanes(source, sx.data(), sy.data(), out)
                       : SampleBicubicLanes(source, sx.data(), sy.data(), out))) {
            x += LaneCount;
            continue;
        }
        for (int32_t k = 0; k < count; ++k, out += Bytes) {
            if (mode == 1)
                SampleBilinear(source, sx[k], sy[k], out);
            else
                SampleBicubic(source, sx[k], sy[k], out);
        }
        x += count;
    }
}

template <int Bytes>
void InterpolateRows(const TPaddedSource<Bytes>& source, const TInverseRotation& r, uint8_t mode, int32_t top,
                     int32_t bottom, int32_t width, const TQkRowTable& to)
{
    for (int32_t y = top; y < bottom; ++y)
        InterpolateRun(source, r, mode, y, 0, width, to[y]);
}

// The same on AVX2 vectors where the processor has them: the same
// operations, four lanes at once.
template <int Bytes>
[[gnu::target("avx2")]] void InterpolateRowsAvx2(const TPaddedSource<Bytes>& source, const TInverseRotation& r,
                                                 uint8_t mode, int32_t top, int32_t bottom, int32_t width,
                                                 const TQkRowTable& to)
{
    for (int32_t y = top; y < bottom; ++y)
        InterpolateRun(source, r, mode, y, 0, width, to[y]);
}

template <int Bytes>
bool RotateInterpolated(TQkBitmap& bitmap, const uint8_t* background, uint8_t mode, TObject* sender,
                        const TQkProgressEvent* onProgress, double angle)
{
    if ((mode != 1 && mode != 2) || bitmap.IsEmpty())
        return true;
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    const double paddedWidth = width + 2 * BackgroundBorder;
    const double paddedHeight = height + 2 * BackgroundBorder;
    const double theta = angle * std::numbers::pi / 180;
    const double cosine = std::cos(theta);
    const double sine = std::sin(theta);
    const int64_t turnedWidth = Round(std::fabs(sine) * (paddedHeight - 1) + std::fabs(cosine) * (paddedWidth - 1));
    const int64_t turnedHeight = Round(std::fabs(cosine) * (paddedHeight - 1) + std::fabs(sine) * (paddedWidth - 1));
    const int64_t rotatedWidth = std::max<int64_t>(turnedWidth - 2 * BackgroundBorder, 1);
    const int64_t rotatedHeight = std::max<int64_t>(turnedHeight - 2 * BackgroundBorder, 1);
    if (!WithinBitmapLimit(rotatedWidth, rotatedHeight))
        return false;
    TQkBitmap rotated;
    rotated.SetLocation(bitmap.TakeOverLocation());
    if (!rotated.Allocate(static_cast<int32_t>(rotatedWidth), static_cast<int32_t>(rotatedHeight),
                          bitmap.GetPixelFormat()))
        return false;
    bitmap.CopyPaletteTo(&rotated);
    {
        const TQkRowTable rows(bitmap, qkaRead);
        const TQkRowTable to(rotated, qkaWrite);
        const TPaddedSource<Bytes> source(rows, width, height, background);
        const TInverseRotation r{cosine,
                                 sine,
                                 (paddedWidth - 1) / 2,
                                 (paddedHeight - 1) / 2,
                                 (turnedWidth - 1) / 2.0,
                                 (turnedHeight - 1) / 2.0};
        TQkProgressReporter progress(sender, onProgress);
        const auto outWidth = static_cast<int32_t>(rotatedWidth);
        const auto outHeight = static_cast<int32_t>(rotatedHeight);
        const bool avx2 = __builtin_cpu_supports("avx2");
        // Destination rows are independent: each worker takes a span of
        // them; the calling thread's share stands for the progress of all.
        RunOnRowSpans(outHeight, WorkersForPixels(rotatedWidth * rotatedHeight),
                      [&](const TRowSpan& span, int32_t index) {
                          const double scale = static_cast<double>(outHeight) / span.Count;
                          for (int32_t y = span.First; y < span.First + span.Count; ++y) {
                              if (avx2)
                                  InterpolateRowsAvx2(source, r, mode, y, y + 1, outWidth, to);
                              else
                                  InterpolateRows(source, r, mode, y, y + 1, outWidth, to);
                              if (index == 0)
                                  progress.Report((y * scale + BackgroundBorder) * 100.0 / turnedHeight);
                          }
                      });
    }
    bitmap.TakeOverImage(rotated);
    return true;
}

} // namespace

bool RotateRGBInterpolated(TQkBitmap& bitmap, TColor background, uint8_t mode, TObject* sender,
                           const TQkProgressEvent& onProgress, double angle)
{
    if (!std::isfinite(angle))
        return false;
    if (bitmap.GetPixelFormat() != qk24RGB)
        return true;
    const TRGBPixel pixel = ColorToRGBPixel(background);
    const uint8_t bytes[3] = {pixel.b, pixel.g, pixel.r};
    return RotateInterpolated<3>(bitmap, bytes, mode, sender, &onProgress, angle);
}

bool RotateGrayInterpolated(TQkBitmap& bitmap, uint8_t background, uint8_t mode, double angle)
{
    if (!std::isfinite(angle))
        return false;
    if (QkBytesPerPixel(bitmap.GetPixelFormat()) != 1)
        return true;
    return RotateInterpolated<1>(bitmap, &background, mode, nullptr, nullptr, angle);
}
