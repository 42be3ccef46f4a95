/*
 * Checks how TBitmap pixel formats map to TQkBitmap formats and how CopyTBitmapPalette moves a
 * colour table into a TQkBitmap. RampPalette builds tables whose entries all differ, and
 * ExpectRampEntry reads one entry back to prove it arrived. The cases are a full and a short 8-bit
 * table, a source and a target that the copy leaves alone, and a target that wraps a TBitmap
 * through EncapsulateTBitmap.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkTBitmapRoutines.h"
#include "platform/gfx/Bitmap.h"

namespace {

// Entry i is red i, green 255 - i, blue i / 2: no entry is a gray.
TPalette RampPalette(size_t count)
{
    std::vector<TPaletteEntry> entries(count);
    for (size_t i = 0; i < count; ++i)
        entries[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 0};
    return TPalette(std::move(entries));
}

// Reads the entry back through GetPaletteColor and compares it with RampPalette's formula, so
// index 200 must hold red 200, green 55 and blue 100.
void ExpectRampEntry(TQkBitmap& bitmap, int32_t index)
{
    TRGBPixel color{};
    bitmap.GetPaletteColor(index, color);
    EXPECT_EQ(color.r, index);
    EXPECT_EQ(color.g, 255 - index);
    EXPECT_EQ(color.b, index / 2);
}

} // namespace

// Only the 1-bit format becomes bilevel gray, and the 4- and 8-bit formats both become 8-bit
// palette; every other format, the device format included, becomes 24-bit RGB.
TEST(TBitmapRoutines, PixelFormatToQkMapsEveryFormat)
{
    const struct {
        TPixelFormat format;
        TQkPixelFormat expected;
    } cases[] = {
        {pfDevice, qk24RGB}, {pf1bit, qk1g},     {pf4bit, qk8p},     {pf8bit, qk8p},
        {pf15bit, qk24RGB},  {pf16bit, qk24RGB}, {pf24bit, qk24RGB}, {pf32bit, qk24RGB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PixelFormatToQk(c.format), c.expected) << "format " << c.format;
}

TEST(TBitmapRoutines, CopyTBitmapPaletteTakesAnEightBitTableIntoAPaletteImage)
{
    TBitmap source(2, 2, pf8bit);
    source.SetPalette(RampPalette(256));
    TQkBitmap bitmap;
    bitmap.Allocate(2, 2, qk8p);
    ASSERT_EQ(bitmap.GetPaletteLength(), 256);
    CopyTBitmapPalette(source, bitmap);
    for (int32_t index : {0, 1, 128, 255})
        ExpectRampEntry(bitmap, index);

    // A shorter table fills only its own entries.
    TBitmap shortTable(2, 2, pf8bit);
    shortTable.SetPalette(TPalette({{9, 9, 9, 0}}));
    // The one-entry table overwrites entry 0 only. Entry 1 still holds the ramp value from the
    // copy above, so the copy clears nothing it does not write.
    CopyTBitmapPalette(shortTable, bitmap);
    TRGBPixel first{};
    bitmap.GetPaletteColor(0, first);
    EXPECT_EQ(first.g, 9);
    ExpectRampEntry(bitmap, 1);
}

TEST(TBitmapRoutines, CopyTBitmapPaletteIgnoresOtherFormats)
{
    TBitmap fourBit(2, 2, pf4bit);
    fourBit.SetPalette(RampPalette(16));
    TQkBitmap bitmap;
    bitmap.Allocate(2, 2, qk8p);
    TRGBPixel before{};
    bitmap.GetPaletteColor(3, before);
    // A 4-bit source changes nothing, so entry 3 keeps its earlier colour.
    CopyTBitmapPalette(fourBit, bitmap);
    TRGBPixel after{};
    bitmap.GetPaletteColor(3, after);
    EXPECT_EQ(after.r, before.r);
    EXPECT_EQ(after.g, before.g);

    TBitmap eightBit(2, 2, pf8bit);
    eightBit.SetPalette(RampPalette(256));
    TQkBitmap gray;
    gray.Allocate(2, 2, qk8g);
    CopyTBitmapPalette(eightBit, gray);
    EXPECT_EQ(gray.GetPixelFormat(), qk8g);
}

TEST(TBitmapRoutines, CopyTBitmapPaletteKeepsAStoreInStep)
{
    TBitmap store(2, 2, pf8bit);
    store.SetPalette(TPalette(std::vector<TPaletteEntry>(256, TPaletteEntry{1, 2, 3, 0})));
    TQkBitmap wrapped;
    wrapped.EncapsulateTBitmap(&store, false);
    ASSERT_EQ(wrapped.GetPixelFormat(), qk8p);
    TBitmap source(2, 2, pf8bit);
    source.SetPalette(RampPalette(256));
    // Writing into the wrapper must reach the wrapped TBitmap's own table: store's entry 200 turns
    // from (1, 2, 3) into red 200 and blue 100.
    CopyTBitmapPalette(source, wrapped);
    EXPECT_EQ(store.Palette().Entry(200).peRed, 200);
    EXPECT_EQ(store.Palette().Entry(200).peBlue, 100);
    ExpectRampEntry(wrapped, 200);
}
