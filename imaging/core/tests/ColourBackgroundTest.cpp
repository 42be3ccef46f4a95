// BackgroundOperations given a colour paint that colour in every pixel format: a
// palette image takes its nearest entry, a gray image its gray level, a
// bilevel one the nearer of black and white, whatever the entries or values
// at 0 and 255 hold.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QkBitmapTestSupport.h"
#include "imaging/core/BrelvixProc.h"
#include "imaging/core/selection/QkRegionOps.h"

namespace {

const TRGBPixel WhitePixel = MakeRGBPixel(255, 255, 255);
const TRGBPixel RedPixel = MakeRGBPixel(255, 0, 0);
const TRGBPixel OlivePixel = MakeRGBPixel(128, 128, 0);
const TRGBPixel NavyPixel = MakeRGBPixel(0, 0, 128);
const TRGBPixel BluePixel = MakeRGBPixel(0, 0, 255);
// RedPixel's gray level by the library's weights: 255 x 21 / 100.
constexpr uint8_t RedGrayLevel = 53;

// A palette image of `entries`, every pixel entry `content`.
void MakePaletteImage(TQkBitmap& bitmap, const std::vector<TRGBPixel>& entries, int32_t content)
{
    bitmap.Allocate(12, 10, qk8p);
    bitmap.AssignPalette(entries);
    bitmap.Fill(content);
}

// 256 entries of olive but navy at 0, white at 17, blue at 100 and red at
// 200: white and red fill values (255) would paint olive.
std::vector<TRGBPixel> FullTestPalette()
{
    std::vector<TRGBPixel> entries(256, OlivePixel);
    entries[0] = NavyPixel;
    entries[17] = WhitePixel;
    entries[200] = RedPixel;
    entries[254] = BluePixel;
    return entries;
}

struct TBackgroundFormat {
    std::string Name;
    std::function<void(TQkBitmap&)> Make;
    TRGBPixel OnWhite;
    TRGBPixel OnRed;
};

std::vector<TBackgroundFormat> BackgroundFormats()
{
    const auto plain = [](TQkPixelFormat format) {
        return [format](TQkBitmap& bitmap) {
            bitmap.Allocate(12, 10, format);
            bitmap.Fill(bitmap.ColorFillValue(clBlue));
        };
    };
    return {
        {"two colours",
         [](TQkBitmap& b) {
             MakePaletteImage(b, {RedPixel, WhitePixel}, 0);
         },
         WhitePixel, RedPixel},
        {"four colours",
         [](TQkBitmap& b) {
             MakePaletteImage(b, {NavyPixel, WhitePixel, OlivePixel, RedPixel}, 2);
         },
         WhitePixel, RedPixel},
        {"sixteen colours",
         [](TQkBitmap& b) {
             std::vector<TRGBPixel> entries(16, OlivePixel);
             entries[5] = WhitePixel;
             entries[9] = RedPixel;
             entries[14] = BluePixel;
             MakePaletteImage(b, entries, 14);
         },
         WhitePixel, RedPixel},
        {"256 colours", [](TQkBitmap& b) { MakePaletteImage(b, FullTestPalette(), 254); }, WhitePixel, RedPixel},
        {"neither colour in the palette",
         [](TQkBitmap& b) {
             MakePaletteImage(b, {NavyPixel, MakeRGBPixel(200, 200, 190), MakeRGBPixel(160, 20, 30), OlivePixel}, 3);
         },
         MakeRGBPixel(200, 200, 190), MakeRGBPixel(160, 20, 30)},
        {"16-bit gray", plain(qk16g), WhitePixel, MakeGrayRGBPixel(RedGrayLevel)},
        {"8-bit gray", plain(qk8g), WhitePixel, MakeGrayRGBPixel(RedGrayLevel)},
        {"bilevel", plain(qk1g), WhitePixel, MakeRGBPixel(0, 0, 0)},
        {"RGB", plain(qk24RGB), WhitePixel, RedPixel},
        {"RGB 48", plain(qkRGB48), WhitePixel, RedPixel},
        {"CMYK", plain(qkCMYK), WhitePixel, RedPixel},
    };
}

struct TBackgroundOperation {
    std::string Name;
    std::function<bool(TBrelvixProc&, TColor)> Run;
    // Whether the image's middle keeps its pixel.
    bool KeepsTheMiddle;
};

std::vector<TBackgroundOperation> BackgroundOperations()
{
    return {
        {"rotate by shears", [](TBrelvixProc& p, TColor c) { return p.Rotate(30, true, 0, c); }, true},
        {"rotate by nearest pixels", [](TBrelvixProc& p, TColor c) { return p.Rotate(-30, false, 0, c); }, true},
        {"crop past the edges",
         [](TBrelvixProc& p, TColor c) {
             p.SetBackground(c);
             return p.Crop(-3, -2, 14, 11);
         },
         true},
        {"resize the canvas",
         [](TBrelvixProc& p, TColor c) {
             p.SetBackground(c);
             return p.ImageResize(20, 16, 1, 1, 255);
         },
         true},
        {"fill", [](TBrelvixProc& p, TColor c) { return p.Fill(RGBPixelToPacked(ColorToRGBPixel(c))); }, false},
    };
}

TEST(ColourBackgroundTest, EveryFormatTakesTheColourAsked)
{
    for (const TBackgroundFormat& format : BackgroundFormats())
        for (const TBackgroundOperation& operation : BackgroundOperations())
            for (const TColor colour : {clWhite, clRed}) {
                SCOPED_TRACE(format.Name + ", " + operation.Name + (colour == clWhite ? ", white" : ", red"));
                TQkBitmap bitmap;
                format.Make(bitmap);
                const TRGBPixel middle = bitmap.GetPixelRGB(6, 5);
                TBrelvixProc proc(nullptr);
                proc.AttachBitmap(&bitmap);
                ASSERT_TRUE(operation.Run(proc, colour));
                const TRGBPixel expected = colour == clWhite ? format.OnWhite : format.OnRed;
                const TRGBPixel corner = bitmap.GetPixelRGB(0, 0);
                EXPECT_TRUE(SameRGBPixel(corner, expected))
                    << int(corner.r) << "," << int(corner.g) << "," << int(corner.b);
                if (operation.KeepsTheMiddle) {
                    EXPECT_TRUE(
                        SameRGBPixel(bitmap.GetPixelRGB(bitmap.GetWidth() / 2, bitmap.GetHeight() / 2), middle));
                }
            }
}

// A float gray image holds any gray, so the background is the colour's exact
// level: a mid gray, not the black of its truncation.
TEST(ColourBackgroundTest, FloatGrayTakesTheGrayLevelAsked)
{
    const float midGray = 128 / 255.0f;
    for (const TBackgroundOperation& operation : BackgroundOperations()) {
        SCOPED_TRACE(operation.Name);
        TQkBitmap bitmap(12, 10, qk32f);
        bitmap.Fill(0.25);
        TBrelvixProc proc(nullptr);
        proc.AttachBitmap(&bitmap);
        ASSERT_TRUE(operation.Run(proc, clGray));
        EXPECT_FLOAT_EQ(bitmap.GetPixel32f(0, 0), midGray);
        EXPECT_FLOAT_EQ(bitmap.GetPixel32f(bitmap.GetWidth() - 1, bitmap.GetHeight() - 1), midGray);
        if (operation.KeepsTheMiddle) {
            EXPECT_FLOAT_EQ(bitmap.GetPixel32f(bitmap.GetWidth() / 2, bitmap.GetHeight() / 2), 0.25f);
        }
    }
}

// A fill of part of a palette image paints its nearest entry there and
// leaves the other pixels; Fill and FillRect given a value still store it.
TEST(ColourBackgroundTest, RegionFillsPaintTheNearestEntryAndValueFillsStayValues)
{
    TQkBitmap bitmap;
    MakePaletteImage(bitmap, FullTestPalette(), 254);
    FillRegion(bitmap, 2, 3, 5, 4, 0xF0F0F0, nullptr, TQkProgressEvent());
    EXPECT_EQ(bitmap.GetPixel8(2, 3), 17);
    EXPECT_EQ(bitmap.GetPixel8(4, 3), 17);
    EXPECT_EQ(bitmap.GetPixel8(5, 3), 254) << "x2 is exclusive";
    EXPECT_EQ(bitmap.GetPixel8(2, 4), 254) << "y2 is exclusive";

    bitmap.FillRect(0, 0, 1, 1, 255);
    EXPECT_EQ(bitmap.GetPixel8(1, 1), 255);
    bitmap.Fill(0);
    EXPECT_EQ(bitmap.GetPixel8(6, 5), 0);
    TQkBitmap words(4, 4, qk16g);
    words.Fill(300);
    EXPECT_EQ(words.GetPixel16(3, 3), 300);
}

} // namespace
