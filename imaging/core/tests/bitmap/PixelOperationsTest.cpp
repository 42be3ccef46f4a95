/*
 * Tests a processing component that wraps a caller's bitmap, and the free pixel routines beneath
 * it: fill, resize, gray conversion, 3x3 convolution, Gaussian blur, HSL conversion and soft
 * shadows. The fixture builds one component with in-memory undo and counts its OnFinishWork calls.
 * Each component test attaches a bitmap, runs operations, then checks undo captions, undo counts,
 * finish counts and pixels. The routine tests call the functions on bitmaps directly and do not
 * use the fixture.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/colour/QkHSL.h"
#include "imaging/core/effects/QkConvolution.h"
#include "imaging/core/effects/QkGaussianBlur.h"
#include "imaging/core/render/QkSoftShadow.h"
#include "imaging/core/selection/QkRegionOps.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"

namespace {

// A component over the caller's bitmap, with undo entries in memory.
class ProcFixture : public ::testing::Test {
protected:
    // The initializer passes &owner, which is safe only because owner is declared before proc and
    // members are built in declaration order.
    ProcFixture() : proc(new TBrelvixProc(&owner))
    {
        proc->SetUndoLocation(qkMemory);
        // Counting finishes lets a test tell an operation that ran from one that was refused or
        // had nothing to do.
        proc->OnFinishWork = [this](TObject*) { ++finishes; };
    }
    // Tests may attach several bitmaps in turn, and each later operation acts on the one attached
    // last.
    void Attach(TQkBitmap& bitmap) { proc->AttachBitmap(&bitmap); }

    TComponent owner{nullptr};
    TBrelvixProc* proc;
    int32_t finishes = 0;
};

using PixelOperationsTest = ProcFixture;

TEST_F(PixelOperationsTest, ImageResizeCaptionAndNoOps)
{
    TQkBitmap bitmap(320, 200, qk24RGB);
    Attach(bitmap);
    // Resizing to the current size, and then to a zero width, are both expected to add no undo
    // entry and raise no finish event.
    proc->ImageResize(320, 200, 0, 0, 255);
    proc->ImageResize(0, 480, 0, 0, 255);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(finishes, 0);
    // The caption records the new width and height, and with 0 as the last argument the grown
    // bitmap is expected to gain an alpha channel that is 0 at (0, 0).
    proc->ImageResize(640, 480, 1, 1, 0);
    EXPECT_EQ(proc->GetUndoCaption(0), "ImageResize 640,480");
    EXPECT_EQ(bitmap.GetWidth(), 640);
    EXPECT_EQ(bitmap.GetHeight(), 480);
    ASSERT_TRUE(bitmap.HasAlphaChannel());
    EXPECT_EQ(bitmap.GetAlpha(0, 0), 0);
    EXPECT_EQ(finishes, 1);
}

TEST_F(PixelOperationsTest, FillTakesEachFormatsMeaningOfTheColour)
{
    TQkBitmap mono(10, 3, qk1g);
    mono.Fill(1);
    Attach(mono);
    proc->Fill(0xFF0000);
    // The caption spells the 0xRRGGBB colour out as (r, g, b), so 0xFF0000 gives "(255, 0, 0)".
    EXPECT_EQ(proc->GetUndoCaption(0), "Fill (255, 0, 0)");
    // In a 1-bit bitmap byte 0 of a row holds eight pixels, so 0 means all eight are black and
    // 0xFF means all eight are white.
    EXPECT_EQ(mono.GetScanline(1)[0], 0) << "red is nearer black";
    proc->Fill(0x00FFFF);
    EXPECT_EQ(mono.GetScanline(1)[0], 0xFF) << "cyan is nearer white";

    TQkBitmap gray(4, 4, qk8g);
    Attach(gray);
    proc->Fill(0x00FFFF);
    // Cyan's gray level, using the weights checked below: (0 * 21 + 255 * 71 + 255 * 8) / 100 =
    // 201.
    EXPECT_EQ(gray.GetPixel8(3, 3), 201);

    TQkBitmap colour(4, 4, qk24RGB);
    Attach(colour);
    proc->Fill(0x102030);
    EXPECT_TRUE(SameRGBPixel(colour.GetPixel24(2, 2), MakeRGBPixel(0x10, 0x20, 0x30)));

    TQkBitmap words(4, 4, qk16g);
    // x2 of 99 lies past the 4-pixel width and rows run from y1 up to but not including y2, so
    // only row 1 from x = 1 onward is filled; green's 8-bit level (255 * 71) / 100 = 181 is scaled
    // to 16 bits by 257.
    FillRegion(words, 1, 1, 99, 2, 0x00FF00, nullptr, TQkProgressEvent());
    EXPECT_EQ(words.GetPixel16(0, 1), 0);
    EXPECT_EQ(words.GetPixel16(3, 1), 181 * 257) << "green's gray level";
    EXPECT_EQ(words.GetPixel16(3, 2), 0) << "y2 is exclusive";
}

TEST_F(PixelOperationsTest, ConvertToGrayConvertsPaletteImagesOnlyWhenAllowed)
{
    TQkBitmap palette(3, 2, qk8p);
    palette.SetPaletteColor(0, MakeRGBPixel(200, 100, 50));
    Attach(palette);
    proc->SetAutoConvertFormat(false);
    // With auto-conversion off, a palette image is refused and every observable piece of state
    // must stay as it was.
    EXPECT_FALSE(proc->ConvertToGray());
    EXPECT_EQ(palette.GetPixelFormat(), qk8p);
    EXPECT_EQ(proc->GetUndoCount(), 0) << "a refused operation leaves the undo list as it was";
    EXPECT_EQ(finishes, 0);
    EXPECT_EQ(proc->LastError(), "The image cannot be converted to a pixel format the operation takes");
    proc->SetAutoConvertFormat(true);
    EXPECT_TRUE(proc->ConvertToGray());
    ASSERT_EQ(palette.GetPixelFormat(), qk24RGB);
    // Integer weights 21, 71 and 8 per hundred: (4200 + 7100 + 400) / 100 = 117; pixel (2, 1) is
    // expected to show palette entry 0.
    const uint8_t gray = (200 * 21 + 100 * 71 + 50 * 8) / 100;
    EXPECT_TRUE(SameRGBPixel(palette.GetPixel24(2, 1), MakeRGBPixel(gray, gray, gray)));
    EXPECT_EQ(proc->GetUndoCaption(0), "ConvertToGray");
}

TEST(PixelRoutinesTest, ConvolutionWritesTheAbsoluteSum)
{
    TQkBitmap bitmap(5, 5, qk8g);
    bitmap.Fill(40);
    bitmap.SetPixel8(2, 2, 45);
    // The expected values fit a preset with 1 on each neighbour and 8 at the centre, of opposite
    // sign; at (1, 1), seven 40s plus one 45 against 8 * 40 gives 5, and at (0, 0) the repeated
    // edges give all 40s and so 0.
    Convolve3x3Gray(bitmap, BuiltInConvolutionPresets()[2], 0, 0, 5, 5);
    EXPECT_EQ(bitmap.GetPixel8(2, 2), 40) << "8 * 40 - 8 * 45";
    EXPECT_EQ(bitmap.GetPixel8(1, 1), 5);
    EXPECT_EQ(bitmap.GetPixel8(0, 0), 0);

    TQkBitmap blurred(3, 1, qk8g);
    blurred.SetPixel8(0, 0, 90);
    // Only (0, 0) lies in the rectangle; with edges repeated, each of the three rows reads 90, 90,
    // 0, so 540 / 9 = 60.
    Convolve3x3Gray(blurred, BuiltInConvolutionPresets()[BlurPresetIndex], 0, 0, 1, 1);
    EXPECT_EQ(blurred.GetPixel8(0, 0), (6 * 90) / 9) << "edge pixels repeat";
    EXPECT_EQ(blurred.GetPixel8(1, 0), 0) << "outside the rectangle";
}

TEST(PixelRoutinesTest, GaussianKernelTrimsAndBlursSymmetrically)
{
    TGaussianKernel kernel;
    BuildGaussianKernel(kernel, 0.3);
    EXPECT_EQ(kernel.Radius, 1);
    // With radius 1, tap 99 lies inside the kernel and tap 98 outside it, so taps beyond the
    // radius must be zeroed.
    EXPECT_GT(kernel.Taps[99], 0);
    EXPECT_EQ(kernel.Taps[98], 0);
    BuildGaussianKernel(kernel, 4);
    // The taps are fixed-point weights that sum to about 65536, with rounding allowed to drift by
    // up to 100.
    EXPECT_NEAR(std::accumulate(kernel.Taps.begin(), kernel.Taps.end(), 0), 65536, 100);

    const uint8_t edge[4] = {200, 0, 0, 0};
    uint8_t line[4];
    GaussianBlurLine(kernel, edge, line, 4);
    EXPECT_GT(line[0], line[1]);
    EXPECT_GT(line[0], 200 / 2) << "the first pixel repeats before the line";

    TQkBitmap bitmap(21, 21, qk8g);
    bitmap.SetPixel8(10, 10, 255);
    // The rectangle runs past the 21 x 21 bitmap, and the loop then checks that a single bright
    // pixel spreads equally left and right, up and down, and along both axes.
    GaussianBlurGray(bitmap, 0, 0, 99, 99, 2);
    EXPECT_LT(bitmap.GetPixel8(10, 10), 255);
    for (int32_t d = 1; d <= 6; ++d) {
        EXPECT_EQ(bitmap.GetPixel8(10 - d, 10), bitmap.GetPixel8(10 + d, 10)) << d;
        EXPECT_EQ(bitmap.GetPixel8(10, 10 - d), bitmap.GetPixel8(10, 10 + d)) << d;
        EXPECT_EQ(bitmap.GetPixel8(10 - d, 10), bitmap.GetPixel8(10, 10 - d)) << d;
    }
    EXPECT_GT(bitmap.GetPixel8(11, 10), 0);
    // A blur amount of 0 carries no expectation here beyond the call returning.
    GaussianBlurGray(bitmap, 0, 0, 20, 20, 0);
}

TEST(PixelRoutinesTest, HslRoundTripWithinOne)
{
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
    RGBPixelToHSL(MakeRGBPixel(255, 0, 0), hue, saturation, lightness);
    EXPECT_DOUBLE_EQ(hue, 0);
    EXPECT_DOUBLE_EQ(saturation, 1);
    EXPECT_DOUBLE_EQ(lightness, 0.5);
    RGBPixelToHSL(MakeRGBPixel(0, 0, 255), hue, saturation, lightness);
    // Hue is a fraction of a full turn, so blue's 240 degrees is 2/3.
    EXPECT_DOUBLE_EQ(hue, 2.0 / 3);
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 13) {
                const TRGBPixel pixel = MakeRGBPixel(r, g, b);
                RGBPixelToHSL(pixel, hue, saturation, lightness);
                TRGBPixel back;
                HSLToRGBPixel(hue, saturation, lightness, back);
                // Over a sampled grid, the summed error across r, g and b may reach 3, and the
                // next check allows no channel to be off by more than 1.
                ASSERT_LE(std::abs(back.r - r) + std::abs(back.g - g) + std::abs(back.b - b), 3)
                    << r << "," << g << "," << b;
                ASSERT_LE(std::max({std::abs(back.r - r), std::abs(back.g - g), std::abs(back.b - b)}), 1);
            }
    TRGBPixel wrapped;
    // The expected cyan shows a hue of -0.5 taken as 0.5 and a saturation of 2 taken as 1.
    HSLToRGBPixel(-0.5, 2, 0.5, wrapped);
    EXPECT_TRUE(SameRGBPixel(wrapped, MakeRGBPixel(0, 255, 255)));
}

// A white 40 x 40 picture whose alpha is a square from (10, 10) to
// (19, 19) at `opacity`, clear elsewhere.
void WhiteSquareOfOpacity(TQkBitmap& bitmap, uint8_t opacity)
{
    bitmap.Allocate(40, 40, qk24RGB);
    bitmap.Fill(clWhite);
    TQkBitmap& alpha = *bitmap.GetAlphaChannel();
    alpha.Fill(0);
    alpha.FillRect(10, 10, 19, 19, opacity);
}

TEST(PixelRoutinesTest, SoftShadowFallsBesideTheShape)
{
    TQkBitmap bitmap;
    WhiteSquareOfOpacity(bitmap, 255);
    // Offsets 3 and -4 move the shadow right and up, so (21, 8), which lies right of and above the
    // square's edges at 19 and 10, is expected to be shadow colour.
    const int32_t margin = AddSoftShadow(bitmap, 3, -4, 0, 100, clBlue, 10, 10, 19, 19);
    EXPECT_EQ(margin, 18);
    EXPECT_EQ(bitmap.GetAlpha(15, 15), 255) << "the shape stays opaque";
    EXPECT_TRUE(SameRGBPixel(bitmap.GetPixel24(15, 15), MakeRGBPixel(255, 255, 255)));
    EXPECT_GT(bitmap.GetAlpha(21, 8), 0) << "shadow moved right and up";
    EXPECT_TRUE(SameRGBPixel(bitmap.GetPixel24(21, 8), MakeRGBPixel(0, 0, 255)));
    EXPECT_EQ(bitmap.GetAlpha(5, 30), 0);
    EXPECT_EQ(bitmap.GetAlpha(9, 21), 0) << "nothing below-left of the shape";

    TQkBitmap opaque(8, 8, qk24RGB);
    // A bitmap without alpha is expected to return a margin of 0 and to gain no alpha channel.
    EXPECT_EQ(AddSoftShadow(opaque, 1, 1, 2, 50, clBlack, 0, 0, 7, 7), 0);
    EXPECT_FALSE(opaque.HasAlphaChannel());
}

// A half-transparent white square casts its shadow, moved down and right:
// laid over black and over white, the square where the shadow does not
// reach shows half white, and where it does, half white over the shadow
// over the background, each opacity once, within a level or two.
TEST(PixelRoutinesTest, ATranslucentShapeLiesOverItsShadowWithEachOpacityOnce)
{
    TQkBitmap bitmap;
    WhiteSquareOfOpacity(bitmap, 128);
    AddSoftShadow(bitmap, 4, 4, 0, 100, clBlack, 10, 10, 19, 19);
    const double q = 128 / 255.0;
    const auto over = [&](int32_t x, int32_t y, double background) {
        const double a = bitmap.GetAlpha(x, y) / 255.0;
        // Blends the green channel over a background level by the pixel's alpha, as if the result
        // were laid on a flat colour.
        return bitmap.GetPixel24(x, y).g * a + background * (1 - a);
    };
    for (const double background : {0.0, 255.0}) {
        SCOPED_TRACE(background);
        // The shadow moved by 4 starts at (14, 14), so (11, 11) is only the square at opacity q
        // over the background.
        EXPECT_NEAR(over(11, 11, background), 255 * q + background * (1 - q), 2) << "no shadow under it";
        // At (17, 17) the shadow is the square's blurred alpha from (13, 13): 128.
        EXPECT_NEAR(over(17, 17, background), 255 * q + (1 - q) * (1 - q) * background, 2) << "over the shadow";
    }
}

} // namespace
