// Copying processed pixels back into an image only where it is selected.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/core/support/QkBlendLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// The plane point that a bitmap's pixel (0, 0) stands for: the box's top-left corner when that
// bitmap holds only the box, otherwise the plane's own origin.
struct TBoxOrigin {
    int32_t X;
    int32_t Y;
};

// `count` samples of one type (levels, channels, signed Lab axes, floats)
// lie over the destination by strength / 255 as colour channels do
// (BlendLevel): the nearest value, and the source itself where fully
// selected.
template <class Sample>
void BlendSamples(uint8_t* destination, const uint8_t* source, int32_t count, int32_t strength)
{
    for (int32_t i = 0; i < count; ++i) {
        Sample to{};
        Sample from{};
        std::memcpy(&to, destination + i * sizeof(Sample), sizeof(Sample));
        std::memcpy(&from, source + i * sizeof(Sample), sizeof(Sample));
        // Worked in doubles for every type; the 8-bit case ignores it. For uint16 with strength
        // 128, from 1000 and to 0, it is 128000 / 255 = 501.96, stored as 502, while a float keeps
        // 501.96. At strength 255 it is exactly `from`.
        const double blended = (double(from) * strength + double(to) * (255 - strength)) / 255;
        // Single bytes go through BlendLevel, so 8-bit gray and 4-byte pixels blend the same way
        // the qk24RGB channels do.
        if constexpr (std::is_same_v<Sample, uint8_t>)
            to = BlendLevel(to, from, uint8_t(strength));
        else if constexpr (std::is_floating_point_v<Sample>)
            to = static_cast<Sample>(blended);
        else
            to = static_cast<Sample>(std::lround(blended));
        std::memcpy(destination + i * sizeof(Sample), &to, sizeof(Sample));
    }
}

// A palette index names a colour that has nothing to do with the indexes
// beside it, so a partly selected pixel is not blended: it takes the new
// index from half selected up, as pixels at least half opaque show in a
// GIF.
constexpr int32_t HalfStrength = 128;

// Dispatches on the shared pixel format. qk1g never needs blending because CopySelectedPixel
// copies its bit before reaching here, and qkNone has nothing to blend.
void BlendPixel(TQkPixelFormat format, uint8_t* to, const uint8_t* from, int32_t strength)
{
    switch (format) {
    case qk8p:
        if (strength >= HalfStrength)
            *to = *from;
        break;
    case qk24RGB:
        for (int32_t channel = 0; channel < 3; ++channel)
            to[channel] = BlendLevel(to[channel], from[channel], uint8_t(strength));
        break;
    case qk8g: BlendSamples<uint8_t>(to, from, 1, strength); break;
    case qk16g: BlendSamples<uint16_t>(to, from, 1, strength); break;
    case qkRGB48: BlendSamples<uint16_t>(to, from, 3, strength); break;
    case qk32f: BlendSamples<float>(to, from, 1, strength); break;
    case qkCMYK:
    case qk32RGB: BlendSamples<uint8_t>(to, from, 4, strength); break;
    // Byte 0 is blended as unsigned and bytes 1 and 2 as signed. Stored as unsigned, an axis value
    // of -2 would read as 254, and half blending it with 2 would land near 128 instead of near 0.
    case qkCIELab:
        BlendSamples<uint8_t>(to, from, 1, strength);
        BlendSamples<int8_t>(to + 1, from + 1, 2, strength);
        break;
    case qk1g:
    case qkNone: break;
    }
}

void CopySelectedPixel(TQkBitmap& destination, int32_t dx, int32_t dy, TQkBitmap& source, int32_t sx, int32_t sy,
                       int32_t strength, bool strengths)
{
    const TQkPixelFormat format = destination.GetPixelFormat();
    const uint8_t* from = source.GetScanline(sy);
    uint8_t* to = destination.GetScanline(dy);
    // A row outside either bitmap yields no scanline, and that pixel is skipped.
    if (!from || !to)
        return;
    if (format == qk1g) {
        SetBit(to, dx, GetBit(from, sx));
        return;
    }
    const int32_t bytes = QkBytesPerPixel(format);
    uint8_t* target = to + static_cast<int64_t>(dx) * bytes;
    const uint8_t* pixel = from + static_cast<int64_t>(sx) * bytes;
    // A 1-bit plane has no strengths, so a selected pixel takes the source's bytes whole.
    if (strengths)
        BlendPixel(format, target, pixel, strength);
    else
        std::memcpy(target, pixel, static_cast<size_t>(bytes));
}

} // namespace

// Walks the box, cut to what both bitmaps cover in plane coordinates. For a box of 10..49 in a
// source that holds only the box and is 40 wide, the right limit is 40 - 1 + 10 = 49.
void TQkMask::CopyBitmapThroughMask(TQkBitmap& destination, TQkBitmap& source, bool withAlpha, bool sourceHoldsBox,
                                    bool destinationHoldsBox)
{
    if (IsEmpty() || source.GetPixelFormat() != destination.GetPixelFormat())
        return;
    const TBoxOrigin sourceOrigin = sourceHoldsBox ? TBoxOrigin{FLeft, FTop} : TBoxOrigin{0, 0};
    const TBoxOrigin destinationOrigin = destinationHoldsBox ? TBoxOrigin{FLeft, FTop} : TBoxOrigin{0, 0};
    const int32_t right =
        std::min({FRight, source.GetWidth() - 1 + sourceOrigin.X, destination.GetWidth() - 1 + destinationOrigin.X});
    const int32_t bottom =
        std::min({FBottom, source.GetHeight() - 1 + sourceOrigin.Y, destination.GetHeight() - 1 + destinationOrigin.Y});
    const bool strengths = FBitsPerPixel == 8;
    TQkBitmap* alpha = withAlpha ? destination.GetAlphaChannel() : nullptr;
    const bool sourceHasAlpha = source.HasAlphaChannel();
    for (int32_t y = FTop; y <= bottom; ++y) {
        for (int32_t x = FLeft; x <= right; ++x) {
            const int32_t value = GetPixel(x, y);
            const int32_t sx = x - sourceOrigin.X;
            const int32_t sy = y - sourceOrigin.Y;
            const int32_t dx = x - destinationOrigin.X;
            const int32_t dy = y - destinationOrigin.Y;
            if (value != 0)
                CopySelectedPixel(destination, dx, dy, source, sx, sy, value, strengths);
            // The alpha is written for every box pixel, selected or not, so unselected ones become
            // 0.
            if (alpha) {
                const int32_t opacity = sourceHasAlpha ? source.GetAlpha(sx, sy) : 255;
                // The alpha is limited to the selection's strength. An 8-bit value of 100 over a
                // source alpha of 200 gives 100; a 1-bit plane allows 255 or nothing.
                const int32_t limit = strengths ? value : (value != 0 ? 255 : 0);
                alpha->SetPixel8(dx, dy, static_cast<uint8_t>(std::min(opacity, limit)));
            }
        }
    }
    // Values below 255 may now be present, so the full flag can no longer be assumed.
    if (alpha)
        alpha->SetFull(false);
}
