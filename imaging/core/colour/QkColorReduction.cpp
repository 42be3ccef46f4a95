/*
 * Reduces the colours of whole bitmaps: averages the colour, turns 24-bit images into 1-bit ones
 * by dithering or threshold, remaps pixels to a quantized palette, detects two-colour images and
 * finds the nearest palette entry. The 1-bit conversions fill a separate qk1g bitmap, which takes
 * over the source's location. They replace the source's image through TakeOverImage only after
 * every row is written.
 */
#include "imaging/core/colour/QkColorReduction.h"

#include "imaging/core/bitmap/QkBilevel.h"
#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/bitmap/QkPixelRows.h"
#include "imaging/core/colour/QkQuantizer.h"

#include <cmath>
#include <cstdlib>
#include <vector>

TRGBPixel ComputeAverageColor(TQkBitmap& bitmap)
{
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    const TRGBPixel failed{128, 128, 128};
    if (width < 1 || height < 1)
        return failed;
    std::vector<TRGBPixel> row(static_cast<size_t>(width));
    int64_t red = 0;
    int64_t green = 0;
    int64_t blue = 0;
    for (int32_t y = 0; y < height; ++y) {
        // ReadRowAsRGB converts each row to RGB first; any row that fails makes the whole answer
        // gray.
        if (!ReadRowAsRGB(bitmap, y, row.data(), qkScaledWord))
            return failed;
        int64_t rowRed = 0;
        int64_t rowGreen = 0;
        int64_t rowBlue = 0;
        for (const TRGBPixel& pixel : row) {
            rowRed += pixel.r;
            rowGreen += pixel.g;
            rowBlue += pixel.b;
        }
        // Each row's average is truncated before it is added, so every row weighs the same: reds
        // 10, 10 and 11 give 31 / 3 = 10.
        red += rowRed / width;
        green += rowGreen / width;
        blue += rowBlue / width;
    }
    // Each added row average is at most 255, so each total divided by the height fits a byte.
    return MakeRGBPixel(static_cast<uint8_t>(red / height), static_cast<uint8_t>(green / height),
                        static_cast<uint8_t>(blue / height));
}

namespace {

// The 1-bit picture that replaces `bitmap`, where the bitmap takes it over
// without a copy; false when it cannot be allocated.
bool AllocateBilevelFor(TQkBitmap& bitmap, TQkBitmap& mono)
{
    mono.SetLocation(bitmap.TakeOverLocation());
    return mono.Allocate(bitmap.GetWidth(), bitmap.GetHeight(), qk1g);
}

} // namespace

bool DitherTo1Bit(TQkBitmap& bitmap, TQkFilterProgress* progress)
{
    // Nothing to do counts as success.
    if (bitmap.GetPixelFormat() != qk24RGB || bitmap.IsEmpty())
        return true;
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    TQkBitmap mono;
    if (!AllocateBilevelFor(bitmap, mono))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const TRGBPixel*>(bitmap.GetScanline(y));
        uint8_t* bits = mono.GetScanline(y);
        // A row missing in either bitmap is skipped but is still reported as progress.
        if (pixels && bits) {
            for (int32_t x = 0; x < width; ++x)
                SetBit(bits, x, DitherBit(DitherLevelOfRGB(pixels[x]), x, y));
        }
        ReportRowProgress(progress, y, height);
    }
    return bitmap.TakeOverImage(mono);
}

bool ThresholdTo1Bit(TQkBitmap& bitmap, int32_t mode, TQkFilterProgress* progress)
{
    if (bitmap.GetPixelFormat() != qk24RGB || bitmap.IsEmpty())
        return true;
    TQkBitmap mono;
    // Each step runs only when the one before it succeeded, and the source's image is replaced
    // last.
    return AllocateBilevelFor(bitmap, mono) && ConvertToBilevel(bitmap, mono, mode, progress) &&
        bitmap.TakeOverImage(mono);
}

void QuantizeInPlace(TQkBitmap& bitmap, int32_t colours, std::span<TRGBPixel> palette, TQkFilterProgress* progress)
{
    if (bitmap.GetPixelFormat() != qk24RGB || colours < 1)
        return;
    std::vector<TRGBPixel> temporary;
    // The vector lives until the function returns, so the span can point at it throughout.
    if (palette.empty()) {
        temporary.resize(static_cast<size_t>(colours));
        palette = temporary;
    }
    // The palette is built from the whole image before any pixel is rewritten.
    const TQkQuantizer quantizer(bitmap, colours, palette);
    const std::vector<TRGBPixel>& entries = quantizer.Palette();
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        if (auto* pixels = reinterpret_cast<TRGBPixel*>(bitmap.GetScanline(y))) {
            for (int32_t x = 0; x < width; ++x)
                pixels[x] = entries[static_cast<size_t>(quantizer.GetValidPaletteIndex(pixels[x]))];
        }
        ReportRowProgress(progress, y, height);
    }
}

namespace {

int64_t RoundedGray(const TRGBPixel& pixel)
{
    // A weighted sum over 100, rounded. It is used only to find the darker of the two colours.
    return std::lround((pixel.r * GrayWeightRed + pixel.g * GrayWeightGreen + pixel.b * GrayWeightBlue) / 100.0);
}

} // namespace

std::unique_ptr<TQkBitmap> MakeBilevelIfTwoColors(TQkBitmap& bitmap, TRGBPixel& colour0, TRGBPixel& colour1)
{
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    // mono has the source's size; any row it cannot give makes the answer nullptr.
    auto mono = std::make_unique<TQkBitmap>(width, height, qk1g);
    TQkBitmap* alpha = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
    int32_t found = 0;
    // Both loops stop once found reaches 3, meaning a third colour was seen.
    for (int32_t y = 0; y < height && found <= 2; ++y) {
        uint8_t* bits = mono->GetScanline(y);
        if (!bits)
            return nullptr;
        const uint8_t* shown = alpha ? alpha->GetScanline(y) : nullptr;
        for (int32_t x = 0; x < width && found <= 2; ++x) {
            // A pixel that does not show counts for neither colour.
            if (shown && shown[x] == 0)
                continue;
            const TRGBPixel pixel = bitmap.GetPixelRGB(x, y);
            // found counts the distinct colours seen. For A, B, A, C: A sets colour0 (found 1, bit
            // 0); B sets colour1 (found 2, bit 1); A changes nothing (bit 0); C matches neither
            // colour and sets found to 3.
            if (found == 0)
                colour0 = pixel;
            const bool first = SameRGBPixel(pixel, colour0);
            if (!first && found == 1)
                colour1 = pixel;
            if (found < 2 && (found == 0 || !first))
                ++found;
            else if (!first && !SameRGBPixel(pixel, colour1))
                found = 3;
            // Bit 1 marks every shown pixel that is not colour0. The bits of hidden pixels are not
            // written here.
            SetBit(bits, x, !first);
        }
    }
    if (found > 2)
        return nullptr;
    // One colour goes with white, white with black: a blank page stays
    // black and white.
    if (found == 0)
        colour0 = MakeRGBPixel(0, 0, 0);
    if (found < 2)
        colour1 =
            SameRGBPixel(colour0, MakeRGBPixel(255, 255, 255)) ? MakeRGBPixel(0, 0, 0) : MakeRGBPixel(255, 255, 255);
    // Inverting the bits together with the swap keeps bit 0 on colour0, which is now the darker
    // colour.
    if (RoundedGray(colour1) < RoundedGray(colour0)) {
        InvertBitmapBits(*mono);
        std::swap(colour0, colour1);
    }
    return mono;
}

int32_t FindNearestColor(const TRGBPixel* palette, int32_t count, uint32_t colour)
{
    const int32_t red = static_cast<int32_t>((colour >> 16) & 0xFF);
    const int32_t green = static_cast<int32_t>((colour >> 8) & 0xFF);
    const int32_t blue = static_cast<int32_t>(colour & 0xFF);
    int32_t best = 0;
    int32_t bestDistance = 1000;
    // bestDistance starts above the largest possible sum, 3 × 255 = 765, so the first entry is
    // always taken. Comparing strictly keeps the first of equally near entries.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t distance =
            std::abs(palette[i].r - red) + std::abs(palette[i].g - green) + std::abs(palette[i].b - blue);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
