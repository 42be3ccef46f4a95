// Rotation by inverse mapping with bilinear or bicubic interpolation. The
// image is sampled as if it had a border of three background pixels on
// every side; the rotated result loses that border again.

#include "imaging/core/transform/QkRotate.h"

#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/core/transform/QkThreadPool.h"
#include "platform/core/InstructionSets.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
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

    // Four background pixels in a row.
    const uint8_t* BackgroundRun() const { return FBackgroundRun.data(); }
    // `count` pixels from `to` on take the background.
    void FillBackground(uint8_t* to, int32_t count) const
    {
        for (; count >= 4; count -= 4, to += 4 * Bytes)
            std::memcpy(to, FBackgroundRun.data(), 4 * Bytes);
        for (; count > 0; --count, to += Bytes)
            std::memcpy(to, FBackground, Bytes);
    }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

private:
    const TQkRowTable& FRows;
    int32_t FWidth;
    int32_t FHeight;
    const uint8_t* FBackground;
    std::array<uint8_t, 4 * Bytes> FBackgroundRun;
};

// FloorInt for coordinates, which stay far inside 32 bits: the per-pixel
// calls would cost more than the sampling.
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

// ---- Colours weighted by alpha: blue, green, red and alpha pixels ----

// The taps' alphas are all one: weighting by them changes nothing, and
// the colours interpolate as without alpha, to the last bit.
template <size_t Taps>
bool SameAlpha(const std::array<const uint8_t*, Taps>& taps)
{
    return std::all_of(taps.begin(), taps.end(), [&](const uint8_t* tap) { return tap[3] == taps[0][3]; });
}

// As SampleBilinear, each tap's colour weighted by its alpha; the alpha
// comes out as SampleBilinear gives it. The weighted quotient is rounded,
// not cut: a flat colour's quotient may fall a hair short of it. A pixel
// only transparent taps reach interpolates its colours plainly.
void SampleBilinearWeighted(const TPaddedSource<4>& source, double sx, double sy, uint8_t* out)
{
    const int32_t x0 = FloorInRange(sx);
    const int32_t y0 = FloorInRange(sy);
    const double fx = sx - x0;
    const double fy = sy - y0;
    const std::array<const uint8_t*, 4> taps = {source.Pixel(x0, y0), source.Pixel(x0 + 1, y0),
                                                source.Pixel(x0, y0 + 1), source.Pixel(x0 + 1, y0 + 1)};
    const auto lerp = [&](double p00, double p10, double p01, double p11) {
        const double top = p00 + (p10 - p00) * fx;
        const double bottom = p01 + (p11 - p01) * fx;
        return top + (bottom - top) * fy;
    };
    const double alpha = lerp(taps[0][3], taps[1][3], taps[2][3], taps[3][3]);
    const bool plain = SameAlpha(taps) || !(alpha > 0);
    for (int c = 0; c < 3; ++c) {
        const auto weighted = [&](int32_t n) { return double(taps[n][3]) * taps[n][c]; };
        out[c] = plain ? static_cast<uint8_t>(TruncInRange(lerp(taps[0][c], taps[1][c], taps[2][c], taps[3][c])))
                       : static_cast<uint8_t>(std::nearbyint(
                             std::clamp(lerp(weighted(0), weighted(1), weighted(2), weighted(3)) / alpha, 0.0, 255.0)));
    }
    out[3] = static_cast<uint8_t>(TruncInRange(alpha));
}

// As SampleBicubic, weighted alike.
void SampleBicubicWeighted(const TPaddedSource<4>& source, double sx, double sy, uint8_t* out)
{
    const int32_t x0 = TruncInRange(sx);
    const int32_t y0 = TruncInRange(sy);
    const std::array<double, 4> wx = CubicWeights(sx - x0);
    const std::array<double, 4> wy = CubicWeights(sy - y0);
    std::array<const uint8_t*, 16> taps;
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4; ++i)
            taps[4 * j + i] = source.Pixel(x0 - 1 + i, y0 - 1 + j);
    std::array<double, 4> sums{};
    std::array<double, 3> weighted{};
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4; ++i) {
            const uint8_t* pixel = taps[4 * j + i];
            const double weight = wx[i] * wy[j];
            for (int c = 0; c < 4; ++c)
                sums[c] += weight * pixel[c];
            for (int c = 0; c < 3; ++c)
                weighted[c] += weight * pixel[3] * pixel[c];
        }
    const double alpha = sums[3];
    const bool plain = SameAlpha(taps) || !(alpha > 0);
    for (int c = 0; c < 4; ++c) {
        const double value = c < 3 && !plain ? weighted[c] / alpha : sums[c];
        out[c] = static_cast<uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
    }
}

// Four neighbouring pixels of a row sampled side by side, a lane each: every
// lane computes what SampleBilinear or SampleBicubic computes for its pixel,
// operation for operation (no fused multiply-add), so the bytes stay the
// same while the arithmetic runs on vectors.
static_assert(std::endian::native == std::endian::little, "pixel bytes are cut out of little-endian words");
using TLanes = double __attribute__((vector_size(4 * sizeof(double))));
using TIntLanes = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));
using TByteVector = uint8_t __attribute__((vector_size(16)));
using TWordVector = uint16_t __attribute__((vector_size(16)));
using TQuadVector = uint64_t __attribute__((vector_size(16)));
constexpr int32_t LaneCount = 4;

// The conversions between lanes of doubles and of integers, for each
// instruction set: GCC 12 splits an int-to-double conversion of four lanes
// into halves even where AVX converts them at once, and neither compiler
// has a vector form of nearbyint. Rounded rounds as nearbyint does under the
// default rounding mode (to nearest, half to even) and needs the values
// within 32 bits.
struct TBaselineSet {
    [[gnu::always_inline]] static TLanes ToLanes(TIntLanes values) { return __builtin_convertvector(values, TLanes); }
    [[gnu::always_inline]] static TIntLanes Rounded(TLanes values)
    {
        const __m128i low = _mm_cvtpd_epi32(reinterpret_cast<__m128d>(__builtin_shufflevector(values, values, 0, 1)));
        const __m128i high = _mm_cvtpd_epi32(reinterpret_cast<__m128d>(__builtin_shufflevector(values, values, 2, 3)));
        return reinterpret_cast<TIntLanes>(_mm_unpacklo_epi64(low, high));
    }
};

#if defined(__clang__)
// Clang converts whole AVX vectors from the generic conversions by itself,
// and refuses a call that passes them from a function not built for AVX.
using TAvx2Set = TBaselineSet;
#else
struct TAvx2Set {
    [[gnu::target("avx2")]] static TLanes ToLanes(TIntLanes values)
    {
        return reinterpret_cast<TLanes>(_mm256_cvtepi32_pd(reinterpret_cast<__m128i>(values)));
    }
    [[gnu::target("avx2")]] static TIntLanes Rounded(TLanes values)
    {
        return reinterpret_cast<TIntLanes>(_mm256_cvtpd_epi32(reinterpret_cast<__m256d>(values)));
    }
};
#endif

// True when every lane of a comparison's result is set.
[[gnu::always_inline]] inline bool AllLanes(TIntLanes mask)
{
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) == (1 << LaneCount) - 1;
}

template <class Word>
[[gnu::always_inline]] inline uint64_t LoadWord(const uint8_t* bytes)
{
    Word word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

// `Count` bytes from `bytes` on, zero above them; nothing past them is read.
// Loaded as whole words: a word assembled in memory from narrower stores
// would stall the load that reads it back.
template <int Count>
[[gnu::always_inline]] inline uint64_t LoadBytes(const uint8_t* bytes)
{
    if constexpr (Count == 8)
        return LoadWord<uint64_t>(bytes);
    else if constexpr (Count == 4)
        return LoadWord<uint32_t>(bytes);
    else if constexpr (Count == 2)
        return LoadWord<uint16_t>(bytes);
    else if constexpr (Count == 1)
        return bytes[0];
    else {
        constexpr int low = std::bit_floor(static_cast<unsigned>(Count));
        return LoadBytes<low>(bytes) | LoadBytes<Count - low>(bytes + low) << (8 * low);
    }
}

// A run of `Count` bytes (at most 16) at the start of a vector.
template <int Count>
[[gnu::always_inline]] inline TByteVector LoadRun(const uint8_t* bytes)
{
    if constexpr (Count > 8)
        return reinterpret_cast<TByteVector>(TQuadVector{LoadBytes<8>(bytes), LoadBytes<Count - 8>(bytes + 8)});
    else
        return reinterpret_cast<TByteVector>(TQuadVector{LoadBytes<Count>(bytes), 0});
}

// Two vectors' low or high halves, interleaved element by element.
[[gnu::always_inline]] inline TByteVector LowBytes(TByteVector a, TByteVector b)
{
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}

[[gnu::always_inline]] inline TByteVector HighBytes(TByteVector a, TByteVector b)
{
    return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}

[[gnu::always_inline]] inline TWordVector LowWords(TWordVector a, TWordVector b)
{
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}

[[gnu::always_inline]] inline TWordVector HighWords(TWordVector a, TWordVector b)
{
    return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}

// Byte b of each lane's vector, as the lanes of element b: a transpose
// through interleaves, which every x86-64 processor has. The elements a
// caller leaves unused cost nothing once inlined.
[[gnu::always_inline]] inline std::array<TIntLanes, 16> LaneBytes(const std::array<TByteVector, LaneCount>& vectors)
{
    const std::array<TByteVector, 2> firstPair{LowBytes(vectors[0], vectors[1]), HighBytes(vectors[0], vectors[1])};
    const std::array<TByteVector, 2> secondPair{LowBytes(vectors[2], vectors[3]), HighBytes(vectors[2], vectors[3])};
    std::array<TIntLanes, 16> bytes;
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
        const auto first = reinterpret_cast<TWordVector>(firstPair[half]);
        const auto second = reinterpret_cast<TWordVector>(secondPair[half]);
        // Four byte places each, a 32-bit element per place holding that
        // byte of the four lanes.
        const std::array<TByteVector, 2> quads{reinterpret_cast<TByteVector>(LowWords(first, second)),
                                               reinterpret_cast<TByteVector>(HighWords(first, second))};
#pragma GCC unroll 2
        for (int q = 0; q < 2; ++q) {
            const std::array<TWordVector, 2> words{reinterpret_cast<TWordVector>(LowBytes(quads[q], TByteVector{})),
                                                   reinterpret_cast<TWordVector>(HighBytes(quads[q], TByteVector{}))};
#pragma GCC unroll 2
            for (int w = 0; w < 2; ++w) {
                const int at = 8 * half + 4 * q + 2 * w;
                bytes[at] = reinterpret_cast<TIntLanes>(LowWords(words[w], TWordVector{}));
                bytes[at + 1] = reinterpret_cast<TIntLanes>(HighWords(words[w], TWordVector{}));
            }
        }
    }
    return bytes;
}

// The lanes' bytes, each value within 0..255, written as four pixels.
template <int Bytes>
[[gnu::always_inline]] inline void StoreLanes(const std::array<TIntLanes, Bytes>& values, uint8_t* out)
{
    static_assert(Bytes == 1 || Bytes == 3);
    if constexpr (Bytes == 1) {
        const auto bytes = reinterpret_cast<TByteVector>(values[0]);
        const auto pixels = reinterpret_cast<TIntLanes>(
            __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        const auto word = static_cast<uint32_t>(pixels[0]);
        std::memcpy(out, &word, sizeof(word));
    } else {
        const TByteVector blueGreen =
            __builtin_shufflevector(reinterpret_cast<TByteVector>(values[0]), reinterpret_cast<TByteVector>(values[1]),
                                    0, 16, 0, 4, 20, 0, 8, 24, 0, 12, 28, 0, 0, 0, 0, 0);
        const TByteVector pixels = __builtin_shufflevector(blueGreen, reinterpret_cast<TByteVector>(values[2]), 0, 1,
                                                           16, 3, 4, 20, 6, 7, 24, 9, 10, 28, 12, 13, 14, 15);
        const uint64_t low = reinterpret_cast<TQuadVector>(pixels)[0];
        const auto high = static_cast<uint32_t>(reinterpret_cast<TIntLanes>(pixels)[2]);
        std::memcpy(out, &low, sizeof(low));
        std::memcpy(out + sizeof(low), &high, sizeof(high));
    }
}

// Where the taps of each lane start, which lanes have all their taps
// outside the image, whether some lane's taps straddle its edge, and the
// fractions the weights come from.
struct TLanePlaces {
    TIntLanes X;
    TIntLanes Y;
    TIntLanes Outside;
    bool Straddles;
    TLanes FractionX;
    TLanes FractionY;
};

// The whole part of each position: cut toward zero, or (`Floor`) rounded
// down as FloorInRange does.
template <class Set, bool Floor>
[[gnu::always_inline]] inline TLanes WholeLanes(TLanes positions)
{
    const TLanes cut = Set::ToLanes(__builtin_convertvector(positions, TIntLanes));
    if constexpr (Floor)
        return cut > positions ? cut - 1 : cut;
    else
        return cut;
}

// The `Size` x `Size` taps of each lane start `Before` pixels before the
// whole part of its position.
template <int Bytes, class Set, bool Floor, int32_t Before, int32_t Size>
[[gnu::always_inline]] inline TLanePlaces PlaceLanes(const TPaddedSource<Bytes>& source, TLanes sx, TLanes sy)
{
    const TLanes wholeX = WholeLanes<Set, Floor>(sx);
    const TLanes wholeY = WholeLanes<Set, Floor>(sy);
    const TIntLanes x = __builtin_convertvector(wholeX, TIntLanes) - Before;
    const TIntLanes y = __builtin_convertvector(wholeY, TIntLanes) - Before;
    const int32_t right = source.Width() + BackgroundBorder;
    const int32_t bottom = source.Height() + BackgroundBorder;
    const TIntLanes inside =
        (x >= BackgroundBorder) & (y >= BackgroundBorder) & (x + Size <= right) & (y + Size <= bottom);
    const TIntLanes outside =
        (x + Size <= BackgroundBorder) | (y + Size <= BackgroundBorder) | (x >= right) | (y >= bottom);
    return {x, y, outside, !AllLanes(inside | outside), sx - wholeX, sy - wholeY};
}

// The `Taps` taps of each lane from tap row `j` on in `Rows` rows, row r
// from byte 8 r of the lane's vector on: read as whole runs from the image,
// or from the background's run for a lane all outside it, while no lane's
// taps straddle the image's edge; one by one where some do.
template <int Bytes, int Taps, int Rows>
[[gnu::always_inline]] inline std::array<TByteVector, LaneCount> LoadTapRuns(const TPaddedSource<Bytes>& source,
                                                                             const TLanePlaces& places, int32_t j)
{
    static_assert(Rows == 1 || Taps * Bytes <= 8, "rows of taps lie in the halves of a vector");
    std::array<TByteVector, LaneCount> runs;
    if (places.Straddles) [[unlikely]] {
        for (int32_t k = 0; k < LaneCount; ++k) {
            std::array<uint8_t, sizeof(TByteVector)> run{};
            for (int32_t r = 0; r < Rows; ++r)
                for (int32_t i = 0; i < Taps; ++i)
                    std::memcpy(run.data() + 8 * r + i * Bytes, source.Pixel(places.X[k] + i, places.Y[k] + j + r),
                                Bytes);
            std::memcpy(&runs[k], run.data(), run.size());
        }
        return runs;
    }
    const auto start = [&](int32_t k, int32_t row) {
        return places.Outside[k] ? source.BackgroundRun() : source.Direct(places.X[k], places.Y[k] + row);
    };
#pragma GCC unroll 4
    for (int32_t k = 0; k < LaneCount; ++k) {
        if constexpr (Rows == 1)
            runs[k] = LoadRun<Taps * Bytes>(start(k, j));
        else
            runs[k] = reinterpret_cast<TByteVector>(
                TQuadVector{LoadBytes<Taps * Bytes>(start(k, j)), LoadBytes<Taps * Bytes>(start(k, j + 1))});
    }
    return runs;
}

template <int Bytes, class Set>
[[gnu::always_inline]] inline void SampleBilinearLanes(const TPaddedSource<Bytes>& source, const TLanePlaces& places,
                                                       uint8_t* out)
{
    // The upper pair of taps from byte 0 on, the lower pair from byte 8 on.
    const std::array<TIntLanes, 16> bytes = LaneBytes(LoadTapRuns<Bytes, 2, 2>(source, places, 0));
    std::array<TIntLanes, Bytes> values;
    for (int c = 0; c < Bytes; ++c) {
        const TLanes upper = Set::ToLanes(bytes[c]) + Set::ToLanes(bytes[Bytes + c] - bytes[c]) * places.FractionX;
        const TLanes lower =
            Set::ToLanes(bytes[8 + c]) + Set::ToLanes(bytes[8 + Bytes + c] - bytes[8 + c]) * places.FractionX;
        values[c] = __builtin_convertvector(upper + (lower - upper) * places.FractionY, TIntLanes);
    }
    StoreLanes<Bytes>(values, out);
}

template <int Bytes, class Set>
[[gnu::always_inline]] inline void SampleBicubicLanes(const TPaddedSource<Bytes>& source, const TLanePlaces& places,
                                                      uint8_t* out)
{
    const std::array<TLanes, 4> wx = CubicWeights(places.FractionX);
    const std::array<TLanes, 4> wy = CubicWeights(places.FractionY);
    std::array<TLanes, Bytes> sums{};
#pragma GCC unroll 4
    for (int32_t j = 0; j < 4; ++j) {
        const std::array<TIntLanes, 16> bytes = LaneBytes(LoadTapRuns<Bytes, 4, 1>(source, places, j));
#pragma GCC unroll 4
        for (int32_t i = 0; i < 4; ++i) {
            const TLanes weight = wx[i] * wy[j];
#pragma GCC unroll 3
            for (int c = 0; c < Bytes; ++c)
                sums[c] += weight * Set::ToLanes(bytes[i * Bytes + c]);
        }
    }
    std::array<TIntLanes, Bytes> values;
    for (int c = 0; c < Bytes; ++c) {
        const TIntLanes rounded = Set::Rounded(sums[c]);
        const TIntLanes floored = rounded < 0 ? 0 : rounded;
        values[c] = floored > 255 ? 255 : floored;
    }
    StoreLanes<Bytes>(values, out);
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

// Columns First .. Last - 1 of a destination row hold every pixel whose taps
// may reach the image: beyond them each source position lies more than two
// pixels past where the widest taps (bicubic's) still reach, so all taps
// take the background, and so does the pixel, exactly: its weights add up
// to 1 within far less than half a unit.
struct TColumns {
    int32_t First;
    int32_t Last;
};

TColumns CoveredColumns(const TInverseRotation& r, double dy, int32_t width, int32_t sourceWidth, int32_t sourceHeight)
{
    constexpr double margin = 2;
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    // The position along one axis is start + slope * x for column x.
    const auto within = [&](double start, double slope, double least, double most) {
        if (std::fabs(slope) < 1e-9) {
            if (start < least || start > most)
                low = std::numeric_limits<double>::infinity();
            return;
        }
        const double a = (least - start) / slope;
        const double b = (most - start) / slope;
        low = std::max(low, std::min(a, b));
        high = std::min(high, std::max(a, b));
    };
    // Bicubic taps reach the image for positions from 1 to under its width
    // (or height) + 4 in the padded image, bilinear ones within that.
    const double dx = BackgroundBorder - r.TurnedCentreX;
    within(dx * r.Cosine - dy * r.Sine + r.CentreX, r.Cosine, 1 - margin, sourceWidth + 4 + margin);
    within(dx * r.Sine + dy * r.Cosine + r.CentreY, r.Sine, 1 - margin, sourceHeight + 4 + margin);
    if (!(low <= high))
        return {0, 0};
    const auto first = static_cast<int32_t>(std::clamp(std::floor(low), 0.0, static_cast<double>(width)));
    const auto last =
        static_cast<int32_t>(std::clamp(std::ceil(high) + 1, static_cast<double>(first), static_cast<double>(width)));
    return {first, last};
}

template <int Bytes, int Mode>
void SamplePixel(const TPaddedSource<Bytes>& source, double sx, double sy, uint8_t* out)
{
    if constexpr (Mode == 1)
        SampleBilinear(source, sx, sy, out);
    else
        SampleBicubic(source, sx, sy, out);
}

// Destination row y.
template <int Bytes, int Mode, class Set>
[[gnu::always_inline]] inline void InterpolateRow(const TPaddedSource<Bytes>& source, const TInverseRotation& r,
                                                  int32_t y, int32_t width, uint8_t* row)
{
    const double dy = y + BackgroundBorder - r.TurnedCentreY;
    const TColumns columns = CoveredColumns(r, dy, width, source.Width(), source.Height());
    source.FillBackground(row, columns.First);
    source.FillBackground(row + static_cast<ptrdiff_t>(columns.Last) * Bytes, width - columns.Last);
    const TLanes steps{0, 1, 2, 3};
    int32_t x = columns.First;
    for (; x + LaneCount <= columns.Last; x += LaneCount) {
        const TLanes dx = (x + BackgroundBorder + steps) - r.TurnedCentreX;
        const TLanes sx = dx * r.Cosine - dy * r.Sine + r.CentreX;
        const TLanes sy = dx * r.Sine + dy * r.Cosine + r.CentreY;
        uint8_t* out = row + static_cast<ptrdiff_t>(x) * Bytes;
        // Bilinear taps are 2 x 2 from the position rounded down, bicubic
        // ones 4 x 4 from a pixel before the position cut toward zero.
        const TLanePlaces places = Mode == 1 ? PlaceLanes<Bytes, Set, true, 0, 2>(source, sx, sy)
                                             : PlaceLanes<Bytes, Set, false, 1, 4>(source, sx, sy);
        if (AllLanes(places.Outside))
            source.FillBackground(out, LaneCount);
        else if constexpr (Mode == 1)
            SampleBilinearLanes<Bytes, Set>(source, places, out);
        else
            SampleBicubicLanes<Bytes, Set>(source, places, out);
    }
    for (; x < columns.Last; ++x) {
        const double dx = x + BackgroundBorder - r.TurnedCentreX;
        SamplePixel<Bytes, Mode>(source, dx * r.Cosine - dy * r.Sine + r.CentreX,
                                 dx * r.Sine + dy * r.Cosine + r.CentreY, row + static_cast<ptrdiff_t>(x) * Bytes);
    }
}

// Destination row y of blue, green, red and alpha pixels, weighted, one
// pixel at a time.
template <int Mode>
void InterpolateWeightedRow(const TPaddedSource<4>& source, const TInverseRotation& r, int32_t y, int32_t width,
                            uint8_t* row)
{
    const double dy = y + BackgroundBorder - r.TurnedCentreY;
    const TColumns columns = CoveredColumns(r, dy, width, source.Width(), source.Height());
    source.FillBackground(row, columns.First);
    source.FillBackground(row + static_cast<ptrdiff_t>(columns.Last) * 4, width - columns.Last);
    for (int32_t x = columns.First; x < columns.Last; ++x) {
        const double dx = x + BackgroundBorder - r.TurnedCentreX;
        const double sx = dx * r.Cosine - dy * r.Sine + r.CentreX;
        const double sy = dx * r.Sine + dy * r.Cosine + r.CentreY;
        if constexpr (Mode == 1)
            SampleBilinearWeighted(source, sx, sy, row + static_cast<ptrdiff_t>(x) * 4);
        else
            SampleBicubicWeighted(source, sx, sy, row + static_cast<ptrdiff_t>(x) * 4);
    }
}

template <int Bytes, int Mode>
void InterpolateRowBaseline(const TPaddedSource<Bytes>& source, const TInverseRotation& r, int32_t y, int32_t width,
                            uint8_t* row)
{
    InterpolateRow<Bytes, Mode, TBaselineSet>(source, r, y, width, row);
}

// The same on AVX2 vectors where the processor has them: the same
// operations, four lanes at once.
template <int Bytes, int Mode>
[[gnu::target("avx2")]] void InterpolateRowAvx2(const TPaddedSource<Bytes>& source, const TInverseRotation& r,
                                                int32_t y, int32_t width, uint8_t* row)
{
    InterpolateRow<Bytes, Mode, TAvx2Set>(source, r, y, width, row);
}

template <int Bytes>
using TInterpolateRow = void (*)(const TPaddedSource<Bytes>& source, const TInverseRotation& r, int32_t y,
                                 int32_t width, uint8_t* row);

// The row sampler of a mode, for the widest set the kernels may take; the
// weighted pixels' one.
template <int Bytes>
TInterpolateRow<Bytes> RowSampler(uint8_t mode)
{
    if constexpr (Bytes == 4) {
        return mode == 1 ? InterpolateWeightedRow<1> : InterpolateWeightedRow<2>;
    } else {
        const bool avx2 = KernelsMayUse(TInstructionSet::Avx2);
        if (mode == 1)
            return avx2 ? InterpolateRowAvx2<Bytes, 1> : InterpolateRowBaseline<Bytes, 1>;
        return avx2 ? InterpolateRowAvx2<Bytes, 2> : InterpolateRowBaseline<Bytes, 2>;
    }
}

// A side of the turned padded image, from the side it starts along and the
// one across it (absolute cosine and sine). The span between the padded
// image's outer pixel centres, turned, falls a pixel short of the turned
// image's own extent near the axes (an angle that rounds to 0 lost a column
// and a row of the image), so the side is never less than that extent, as
// the other modes size it, and the border.
int64_t TurnedSide(double cosine, double sine, int32_t along, int32_t across)
{
    const double span = cosine * (along + 2 * BackgroundBorder - 1) + sine * (across + 2 * BackgroundBorder - 1);
    return std::max(Round(span), Round(cosine * along + sine * across) + 2 * BackgroundBorder);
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
    const int64_t turnedWidth = TurnedSide(std::fabs(cosine), std::fabs(sine), width, height);
    const int64_t turnedHeight = TurnedSide(std::fabs(cosine), std::fabs(sine), height, width);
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
        const TInterpolateRow<Bytes> sampleRow = RowSampler<Bytes>(mode);
        // Destination rows are independent, but not equally dear: those near
        // the top and bottom are mostly background. Each worker takes the
        // next few rows while any are left, so that none idles while
        // another still has a share of the dear ones, or stands in for a
        // core the system lends elsewhere: each span of RunOnRowSpans is
        // one worker's, and its rows come from the shared count. The
        // calling thread's rows stand for the progress of all.
        constexpr int32_t rowsPerTake = 8;
        std::atomic<int32_t> nextRow = 0;
        const int32_t workers = WorkersForPixels(rotatedWidth * rotatedHeight);
        RunOnRowSpans(workers, workers, [&](const TRowSpan&, int32_t index) {
            for (int32_t first = nextRow.fetch_add(rowsPerTake); first < outHeight;
                 first = nextRow.fetch_add(rowsPerTake))
                for (int32_t y = first; y < std::min(first + rowsPerTake, outHeight); ++y) {
                    sampleRow(source, r, y, outWidth, to[y]);
                    if (index == 0)
                        progress.Report((y + BackgroundBorder) * 100.0 / turnedHeight);
                }
        });
    }
    return bitmap.TakeOverImage(rotated);
}

} // namespace

bool RotateRGBInterpolated(TQkBitmap& bitmap, TColor background, uint8_t mode, TObject* sender,
                           const TQkProgressEvent& onProgress, double angle)
{
    if (!IsRotatableAngle(angle))
        return false;
    if (bitmap.GetPixelFormat() != qk24RGB)
        return true;
    const TRGBPixel pixel = ColorToRGBPixel(background);
    const uint8_t bytes[3] = {pixel.b, pixel.g, pixel.r};
    return RotateInterpolated<3>(bitmap, bytes, mode, sender, &onProgress, angle);
}

bool RotateGrayInterpolated(TQkBitmap& bitmap, uint8_t background, uint8_t mode, double angle)
{
    if (!IsRotatableAngle(angle))
        return false;
    if (QkBytesPerPixel(bitmap.GetPixelFormat()) != 1)
        return true;
    return RotateInterpolated<1>(bitmap, &background, mode, nullptr, nullptr, angle);
}

bool RotateInterpolatedWeighted(TQkBitmap& bitmap, TQkBitmap& alpha, TColor background, uint8_t mode, TObject* sender,
                                const TQkProgressEvent& onProgress, double angle)
{
    if (!IsRotatableAngle(angle))
        return false;
    if (bitmap.GetPixelFormat() != qk24RGB || (mode != 1 && mode != 2) || bitmap.IsEmpty())
        return true;
    TQkBitmap pixels;
    const TRGBPixel pixel = ColorToRGBPixel(background);
    const uint8_t bytes[4] = {pixel.b, pixel.g, pixel.r, 0};
    return PackColourAndAlpha(bitmap, alpha, pixels) &&
        RotateInterpolated<4>(pixels, bytes, mode, sender, &onProgress, angle) &&
        UnpackColourAndAlpha(pixels, bitmap, alpha);
}
