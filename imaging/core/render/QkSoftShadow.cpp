/*
 * Casts a soft shadow from a bitmap's alpha channel. The unblurred alpha of the widened rectangle
 * is saved first, then the alpha channel is blurred and shifted by dx, dy in place. Composite then
 * lays the shadow colour under the saved shape, using the shifted blur as the shadow's opacity,
 * divided by a strength taken from the intensity. Formats other than qk24RGB and qk1g keep only
 * the blurred alpha.
 */
#include "imaging/core/render/QkSoftShadow.h"

#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/effects/QkConvolution.h"
#include "imaging/core/effects/QkGaussianBlur.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct TArea {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};

// Grows the inclusive rectangle by `by` on each side and clips it to the image; a rectangle off
// the image comes back with Right < Left or Bottom < Top.
TArea Widened(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t by, int32_t width, int32_t height)
{
    return {std::max(x1 - by, 0), std::max(y1 - by, 0), std::min(x2 + by, width - 1), std::min(y2 + by, height - 1)};
}

// The shadow is a layer of its colour under the image: its own strength
// where the shape is transparent, and where the shape lets part of it
// through, the shape's colour over it with the two opacities combined once.
void CompositeRGB(uint8_t* pixel, uint8_t& alpha, uint8_t shape, const TRGBPixel& colour, double strength)
{
    // `alpha` holds the blurred, shifted coverage here; strength runs from 1 to 3, e.g. 200 at
    // strength 2 gives a shadow of 100.
    const double shadow = alpha / strength;
    // An opaque shape pixel hides the shadow, so its saved alpha comes back and its colour is
    // kept.
    if (shape == 255 || (shape == 0 && alpha == 0)) {
        alpha = shape;
        return;
    }
    if (shape == 0) {
        pixel[0] = colour.b;
        pixel[1] = colour.g;
        pixel[2] = colour.r;
        alpha = static_cast<uint8_t>(Trunc(shadow));
        return;
    }
    // Shape 128 (q ≈ 0.502) over shadow 100 gives under ≈ 0.392 × 0.498 ≈ 0.195, so alpha becomes
    // round(0.697 × 255) = 178 and the colour is the mean of image and shadow colours weighted by
    // q and under.
    const double q = shape / 255.0;
    const double under = shadow / 255.0 * (1 - q);
    const double combined = q + under;
    const uint8_t channels[3] = {colour.b, colour.g, colour.r};
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<uint8_t>(Round((q * pixel[c] + under * channels[c]) / combined));
    alpha = static_cast<uint8_t>(Round(combined * 255));
}

// `shape` holds the unblurred alpha of `area`, from its top-left.
void Composite(TQkBitmap& bitmap, TQkBitmap& shape, const TArea& area, const TRGBPixel& colour, int32_t intensity)
{
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    if (format != qk24RGB && format != qk1g)
        return;
    // Intensity 0 gives strength 3 and 100 gives 1, so at full intensity a transparent pixel takes
    // the blurred alpha undivided.
    const double strength = 3 - std::clamp(intensity, 0, 100) / 100.0 * 2;
    const TQkRowTable pixels(bitmap, qkaRead | qkaWrite);
    const TQkRowTable alphas(*bitmap.GetAlphaChannel(), qkaRead | qkaWrite);
    const TQkRowTable shapes(shape, qkaRead);
    for (int32_t y = area.Top; y <= area.Bottom; ++y)
        for (int32_t x = area.Left; x <= area.Right; ++x) {
            uint8_t& alpha = alphas[y][x];
            const uint8_t a = shapes[y - area.Top][x - area.Left];
            if (format == qk24RGB) {
                CompositeRGB(pixels[y] + 3 * x, alpha, a, colour, strength);
            } else if (a != 0 || a == alpha) {
                alpha = a;
            } else {
                SetBit(pixels[y], x, false);
            }
        }
}

} // namespace

int32_t AddSoftShadow(TQkBitmap& bitmap, int32_t dx, int32_t dy, double radius, int32_t intensity, TColor colour,
                      int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!bitmap.HasAlphaChannel() || bitmap.IsEmpty())
        return 0;
    const bool boxBlur = radius == 0;
    if (boxBlur)
        radius = 2;
    // E.g. dx 3, dy -4, radius 2: 2 × 4 + 10 = 18, so the blur area grows by 9 and the shaded area
    // by 18.
    const int32_t margin =
        std::max(2 * std::max(std::abs(dx), std::abs(dy)) + static_cast<int32_t>(Trunc(radius * 5)), 1);
    TQkBitmap& alpha = *bitmap.GetAlphaChannel();
    alpha.SetFull(false);
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    const TArea blur = Widened(x1, y1, x2, y2, margin / 2, width, height);
    const TArea shaded = Widened(x1, y1, x2, y2, margin, width, height);
    // The shape before blurring, over the area the shadow is laid in only.
    TQkBitmap shape;
    const bool anywhere = shaded.Right >= shaded.Left && shaded.Bottom >= shaded.Top;
    if (anywhere) {
        const int32_t shadedWidth = shaded.Right - shaded.Left + 1, shadedHeight = shaded.Bottom - shaded.Top + 1;
        if (!shape.Allocate(shadedWidth, shadedHeight, qk8g))
            throw EOutOfMemory("Out of memory for the shape a shadow falls from");
        // Saved before the blur and the move overwrite the alpha channel, which Composite still
        // needs as the shape.
        alpha.CopyRectTo(shape, shaded.Left, shaded.Top, 0, 0, shadedWidth, shadedHeight);
    }
    if (boxBlur)
        Convolve3x3Gray(alpha, BuiltInConvolutionPresets()[BlurPresetIndex], blur.Left, blur.Top, blur.Right + 1,
                        blur.Bottom + 1);
    else
        GaussianBlurGray(alpha, blur.Left, blur.Top, blur.Right, blur.Bottom, radius);
    if ((dx != 0 || dy != 0) && blur.Right >= blur.Left && blur.Bottom >= blur.Top)
        alpha.MoveRect(blur.Left, blur.Top, blur.Right, blur.Bottom, blur.Left + dx, blur.Top + dy, 0, true);
    if (anywhere)
        Composite(bitmap, shape, shaded, ColorToRGBPixel(colour), intensity);
    return margin;
}
