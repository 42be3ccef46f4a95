/*
 * Tests for the canvas's block transfers: BitBlt raster operations on colour and one-bit bitmaps,
 * StretchBlt extents and modes, transparent, masked, brush and alpha blends, and copies within one
 * bitmap. Parameterised suites run every raster operation against a lambda giving its bitwise
 * result and every stretch case against a row of letters. Randomised tests use fixed seeds, so a
 * failing round repeats; they compare the fast copy and blend loops against the general per-pixel
 * path or against the blend rules written out in BlendedPixel.
 */
#include "platform/gfx/tests/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "platform/core/tests/KernelPathTest.h"

namespace {

// One raster operation and the bitwise result it must give for pattern p, source s and destination
// d; Name labels the case and its failures.
struct TRopCase {
    const char* Name;
    uint32_t Rop;
    std::function<uint32_t(uint32_t p, uint32_t s, uint32_t d)> Expected;
};

// 24-bit raw values 0xRRGGBB of the three operands.
constexpr uint32_t PatternRaw = 0x3C5A96, SourceRaw = 0x0FF00F, DestRaw = 0x00FFF0;

// Turns a raw 0xRRGGBB value into a colour, so the expected raw result of a lambda can be compared
// with a read-back pixel.
TColor ColorOfRaw(uint32_t raw) { return RGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF); }

class RasterOperations : public ::testing::TestWithParam<TRopCase> {};

// Copies a 2-pixel source into columns 1 and 2 of a 3-pixel destination, so column 1 shows the
// operation and column 0 must keep DestRaw.
TEST_P(RasterOperations, CombinePatternSourceAndDestinationBitwise)
{
    const TRopCase c = GetParam();
    auto source = MakeBitmap(2, 1, pf24bit, ColorOfRaw(SourceRaw));
    auto dest = MakeBitmap(3, 1, pf24bit, ColorOfRaw(DestRaw));
    dest->Canvas()->Brush()->SetColor(ColorOfRaw(PatternRaw));
    dest->Canvas()->BitBlt(1, 0, 2, 1, source->Canvas(), 0, 0, c.Rop);
    // The mask drops bits above 24 that complementing operations set: NOTSRCCOPY gives ~0x0FF00F,
    // which masks to 0xF00FF0; SRCAND gives 0x0FF00F & 0x00FFF0 = 0x00F000.
    EXPECT_EQ(dest->Canvas()->Pixels(1, 0), ColorOfRaw(c.Expected(PatternRaw, SourceRaw, DestRaw) & 0xFFFFFF))
        << c.Name;
    EXPECT_EQ(dest->Canvas()->Pixels(0, 0), ColorOfRaw(DestRaw)) << "outside the blit";
}

// A one-bit source enters the operation as colours: bit 1 as the destination's background colour
// (SourceRaw here) and bit 0 as its text colour, so column 0 expects the lambda on SourceRaw and
// column 1 on textRaw.
TEST_P(RasterOperations, MonochromeSourceEntersAsTextAndBackgroundColours)
{
    const TRopCase c = GetParam();
    TBitmap mono(2, 1, pf1bit);
    mono.Canvas()->SetPixel(0, 0, clWhite);
    mono.Canvas()->SetPixel(1, 0, clBlack);
    const uint32_t textRaw = 0x123456;
    auto dest = MakeBitmap(2, 1, pf24bit, ColorOfRaw(DestRaw));
    dest->Canvas()->Brush()->SetColor(ColorOfRaw(PatternRaw));
    dest->Canvas()->SetBackgroundColor(ColorOfRaw(SourceRaw));
    dest->Canvas()->SetTextColor(ColorOfRaw(textRaw));
    dest->Canvas()->BitBlt(0, 0, 2, 1, mono.Canvas(), 0, 0, c.Rop);
    EXPECT_EQ(dest->Canvas()->Pixels(0, 0), ColorOfRaw(c.Expected(PatternRaw, SourceRaw, DestRaw) & 0xFFFFFF))
        << c.Name;
    EXPECT_EQ(dest->Canvas()->Pixels(1, 0), ColorOfRaw(c.Expected(PatternRaw, textRaw, DestRaw) & 0xFFFFFF)) << c.Name;
}

// On a one-bit destination each operand is one bit, so every operation is checked on all four
// pairs of source and destination bits.
TEST_P(RasterOperations, MonochromeDestinationWorksOnBits)
{
    // Source pixels: background colour (bit 1), other colour (bit 0);
    // destination bits 1 and 0 under each; a white brush is bit 1.
    const TRopCase c = GetParam();
    // Lime is the source's background colour, so columns 0 and 1 convert to bit 1 and the red
    // columns 2 and 3 to bit 0.
    auto source = MakeBitmap(4, 1, pf24bit, clRed);
    source->Canvas()->SetPixel(0, 0, clLime);
    source->Canvas()->SetPixel(1, 0, clLime);
    source->Canvas()->SetBackgroundColor(clLime);
    TBitmap dest(4, 1, pf1bit);
    for (int32_t x : {0, 2})
        dest.Canvas()->SetPixel(x, 0, clWhite);
    for (int32_t x : {1, 3})
        dest.Canvas()->SetPixel(x, 0, clBlack);
    dest.Canvas()->Brush()->SetColor(clWhite);
    dest.Canvas()->BitBlt(0, 0, 4, 1, source->Canvas(), 0, 0, c.Rop);
    const uint32_t sourceBits[4] = {1, 1, 0, 0}, destBits[4] = {1, 0, 1, 0};
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(ReadRaw(dest.ScanLine(0), x, 1), c.Expected(1, sourceBits[x], destBits[x]) & 1u)
            << c.Name << " " << x;
}

// Each case's Name becomes its test name; the lambdas take auto, so p, s and d may be raw 24-bit
// values or single bits.
INSTANTIATE_TEST_SUITE_P(
    All, RasterOperations,
    ::testing::Values(TRopCase{"SRCCOPY", SRCCOPY, [](auto, auto s, auto) { return s; }},
                      TRopCase{"SRCAND", SRCAND, [](auto, auto s, auto d) { return s & d; }},
                      TRopCase{"SRCPAINT", SRCPAINT, [](auto, auto s, auto d) { return s | d; }},
                      TRopCase{"SRCINVERT", SRCINVERT, [](auto, auto s, auto d) { return s ^ d; }},
                      TRopCase{"SRCERASE", SRCERASE, [](auto, auto s, auto d) { return s & ~d; }},
                      TRopCase{"MERGEPAINT", MERGEPAINT, [](auto, auto s, auto d) { return ~s | d; }},
                      TRopCase{"NOTSRCCOPY", NOTSRCCOPY, [](auto, auto s, auto) { return ~s; }},
                      TRopCase{"PATCOPY", PATCOPY, [](auto p, auto, auto) { return p; }},
                      TRopCase{"PATINVERT", PATINVERT, [](auto p, auto, auto d) { return p ^ d; }},
                      TRopCase{"DSTINVERT", DSTINVERT, [](auto, auto, auto d) { return ~d; }},
                      TRopCase{"BLACKNESS", BLACKNESS, [](auto, auto, auto) { return 0u; }},
                      TRopCase{"WHITENESS", WHITENESS, [](auto, auto, auto) { return 0xFFFFFFu; }},
                      TRopCase{"MERGECOPY", MERGECOPY, [](auto p, auto s, auto) { return p & s; }}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

} // namespace

// With SRCCOPY, a set mono bit takes the destination's background colour (lime) and a clear bit
// its text colour (red).
TEST(Blits, MonochromeSourceTakesTheDestinationsTextAndBackgroundColours)
{
    TBitmap mono(2, 1, pf1bit);
    mono.Canvas()->SetPixel(0, 0, clWhite); // bit 1
    mono.Canvas()->SetPixel(1, 0, clBlack); // bit 0
    auto dest = MakeBitmap(2, 1);
    dest->Canvas()->SetBackgroundColor(clLime);
    dest->Canvas()->SetTextColor(clRed);
    dest->Canvas()->BitBlt(0, 0, 2, 1, mono.Canvas(), 0, 0, SRCCOPY);
    EXPECT_EQ(dest->Canvas()->Pixels(0, 0), clLime);
    EXPECT_EQ(dest->Canvas()->Pixels(1, 0), clRed);
}

// Converting colour to one bit marks only the pixels equal to the source's background colour: the
// fuchsia column 1 reads 1, the blue columns 0.
TEST(Blits, ColourToMonochromeMarksTheSourceBackgroundColourAsOne)
{
    auto source = MakeBitmap(3, 1, pf24bit, clBlue);
    source->Canvas()->SetPixel(1, 0, clFuchsia);
    source->Canvas()->SetBackgroundColor(clFuchsia);
    TBitmap mask(3, 1, pf1bit);
    mask.Canvas()->BitBlt(0, 0, 3, 1, source->Canvas(), 0, 0, SRCCOPY);
    EXPECT_EQ(ReadRaw(mask.ScanLine(0), 0, 1), 0u);
    EXPECT_EQ(ReadRaw(mask.ScanLine(0), 1, 1), 1u);
    EXPECT_EQ(ReadRaw(mask.ScanLine(0), 2, 1), 0u);
}

TEST(Blits, MaskAndImageMakeATransparentCopy)
{
    // The classic recipe: mask with SRCAND, blacked-out image with SRCPAINT.
    auto image = MakeBitmap(3, 1, pf24bit, clRed);
    image->Canvas()->SetPixel(1, 0, clLime); // the transparent colour
    image->Canvas()->SetBackgroundColor(clLime);
    TBitmap mask(3, 1, pf1bit);
    // The mask gets 1 where the image is lime, the transparent colour, and 0 elsewhere.
    mask.Canvas()->BitBlt(0, 0, 3, 1, image->Canvas(), 0, 0, SRCCOPY);
    image->Canvas()->SetBackgroundColor(clBlack);
    image->Canvas()->SetTextColor(clWhite);
    // With background black and text white, mask bit 1 enters as black, so SRCAND blacks out the
    // lime pixel and leaves red (red & white) as it was.
    image->Canvas()->BitBlt(0, 0, 3, 1, mask.Canvas(), 0, 0, SRCAND);
    auto dest = MakeBitmap(3, 1, pf24bit, clBlue);
    dest->Canvas()->SetBackgroundColor(clWhite);
    dest->Canvas()->SetTextColor(clBlack);
    // Here bit 1 enters as white and bit 0 as black, so SRCAND keeps the blue under the
    // transparent pixel and clears the rest, and the SRCPAINT that follows ORs red into the
    // cleared pixels only.
    dest->Canvas()->BitBlt(0, 0, 3, 1, mask.Canvas(), 0, 0, SRCAND);
    dest->Canvas()->BitBlt(0, 0, 3, 1, image->Canvas(), 0, 0, SRCPAINT);
    EXPECT_EQ(InkMap(*dest, clRed), "#.#\n");
    EXPECT_EQ(dest->Canvas()->Pixels(1, 0), clBlue);
}

TEST(Blits, PaletteSourcesConvertByColour)
{
    TBitmap source(1, 1, pf8bit);
    source.Canvas()->SetPixel(0, 0, clTeal);
    for (TPixelFormat f : {pf4bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap dest(1, 1, f);
        dest.Canvas()->BitBlt(0, 0, 1, 1, source.Canvas(), 0, 0, SRCCOPY);
        // Only the top four bits of each channel are compared, so formats with fewer bits per
        // channel than the source still pass.
        EXPECT_EQ(dest.Canvas()->Pixels(0, 0) & 0xF0F0F0, clTeal & 0xF0F0F0) << f;
    }
}

namespace {

// A stretch case; negative Width or SourceWidth mirror that side of the blit, and Expected uses r,
// g and b for the source's three pixels and '.' for pixels left unchanged.
struct TStretchCase {
    const char* Name;
    int32_t X, Width, SourceX, SourceWidth;
    const char* Expected; // destination row of six pixels, letters of source pixels
};

class StretchExtents : public ::testing::TestWithParam<TStretchCase> {};

TEST_P(StretchExtents, NegativeExtentsMirror)
{
    const TStretchCase c = GetParam();
    const TColor colours[] = {clRed, clLime, clBlue};
    auto source = MakeBitmap(3, 1);
    for (int i = 0; i < 3; ++i)
        source->Canvas()->SetPixel(i, 0, colours[i]);
    auto dest = MakeBitmap(6, 1);
    dest->Canvas()->SetStretchMode(COLORONCOLOR);
    dest->Canvas()->StretchBlt(c.X, 0, c.Width, 1, source->Canvas(), c.SourceX, 0, c.SourceWidth, 1, SRCCOPY);
    std::string row;
    for (int x = 0; x < 6; ++x) {
        const TColor p = dest->Canvas()->Pixels(x, 0);
        // Maps each pixel back to the letter of the source colour it holds.
        row += p == clRed ? 'r' : p == clLime ? 'g' : p == clBlue ? 'b' : '.';
    }
    EXPECT_EQ(row, c.Expected) << c.Name;
}

// In "mirrored destination", X = 2 with width -3 covers columns 0 to 2 right to left, giving
// "bgr"; in "both mirrored" the two reversals cancel and columns 3 to 5 read "rgb"; "shrink" keeps
// only the middle source pixel.
INSTANTIATE_TEST_SUITE_P(All, StretchExtents,
                         ::testing::Values(TStretchCase{"copy", 0, 3, 0, 3, "rgb..."},
                                           TStretchCase{"double", 0, 6, 0, 3, "rrggbb"},
                                           TStretchCase{"mirrored destination", 2, -3, 0, 3, "bgr..."},
                                           TStretchCase{"mirrored source", 0, 3, 2, -3, "bgr..."},
                                           TStretchCase{"both mirrored", 5, -3, 2, -3, "...rgb"},
                                           TStretchCase{"mirrored double", 5, -6, 0, 3, "bbggrr"},
                                           TStretchCase{"shrink", 0, 1, 0, 3, "g....."}),
                         [](const auto& testCase) {
                             // Spaces become underscores, since gtest takes only letters, digits
                             // and underscores in parameter names.
                             std::string name = testCase.param.Name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

} // namespace

// One black and three white pixels shrink to one: HALFTONE averages them, (0 + 3 * 255) / 4 =
// 191.25, so 191, while the canvas's unchanged mode keeps the black pixel.
TEST(Blits, HalftoneShrinkAveragesAndBlackOnWhiteKeepsDarkPixels)
{
    auto source = MakeBitmap(2, 2, pf24bit, clWhite);
    source->Canvas()->SetPixel(0, 0, clBlack);
    auto halftone = MakeBitmap(1, 1), blackOnWhite = MakeBitmap(1, 1);
    halftone->Canvas()->SetStretchMode(HALFTONE);
    halftone->Canvas()->StretchBlt(0, 0, 1, 1, source->Canvas(), 0, 0, 2, 2, SRCCOPY);
    blackOnWhite->Canvas()->StretchBlt(0, 0, 1, 1, source->Canvas(), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(halftone->Canvas()->Pixels(0, 0), RGB(191, 191, 191));
    EXPECT_EQ(blackOnWhite->Canvas()->Pixels(0, 0), clBlack);
}

// Source and destination overlap by two pixels; a left-to-right copy would copy red over pixel 1
// and then read that red again for pixel 2, so lime at pixel 2 shows the copy reads the original
// pixels.
TEST(Blits, OverlappingCopyWithinOneBitmapReadsTheOriginalPixels)
{
    auto bitmap = MakeBitmap(4, 1);
    bitmap->Canvas()->SetPixel(0, 0, clRed);
    bitmap->Canvas()->SetPixel(1, 0, clLime);
    bitmap->Canvas()->BitBlt(1, 0, 3, 1, bitmap->Canvas(), 0, 0, SRCCOPY);
    EXPECT_EQ(bitmap->Canvas()->Pixels(1, 0), clRed);
    EXPECT_EQ(bitmap->Canvas()->Pixels(2, 0), clLime);
}

TEST(Blits, TransparentBltSkipsTheKeyColour)
{
    auto source = MakeBitmap(2, 1, pf24bit, clFuchsia);
    source->Canvas()->SetPixel(1, 0, clRed);
    auto dest = MakeBitmap(2, 1, pf24bit, clBlue);
    dest->Canvas()->TransparentBlt(0, 0, 2, 1, source->Canvas(), 0, 0, 2, 1, clFuchsia);
    EXPECT_EQ(dest->Canvas()->Pixels(0, 0), clBlue);
    EXPECT_EQ(dest->Canvas()->Pixels(1, 0), clRed);
}

// Mask bit 1 at column 0 selects the foreground SRCCOPY; the clear bit at column 1 takes the
// background operation, which must leave the destination's blue.
TEST(Blits, MaskBltChoosesForegroundOperationWhereTheMaskIsSet)
{
    auto source = MakeBitmap(2, 1, pf24bit, clRed);
    TBitmap mask(2, 1, pf1bit);
    mask.Canvas()->SetPixel(0, 0, clWhite);
    mask.Canvas()->SetPixel(1, 0, clBlack);
    auto dest = MakeBitmap(2, 1, pf24bit, clBlue);
    dest->Canvas()->MaskBlt(0, 0, 2, 1, source->Canvas(), 0, 0, &mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
    EXPECT_EQ(dest->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(dest->Canvas()->Pixels(1, 0), clBlue);
}

// With the default blend, red is 128 plus nothing from the blue, and blue keeps 255 scaled by 255
// - 128, which is 127; at constant alpha 128, the premultiplied red scales to 128 * 128 / 255,
// about 64, onto black.
TEST(Blits, AlphaBlendUsesPremultipliedSourcePixels)
{
    TBitmap source(1, 1, pf32bit);
    const uint32_t halfRed = 0x80800000; // alpha 128, red 128 premultiplied
    WriteRaw(source.ScanLine(0), 0, 32, halfRed);
    auto dest = MakeBitmap(1, 1, pf24bit, clBlue);
    dest->Canvas()->AlphaBlend(0, 0, 1, 1, source.Canvas(), 0, 0, 1, 1, TBlendFunction{});
    EXPECT_EQ(dest->Canvas()->Pixels(0, 0), RGB(128, 0, 127));
    auto faded = MakeBitmap(1, 1, pf24bit, clBlack);
    faded->Canvas()->AlphaBlend(0, 0, 1, 1, source.Canvas(), 0, 0, 1, 1, TBlendFunction{128, true});
    EXPECT_EQ(faded->Canvas()->Pixels(0, 0), RGB(64, 0, 0));
}

TEST(Blits, BrushCopyReplacesTheKeyColourByTheBrush)
{
    auto source = MakeBitmap(2, 1, pf24bit, clWhite);
    source->Canvas()->SetPixel(0, 0, clRed);
    auto dest = MakeBitmap(2, 1, pf24bit, clBlack);
    dest->Canvas()->Brush()->SetColor(clLime);
    // Source pixels of the key colour white take the brush's lime; other pixels are copied as they
    // are.
    dest->Canvas()->BrushCopy(Rect(0, 0, 2, 1), source.get(), Rect(0, 0, 2, 1), clWhite);
    EXPECT_EQ(dest->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(dest->Canvas()->Pixels(1, 0), clLime);
}

TEST(Blits, DrawingABitmapStretchesAndHonoursTransparency)
{
    auto picture = MakeBitmap(2, 2, pf24bit, clLime);
    picture->Canvas()->SetPixel(0, 0, clRed);
    auto dest = MakeBitmap(4, 4, pf24bit, clWhite);
    // A 2x2 picture drawn into 4x4 doubles each pixel, so the red corner fills the top-left 2x2.
    dest->Canvas()->StretchDraw(Rect(0, 0, 4, 4), picture.get());
    EXPECT_EQ(InkMap(*dest, clRed), "##..\n##..\n....\n....\n");
    EXPECT_EQ(dest->Canvas()->StretchMode(), BLACKONWHITE) << "the canvas keeps its own mode";
    picture->SetTransparent(true); // the bottom-left lime is transparent
    auto second = MakeBitmap(2, 2, pf24bit, clBlue);
    // Every lime pixel is skipped, so only the red top-left pixel covers the blue; the map marks
    // the three pixels still blue.
    second->Canvas()->Draw(0, 0, picture.get());
    EXPECT_EQ(InkMap(*second, clBlue), ".#\n##\n");
}

namespace {

// A bitmap of random bytes, alpha included.
std::unique_ptr<TBitmap> RandomBitmap(std::mt19937& random, int32_t width, int32_t height, TPixelFormat format)
{
    // Every byte of each row, padding included, gets a random value, so 32-bit pixels carry random
    // alpha.
    auto bitmap = std::make_unique<TBitmap>(width, height, format);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < bitmap->RowBytes(); ++x)
            bitmap->ScanLine(y)[x] = static_cast<uint8_t>(random());
    return bitmap;
}

bool SameRawPixels(TBitmap& a, TBitmap& b)
{
    // Compares only Width times the bytes per pixel of each row, so bytes past the last pixel of a
    // row are ignored.
    const auto rowBytes = static_cast<size_t>(a.Width()) * (a.BitCount() / 8);
    for (int32_t y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace

// The nearest-pixel copy between 24- and 32-bit bitmaps has its own loops;
// OR-ing the source onto zeros takes the general per-pixel path, and both
// must agree on random pictures, extents (mirrored ones too) and clips.
TEST(Blits, StretchedCopiesMatchThePixelByPixelPath)
{
    std::mt19937 random(7);
    const TPixelFormat formats[] = {pf24bit, pf32bit};
    for (int round = 0; round < 120; ++round) {
        // The source format changes every round and the destination format every two rounds, so
        // each four rounds cover all four pairs.
        const TPixelFormat from = formats[round % 2], to = formats[(round / 2) % 2];
        auto pick = [&](int32_t range) {
            // A value in -range .. range; extents drawn this way can be zero or negative, which
            // tests empty and mirrored blits.
            return static_cast<int32_t>(random() % static_cast<uint32_t>(2 * range + 1)) - range;
        };
        auto source = RandomBitmap(random, 41 + pick(40), 21 + pick(20), from);
        auto fast = std::make_unique<TBitmap>(48, 24, to), general = std::make_unique<TBitmap>(48, 24, to);
        for (TBitmap* dest : {fast.get(), general.get()}) {
            for (int32_t row = 0; row < dest->Height(); ++row)
                std::memset(dest->ScanLine(row), 0, static_cast<size_t>(dest->RowBytes()));
            dest->Canvas()->SetStretchMode(COLORONCOLOR);
        }
        const int32_t x = pick(10) + 10, y = pick(5) + 5, width = pick(50), height = pick(25);
        const int32_t sx = pick(4) + 4, sy = pick(3) + 3, sw = pick(30), sh = pick(15);
        // Every third round cuts a hole in both clips, so the copies must also skip the same
        // excluded rectangle.
        if (round % 3 == 0) {
            fast->Canvas()->ExcludeClipRect(5, 5, 20, 12);
            general->Canvas()->ExcludeClipRect(5, 5, 20, 12);
        }
        fast->Canvas()->StretchBlt(x, y, width, height, source->Canvas(), sx, sy, sw, sh, SRCCOPY);
        general->Canvas()->StretchBlt(x, y, width, height, source->Canvas(), sx, sy, sw, sh, SRCPAINT);
        ASSERT_TRUE(SameRawPixels(*fast, *general)) << "round " << round;
    }
}

using BlitPathTest = TKernelPathTest;

// A one-to-one copy from 24 into 32 bits widens four pixels a step where the
// processor shuffles bytes and leaves the last two to the plain loop: at
// every width around those steps each pixel arrives whole with alpha 0, and
// the pixel after the copy keeps its bytes.
TEST_P(BlitPathTest, CopiesFrom24To32BitsWidenEveryPixel)
{
    std::mt19937 random(5);
    for (int32_t width = 1; width <= 21; ++width) {
        auto source = RandomBitmap(random, width, 2, pf24bit);
        // One extra column, filled with 0xEE, checks that the copy writes nothing past its last
        // pixel.
        TBitmap dest(width + 1, 2, pf32bit);
        for (int32_t y = 0; y < 2; ++y)
            std::memset(dest.ScanLine(y), 0xEE, static_cast<size_t>(dest.RowBytes()));
        dest.Canvas()->BitBlt(0, 0, width, 2, source->Canvas(), 0, 0, SRCCOPY);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(ReadRaw(dest.ScanLine(y), x, 32), ReadRaw(source->ScanLine(y), x, 24))
                    << "width " << width << " at " << x << ", " << y;
            EXPECT_EQ(ReadRaw(dest.ScanLine(y), width, 32), 0xEEEEEEEEu) << "width " << width;
        }
    }
}

// Runs the test once for each kernel path EveryKernelPath lists, named by KernelPathName.
INSTANTIATE_TEST_SUITE_P(EveryPath, BlitPathTest, EveryKernelPath(), KernelPathName);

namespace {

// value * alpha / 255, rounded to nearest: Scaled(255, 128) = (32640 + 127) / 255 = 128.
uint32_t Scaled(uint32_t value, uint32_t alpha) { return (value * alpha + 127) / 255; }

// The blend of one pixel by its rules, written out channel by channel.
uint32_t BlendedPixel(uint32_t source, uint32_t dest, TBlendFunction blend, bool sourceHasAlpha)
{
    const uint32_t constant = blend.SourceConstantAlpha;
    // The source's alpha counts, scaled by the constant, only when the blend asks for it and the
    // source is 32-bit; otherwise the constant alone is the alpha.
    const uint32_t alpha = blend.UseSourceAlpha && sourceHasAlpha ? Scaled(source >> 24, constant) : constant;
    // An all-zero source pixel leaves the destination as it was.
    if (source == 0)
        return dest;
    if (alpha == 255 && constant == 255)
        return source | 0xFF000000u;
    uint32_t out = 0;
    // Each colour channel is the source scaled by the constant plus the destination scaled by 255
    // - alpha, clamped at 255; alpha combines the same way.
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<uint32_t>(
                   255, Scaled((source >> shift) & 0xFF, constant) + Scaled((dest >> shift) & 0xFF, 255 - alpha))
            << shift;
    return out | std::min<uint32_t>(255, alpha + Scaled(dest >> 24, 255 - alpha)) << 24;
}

} // namespace

// Blends take pixman's or the word-at-a-time loop by format and mode; on
// random premultiplied-or-not pixels, constants and placements (partly
// outside either bitmap) every pixel must be what the rules give.
TEST(Blits, AlphaBlendMatchesTheRulesOnRandomPixels)
{
    std::mt19937 random(11);
    const TPixelFormat formats[] = {pf24bit, pf32bit};
    const uint8_t constants[] = {0, 1, 128, 200, 254, 255};
    for (int round = 0; round < 96; ++round) {
        const TPixelFormat from = formats[round % 2], to = formats[(round / 2) % 2];
        // The constant steps every four rounds through its six values, and source alpha is used in
        // the first twelve of every 24 rounds.
        const TBlendFunction blend{constants[(round / 4) % 6], round % 24 < 12};
        auto source = RandomBitmap(random, 20, 12, from);
        if (round % 3 == 0) // zero and opaque pixels take their own ways
            for (int32_t x = 0; x < 20; ++x) {
                // Odd columns get all-zero pixels and even ones opaque pixels of a random colour,
                // each on row x % 12, so both special cases of the rules appear.
                const uint32_t special = x % 2 ? 0u : (0xFF000000u | static_cast<uint32_t>(random()));
                WriteRaw(source->ScanLine(x % 12), x, source->BitCount(), special & RawMask(source->BitCount()));
            }
        auto dest = RandomBitmap(random, 24, 16, to);
        TBitmap before;
        // A copy of the destination before the blend, from which each expected pixel is computed.
        before.Assign(dest.get());
        // Placements reach up to four columns and three rows before the destination and two pixels
        // before the source, so parts of the blit fall outside either bitmap.
        const int32_t x = static_cast<int32_t>(random() % 12) - 4, y = static_cast<int32_t>(random() % 10) - 3;
        const int32_t sx = static_cast<int32_t>(random() % 8) - 2, sy = static_cast<int32_t>(random() % 6) - 2;
        dest->Canvas()->AlphaBlend(x, y, 20, 12, source->Canvas(), sx, sy, 20, 12, blend);
        for (int32_t py = 0; py < dest->Height(); ++py)
            for (int32_t px = 0; px < dest->Width(); ++px) {
                const int32_t qx = px - x + sx, qy = py - y + sy;
                const uint32_t old = ReadRaw(before.ScanLine(py), px, before.BitCount());
                // A pixel changes only when it lies inside the destination rectangle and its
                // source pixel lies inside the source bitmap; every other pixel must keep its old
                // value.
                const bool covered =
                    px >= x && px < x + 20 && py >= y && py < y + 12 && qx >= 0 && qx < 20 && qy >= 0 && qy < 12;
                uint32_t expected = old;
                if (covered)
                    expected = BlendedPixel(ReadRaw(source->ScanLine(qy), qx, source->BitCount()), old, blend,
                                            from == pf32bit) &
                        RawMask(dest->BitCount());
                ASSERT_EQ(ReadRaw(dest->ScanLine(py), px, dest->BitCount()), expected)
                    << "round " << round << " at " << px << ", " << py;
            }
    }
}

// Copies of a bitmap onto itself, shifted each way, equal copies made
// through a separate bitmap, for plain and stretched blits.
TEST(Blits, SelfCopiesInEveryDirectionMatchCopiesThroughAnotherBitmap)
{
    const auto pattern = [](TBitmap& bitmap) {
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            for (int32_t x = 0; x < bitmap.Width(); ++x)
                bitmap.Canvas()->SetPixel(x, y, RGB(uint8_t(x * 20), uint8_t(y * 30), uint8_t(x * y)));
    };
    // One shift in each direction, so self-copies must read their pixels in every order the
    // overlap needs.
    const TPoint shifts[] = {{3, 0}, {-3, 0}, {0, 2}, {0, -2}};
    for (const TPoint shift : shifts)
        for (const bool stretched : {false, true}) {
            auto self = MakeBitmap(12, 8), through = MakeBitmap(12, 8), copy = MakeBitmap(12, 8);
            pattern(*self);
            pattern(*through);
            // copy is a snapshot of through, so through is written from pixels that do not change
            // while the blit runs.
            copy->Canvas()->BitBlt(0, 0, 12, 8, through->Canvas(), 0, 0, SRCCOPY);
            // Stretched blits shrink 9x6 to 6x4; the others copy 9x6 one to one.
            const int32_t w = stretched ? 6 : 9, h = stretched ? 4 : 6;
            for (auto& [target, source] : {std::pair{self.get(), self.get()}, {through.get(), copy.get()}}) {
                // Both bitmaps use HALFTONE, so any difference comes from the overlap alone.
                target->Canvas()->SetStretchMode(HALFTONE);
                target->Canvas()->StretchBlt(2 + shift.X, 1 + shift.Y, w, h, source->Canvas(), 2, 1, 9, 6, SRCCOPY);
            }
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 12; ++x)
                    ASSERT_EQ(self->Canvas()->Pixels(x, y), through->Canvas()->Pixels(x, y))
                        << shift.X << "," << shift.Y << (stretched ? " stretched" : "") << " at " << x << "," << y;
        }
}
