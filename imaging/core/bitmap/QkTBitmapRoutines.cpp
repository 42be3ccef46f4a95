/*
 * Maps platform pixel formats to the library's formats, and copies an 8-bit colour table into a
 * qk8p palette, reordering each entry's channels.
 */
#include "imaging/core/bitmap/QkTBitmapRoutines.h"

#include <algorithm>

#include "imaging/core/bitmap/QkBitmap.h"

TQkPixelFormat PixelFormatToQk(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return qk1g;
    case pf4bit:
    case pf8bit: return qk8p;
    default: return qk24RGB;
    }
}

void CopyTBitmapPalette(const TBitmap& source, TQkBitmap& destination)
{
    if (source.PixelFormat() != pf8bit || destination.GetPixelFormat() != qk8p)
        return;
    TRGBPixel* palette = destination.GetPalette();
    const auto count =
        std::min<int64_t>(destination.GetPaletteLength(), static_cast<int64_t>(source.Palette().Count()));
    for (int64_t i = 0; i < count; ++i) {
        const TPaletteEntry& entry = source.Palette().Entry(static_cast<size_t>(i));
        // The braces fill TRGBPixel blue, green, red, its member order. Palette entries beyond the
        // smaller count keep their old values.
        palette[i] = {entry.peBlue, entry.peGreen, entry.peRed};
    }
    // A destination whose pixels live in a TBitmap keeps that store's table in step.
    destination.SyncPaletteToTBitmap();
}
