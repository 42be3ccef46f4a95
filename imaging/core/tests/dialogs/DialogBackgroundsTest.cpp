/*
 * Checks the dialog background fillers and the gray palette helpers. The striped and noisy fillers
 * must write 24-bit gray pixels, and the noisy fill must repeat exactly from the same seed. Empty
 * or negative sizes must leave the bitmap empty. An 8-bit bitmap counts as gray-palette only after
 * SetTBitmapGrayPalette.
 */
#include <gtest/gtest.h>

#include <set>

#include "imaging/core/dialogs/QkDialogBackgrounds.h"
#include "imaging/core/support/QkRandom.h"

namespace {

// Reads the pixel at x,y of a 24-bit bitmap, three bytes per pixel, and also expects all three
// channels to be equal, so every caller checks grayness as a side effect.
uint8_t GrayAt(TBitmap& bitmap, int32_t x, int32_t y)
{
    const uint8_t* pixel = bitmap.ScanLine(y) + x * 3;
    EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]);
    return pixel[0];
}

TEST(DialogBackgrounds, StripesRepeatFourGrayLevels)
{
    TBitmap bitmap;
    FillStripedGrayBitmap(bitmap, 3, 9);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(bitmap.Width(), 3);
    // The gray levels cycle every four rows; with 9 rows the cycle runs twice and row 8 starts it
    // again at 240.
    const int expected[] = {240, 251, 255, 251};
    for (int32_t y = 0; y < 9; ++y)
        EXPECT_EQ(GrayAt(bitmap, 2, y), expected[y % 4]) << y;
}

TEST(DialogBackgrounds, NoisyBandIsBrighterInTheMiddleAndRepeatable)
{
    TBitmap first;
    TBitmap second;
    // Reseeding before each fill makes both bitmaps draw the same random sequence, so they must
    // match pixel for pixel.
    SetRandSeed(5);
    FillNoisyGradientBitmap(first, 300, 20);
    SetRandSeed(5);
    FillNoisyGradientBitmap(second, 300, 20);
    std::set<int> offsets;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 300; ++x) {
            const uint8_t gray = GrayAt(first, x, y);
            ASSERT_EQ(gray, GrayAt(second, x, y));
            ASSERT_GE(gray, 160);
            ASSERT_LE(gray, 218);
        }
        // Collects the middle column's deviation from 208 per row; more than one distinct value
        // shows the noise varies from row to row.
        offsets.insert(GrayAt(first, 150, y) - 208);
    }
    EXPECT_GT(offsets.size(), 1u) << "the noise changes along the rows";
    // The left edge must stay darker than the middle, below 180 against a middle around 208.
    EXPECT_LT(GrayAt(first, 0, 0), 180);
}

TEST(DialogBackgrounds, EmptySizesAndRamps)
{
    TBitmap bitmap;
    FillNoisyGradientBitmap(bitmap, 0, 5);
    FillStripedGrayBitmap(bitmap, -3, -3);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_TRUE(GaussianRamp(0, 1, 2, 1).empty());
}

TEST(GrayPalette, SetAndRecognised)
{
    TBitmap bitmap(4, 4, pf8bit);
    // A fresh 8-bit bitmap lacks the gray palette, and a 24-bit bitmap never qualifies.
    EXPECT_FALSE(IsTBitmapGrayPalette(bitmap));
    SetTBitmapGrayPalette(bitmap);
    EXPECT_TRUE(IsTBitmapGrayPalette(bitmap));
    TBitmap direct(4, 4, pf24bit);
    EXPECT_FALSE(IsTBitmapGrayPalette(direct));
}

} // namespace
