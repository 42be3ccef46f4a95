/*
 * Narrows jxrlib's wide pixel formats, which are fixed-point, half, float, shared-exponent and
 * packed, to 8-bit BGR with an optional alpha row. WideFormatOf finds a GUID's entry, and
 * ConvertWideRow walks a row at the caller's pixel step. PixelLevels sends each pixel by sample
 * kind: linear samples go to sRGB levels through a threshold table built once, packed fields go
 * through GrayRampLevel, and RGBE scales three mantissas by one exponent.
 */
#include "imaging/formats/jxr/QkWicWideFormats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/colour/QkGrayRamp.h"
#include "imaging/formats/jxr/QkWicPixelFormats.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Types.h"

namespace {

using enum TWideSample;

// Colours is 1 for gray and 3 for RGB. When Alpha is set, a fourth sample of the same kind follows
// the colours.
const TWideFormat WideFormats[] = {
    {GUID_PKPixelFormat16bppGrayFixedPoint, Fixed16, 1, false},
    {GUID_PKPixelFormat16bppGrayHalf, Half16, 1, false},
    {GUID_PKPixelFormat32bppGrayFixedPoint, Fixed32, 1, false},
    {GUID_PKPixelFormat32bppGrayFloat, Float32, 1, false},
    {GUID_PKPixelFormat48bppRGBFixedPoint, Fixed16, 3, false},
    {GUID_PKPixelFormat48bppRGBHalf, Half16, 3, false},
    {GUID_PKPixelFormat96bppRGBFixedPoint, Fixed32, 3, false},
    {GUID_PKPixelFormat128bppRGBFloat, Float32, 3, false},
    {GUID_PKPixelFormat64bppRGBAFixedPoint, Fixed16, 3, true},
    {GUID_PKPixelFormat64bppRGBAHalf, Half16, 3, true},
    {GUID_PKPixelFormat128bppRGBAFixedPoint, Fixed32, 3, true},
    {GUID_PKPixelFormat128bppRGBAFloat, Float32, 3, true},
    {GUID_PKPixelFormat32bppRGBE, Rgbe, 3, false},
    {GUID_PKPixelFormat16bppRGB555, Packed555, 3, false},
    {GUID_PKPixelFormat16bppRGB565, Packed565, 3, false},
    {GUID_PKPixelFormat32bppRGB101010, Packed101010, 3, false},
};

// Decodes an IEEE half. For example, 0x3C00 has exponent 15 and mantissa 0, so ldexp(1024, -10)
// gives 1.0. Exponent 0 is subnormal at mantissa times 2^-24, and exponent 31 is infinity or NaN.
double HalfValue(uint16_t half)
{
    const int32_t exponent = (half >> 10) & 0x1F;
    const int32_t mantissa = half & 0x3FF;
    double magnitude = 0;
    if (exponent == 0)
        magnitude = std::ldexp(mantissa, -24);
    else if (exponent == 0x1F)
        magnitude = mantissa == 0 ? HUGE_VAL : NAN;
    else
        magnitude = std::ldexp(mantissa + 1024, exponent - 25);
    return (half & 0x8000) != 0 ? -magnitude : magnitude;
}

int32_t SampleBytes(TWideSample sample) { return sample == Fixed16 || sample == Half16 ? 2 : 4; }

double SampleValue(TWideSample sample, const uint8_t* at)
{
    switch (sample) {
    // Fixed16 has 13 fraction bits, so 8192 is 1.0; Fixed32 has 24, so 16777216 is 1.0. Both are
    // signed.
    case Fixed16: return int16_t(LoadLe16(at)) / 8192.0;
    case Fixed32: return int32_t(LoadLe32(at)) / 16777216.0;
    case Half16: return HalfValue(LoadLe16(at));
    default: return std::bit_cast<float>(LoadLe32(at));
    }
}

// The smallest linear level of each sRGB level from 1 up: LinearToSrgbByte
// for every sample would cost a power each, and a search of these gives
// its very answer.
const std::array<double, 255>& SrgbSteps()
{
    // Bisects each level from 1 to 255 until below and above are adjacent doubles, leaving above
    // as the smallest input that LinearToSrgbByte maps to that level or higher.
    static const std::array<double, 255> steps = [] {
        std::array<double, 255> made{};
        for (size_t level = 1; level <= made.size(); ++level) {
            double below = 0;
            double above = 1;
            while (std::nextafter(below, 1.0) < above) {
                const double middle = below + (above - below) / 2;
                (LinearToSrgbByte(middle) >= level ? above : below) = middle;
            }
            made[level - 1] = above;
        }
        return made;
    }();
    return steps;
}

uint8_t SrgbLevel(double linear)
{
    // The negated test also catches NaN, which maps to 0 along with zero and negative values.
    if (!(linear > 0))
        return 0;
    const std::array<double, 255>& steps = SrgbSteps();
    // upper_bound counts the thresholds at or below the value. Below steps[0] the count is 0, and
    // at or past the last threshold it is 255.
    return uint8_t(std::upper_bound(steps.begin(), steps.end(), linear) - steps.begin());
}

uint8_t AlphaLevel(double alpha)
{
    if (!(alpha > 0))
        return 0;
    // Values above 1 clamp to 255. A NaN alpha falls to 0 through the test above.
    return uint8_t(Round(std::min(alpha, 1.0) * 255));
}

// Red, green, blue and alpha of one pixel.
struct TLevels {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    // Defaults to opaque, so formats without alpha give 255.
    uint8_t Alpha = 255;
};

TLevels PackedPixel(TWideSample sample, const uint8_t* at)
{
    switch (sample) {
    case Packed555: {
        const uint16_t word = LoadLe16(at);
        // Red is bits 10 to 14, green 5 to 9 and blue 0 to 4; bit 15 is ignored.
        return {GrayRampLevel((word >> 10) & 31, 32), GrayRampLevel((word >> 5) & 31, 32),
                GrayRampLevel(word & 31, 32)};
    }
    case Packed565: {
        const uint16_t word = LoadLe16(at);
        // Green has six bits here, so its field is read against 64 levels.
        return {GrayRampLevel(word >> 11, 32), GrayRampLevel((word >> 5) & 63, 64), GrayRampLevel(word & 31, 32)};
    }
    default: {
        const uint32_t word = LoadLe32(at);
        // The fields are 10 bits each, red highest; the top two bits are ignored.
        return {GrayRampLevel((word >> 20) & 1023, 1024), GrayRampLevel((word >> 10) & 1023, 1024),
                GrayRampLevel(word & 1023, 1024)};
    }
    }
}

TLevels RgbePixel(const uint8_t* at)
{
    // An exponent byte of zero gives black. Otherwise each value is mantissa times 2^(e - 136):
    // mantissa 128 with e = 129 gives 128 × 2^-7 = 1.0.
    if (at[3] == 0)
        return {0, 0, 0};
    const auto level = [&](uint8_t mantissa) { return SrgbLevel(std::ldexp(mantissa, at[3] - 136)); };
    return {level(at[0]), level(at[1]), level(at[2])};
}

TLevels LinearPixel(const TWideFormat& format, const uint8_t* at)
{
    const int32_t size = SampleBytes(format.Sample);
    const auto sample = [&](int32_t index) { return SampleValue(format.Sample, at + index * size); };
    // Gray repeats its one level into red, green and blue.
    if (format.Colours == 1) {
        const uint8_t gray = SrgbLevel(sample(0));
        return {gray, gray, gray};
    }
    return {SrgbLevel(sample(0)), SrgbLevel(sample(1)), SrgbLevel(sample(2)),
            format.Alpha ? AlphaLevel(sample(3)) : uint8_t(255)};
}

TLevels PixelLevels(const TWideFormat& format, const uint8_t* at)
{
    switch (format.Sample) {
    case Rgbe: return RgbePixel(at);
    case Packed555:
    case Packed565:
    case Packed101010: return PackedPixel(format.Sample, at);
    default: return LinearPixel(format, at);
    }
}

} // namespace

const TWideFormat* WideFormatOf(const PKPixelFormatGUID& format)
{
    for (const TWideFormat& wide : WideFormats)
        if (SameGuid(wide.Wic, format))
            return &wide;
    return nullptr;
}

void ConvertWideRow(const TWideFormat& format, const uint8_t* in, int32_t width, int32_t pixelBytes, uint8_t* bgr,
                    uint8_t* alpha)
{
    // The step between input pixels comes from the caller, while the output advances 3 bytes a
    // pixel. The alpha row is written only when given.
    for (int32_t x = 0; x < width; ++x, in += pixelBytes, bgr += 3) {
        const TLevels levels = PixelLevels(format, in);
        bgr[0] = levels.Blue;
        bgr[1] = levels.Green;
        bgr[2] = levels.Red;
        if (alpha)
            alpha[x] = levels.Alpha;
    }
}
