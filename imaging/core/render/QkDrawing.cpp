/*
 * Draws frames, shading and drop shadows onto canvases and 24-bit bitmaps. Right and bottom
 * shadows share one strip type that maps across/along coordinates to canvas points, so each of the
 * three shadow kinds is written once and DrawShadow chooses it by number. A single template draws
 * frames for both TCanvas and TQkCanvas. ShadeOutsideRect darkens the part of one rectangle that
 * lies outside another, using a translucent TQkCanvas brush. DrawSoftShadow blurs an 8-bit
 * coverage mask and darkens the 24-bit pixels around a rectangle by it.
 */
#include "imaging/core/render/QkDrawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/effects/QkGaussianBlur.h"
#include "imaging/core/render/QkCanvas.h"
#include "platform/core/Types.h"

namespace {

// The alpha of the black fill that ShadeOutsideRect lays over its bands, about 59 percent coverage
// out of 255.
constexpr uint8_t ShadeOpacity = 150;

// A shadow strip in its own axes: `across` runs away from the image
// (0 .. Width - 1), `along` beside it (0 .. Length - 1).
struct TShadowStrip {
    int32_t Left;
    int32_t Top;
    int32_t Width;
    int32_t Length;
    bool Below; // below the image: across is y, along is x

    // Maps strip coordinates to canvas coordinates; for example, a right strip with Left 100 gives
    // At(2, 5) = (102, Top + 5).
    TPoint At(int32_t across, int32_t along) const
    {
        return Below ? TPoint{Left + along, Top + across} : TPoint{Left + across, Top + along};
    }
};

TShadowStrip RightStrip(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Bounds are inclusive, and for a right strip Width runs along x; for example, left 100 and
    // right 104 give Width 5.
    return {left, top, right - left + 1, bottom - top + 1, false};
}

TShadowStrip BottomStrip(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The axes swap for a bottom strip: Width is the vertical extent and Length the horizontal
    // one.
    return {left, top, bottom - top + 1, right - left + 1, true};
}

// The strip's first Width pixels along stay free, so that the shadow
// starts further from the corner than the image.
void FillShadow(TCanvas& canvas, const TShadowStrip& strip)
{
    // For example, a right strip with Width 5 and Length 100 is filled from along 5 to along 100
    // and from across 0 to 4.
    const TPoint first = strip.At(0, strip.Width);
    const TPoint last = strip.At(strip.Width - 1, strip.Length);
    canvas.FillRect(Rect(first.X, first.Y, last.X, last.Y));
}

void DarkenPixel(TCanvas& canvas, TBitmap* image, TPoint p, double factor)
{
    auto darken = [factor](uint8_t channel) { return static_cast<uint8_t>(Trunc(channel * factor)); };
    // A point inside a 24-bit image is written directly through its scanline. Any other point, or
    // any point when there is no image, goes through the canvas, and a CLR_INVALID reading there
    // is skipped.
    if (image && p.X >= 0 && p.Y >= 0 && p.X < image->Width() && p.Y < image->Height()) {
        auto* pixel = reinterpret_cast<TRGBPixel*>(image->ScanLine(p.Y)) + p.X;
        *pixel = {darken(pixel->b), darken(pixel->g), darken(pixel->r)};
        return;
    }
    const TColor color = canvas.Pixels(p.X, p.Y);
    if (color == CLR_INVALID)
        return;
    canvas.SetPixel(p.X, p.Y, RGB(darken(GetRValue(color)), darken(GetGValue(color)), darken(GetBValue(color))));
}

// About 0.2 next to the image, about 0.9 at the outer edge.
void FadeShadow(TCanvas& canvas, TBitmap* image, const TShadowStrip& strip)
{
    // Only a 24-bit image can be read as TRGBPixel rows, so an image in any other format falls
    // back to canvas pixel access.
    if (image && image->PixelFormat() != pf24bit)
        image = nullptr;
    const double w = strip.Width;
    for (int32_t h = 0; h < strip.Width; ++h) {
        const double spread = (w - h) / (w / 3);
        // For example, with Width 6, h = 0 gives spread 3 and factor exp(-1.6), about 0.20, while
        // h = 5 gives spread 0.5 and factor about 0.87.
        const double factor = std::exp(-0.1 - spread * spread / 6);
        // The run starts Width pixels along from the corner and grows by one pixel with each step
        // outward; for example, Width 6 and Length 100 give along 6 to 96 for h = 0.
        for (int32_t along = strip.Width; along <= strip.Length - strip.Width + h + 2; ++along)
            DarkenPixel(canvas, image, strip.At(h, along), factor);
    }
}

uint8_t GradientGray(double exponent)
{
    // Scales exp(x) / e to 0..255, so exponent 1 gives 255, exponent 0 gives 93, and negative
    // exponents give darker grays.
    return ByteClamp(static_cast<int32_t>(Trunc(std::exp(exponent) / std::numbers::e * 255)));
}

void GradientShadow(TCanvas& canvas, const TShadowStrip& strip)
{
    const double w = strip.Width, length = strip.Length;
    for (int32_t i = 0; i <= strip.Length; ++i) {
        // The exponent falls from 1 at i = 0 to -2 at i = Length, so rows darken toward the far
        // end of the strip.
        const uint8_t rowGray = GradientGray((length - 3.0 * i) / length);
        // Near the far end the starting column moves outward, so the shaded area tapers
        // diagonally; for example, Length 100 and Width 5 give a start of j = 4 at i = 100.
        const int32_t first = std::max(0, i - (strip.Length - strip.Width + 1));
        for (int32_t j = first; j <= strip.Width; ++j) {
            // Each pixel takes the lighter of the across gradient and the row gradient.
            const uint8_t gray = std::max(GradientGray(j / w), rowGray);
            const TPoint p = strip.At(j, i);
            canvas.SetPixel(p.X, p.Y, RGB(gray, gray, gray));
        }
    }
}

void DrawShadow(TCanvas& canvas, TBitmap* image, const TShadowStrip& strip, int32_t kind)
{
    // Empty or inverted strips draw nothing, and so do unknown kinds.
    if (strip.Width <= 0 || strip.Length <= 0)
        return;
    switch (kind) {
    case 1: FillShadow(canvas, strip); break;
    case 2: FadeShadow(canvas, image, strip); break;
    case 3: GradientShadow(canvas, strip); break;
    default: break;
    }
}

// The TCanvas and the TQkCanvas draw frames alike.
template <typename Canvas, typename Pen>
void DrawFrame(Canvas& canvas, Pen& pen, const TRect& r, TColor highlight, TColor shadow)
{
    // The pen is left solid, 1 pixel wide, in pmCopy mode and in the shadow colour afterwards;
    // callers that need other pen settings must set them again.
    pen.SetStyle(psSolid);
    pen.SetWidth(1);
    pen.SetMode(pmCopy);
    pen.SetColor(highlight);
    // The highlight runs up the left side and across the top, and the shadow along the bottom and
    // up the right; both start from the bottom-left corner.
    canvas.MoveTo(r.Left, r.Bottom);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Right, r.Top);
    pen.SetColor(shadow);
    canvas.MoveTo(r.Left, r.Bottom);
    canvas.LineTo(r.Right, r.Bottom);
    canvas.LineTo(r.Right, r.Top);
}

} // namespace

void Draw3DFrame(TCanvas& canvas, const TRect& rect, TColor highlight, TColor shadow)
{
    DrawFrame(canvas, *canvas.Pen(), rect, highlight, shadow);
}

void Draw3DFrameQk(TQkCanvas& canvas, const TRect& rect, TColor highlight, TColor shadow)
{
    DrawFrame(canvas, canvas.Pen(), rect, highlight, shadow);
}

void ShadeOutsideRect(TCanvas& canvas, const TRect& outer, const TRect& inner)
{
    // An empty inner rectangle shades nothing, rather than the whole outer rectangle.
    if (IsRectEmpty(inner))
        return;
    TQkCanvas shade(canvas, false, true);
    shade.Brush().SetColor(clBlack);
    shade.Brush().SetStyle(bsSolid);
    shade.Brush().SetOpacity(ShadeOpacity);
    // The anti-aliased canvas fills a rectangle short of its right and
    // bottom edges: each band is given one more so that the bands meet, and
    // an inner rectangle reaching past the outer one darkens nothing beyond.
    const int32_t left = std::clamp(inner.Left, outer.Left, outer.Right);
    const int32_t top = std::clamp(inner.Top, outer.Top, outer.Bottom);
    // Right and bottom are clamped from left and top, so a band is never inverted; for example,
    // horizontal outer 0..100 and inner -10..50 give left 0 and right 50, and the left band
    // vanishes.
    const int32_t right = std::clamp(inner.Right, left, outer.Right);
    const int32_t bottom = std::clamp(inner.Bottom, top, outer.Bottom);
    auto band = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        // Bands of zero width or zero height are skipped.
        if (x2 > x1 && y2 > y1)
            shade.FillRect(Rect(x1, y1, x2 + 1, y2 + 1));
    };
    // The top and bottom bands span the full outer width, and the side bands cover only the rows
    // between them.
    band(outer.Left, outer.Top, outer.Right, top);
    band(outer.Left, bottom, outer.Right, outer.Bottom);
    band(outer.Left, top, left, bottom);
    band(right, top, outer.Right, bottom);
}

void DrawRightShadow(TCanvas& canvas, TBitmap* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t kind)
{
    // kind 1 fills, 2 fades and 3 draws a gradient, as DrawShadow chooses.
    DrawShadow(canvas, image, RightStrip(left, top, right, bottom), kind);
}

void DrawBottomShadow(TCanvas& canvas, TBitmap* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t kind)
{
    DrawShadow(canvas, image, BottomStrip(left, top, right, bottom), kind);
}

namespace {

// The blur room on each side of the cover mask, which is also how far beyond the rectangle
// DrawSoftShadow darkens.
constexpr int32_t SoftShadowMargin = 5;

// The rectangle moved in by the margin and grown by 2 to the right and
// bottom, blurred: how much of each pixel around it the shadow takes.
// nullptr when it finds no room.
std::unique_ptr<TQkBitmap> SoftShadowCover(int32_t width, int32_t height)
{
    // For example, a 20 by 10 rectangle gets a 30 by 20 mask.
    auto cover = std::make_unique<TQkBitmap>(width + 2 * SoftShadowMargin, height + 2 * SoftShadowMargin, qk8g);
    if (cover->IsEmpty())
        return nullptr;
    // For example, width 20 and height 10 set rows 5 to 16 and columns 5 to 26 to 255, all within
    // the 30 by 20 mask.
    for (int32_t y = SoftShadowMargin; y <= height + SoftShadowMargin + 1; ++y)
        std::fill_n(cover->GetScanline(y) + SoftShadowMargin, width + 2, uint8_t{255});
    // Blurring the whole mask with 2.5 spreads the coverage out into the margin.
    GaussianBlurGray(*cover, 0, 0, cover->GetWidth() - 1, cover->GetHeight() - 1, 2.5);
    return cover;
}

} // namespace

void DrawSoftShadow(TBitmap& bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Only 24-bit bitmaps are handled, because their rows are read as TRGBPixel.
    if (bitmap.PixelFormat() != pf24bit || right < left || bottom < top)
        return;
    const std::unique_ptr<TQkBitmap> cover = SoftShadowCover(right - left + 1, bottom - top + 1);
    if (!cover)
        return;
    // The darkened area is the rectangle plus the margin, clipped to the bitmap.
    const int32_t firstY = std::max(top - SoftShadowMargin, 0);
    const int32_t lastY = std::min(bottom + SoftShadowMargin, bitmap.Height() - 1);
    const int32_t firstX = std::max(left - SoftShadowMargin, 0);
    const int32_t lastX = std::min(right + SoftShadowMargin, bitmap.Width() - 1);
    for (int32_t y = firstY; y <= lastY; ++y) {
        auto* row = reinterpret_cast<TRGBPixel*>(bitmap.ScanLine(y));
        // Mask row 0 lines up with bitmap row top - 5, so bitmap row y reads mask row y - top + 5;
        // columns map the same way from left.
        const uint8_t* shade = cover->GetScanline(y - top + SoftShadowMargin);
        for (int32_t x = firstX; x <= lastX; ++x) {
            // The rectangle itself is left untouched; only the margin around it is darkened.
            if (x >= left && x <= right && y >= top && y <= bottom)
                continue;
            // Full coverage (255) gives keep 0 and turns the pixel black, while coverage 0 leaves
            // the pixel unchanged.
            const double keep = 1.0 - shade[x - left + SoftShadowMargin] / 255.0;
            auto darken = [keep](uint8_t channel) { return static_cast<uint8_t>(Trunc(channel * keep)); };
            row[x] = {darken(row[x].b), darken(row[x].g), darken(row[x].r)};
        }
    }
}
