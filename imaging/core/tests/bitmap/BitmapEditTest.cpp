/*
 * Tests editing operations on TQkBitmap. These cover filling whole images and clipped rectangles,
 * resizing with the old pixels placed by alignment, and copying rectangles across and within
 * bitmaps. They also cover assigning with or without alpha, merging alpha onto a background,
 * copying between file-stored bitmaps, refusing wide formats in a TBitmap store, and palette and
 * gray scans. Most tests build small images with known values, such as a gray image whose value
 * encodes its position, so each expected number can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "platform/gfx/Bitmap.h"
#include "testing/TestFolders.h"

namespace {

// A 10 x 10 gray image whose pixel (x, y) is x + 10 * y.
void NumberedGray(TQkBitmap& bitmap, int32_t width = 10, int32_t height = 10)
{
    // With 10 columns, value v sits at column v % 10 and row v / 10. All values stay below 256
    // only up to 10x25.
    bitmap.Allocate(width, height, qk8g);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.GetScanline(y)[x] = static_cast<uint8_t>(x + 10 * y);
}

TEST(BitmapEditTest, FillRectClipsToTheImage)
{
    TQkBitmap bitmap(10, 10, qk8g);
    // Rectangles use inclusive corners. (-5,-5)..(2,2) clips to the 3x3 block at the origin.
    // (5,5)..(4,9) has its right corner left of its left one and fills nothing. (8,8)..(30,30)
    // clips to a 2x2 block. A value of 7.9 is stored as 7. That makes 9 + 4 = 13 nonzero pixels.
    bitmap.FillRect(-5, -5, 2, 2, 200);
    bitmap.FillRect(5, 5, 4, 9, 100);
    bitmap.FillRect(8, 8, 30, 30, 7.9);
    int32_t filled = 0;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const uint8_t v = bitmap.GetPixel8(x, y);
            const uint8_t expected = (x <= 2 && y <= 2) ? 200 : (x >= 8 && y >= 8) ? 7 : 0;
            EXPECT_EQ(v, expected) << x << "," << y;
            filled += v != 0;
        }
    EXPECT_EQ(filled, 13);

    TQkBitmap mono(10, 1, qk1g);
    // Setting columns 1..8 of a 1-bit row fills byte 0's low seven bits (0x7F) and byte 1's top
    // bit (0x80), since column 0 is the top bit.
    mono.FillRect(1, 0, 8, 0, 1);
    EXPECT_EQ(mono.GetScanline(0)[0], 0x7F);
    EXPECT_EQ(mono.GetScanline(0)[1], 0x80);
}

TEST(BitmapEditTest, FillAndFillRectKeepFloats)
{
    TQkBitmap bitmap(10, 10, qk32f);
    // On qk32f, Fill stores the float itself. The full flag turns true only after filling with
    // 1.0, not with 0.5.
    bitmap.Fill(0.5);
    EXPECT_FLOAT_EQ(bitmap.GetPixel32f(9, 9), 0.5f);
    EXPECT_FALSE(bitmap.Full());
    bitmap.FillRect(2, 2, 3, 3, 0.25);
    EXPECT_FLOAT_EQ(bitmap.GetPixel32f(3, 3), 0.25f);
    EXPECT_FLOAT_EQ(bitmap.GetPixel32f(4, 3), 0.5f);
    bitmap.Fill(1.0);
    EXPECT_TRUE(bitmap.Full());

    TQkBitmap rgba(3, 2, qk32RGB);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            rgba.GetScanline(y)[4 * x + 3] = 9;
    // Filling 4-byte pixels with 0x00FFFFFF writes 255 into the three colour bytes of each pixel
    // and leaves the fourth byte, set to 9 above, as it was.
    rgba.Fill(static_cast<double>(0x00FFFFFF));
    EXPECT_TRUE(rgba.Full());
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(std::vector<uint8_t>(rgba.GetScanline(y), rgba.GetScanline(y) + 4),
                  (std::vector<uint8_t>{255, 255, 255, 9}));
}

struct TResizeCase {
    int32_t NewWidth;
    // As the cases show, 0, 1 and 2 put the old columns at the left, the centre and the right of
    // the new width.
    uint8_t Align;
    int32_t FirstOldColumn; // where old column 0 (or the first kept one) lands
    int32_t KeptFrom; // the first old column kept
    int32_t KeptCount;
};

TEST(BitmapEditTest, ResizePlacesTheOldPixelsByAlignment)
{
    // Widening 10 to 20 centred puts old column 0 at column 5, since (20 - 10) / 2 = 5. Shrinking
    // to 4 centred keeps old columns 3..6, and right-aligned keeps 6..9. New columns get 222 with
    // alpha 17. Kept ones keep old column + 30 on row 3, and alpha 255.
    const TResizeCase cases[] = {
        {20, 0, 0, 0, 10}, {20, 1, 5, 0, 10}, {20, 2, 10, 0, 10}, {4, 0, 0, 0, 4}, {4, 1, 0, 3, 4}, {4, 2, 0, 6, 4},
    };
    for (const TResizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.NewWidth << " align " << int(c.Align));
        TQkBitmap bitmap;
        NumberedGray(bitmap);
        bitmap.SetAlpha(0, 0, 255);
        bitmap.Resize(c.NewWidth, 10, 222, 17, c.Align, 0);
        ASSERT_EQ(bitmap.GetWidth(), c.NewWidth);
        ASSERT_EQ(bitmap.GetAlphaChannel()->GetWidth(), c.NewWidth);
        for (int32_t x = 0; x < c.NewWidth; ++x) {
            const int32_t old = x - c.FirstOldColumn + c.KeptFrom;
            const bool kept = x >= c.FirstOldColumn && x < c.FirstOldColumn + c.KeptCount;
            EXPECT_EQ(bitmap.GetPixel8(x, 3), kept ? old + 30 : 222) << "column " << x;
            EXPECT_EQ(bitmap.GetAlpha(x, 3), kept ? 255 : 17) << "alpha column " << x;
        }
    }
    TQkBitmap taller;
    NumberedGray(taller);
    // Vertical alignment 2 puts the old rows at the bottom. Four new rows of 1 come first, then
    // old row 0 at row 4 (4 at column 4) and old row 9 at row 13 (94).
    taller.Resize(10, 14, 1, 0, 0, 2);
    EXPECT_EQ(taller.GetPixel8(4, 3), 1);
    EXPECT_EQ(taller.GetPixel8(4, 4), 4);
    EXPECT_EQ(taller.GetPixel8(4, 13), 94);
}

TEST(BitmapEditTest, CopyRectToClipsANegativeDestination)
{
    TQkBitmap source;
    NumberedGray(source);
    TQkBitmap destination(5, 5, qk8g);
    // A 6x2 source rectangle from (2,1) placed at x = -3 loses its first three columns, leaving
    // destination columns 0..2. Column 0 gets source column 5 of row 1, which is 15. Destination
    // column 3 and rows past the two copied keep 0.
    source.CopyRectTo(destination, 2, 1, -3, 0, 6, 2);
    EXPECT_EQ(destination.GetPixel8(0, 0), 15); // source column 2 + 3 of row 1
    EXPECT_EQ(destination.GetPixel8(2, 1), 27);
    EXPECT_EQ(destination.GetPixel8(3, 0), 0);
    EXPECT_EQ(destination.GetPixel8(0, 2), 0);

    TQkBitmap wide(3, 1, qk32RGB);
    TQkBitmap other(3, 1, qk32RGB);
    for (int32_t i = 0; i < 12; ++i)
        wide.GetScanline(0)[i] = static_cast<uint8_t>(i + 1);
    // On 4-byte pixels the copy works in whole pixels: source pixels 1 and 2 (bytes 5..12) land at
    // destination pixels 0 and 1.
    wide.CopyRectTo(other, 1, 0, 0, 0, 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(other.GetScanline(0), other.GetScanline(0) + 12),
              (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}));
}

TEST(BitmapEditTest, AssignCopiesTheAlphaChannelOrDropsIt)
{
    TQkBitmap withAlpha;
    NumberedGray(withAlpha, 4, 3);
    withAlpha.SetAlpha(1, 2, 40);
    TQkBitmap copy(2, 2, qk24RGB);
    // Assign takes the source's format, pixels and alpha channel, replacing the earlier 2x2
    // qk24RGB image. A source without alpha then removes the copy's channel.
    copy.Assign(&withAlpha);
    EXPECT_EQ(copy.GetPixelFormat(), qk8g);
    EXPECT_EQ(RowBytes(copy), RowBytes(withAlpha));
    ASSERT_TRUE(copy.HasAlphaChannel());
    EXPECT_EQ(copy.GetAlpha(1, 2), 40);

    TQkBitmap plain;
    NumberedGray(plain, 4, 3);
    copy.Assign(&plain);
    EXPECT_FALSE(copy.HasAlphaChannel());

    TQkBitmap image(4, 3, qk8g);
    image.SetAlpha(0, 0, 9);
    // AssignImage copies the pixels only, so the target's own alpha channel survives.
    ASSERT_TRUE(image.AssignImage(plain));
    EXPECT_EQ(RowBytes(image), RowBytes(plain));
    ASSERT_TRUE(image.HasAlphaChannel());
    EXPECT_EQ(image.GetAlpha(0, 0), 9);

    TQkBitmap fresh(2, 2, qk8g);
    EXPECT_FALSE(fresh.HasAlphaChannel());
    // Reading alpha from a bitmap with no channel creates one that reads opaque, so
    // HasAlphaChannel is true after the read.
    EXPECT_EQ(fresh.GetAlpha(1, 1), 255);
    EXPECT_TRUE(fresh.HasAlphaChannel());
}

TEST(BitmapEditTest, RemovingAlphaMergesOntoTheBackground)
{
    TQkBitmap bitmap(3, 1, qk24RGB);
    std::memset(bitmap.GetScanline(0), 100, 9);
    bitmap.SetAlpha(0, 0, 0);
    bitmap.SetAlpha(1, 0, 255);
    bitmap.SetAlpha(2, 0, 128);
    // The gray 100 pixels are merged onto white by their alpha, and the channel is dropped.
    bitmap.RemoveAlphaChannel(true, clWhite);
    EXPECT_FALSE(bitmap.HasAlphaChannel());
    EXPECT_EQ(bitmap.GetScanline(0)[0], 255) << "clear: the background";
    EXPECT_EQ(bitmap.GetScanline(0)[3], 100) << "opaque: the pixel's own colour";
    EXPECT_EQ(bitmap.GetScanline(0)[6], 177) << "half: 255 - 155 x 128 / 255 = 177.2, rounded";
}

// Points the temporary directory at a fresh test folder and sets the memory threshold override to
// 0, so each bitmap built in these tests is stored in a file. The destructor puts both settings
// back (an empty directory and -1) for the tests that follow.
class BitmapFileEditTest : public ::testing::Test {
protected:
    BitmapFileEditTest()
    {
        TemporaryDirectory = folder.Path();
        MemoryThresholdOverride = 0;
    }
    ~BitmapFileEditTest() override
    {
        TemporaryDirectory.clear();
        MemoryThresholdOverride = -1;
    }

    TestFolder folder;
};

TEST_F(BitmapFileEditTest, FileToFileAssignCopiesEveryRow)
{
    TQkBitmap source(7, 5, qk24RGB);
    // With the threshold at 0, even a 7x5 image goes to a file.
    ASSERT_EQ(source.Location(), qkFile);
    FillPattern(source);
    TQkBitmap copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.Location(), qkFile);
    EXPECT_EQ(RowBytes(copy), RowBytes(source));

    // A rectangle copied within a file-stored bitmap.
    copy.CopyRectTo(copy, 0, 0, 4, 3, 2, 2);
    // The 2x2 block from (0,0) lands at (4,3). Pixels outside it, such as (3,3), keep the source's
    // values.
    EXPECT_EQ(copy.GetPixel24(4, 3).g, source.GetPixel24(0, 0).g);
    EXPECT_EQ(copy.GetPixel24(5, 4).b, source.GetPixel24(1, 1).b);
    EXPECT_EQ(copy.GetPixel24(3, 3).r, source.GetPixel24(3, 3).r);
}

TEST(BitmapEditTest, WideFormatsNeverOverrunAStore)
{
    // Only qk16g fits into the TBitmap store; it is reduced to qk8g, with bytes of 0xAB reading
    // back as 0xAB. The other wide formats are refused, and the preview keeps its 4x4 qk24RGB
    // image.
    for (TQkPixelFormat format : {qk16g, qk32f, qkCMYK, qkRGB48, qkCIELab}) {
        SCOPED_TRACE(static_cast<int>(format));
        TQkBitmap source(33, 9, format);
        for (int32_t y = 0; y < 9; ++y)
            std::memset(source.GetScanline(y), 0xAB, source.GetRowLen());
        TQkBitmap preview(4, 4, qk24RGB);
        // Forces the TBitmap store into existence, so Assign has to write into it.
        preview.GetVclBitmap();
        preview.Assign(&source);
        EXPECT_EQ(preview.Location(), qkTBitmap);
        if (format == qk16g) {
            EXPECT_EQ(preview.GetPixelFormat(), qk8g);
            EXPECT_EQ(preview.GetWidth(), 33);
            EXPECT_EQ(preview.GetPixel8(32, 8), 0xAB);
        } else {
            // Refused up front: the preview keeps the image it had.
            EXPECT_EQ(preview.GetPixelFormat(), qk24RGB);
            EXPECT_EQ(preview.GetWidth(), 4);
        }
    }
}

TEST(BitmapEditTest, PalettesTravelAndScansLookAtTheRightThings)
{
    TQkBitmap palette(2, 2, qk8p);
    TRGBPixel gray{};
    gray.r = gray.g = gray.b = 9;
    // A palette with all 256 entries gray counts as gray. Resizing keeps all 256 entries, and one
    // entry with unequal channels makes it non-gray.
    for (int32_t i = 0; i < 256; ++i)
        palette.SetPaletteColor(i, gray);
    EXPECT_TRUE(palette.IsGrayScale());
    palette.SetWidth(5);
    EXPECT_EQ(palette.GetPaletteLength(), 256);
    TRGBPixel red{};
    red.r = 1;
    palette.SetPaletteColor(3, red);
    EXPECT_FALSE(palette.IsGrayScale());

    TQkBitmap target(2, 2, qk8p);
    TQkBitmap plain(2, 2, qk8g);
    // Copying from a bitmap with no palette leaves the target's palette length at 0, while
    // PaletteColors still reports 256 for qk8p.
    plain.CopyPaletteTo(&target);
    EXPECT_EQ(target.GetPaletteLength(), 0);
    EXPECT_EQ(target.PaletteColors(), 256);

    TQkBitmap colour(2, 1, qk24RGB);
    EXPECT_TRUE(colour.IsAllZero());
    // In blue, green, red order, byte 4 is the second pixel's green. One nonzero channel makes the
    // image neither gray nor all zero.
    colour.GetScanline(0)[4] = 1;
    EXPECT_FALSE(colour.IsGrayScale());
    EXPECT_FALSE(colour.IsAllZero());
    // Colour spaces of their own are never gray, even when blank.
    for (const TQkPixelFormat format : {qkCMYK, qkCIELab})
        EXPECT_FALSE(TQkBitmap(2, 1, format).IsGrayScale());
    // qk16g counts as gray by its format, even when blank.
    EXPECT_TRUE(TQkBitmap(2, 1, qk16g).IsGrayScale());

    TQkBitmap alpha(3, 2, qk8g);
    alpha.Fill(255);
    alpha.SetFull(false);
    // Every byte is 255, so rescanning sets the full flag again and undoes the SetFull(false) just
    // before.
    alpha.UpdateFullAlphaFlag();
    EXPECT_TRUE(alpha.Full());
}

} // namespace
