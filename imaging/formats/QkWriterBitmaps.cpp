/*
 * Prepares bitmaps for writers. HasTransparency and HasHiddenPixels share one scan of the alpha
 * channel, and the palette checks run on a 24-bit view of the image. BitmapInFormat returns either
 * the bitmap itself or a converted copy owned by the caller's unique_ptr. One-bit requests go
 * through BilevelImage, which tries to keep two colours before converting to black and white.
 */
#include "imaging/formats/QkWriterBitmaps.h"

#include <algorithm>

#include "imaging/core/colour/QkColorReduction.h"
#include "imaging/core/colour/QkQuantizer.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkMemoryFailure.h"

namespace {

constexpr TRGBPixel Black{0, 0, 0};
constexpr TRGBPixel White{255, 255, 255};

} // namespace

namespace {

template <class TTest>
bool AnyAlpha(TQkBitmap& bitmap, TTest test)
{
    // A bitmap without an alpha channel counts as fully opaque.
    if (!bitmap.HasAlphaChannel())
        return false;
    TQkBitmap& alpha = *bitmap.GetAlphaChannel();
    for (int32_t y = 0; y < alpha.GetHeight(); ++y) {
        const uint8_t* row = alpha.GetScanline(y);
        if (std::any_of(row, row + alpha.GetWidth(), test))
            return true;
    }
    return false;
}

} // namespace

bool HasTransparency(TQkBitmap& bitmap)
{
    return AnyAlpha(bitmap, [](uint8_t alpha) { return alpha != 255; });
}

bool IsGrayPicture(TQkBitmap& bitmap, const TIOParamsVals& params)
{
    // One sample is gray and two are gray with alpha; a three-sample layout fails even when every
    // pixel is gray.
    return params.SamplesPerPixel >= 1 && params.SamplesPerPixel <= 2 && bitmap.IsGrayScale();
}

bool HasHiddenPixels(TQkBitmap& bitmap)
{
    return AnyAlpha(bitmap, [](uint8_t alpha) { return !ShowsWithoutBlending(alpha); });
}

bool ShownColoursFit(TQkBitmap& rgb, int32_t entries, std::optional<TRGBPixel> alsoHeld)
{
    const std::optional<std::vector<TRGBPixel>> colours = FindExactPalette(rgb, entries, {});
    // With no palette found, the shown colours do not fit.
    if (!colours)
        return false;
    // The extra colour fits if a shown pixel already has it or an entry is spare: 3 colours in 4
    // entries leave room for it, while 4 of 4 need it among them.
    return !alsoHeld || FindColorIndex(*colours, *alsoHeld) >= 0 || int32_t(colours->size()) < entries;
}

bool OneBitMakesBlackAndWhite(TQkBitmap& bitmap)
{
    // A qk1g bitmap is already bilevel, so one bit changes nothing.
    if (bitmap.GetPixelFormat() == qk1g)
        return false;
    std::unique_ptr<TQkBitmap> copy;
    return !ShownColoursFit(BitmapInFormat(bitmap, qk24RGB, copy), 2);
}

bool WritesTransparency(TQkBitmap& bitmap, const TIOParamsVals& params)
{
    const bool oneBit = params.SamplesPerPixel == 1 && params.BitsPerSample == 1;
    // For example, with one sample of one bit and three shown colours, the transparency is
    // dropped.
    return HasTransparency(bitmap) && !(oneBit && OneBitMakesBlackAndWhite(bitmap));
}

TQkBitmap& BitmapInFormat(TQkBitmap& bitmap, TQkPixelFormat format, std::unique_ptr<TQkBitmap>& copy)
{
    if (format == qk1g)
        return *BilevelImage(bitmap, copy).Bits;
    if (bitmap.GetPixelFormat() == format)
        return bitmap;
    copy = ConvertedCopy(bitmap, format);
    return *copy;
}

std::unique_ptr<TQkBitmap> ConvertedCopy(TQkBitmap& bitmap, TQkPixelFormat format)
{
    auto copy = std::make_unique<TQkBitmap>();
    copy->Assign(&bitmap);
    // Fails when the copy's emptiness differs from the source's, meaning Assign did not take, or
    // when the conversion fails.
    RequireRoom(copy->IsEmpty() == bitmap.IsEmpty() && copy->SetPixelFormat(format));
    return copy;
}

bool TQkBilevelImage::BlackAndWhite() const
{
    return SameRGBPixel(Colours[0], Black) && SameRGBPixel(Colours[1], White);
}

TQkBilevelImage BilevelImage(TQkBitmap& bitmap, std::unique_ptr<TQkBitmap>& copy)
{
    TQkBilevelImage image{&bitmap, {Black, White}};
    if (bitmap.GetPixelFormat() == qk1g)
        return image;
    // On success this fills both Colours entries; a null result leaves them to be reset below.
    copy = MakeBilevelIfTwoColors(bitmap, image.Colours[0], image.Colours[1]);
    if (!copy) {
        // Reset because the failed attempt may have written into Colours.
        image.Colours = {Black, White};
        copy = ConvertedCopy(bitmap, qk1g);
    }
    image.Bits = copy.get();
    return image;
}
