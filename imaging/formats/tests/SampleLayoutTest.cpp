#include <gtest/gtest.h>

#include <string>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkSampleLayout.h"

namespace {

// What a reader produced: a 2 x 1 bitmap of gray pixels, or of a red one
// beside a gray one, with one pixel half transparent when asked.
struct TLoaded {
    const char* What;
    TQkPixelFormat Format;
    bool Colour;
    bool Translucent;
};

void Fill(TQkBitmap& bitmap, const TLoaded& loaded)
{
    ASSERT_TRUE(bitmap.Allocate(2, 1, loaded.Format));
    switch (loaded.Format) {
    case qk8g: bitmap.SetPixel8(0, 0, 77); break;
    case qk16g: bitmap.SetPixel16(0, 0, 1234); break;
    case qkRGB48: bitmap.SetPixel48(0, 0, loaded.Colour ? TRGB48Pixel{65535, 0, 0} : TRGB48Pixel{9, 9, 9}); break;
    default: bitmap.SetPixel24(0, 0, loaded.Colour ? TRGBPixel{0, 0, 255} : TRGBPixel{9, 9, 9}); break;
    }
    if (loaded.Translucent)
        bitmap.SetAlpha(1, 0, 128);
}

} // namespace

// The layout a reader gave for its file stays while a writer given it keeps
// every sample of the bitmap; otherwise the bitmap's own replaces it.
TEST(SampleLayout, ALoadDescribesTheBitmapWhereTheFilesLayoutCannotHoldIt)
{
    const struct {
        TLoaded Loaded;
        int32_t Bits, Samples;
        int32_t DescribedBits, DescribedSamples;
    } cases[] = {
        {{"12-bit gray as 16", qk16g, false, false}, 12, 1, 16, 1},
        {{"16-bit gray", qk16g, false, false}, 16, 1, 16, 1},
        {{"16-bit palette colour", qkRGB48, true, false}, 16, 1, 16, 3},
        {{"16-bit palette of grays", qkRGB48, false, false}, 16, 1, 16, 1},
        {{"32-bit cursor", qk24RGB, true, true}, 32, 1, 8, 4},
        {{"24-bit cursor", qk24RGB, true, false}, 24, 1, 8, 3},
        {{"12-bit gray as 8-bit colour", qk24RGB, false, false}, 12, 1, 8, 1},
        {{"16-bit palette as 8-bit colour", qk24RGB, true, false}, 16, 1, 8, 3},
        {{"6-bit gray stretched over 8", qk8g, false, false}, 6, 1, 8, 1},
        {{"4-bit palette", qk24RGB, true, false}, 4, 1, 4, 1},
        {{"palette with a translucent entry", qk24RGB, true, true}, 8, 1, 8, 1},
        {{"5-bit colour", qk24RGB, true, false}, 5, 3, 5, 3},
        {{"16-bit gray as 8-bit colour", qk24RGB, false, false}, 16, 1, 16, 1},
        {{"16-bit colour as 8", qk24RGB, true, false}, 16, 3, 16, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Loaded.What);
        TQkBitmap bitmap;
        Fill(bitmap, c.Loaded);
        TIOParamsVals params(nullptr);
        params.BitsPerSample = c.Bits;
        params.SamplesPerPixel = c.Samples;
        DescribeLoadedBitmap(params, bitmap);
        EXPECT_EQ(params.BitsPerSample, c.DescribedBits);
        EXPECT_EQ(params.SamplesPerPixel, c.DescribedSamples);
    }
}
