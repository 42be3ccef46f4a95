/*
 * Combines one source RGB pixel into a destination pixel according to a numeric render operation.
 * Operations 1 to 30 look up a per-channel function in a table and apply it to red, green and blue
 * alike. Operations 0 and 31 to 42 act on the whole pixel in CombineWhole, through channel copies,
 * HSL conversion, gray levels, a fixed colour matrix or the destination row. Any other value
 * leaves the destination unchanged. CombinePixel, the only function outside the anonymous
 * namespace, chooses between the two paths.
 */
#include "imaging/core/render/QkCombinePixel.h"

#include <cmath>
#include <cstdlib>

#include "imaging/core/QkSettings.h"
#include "imaging/core/colour/QkHSL.h"

namespace {

using TChannelOperation = int32_t (*)(int32_t s, int32_t d);

// s = 255 would divide by zero, so it returns 255 directly; for example, s = 128 and d = 100 give
// 100 * 256 / 127 = 201.
int32_t ColorDodge(int32_t s, int32_t d) { return s == 255 ? 255 : IntMin(d * 256 / (255 - s), 255); }
// s = 0 is handled first to avoid dividing by zero; for example, s = 200 and d = 100 give 255 -
// 155 * 256 / 200 = 255 - 198 = 57.
int32_t ColorBurn(int32_t s, int32_t d) { return s == 0 ? 0 : IntMax(255 - (255 - d) * 256 / s, 0); }
int32_t SoftDodge(int32_t s, int32_t d)
{
    // A sum below 256 takes the dodge half at half strength, and any other sum takes the burn
    // half. In that second branch d is at least 1, because s + d >= 256 and s <= 255, so its
    // division is defined.
    if (s + d < 256)
        return s == 255 ? 255 : IntMin(d * 128 / (255 - s), 255);
    return IntMax(255 - (255 - s) * 128 / d, 0);
}
int32_t Reflect(int32_t s, int32_t d) { return s == 255 ? 255 : IntMin(d * d / (255 - s), 255); }
int32_t Freeze(int32_t s, int32_t d) { return s == 0 ? 0 : IntMax(255 - (255 - d) * (255 - d) / s, 0); }
// The shift by 7 doubles the usual product over 256; for example, s = 64 and d = 200 give 12800 >>
// 7 = 100.
int32_t HardLight(int32_t s, int32_t d) { return s < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7); }

int32_t SoftLight(int32_t s, int32_t d)
{
    const double a = s / 255.0;
    const double b = d / 255.0;
    // For a >= 0.5 the square root of b lightens, and below that b squared darkens. The result is
    // truncated rather than rounded, so a = b = 1 gives exactly 255.
    const double value = a >= 0.5 ? std::sqrt(b) * (2 * a - 1) + 2 * b * (1 - a) : b * b * (1 - 2 * a) + 2 * a * b;
    return static_cast<int32_t>(value * 255);
}

int32_t Stamp(int32_t s, int32_t d)
{
    const int32_t multiplied = (s * d) >> 8;
    const int32_t screened = 255 - (((255 - d) * (255 - s)) >> 8) - multiplied;
    // For example, s = d = 128: multiplied is 64, screened is 255 - 63 - 64 = 128, and the result
    // is 64 + 64 = 128.
    return multiplied + ((screened * d) >> 8);
}

// The per-channel operations 1-30, indexed by operation; nullptr where the
// operation works on whole pixels.
constexpr TChannelOperation ChannelOperations[31] = {
    nullptr,
    [](int32_t s, int32_t d) -> int32_t { return ByteClamp(d + s); },
    [](int32_t s, int32_t d) -> int32_t { return std::abs(d - s); },
    [](int32_t s, int32_t d) -> int32_t { return ByteClamp(d / IntClamp(s, 1, 255)); },
    [](int32_t s, int32_t d) -> int32_t { return (s * d) >> 8; },
    [](int32_t s, int32_t d) -> int32_t { return d | s; },
    [](int32_t s, int32_t d) -> int32_t { return d & s; },
    [](int32_t s, int32_t d) -> int32_t { return d ^ s; },
    [](int32_t s, int32_t d) -> int32_t { return IntMax(d, s); },
    [](int32_t s, int32_t d) -> int32_t { return IntMin(d, s); },
    [](int32_t s, int32_t d) -> int32_t { return (d + s) >> 1; },
    [](int32_t s, int32_t d) -> int32_t { return static_cast<int32_t>(255 - (255 - d) * (255 - s) / 255.0); },
    [](int32_t s, int32_t d) -> int32_t { return 255 - std::abs(255 - s - d); },
    [](int32_t s, int32_t d) -> int32_t { return d + s - s * d / 128; },
    [](int32_t s, int32_t d) -> int32_t { return HardLight(d, s); },
    HardLight,
    SoftLight,
    Stamp,
    ColorDodge,
    ColorBurn,
    [](int32_t s, int32_t d) -> int32_t { return ColorDodge(d, s); },
    [](int32_t s, int32_t d) -> int32_t { return ColorBurn(d, s); },
    SoftDodge,
    [](int32_t s, int32_t d) -> int32_t { return SoftDodge(d, s); },
    Reflect,
    [](int32_t s, int32_t d) -> int32_t { return Reflect(d, s); },
    Freeze,
    [](int32_t s, int32_t d) -> int32_t { return Freeze(d, s); },
    [](int32_t s, int32_t d) -> int32_t { return ByteClamp(d + s - 256); },
    [](int32_t s, int32_t d) -> int32_t { return IntMin(CosineTable[size_t(s)] + CosineTable[size_t(d)], 255); },
    [](int32_t s, int32_t d) -> int32_t { return ByteClamp(d + 2 * s - 256); },
};

// Applies one table function to red, green and blue independently, passing the source channel as
// the first argument.
void CombineChannels(const TRGBPixel& source, TRGBPixel& destination, TChannelOperation operation)
{
    // Results are kept in 8 bits.
    destination.r = static_cast<uint8_t>(operation(source.r, destination.r));
    destination.g = static_cast<uint8_t>(operation(source.g, destination.g));
    destination.b = static_cast<uint8_t>(operation(source.b, destination.b));
}

struct THSL {
    double Hue = 0;
    double Saturation = 0;
    double Lightness = 0;
};

// Hue, saturation and lightness come back through RGBPixelToHSL's out-parameters.
THSL ToHSL(const TRGBPixel& pixel)
{
    THSL hsl;
    RGBPixelToHSL(pixel, hsl.Hue, hsl.Saturation, hsl.Lightness);
    return hsl;
}

// Operations 34-37: some of the source's hue, saturation and lightness
// with the rest of the destination's.
void CombineHSL(const TRGBPixel& source, TRGBPixel& destination, TQkRenderOperation operation)
{
    const THSL s = ToHSL(source);
    THSL mixed = ToHSL(destination);
    // Operation 34 takes the source's hue, 35 its saturation, 36 its hue and saturation, and 37
    // its hue and lightness. Each other component keeps the destination's value.
    if (operation == 34 || operation == 36 || operation == 37)
        mixed.Hue = s.Hue;
    if (operation == 35 || operation == 36)
        mixed.Saturation = s.Saturation;
    if (operation == 37)
        mixed.Lightness = s.Lightness;
    // The result overwrites the destination in place, which is why ToHSL reads all of it first.
    HSLToRGBPixel(mixed.Hue, mixed.Saturation, mixed.Lightness, destination);
}

// Rounds to the nearest integer and clamps, because the anaglyph's negative and large coefficients
// can push a channel outside 0..255.
uint8_t RoundedChannel(double value) { return ByteClamp(static_cast<int32_t>(std::nearbyint(value))); }

// The least-squares red-cyan anaglyph of a left (destination) and right
// (source) view.
void CombineAnaglyph(const TRGBPixel& s, TRGBPixel& d)
{
    // The left view is copied first because d.r is overwritten before d.g and d.b, which still
    // need the original values.
    const TRGBPixel left = d;
    d.r = RoundedChannel(0.4561 * left.r + 0.500484 * left.g + 0.176381 * left.b - 0.0434706 * s.r - 0.0879388 * s.g -
                         0.00155529 * s.b);
    d.g = RoundedChannel(-0.0400822 * left.r - 0.0378246 * left.g - 0.0157589 * left.b + 0.378476 * s.r +
                         0.73364 * s.g - 0.0184503 * s.b);
    d.b = RoundedChannel(-0.0152161 * left.r - 0.0205971 * left.g - 0.00546856 * left.b - 0.0721527 * s.r -
                         0.112961 * s.g + 1.2264 * s.b);
}

void CombineWhole(const TRGBPixel& source, TRGBPixel& destination, TQkRenderOperation operation, int32_t row)
{
    switch (operation) {
    case 0: destination = source; break;
    // Operations 31 to 33 copy a single channel: 31 red, 32 green and 33 blue.
    case 31: destination.r = source.r; break;
    case 32: destination.g = source.g; break;
    case 33: destination.b = source.b; break;
    case 34:
    case 35:
    case 36:
    case 37: CombineHSL(source, destination, operation); break;
    case 38: {
        // Operation 38 puts the destination's gray level in red and the source's gray level in
        // green and blue.
        const uint8_t right = RGBPixelToGray(source);
        destination = MakeRGBPixel(RGBPixelToGray(destination), right, right);
        break;
    }
    case 39:
        // Operation 39 keeps the destination's red and takes the source's green and blue.
        destination.g = source.g;
        destination.b = source.b;
        break;
    case 40: CombineAnaglyph(source, destination); break;
    case 41:
    case 42:
        // Interlacing: 41 copies on even rows and 42 on odd rows; for example, operation 42 at row
        // 3 compares 1 with 1 and copies.
        if ((row & 1) == operation - 41)
            destination = source;
        break;
    default: break;
    }
}

} // namespace

void CombinePixel(const TRGBPixel& source, TRGBPixel& destination, TQkRenderOperation operation, int32_t row)
{
    // Only 1 to 30 index the table, and slot 0 is its only null entry, so a null function is never
    // called.
    if (operation >= 1 && operation <= 30)
        CombineChannels(source, destination, ChannelOperations[operation]);
    else
        CombineWhole(source, destination, operation, row);
}
