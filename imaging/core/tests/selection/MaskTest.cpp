/*
 * Tests TQkMask, a selection plane of 1 or 8 bits per pixel: its stored layout, bounds and full
 * flag, polygon filling with far-off vertices, translating and resizing, exchange with TQkBitmap,
 * copying bitmaps through it, and the screen routines that invert, outline or shade through a
 * TQkMaskSampling. A sampling lists, for each screen column and row, the plane column or row it
 * shows, and StretchedSampling builds one for a zoomed or scrolled view. Picture and
 * OutlinePicture turn a mask or a canvas into rows of characters, so a failure prints the whole
 * picture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/selection/QkMask.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace mask_test_support {

// The plane rectangle `visible` stretched over width x height screen
// pixels, each screen pixel showing the plane pixel its left or top edge
// falls in.
TQkMaskSampling StretchedSampling(const TRect& visible, int32_t width, int32_t height)
{
    // Integer division picks the plane index: TRect{0, 0, 4, 2} over 8 columns gives 0, 0, 1, 1,
    // 2, 2, 3, 3, while 10 columns over 5 give 0, 2, 4, 6, 8, so zooming out skips plane columns.
    TQkMaskSampling sampling;
    for (int32_t column = 0; column < width; ++column)
        sampling.Columns.push_back(visible.Left + column * visible.Width() / width);
    for (int32_t row = 0; row < height; ++row)
        sampling.Rows.push_back(visible.Top + row * visible.Height() / height);
    return sampling;
}

} // namespace mask_test_support

namespace {

using mask_test_support::StretchedSampling;

// Rows of a mask as strings of '#' (set) and '.' for readable failures.
std::vector<std::string> Picture(const TQkMask& mask)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < mask.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < mask.Width(); ++x)
            row += mask.GetPixel(x, y) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(MaskTest, PixelsLiveBottomUpMostSignificantBitFirst)
{
    TQkMask mask;
    EXPECT_TRUE(mask.IsEmpty());
    mask.AllocateBits(10, 10, 1);
    // A row takes 4 bytes, more than the 2 that its 10 bits need.
    EXPECT_EQ(mask.RowLen(), 4);
    EXPECT_EQ(mask.GetPixel(3, 4), 0);
    mask.SetPixel(3, 4, 1);
    EXPECT_EQ(mask.GetPixel(3, 4), 1);
    // Reading outside the plane gives 0.
    EXPECT_EQ(mask.GetPixel(-1, 4), 0);
    // Setting one pixel makes the bounds that single pixel, with right and bottom inclusive.
    EXPECT_EQ((std::vector<int32_t>{mask.Left(), mask.Top(), mask.Right(), mask.Bottom()}),
              (std::vector<int32_t>{3, 4, 3, 4}));
    // Image row 4 of 10 is stored row 5.
    EXPECT_EQ(mask.GetScanline(4), mask.GetScanline(9) + 5 * mask.RowLen());
    // Bits run most significant first, so x = 3 is bit 4 of the first byte, 0x10.
    EXPECT_EQ(mask.GetScanline(4)[0], 0x10);
    // A write past the width leaves the right bound at 3.
    mask.SetPixel(30, 4, 1);
    EXPECT_EQ(mask.Right(), 3);
}

TEST(MaskTest, FullFlag)
{
    TQkMask mask;
    mask.AllocateBits(9, 3, 1);
    // Fill(255) sets the flag and one cleared pixel drops it at once, but drawn lines leave it as
    // it is until UpdateFullFlag recomputes it; a width of 9 puts the last pixel in a second byte.
    mask.Fill(255);
    EXPECT_TRUE(mask.Full());
    mask.SetPixel(0, 0, 0);
    EXPECT_FALSE(mask.Full());
    mask.Fill(0);
    EXPECT_FALSE(mask.Full());
    // Draws columns 0 to 8 of row 1 while the other two rows are still clear.
    mask.DrawHorizontalLine(1, 0, 1, 8);
    mask.UpdateFullFlag();
    EXPECT_FALSE(mask.Full());
    mask.DrawHorizontalLine(1, 0, 0, 8);
    mask.DrawHorizontalLine(1, 0, 2, 8);
    // Still false after all three rows are set, because the flag waits for UpdateFullFlag.
    EXPECT_FALSE(mask.Full());
    mask.UpdateFullFlag();
    EXPECT_TRUE(mask.Full());
    mask.Empty();
    EXPECT_FALSE(mask.Full());
    EXPECT_TRUE(mask.IsEmpty());

    // An 8-bit mask counts as full only at strength 255 everywhere, and a single 254 is enough to
    // deny it.
    TQkMask strengths;
    strengths.AllocateBits(2, 2, 8);
    strengths.Fill(255);
    strengths.SetPixel(1, 1, 254);
    EXPECT_FALSE(strengths.Full());
}

TEST(MaskTest, PolygonsFillTheirRowsOnly)
{
    TQkMask mask;
    mask.AllocateBits(8, 6, 1);
    const TPoint triangle[] = {{0, 0}, {6, 4}, {0, 4}};
    mask.DrawPolygon(1, triangle, 3);
    // Spans end one pixel left of their right edge, so the apex row is
    // empty and the bottom vertex's row is not filled.
    EXPECT_EQ(Picture(mask),
              (std::vector<std::string>{"........", "#.......", "###.....", "####....", "........", "........"}));
    // Top stays at the apex row 0 even though no pixel landed there, while Bottom is row 3, the
    // last one filled.
    EXPECT_EQ(mask.Top(), 0);
    EXPECT_EQ(mask.Bottom(), 3);

    TQkMask two;
    two.AllocateBits(8, 4, 1);
    // The separator entry splits the list into two polygons: the square 0..2 fills 2x2 pixels, and
    // 5..8 x 1..4 fills columns 5 to 7 of rows 1 to 3, because right and bottom edges are left
    // out.
    const TPoint list[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {MaskPolygonSeparator, 0}, {5, 1}, {8, 1}, {8, 4}, {5, 4}};
    two.DrawPolygons(1, list, 9);
    EXPECT_EQ(Picture(two), (std::vector<std::string>{"##......", "##...###", ".....###", ".....###"}));
    EXPECT_FALSE(two.Full());
}

TEST(MaskTest, PolygonRowsOutsideThePlaneAreSkipped)
{
    TQkMask mask;
    mask.AllocateBits(6, 4, 1);
    // The rectangle runs from row -5 to row 9, but only rows 0 to 3 exist, and columns 2 and 3 are
    // filled on each of them.
    const TPoint tall[] = {{2, -5}, {4, -5}, {4, 9}, {2, 9}};
    mask.DrawPolygon(1, tall, 4);
    EXPECT_EQ(Picture(mask), (std::vector<std::string>(4, "..##..")));

    // Vertices far outside the plane neither overflow nor allocate per row.
    TQkMask far;
    far.AllocateBits(6, 4, 1);
    // With coordinates of two billion in either direction, row 0 stays clear and rows 1 to 3 fill
    // the whole width.
    const TPoint huge[] = {{-2000000000, 1}, {2000000000, 1}, {2000000000, 2000000000}, {-2000000000, 2000000000}};
    far.DrawPolygon(1, huge, 4);
    EXPECT_EQ(Picture(far), (std::vector<std::string>{"......", "######", "######", "######"}));
}

// Rows above the plane are skipped rather than stepped: the rows that remain
// must be those of the same polygon drawn lower, crossing edges included.
TEST(MaskTest, PolygonsStartingAboveThePlaneFillAsIfSteppedRowByRow)
{
    // A self-crossing star drawn whole serves as the reference; each raised copy starts above the
    // plane and must equal the reference's lower rows, down to shift 19, which leaves a single
    // row.
    const TPoint star[] = {{10, 0}, {17, 19}, {0, 7}, {21, 6}, {3, 19}, {9, 11}};
    TQkMask whole;
    whole.AllocateBits(24, 20, 1);
    whole.DrawPolygon(1, star, 6);
    const std::vector<std::string> expected = Picture(whole);
    for (const int32_t shift : {1, 6, 7, 12, 19}) {
        SCOPED_TRACE(shift);
        std::vector<TPoint> raised(std::begin(star), std::end(star));
        for (TPoint& point : raised)
            point.Y -= shift;
        TQkMask cut;
        cut.AllocateBits(24, 20 - shift, 1);
        cut.DrawPolygon(1, raised.data(), 6);
        EXPECT_EQ(Picture(cut), std::vector<std::string>(expected.begin() + shift, expected.end()));
    }

    // Two billion rows above the plane cost no more than two.
    TQkMask far;
    far.AllocateBits(8, 3, 1);
    // On rows 0 to 2 the left side sits at x 0 and the right side just short of x 6, so each row
    // fills six pixels.
    const TPoint spike[] = {{0, -2000000000}, {2, -2000000000}, {6, 3}, {0, 3}};
    far.DrawPolygon(1, spike, 4);
    EXPECT_EQ(Picture(far), (std::vector<std::string>(3, "######..")));
}

TEST(MaskTest, TranslateWithAndWithoutClipping)
{
    TQkMask mask;
    mask.AllocateBits(12, 5, 1);
    mask.SetPixel(0, 1, 1);
    mask.SetPixel(2, 2, 1);
    int32_t dx = -5;
    int32_t dy = 0;
    // Without clipping, the pixel at column 0 cannot move left, so dx comes back as 0 and nothing
    // moves.
    mask.Translate(dx, dy, false);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(mask.GetPixel(0, 1), 1);

    dx = 9;
    dy = 1;
    // Now the rightmost pixel, at column 2, can move 9 to column 11, the last of 12, so dx stays
    // 9, and dy 1 moves both pixels down a row.
    mask.Translate(dx, dy, false);
    EXPECT_EQ(dx, 9);
    EXPECT_EQ(
        Picture(mask),
        (std::vector<std::string>{"............", "............", ".........#..", "...........#", "............"}));

    dx = 2;
    dy = 0;
    // With clipping, the move is taken whole: the pixel at 9 goes to 11, and the one at 11 falls
    // off the plane.
    mask.Translate(dx, dy, true);
    EXPECT_EQ(Picture(mask)[2], "...........#");
    EXPECT_EQ(Picture(mask)[3], "............");

    TQkMask strengths;
    strengths.AllocateBits(4, 3, 8);
    strengths.SetPixel(1, 1, 77);
    dx = 1;
    dy = -1;
    // An 8-bit strength moves with its value, and the bounds follow, so Left becomes 2.
    strengths.Translate(dx, dy, false);
    EXPECT_EQ(strengths.GetPixel(2, 0), 77);
    EXPECT_EQ(strengths.GetPixel(1, 1), 0);
    EXPECT_EQ(strengths.Left(), 2);
}

TEST(MaskTest, ResizeKeepsTheTopLeft)
{
    TQkMask mask;
    mask.AllocateBits(10, 6, 1);
    mask.SetPixel(1, 1, 1);
    mask.SetPixel(8, 5, 1);
    // Shrinking to 4x3 keeps columns 0 to 3 of rows 0 to 2 and drops the pixel at (8, 5); Right
    // and Bottom then read as the new last column and row, not as those of the remaining pixel at
    // 1.
    mask.Resize(4, 3);
    EXPECT_EQ(Picture(mask), (std::vector<std::string>{"....", ".#..", "...."}));
    EXPECT_EQ(mask.Right(), 3);
    EXPECT_EQ(mask.Bottom(), 2);
}

// What a narrower size cut off stays cut off when the mask grows back, at a width
// that ends inside a byte and at one that ends on a byte's edge.
TEST(MaskTest, ResizeBackToAWiderSizeBringsNoCutPixelBack)
{
    // At 1 bit, 97 pixels end one bit into the thirteenth byte and 96 end on its edge; at 8 bits,
    // each pixel has a byte of its own.
    for (const auto& [bits, narrower] : {std::pair{1, 97}, {1, 96}, {8, 97}}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << narrower << " pixels");
        TQkMask mask;
        mask.AllocateBits(100, 2, bits);
        mask.Fill(255);
        mask.Resize(narrower, 2);
        mask.Resize(100, 2);
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(mask.GetPixel(x, 1) != 0, x < narrower) << "pixel " << x;
    }
}

TEST(MaskTest, BitmapExchangeRoundTrips)
{
    // Width 13 makes a 1-bit row cross a byte boundary; the bitmap format follows the bit depth,
    // and the 8-bit strength 9 must come back unchanged.
    for (int32_t bits : {1, 8}) {
        SCOPED_TRACE(bits);
        TQkMask mask;
        mask.AllocateBits(13, 4, bits);
        mask.SetPixel(0, 0, bits == 1 ? 1 : 200);
        mask.SetPixel(12, 3, bits == 1 ? 1 : 9);
        TQkBitmap bitmap;
        bitmap.CopyFromMask(&mask);
        EXPECT_EQ(bitmap.GetPixelFormat(), bits == 1 ? qk1g : qk8g);
        TQkMask back;
        bitmap.CopyToMask(back);
        EXPECT_EQ(back.BitsPerPixel(), bits);
        EXPECT_EQ(Picture(back), Picture(mask));
        EXPECT_EQ(back.GetPixel(12, 3), mask.GetPixel(12, 3));
    }
    TQkBitmap colour(2, 1, qk24RGB);
    colour.SetPixel24(1, 0, MakeRGBPixel(200, 100, 50));
    TQkMask gray;
    // A colour bitmap converts to a gray strength, which is 117 for this pixel.
    colour.CopyToMask(gray);
    EXPECT_EQ(gray.GetPixel(1, 0), 117);

    TQkBitmap none(3, 2, qk8g);
    // Without a mask, every byte of the bitmap becomes 255.
    none.CopyFromMask(nullptr);
    EXPECT_EQ(none.GetScanline(1)[2], 255);
}

TEST(MaskTest, CopyThroughTheMaskReplacesOrBlends)
{
    TQkMask selected;
    selected.AllocateBits(4, 2, 1);
    selected.SetPixel(1, 0, 1);
    selected.SetPixel(2, 1, 1);
    TQkBitmap source(4, 2, qk24RGB);
    source.Fill(RGBPixelToColor(MakeRGBPixel(200, 200, 200)));
    TQkBitmap destination(4, 2, qk24RGB);
    // A 1-bit mask replaces the selected pixels with the source; the third argument also writes
    // the selection into the destination's alpha, 255 where selected and 0 elsewhere.
    selected.CopyBitmapThroughMask(destination, source, true, false, false);
    EXPECT_EQ(destination.GetPixel24(1, 0).r, 200);
    EXPECT_EQ(destination.GetPixel24(2, 1).g, 200);
    EXPECT_EQ(destination.GetPixel24(2, 0).b, 0);
    EXPECT_EQ(destination.GetAlpha(1, 0), 255);
    EXPECT_EQ(destination.GetAlpha(2, 0), 0);

    TQkMask strengths;
    strengths.AllocateBits(2, 1, 8);
    strengths.SetPixel(0, 0, 128);
    strengths.SetPixel(1, 0, 100);
    TQkBitmap dark(2, 1, qk24RGB);
    TQkBitmap light(2, 1, qk24RGB);
    light.Fill(RGBPixelToColor(MakeRGBPixel(200, 200, 200)));
    TQkBitmap lightCopy;
    lightCopy.Assign(&light);
    // Strength 128 moves 200 toward 0 by 128/255: 200 x 127/255 = 99.6, which rounds to 100.
    strengths.CopyBitmapThroughMask(light, dark, false, false, false);
    EXPECT_EQ(light.GetPixel24(0, 0).r, 100);
    // lightCopy keeps the 200s that the previous call overwrote in light; 0 toward 200 by 128/255
    // gives 100.4, so 100, and the alpha takes the strength, 100.
    strengths.CopyBitmapThroughMask(dark, lightCopy, true, false, false);
    EXPECT_EQ(dark.GetPixel24(0, 0).r, 100);
    EXPECT_EQ(dark.GetAlpha(1, 0), 100);

    TQkBitmap gray(2, 1, qk8g);
    TQkBitmap white(2, 1, qk8g);
    white.Fill(200);
    strengths.CopyBitmapThroughMask(gray, white, false, false, false);
    // Gray 0 toward 200 at strength 100: 200 x 100/255 = 78.4, so 78.
    EXPECT_EQ(gray.GetScanline(0)[1], 78);

    // Bitmaps of another format, or of different formats, are left alone.
    TQkBitmap other(2, 1, qk8g);
    strengths.CopyBitmapThroughMask(other, lightCopy, false, false, false);
    EXPECT_EQ(other.GetScanline(0)[0], 0);
}

// One pixel of each format copied through a soft selection: levels and
// channels move by the strength to the nearest value, and wholly selected
// take the new one exactly; a palette index is never blended into a third
// one, and a bilevel pixel takes its bit wherever it is selected.
TEST(MaskTest, SoftSelectionBlendsLevelsAndKeepsIndexesWhole)
{
    // Packs 16-bit values low byte first, because the pixel bytes are compared raw.
    const auto words = [](std::initializer_list<uint16_t> values) {
        std::vector<uint8_t> bytes;
        for (uint16_t value : values)
            bytes.insert(bytes.end(), {uint8_t(value), uint8_t(value >> 8)});
        return bytes;
    };
    // Gives the raw bytes of a float for the qk32f cases.
    const auto real = [](float value) {
        std::vector<uint8_t> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    };
    // Signed channel bytes for the CIE Lab case, stored as two's complement.
    const uint8_t minus100 = uint8_t(int8_t(-100));
    const uint8_t minus50 = uint8_t(int8_t(-50));
    struct TCase {
        const char* Name;
        TQkPixelFormat Format;
        std::vector<uint8_t> Old;
        std::vector<uint8_t> New;
        int32_t Strength;
        std::vector<uint8_t> Expected;
    };
    // Worked values: 16-bit 40000 at 128 gives 40000 x 128/255 = 20078.4, so 20078; 48-bit 60000
    // at 64 gives 15058.8, so 15059, and 60000 going to 0 gives 44941.2, so 44941; Lab a from -100
    // to 100 at 128 gives 0.4, so 0; the fourth byte of 32-bit colour blends like the others, 40
    // to 240 giving 140.
    const TCase cases[] = {
        {"palette, barely selected", qk8p, {10}, {200}, 1, {10}},
        {"palette, just under half", qk8p, {10}, {200}, 127, {10}},
        {"palette, half", qk8p, {10}, {200}, 128, {200}},
        {"palette, whole", qk8p, {10}, {200}, 255, {200}},
        {"gray", qk8g, {0}, {200}, 100, {78}},
        {"colour", qk24RGB, {0, 0, 0}, {200, 200, 200}, 128, {100, 100, 100}},
        {"colour, whole", qk24RGB, {90, 0, 255}, {200, 201, 202}, 255, {200, 201, 202}},
        {"16-bit gray", qk16g, words({0}), words({40000}), 128, words({20078})},
        {"16-bit gray, whole", qk16g, words({7}), words({40001}), 255, words({40001})},
        {"48-bit colour", qkRGB48, words({0, 1000, 60000}), words({60000, 1000, 0}), 64, words({15059, 1000, 44941})},
        {"float gray", qk32f, real(0), real(1), 64, real(float(64.0 / 255))},
        {"float gray, whole", qk32f, real(0.1F), real(0.7F), 255, real(0.7F)},
        {"CMYK", qkCMYK, {0, 100, 200, 255}, {255, 100, 0, 0}, 128, {128, 100, 100, 127}},
        {"CIE Lab", qkCIELab, {0, minus100, 50}, {200, 100, minus50}, 128, {100, 0, 0}},
        {"32-bit colour", qk32RGB, {10, 20, 30, 40}, {210, 20, 30, 240}, 128, {110, 20, 30, 140}},
        {"bilevel, barely selected", qk1g, {0x00}, {0x80}, 1, {0x80}},
    };
    for (const TCase& c : cases) {
        TQkMask mask;
        mask.AllocateBits(1, 1, 8);
        mask.SetPixel(0, 0, c.Strength);
        TQkBitmap destination(1, 1, c.Format);
        TQkBitmap source(1, 1, c.Format);
        // Raw bytes are written into each one-pixel bitmap, so every format is set up the same way
        // without a setter of its own.
        std::memcpy(destination.GetScanline(0), c.Old.data(), c.Old.size());
        std::memcpy(source.GetScanline(0), c.New.data(), c.New.size());
        mask.CopyBitmapThroughMask(destination, source, false, false, false);
        const uint8_t* pixel = destination.GetScanline(0);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + c.Expected.size()), c.Expected) << c.Name;
    }
}

TEST(MaskTest, CopyThroughTheMaskFromABoxSizedSource)
{
    TQkMask mask;
    mask.AllocateBits(6, 4, 1);
    mask.SetPixel(3, 2, 1);
    mask.SetPixel(4, 3, 1);
    TQkBitmap box(2, 2, qk8g);
    box.GetScanline(0)[0] = 11;
    box.GetScanline(1)[1] = 22;
    TQkBitmap image(6, 4, qk8g);
    // The fourth argument lays the source over the mask's bounding box, 3..4 x 2..3, so source (0,
    // 0) lands at (3, 2) and (1, 1) at (4, 3), and the unselected (4, 2) keeps its 0.
    mask.CopyBitmapThroughMask(image, box, false, true, false);
    EXPECT_EQ(image.GetScanline(2)[3], 11);
    EXPECT_EQ(image.GetScanline(3)[4], 22);
    EXPECT_EQ(image.GetScanline(2)[4], 0);
}

TEST(MaskTest, DrawInvertedInvertsOnlyTheSelection)
{
    TQkMask mask;
    mask.AllocateBits(4, 2, 1);
    mask.SetPixel(1, 0, 1);
    mask.SetPixel(3, 1, 1);
    const TRGBPixel colour = MakeRGBPixel(10, 20, 30);
    TQkBitmap target(8, 4, qk24RGB);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            target.SetPixel24(x, y, colour);
    // Each plane pixel covers a 2x2 block of the 8x4 target.
    const TQkMaskSampling doubled = StretchedSampling(TRect{0, 0, 4, 2}, 8, 4);
    mask.DrawInverted(target, TPoint{0, 0}, doubled);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool selected = mask.GetPixel(x / 2, y / 2) != 0;
            // Selected pixels take 255 minus each channel, so 10, 20, 30 become 245, 235, 225.
            EXPECT_TRUE(SameRGBPixel(target.GetPixel24(x, y), selected ? MakeRGBPixel(245, 235, 225) : colour))
                << x << "," << y;
        }

    TQkMask strengths;
    strengths.AllocateBits(4, 2, 8);
    strengths.SetPixel(0, 0, 255);
    // An 8-bit mask with strength 255 at (0, 0) leaves the colour of that block as it was.
    strengths.DrawInverted(target, TPoint{0, 0}, doubled);
    EXPECT_TRUE(SameRGBPixel(target.GetPixel24(0, 0), colour));
}

// A 10 x 8 mask selecting the rectangle 2..7 x 1..6.
void SelectRectangle(TQkMask& mask)
{
    // DrawHorizontalLine takes the value, the first column, the row and the last column, with both
    // ends included, which gives columns 2 to 7.
    mask.AllocateBits(10, 8, 1);
    for (int32_t y = 1; y <= 6; ++y)
        mask.DrawHorizontalLine(1, 2, y, 7);
    mask.UpdateBounds();
}

// The canvas as rows of 'a' (first colour), 'b' (second) and '.' (untouched).
std::vector<std::string> OutlinePicture(TBitmap& target)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < target.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < target.Width(); ++x) {
            const TColor pixel = target.Canvas()->Pixels(x, y);
            // Only exact red and blue count; white and any other colour read as untouched.
            row += pixel == clRed ? 'a' : pixel == clBlue ? 'b' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> DrawOutlineOnWhite(TQkMask& mask, const TRect& visible, int32_t width, int32_t height,
                                            int32_t phase, TRect* outline = nullptr)
{
    // The white background means that only pixels the outline draws read as 'a' or 'b'.
    TBitmap target(width, height, pf24bit);
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(TRect{0, 0, width, height});
    mask.DrawOutline(*target.Canvas(), TPoint{0, 0}, outline, clRed, clBlue, StretchedSampling(visible, width, height),
                     phase);
    return OutlinePicture(target);
}

TEST(MaskTest, OutlineDashesAndPhases)
{
    TQkMask mask;
    SelectRectangle(mask);
    TRect outline;
    const std::vector<std::string> phase0 = DrawOutlineOnWhite(mask, TRect{0, 0, 10, 8}, 10, 8, 0, &outline);
    // The rectangle reported for the outline has its right and bottom one past the box's last
    // column and row.
    EXPECT_EQ(outline, (TRect{2, 1, 8, 7}));
    // The dash colour follows (x + phase) and 4 along rows, (y + phase)
    // and 4 down columns.
    const std::vector<std::string> expected0{
        "..........", "..bbaaaa..", "..b....b..", "..b....b..", "..a....a..", "..a....a..", "..bbaaaa..", "..........",
    };
    EXPECT_EQ(phase0, expected0);
    std::vector<std::string> swapped = phase0;
    for (std::string& row : swapped)
        for (char& c : row)
            c = c == 'a' ? 'b' : c == 'b' ? 'a' : c;
    // A phase of 4 shifts the dash pattern by half its period of eight, so every dash changes
    // colour.
    EXPECT_EQ(DrawOutlineOnWhite(mask, TRect{0, 0, 10, 8}, 10, 8, 4), swapped);
}

// Along a diagonal edge, rising or falling, the outline shows both colours
// in dashes, as along rows and columns.
TEST(MaskTest, OutlineStaysDashedOnDiagonals)
{
    TQkMask mask;
    // Pixels with |x - 20| + |y - 20| <= 15 form a diamond whose edges are staircases of one-pixel
    // steps.
    mask.AllocateBits(40, 40, 1);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (std::abs(x - 20) + std::abs(y - 20) <= 15)
                mask.SetPixel(x, y, 1);
    mask.UpdateBounds();
    const std::vector<std::string> picture = DrawOutlineOnWhite(mask, TRect{0, 0, 40, 40}, 40, 40, 0);
    // The four edges of the diamond, each walked one row at a time from its
    // tip: the outline's pixel nearest the edge on each row.
    for (const auto& [dx, dy] : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
        SCOPED_TRACE(::testing::Message() << dx << "," << dy);
        std::string colours;
        // Steps 2 to 13 keep clear of the tips, where two edges meet.
        for (int32_t step = 2; step < 14; ++step) {
            const int32_t y = 20 + dy * step;
            const int32_t x = 20 + dx * (15 - step);
            colours += picture[static_cast<size_t>(y)][static_cast<size_t>(x)];
        }
        EXPECT_EQ(colours.find('.'), std::string::npos) << colours;
        EXPECT_NE(colours.find('a'), std::string::npos) << colours;
        EXPECT_NE(colours.find('b'), std::string::npos) << colours;
        // Dashes run four pixels, so five of one colour in a row means the pattern broke.
        EXPECT_EQ(colours.find("aaaaa"), std::string::npos) << colours;
        EXPECT_EQ(colours.find("bbbbb"), std::string::npos) << colours;
    }
}

TEST(MaskTest, OutlineAtOtherScalesAndAfterChanges)
{
    TQkMask mask;
    SelectRectangle(mask);
    // Twice the size: still one screen pixel wide.
    const std::vector<std::string> doubled = DrawOutlineOnWhite(mask, TRect{0, 0, 10, 8}, 20, 16, 0);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= 4 && x <= 15 && y >= 2 && y <= 13;
            const bool ring = inside && (x == 4 || x == 15 || y == 2 || y == 13);
            EXPECT_EQ(doubled[static_cast<size_t>(y)][static_cast<size_t>(x)] != '.', ring) << x << "," << y;
        }
    }

    // The selection goes on beyond the view's left side: no edge there.
    const std::vector<std::string> scrolled = DrawOutlineOnWhite(mask, TRect{4, 0, 10, 8}, 6, 8, 0);
    const std::vector<std::string> expectedScrolled{
        "......", ".bbb..", "...b..", "...b..", "...a..", "...a..", ".bbb..", "......",
    };
    EXPECT_EQ(scrolled, expectedScrolled);

    // Zoomed out, no screen column falls on the box's first plane column:
    // the left edge is still drawn.
    TQkMask shifted;
    shifted.AllocateBits(10, 8, 1);
    for (int32_t y = 0; y < 8; ++y)
        shifted.DrawHorizontalLine(1, 3, y, 7);
    shifted.UpdateBounds();
    // Ten columns over five sample 0, 2, 4, 6 and 8; the box starts at column 3, so screen column
    // 2, which shows plane column 4, must carry the left edge.
    const std::vector<std::string> half = DrawOutlineOnWhite(shifted, TRect{0, 0, 10, 8}, 5, 4, 0);
    for (const std::string& row : half)
        EXPECT_NE(row[2], '.');

    // A hole made after a drawing of the same size is outlined.
    mask.SetPixel(4, 3, 0);
    // Row 3 now breaks at column 4 with edges on both sides of the gap, and row 2 gains edge
    // pixels over the hole in columns 3 to 5.
    const std::vector<std::string> holed = DrawOutlineOnWhite(mask, TRect{0, 0, 10, 8}, 10, 8, 0);
    EXPECT_EQ(holed[3], "..bb.b.b..");
    EXPECT_EQ(holed[2].substr(3, 3), "baa");

    TQkMask empty;
    empty.AllocateBits(10, 8, 1);
    // An empty mask draws nothing on the row where the box's top edge lay.
    EXPECT_EQ(DrawOutlineOnWhite(empty, TRect{0, 0, 10, 8}, 10, 8, 0)[1], "..........");
}

TEST(MaskTest, ShadeOutsideTintsTheUnselectedPixels)
{
    TQkMask mask;
    mask.AllocateBits(6, 4, 1);
    // Selects columns 1 and 2 of rows 1 and 2.
    mask.DrawHorizontalLine(1, 1, 1, 2);
    mask.DrawHorizontalLine(1, 1, 2, 2);
    mask.UpdateBounds();
    const TRGBPixel gray = MakeRGBPixel(100, 100, 100);
    // The sampling spreads the whole 6x4 plane over width x height screen pixels, and the position
    // offsets that sampling against a fresh all-gray 6x4 view.
    const auto shaded = [&](TPoint position, int32_t opacity, int32_t width, int32_t height) {
        auto view = std::make_unique<TQkBitmap>(6, 4, qk24RGB);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x)
                view->SetPixel24(x, y, gray);
        mask.ShadeOutside(*view, position, clRed, opacity, StretchedSampling(TRect{0, 0, 6, 4}, width, height));
        return view;
    };
    const auto blended = shaded(TPoint{0, 0}, 128, 6, 4);
    // Opacity -1 switches to a checker: unselected pixels with x + y even drop to 97, and the rest
    // keep 100.
    const auto checkered = shaded(TPoint{0, 0}, -1, 6, 4);
    // Twice the size, shown from screen pixel (2, 1) on.
    const auto scrolled = shaded(TPoint{-2, -1}, 128, 12, 8);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool selected = mask.GetPixel(x, y) != 0;
            // 255 x 128/255 + 100 x 127/255 = 177.8; 100 x 127/255 = 49.8:
            // each to its nearest level.
            const TRGBPixel tinted = MakeRGBPixel(178, 50, 50);
            EXPECT_TRUE(SameRGBPixel(blended->GetPixel24(x, y), selected ? gray : tinted));
            const bool gray97 = !selected && (x + y) % 2 == 0;
            EXPECT_EQ(checkered->GetPixel24(x, y).r, gray97 ? 97 : 100);
            // With position (-2, -1), view pixel (x, y) reads sampling entry (x + 2, y + 1), which
            // is plane pixel ((x + 2) / 2, (y + 1) / 2).
            const bool scrolledSelected = mask.GetPixel((x + 2) / 2, (y + 1) / 2) != 0;
            EXPECT_TRUE(SameRGBPixel(scrolled->GetPixel24(x, y), scrolledSelected ? gray : tinted));
        }
    }
}

} // namespace
