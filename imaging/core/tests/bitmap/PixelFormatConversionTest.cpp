/*
 * Checks TQkBitmap's pixel format conversions, one pixel at a time and on whole images. Small
 * helpers build a 1 x 1 bitmap, convert it and hand back its bytes. Other helpers compute expected
 * values with the library's own colour routines, so the tables compare a conversion against direct
 * calls. Further tests cover round trips, pairs that pass through 24-bit RGB and change the
 * caller's source, file and TBitmap stores, ordered dithering and thresholds to one bit, palette
 * quantizing, and memory running out mid-conversion. Two tests run Python reference scripts
 * through std::system and read their answers from scratch files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBilevel.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/tests/FailingMemory.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "platform/gfx/Bitmap.h"

namespace {

// The library is started so that its hooks fill the bit-expansion table.
class PixelFormatConversionTest : public ::testing::Test {
protected:
    // Every test begins with the library started and ends by stopping it, so each one meets a
    // table filled by the hooks.
    void SetUp() override { LibraryStaticInit(); }
    void TearDown() override { LibraryStaticFinal(); }
};

// These are the float's raw bytes in host order, the form in which a qk32f pixel is copied into a
// scanline below.
std::vector<uint8_t> FloatBytes(float value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// A 1 x 1 bitmap holding `bytes`; qk8p gets one colour at index 0.
void MakePixel(TQkBitmap& bitmap, TQkPixelFormat format, const std::vector<uint8_t>& bytes)
{
    // An ASSERT in a void helper leaves only this helper, and the calling test goes on with
    // whatever the bitmap holds.
    ASSERT_TRUE(bitmap.Allocate(1, 1, format));
    // The caller must pass no more bytes than one pixel of `format` takes, because the bitmap is 1
    // x 1.
    std::memcpy(bitmap.GetScanline(0), bytes.data(), bytes.size());
    if (format == qk8p)
        bitmap.SetPaletteColor(0, MakeRGBPixel(200, 100, 50));
}

// The range is set on the source before the conversion. The default 0, 0 is what the table's
// "without range" case uses.
std::vector<uint8_t> ConvertedPixel(TQkPixelFormat from, const std::vector<uint8_t>& bytes, TQkPixelFormat to,
                                    double rangeLow = 0, double rangeHigh = 0)
{
    TQkBitmap bitmap;
    MakePixel(bitmap, from, bytes);
    bitmap.SetRange(rangeLow, rangeHigh);
    EXPECT_TRUE(bitmap.ConvertToPixelFormat(to));
    EXPECT_EQ(bitmap.GetPixelFormat(), to);
    const uint8_t* row = bitmap.GetScanline(0);
    // At least one byte comes back, so a format for which QkBytesPerPixel reports less than one
    // still yields the byte holding its first pixel.
    return {row, row + std::max(1, QkBytesPerPixel(to))};
}

// The signed a and b are cast to their byte patterns, the way the Lab source {128, 20, -30 & 0xFF}
// below is written.
std::vector<uint8_t> LabOf(uint8_t r, uint8_t g, uint8_t b)
{
    TCIELabPixel lab;
    RgbToCieLab(lab, MakeRGBPixel(r, g, b));
    return {lab.l, static_cast<uint8_t>(lab.a), static_cast<uint8_t>(lab.b)};
}

// The bytes come back blue first, in a 24-bit scanline's order; the table's {50, 100, 200} is red
// 200, green 100, blue 50.
std::vector<uint8_t> RgbOfLab(uint8_t l, int8_t a, int8_t b)
{
    TRGBPixel rgb;
    CieLabToRgb(rgb, {l, a, b});
    return {rgb.b, rgb.g, rgb.r};
}

std::vector<uint8_t> RgbOfCmyk(uint8_t c, uint8_t m, uint8_t y, uint8_t k)
{
    TRGBPixel rgb;
    CmykToRgb({c, m, y, k}, rgb);
    return {rgb.b, rgb.g, rgb.r};
}

std::vector<uint8_t> CmykOfRgb(uint8_t r, uint8_t g, uint8_t b)
{
    // The colour is packed as red, green, blue from the high byte down; 200, 100, 50 gives
    // 0xC86432.
    const TCMYKPixel cmyk = RgbToCmyk(static_cast<uint32_t>(r << 16 | g << 8 | b));
    return {cmyk.c, cmyk.m, cmyk.y, cmyk.k};
}

// The bytes arrive in a 24-bit scanline's blue, green, red order and are reordered to
// MakeRGBPixel's red, green, blue arguments.
uint8_t GrayOf(const std::vector<uint8_t>& bgr) { return RGBPixelToGray(MakeRGBPixel(bgr[2], bgr[1], bgr[0])); }

// Each row holds a source pixel's bytes in its own format and the bytes expected after conversion
// to the target format.
struct TConversionCase {
    const char* Name;
    TQkPixelFormat From;
    std::vector<uint8_t> Source;
    TQkPixelFormat To;
    std::vector<uint8_t> Expected;
};

TEST_F(PixelFormatConversionTest, EveryRuleOfTheTable)
{
    // The 8p source's colour is red 200, green 100, blue 50; the 48-bit one
    // red 0x1000, green 0x8000, blue 0xFF00.
    const std::vector<uint8_t> rgb48 = {0x00, 0x10, 0x00, 0x80, 0x00, 0xFF};
    // Every 16-bit word is stored low byte first. The 48-bit format runs red, green, blue while
    // 24-bit runs blue, green, red, so the words 0x1000, 0x8000, 0xFF00 narrow to the high bytes
    // 0xFF, 0x80, 0x10. A 1g byte of 0x80 sets only its top bit, which makes the first pixel
    // white.
    const TConversionCase cases[] = {
        {"1g white to 8g", qk1g, {0x80}, qk8g, {255}},
        {"1g white to 16g", qk1g, {0x80}, qk16g, {0xFF, 0xFF}},
        {"1g black to 24", qk1g, {0x00}, qk24RGB, {0, 0, 0}},
        {"1g white to 48", qk1g, {0x80}, qkRGB48, {255, 255, 255, 255, 255, 255}},
        {"1g white to 32RGB", qk1g, {0x80}, qk32RGB, {255, 255, 255, 255}},
        {"1g white to 8p", qk1g, {0x80}, qk8p, {1}},
        {"1g black to Lab", qk1g, {0x00}, qkCIELab, LabOf(0, 0, 0)},
        {"1g white to Lab", qk1g, {0x80}, qkCIELab, LabOf(255, 255, 255)},
        {"8p to 8g by the gray weights", qk8p, {0}, qk8g, {117}},
        {"8p to 16g by the word weights", qk8p, {0}, qk16g, {0xE8, 0x75}},
        {"8p to 24", qk8p, {0}, qk24RGB, {50, 100, 200}},
        {"8p to 48", qk8p, {0}, qkRGB48, {0xC8, 0xC8, 0x64, 0x64, 0x32, 0x32}},
        {"8p to 32RGB", qk8p, {0}, qk32RGB, {50, 100, 200, 255}},
        {"8p to CMYK", qk8p, {0}, qkCMYK, CmykOfRgb(200, 100, 50)},
        {"8g to 8p", qk8g, {100}, qk8p, {100}},
        {"8g to 16g", qk8g, {100}, qk16g, {0x64, 0x64}},
        {"8g to 24", qk8g, {100}, qk24RGB, {100, 100, 100}},
        {"8g to 48", qk8g, {100}, qkRGB48, {0x64, 0x64, 0x64, 0x64, 0x64, 0x64}},
        {"8g to 32RGB", qk8g, {100}, qk32RGB, {100, 100, 100, 255}},
        {"8g to Lab", qk8g, {100}, qkCIELab, LabOf(100, 100, 100)},
        {"16g to 8p", qk16g, {0x34, 0x12}, qk8p, {0x12}},
        {"16g to 8g", qk16g, {0x34, 0x12}, qk8g, {0x12}},
        {"16g 32768 to 24 without range", qk16g, {0x00, 0x80}, qk24RGB, {128, 128, 128}},
        {"16g to 48", qk16g, {0x34, 0x12}, qkRGB48, {0x34, 0x12, 0x34, 0x12, 0x34, 0x12}},
        {"16g to 32RGB", qk16g, {0x34, 0x12}, qk32RGB, {0x12, 0x12, 0x12, 255}},
        {"24 white to 16g", qk24RGB, {255, 255, 255}, qk16g, {0xFF, 0xFF}},
        {"24 white to 48", qk24RGB, {255, 255, 255}, qkRGB48, {255, 255, 255, 255, 255, 255}},
        {"24 to 8g", qk24RGB, {50, 100, 200}, qk8g, {117}},
        {"24 to CMYK", qk24RGB, {50, 100, 200}, qkCMYK, CmykOfRgb(200, 100, 50)},
        {"24 to Lab", qk24RGB, {50, 100, 200}, qkCIELab, LabOf(200, 100, 50)},
        {"24 to 32RGB", qk24RGB, {50, 100, 200}, qk32RGB, {50, 100, 200, 255}},
        {"32f 0.5 to 8p", qk32f, FloatBytes(0.5f), qk8p, {127}},
        {"32f 0.5 to 8g", qk32f, FloatBytes(0.5f), qk8g, {127}},
        {"32f 0.5 to 16g", qk32f, FloatBytes(0.5f), qk16g, {0xFF, 0x7F}},
        {"32f 0.5 to 48", qk32f, FloatBytes(0.5f), qkRGB48, {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F}},
        {"32f 1.2 to 8g is clamped", qk32f, FloatBytes(1.2f), qk8g, {255}},
        {"32f -0.1 to 8g is clamped", qk32f, FloatBytes(-0.1f), qk8g, {0}},
        {"32f 1.2 to 16g is clamped", qk32f, FloatBytes(1.2f), qk16g, {0xFF, 0xFF}},
        {"32f -0.1 to 48 is clamped", qk32f, FloatBytes(-0.1f), qkRGB48, {0, 0, 0, 0, 0, 0}},
        {"32f 1.2 to 24 is clamped", qk32f, FloatBytes(1.2f), qk24RGB, {255, 255, 255}},
        {"32f 1.2 to 32RGB is clamped", qk32f, FloatBytes(1.2f), qk32RGB, {255, 255, 255, 255}},
        {"CMYK to 24", qkCMYK, {10, 20, 30, 200}, qk24RGB, RgbOfCmyk(10, 20, 30, 200)},
        {"CMYK to 8g", qkCMYK, {10, 20, 30, 200}, qk8g, {GrayOf(RgbOfCmyk(10, 20, 30, 200))}},
        {"48 to 8g", qkRGB48, rgb48, qk8g, {114}},
        {"48 to 16g", qkRGB48, rgb48, qk16g, {0xC7, 0x71}},
        {"48 to 24", qkRGB48, rgb48, qk24RGB, {0xFF, 0x80, 0x10}},
        {"48 to 32RGB", qkRGB48, rgb48, qk32RGB, {0xFF, 0x80, 0x10, 255}},
        {"Lab to 24", qkCIELab, {128, 20, -30 & 0xFF}, qk24RGB, RgbOfLab(128, 20, -30)},
        {"32RGB to 24", qk32RGB, {1, 2, 3, 4}, qk24RGB, {1, 2, 3}},
        {"32RGB to 8g", qk32RGB, {50, 100, 200, 7}, qk8g, {117}},
    };
    // SCOPED_TRACE names the failing case, and EXPECT lets the loop run on past a mismatch so that
    // every rule is reported.
    for (const TConversionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ConvertedPixel(c.From, c.Source, c.To), c.Expected);
    }
}

// The result is gray as a fraction of full scale. Colour is weighted by the Rec. 709 coefficients
// written in the table, so 8p red 200, green 100, blue 50 gives 117.65 / 255, about 0.4614. The
// 48-bit words are first divided by 256, giving 16, 128 and 255.
TEST_F(PixelFormatConversionTest, FloatTargets)
{
    const struct {
        const char* Name;
        TQkPixelFormat From;
        std::vector<uint8_t> Source;
        double Expected;
    } cases[] = {
        {"1g white", qk1g, {0x80}, 1.0},
        {"8p by the Rec. 709 weights", qk8p, {0}, (200 * 0.2126 + 100 * 0.7152 + 50 * 0.0722) / 255},
        {"8g", qk8g, {100}, 100 / 255.0},
        {"16g", qk16g, {0x34, 0x12}, 0x1234 / 65535.0},
        {"24 white", qk24RGB, {255, 255, 255}, 1.0},
        {"48",
         qkRGB48,
         {0x00, 0x10, 0x00, 0x80, 0x00, 0xFF},
         (0x1000 * 0.2126 / 256 + 0x8000 * 0.7152 / 256 + 0xFF00 * 0.0722 / 256) / 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> bytes = ConvertedPixel(c.From, c.Source, qk32f);
        float value;
        // The float is read back bytewise, just as FloatBytes wrote it.
        std::memcpy(&value, bytes.data(), 4);
        EXPECT_NEAR(value, c.Expected, 1e-6);
    }
}

// With a range set on the source, rangeLow maps to 0 and rangeHigh to 255. 32768 over 0 to 65535
// gives 32768 * 255 / 65535, about 127.5, which comes out as 127, while the high byte alone gives
// 128.
TEST_F(PixelFormatConversionTest, SixteenBitGrayTakesTheRangeOfTheBitmapBeingFilled)
{
    EXPECT_EQ(ConvertedPixel(qk16g, {0x00, 0x80}, qk24RGB, 0, 65535), (std::vector<uint8_t>{127, 127, 127}));
    // Values outside the range are limited to it.
    EXPECT_EQ(ConvertedPixel(qk16g, {0x00, 0x80}, qk24RGB, 0, 1000), (std::vector<uint8_t>{255, 255, 255}));
    // 16 lies below the range 1000 to 2000 and is limited to the low end, which is black.
    EXPECT_EQ(ConvertedPixel(qk16g, {0x10, 0x00}, qk24RGB, 1000, 2000), (std::vector<uint8_t>{0, 0, 0}));
}

// Widening and then narrowing must give back the exact bytes, for colour and for gray alike.
TEST_F(PixelFormatConversionTest, RoundTripsKeepThePixels)
{
    TQkBitmap colour(37, 11, qk24RGB);
    FillPattern(colour);
    TQkBitmap wide;
    wide.Assign(&colour);
    ASSERT_TRUE(wide.SetPixelFormat(qkRGB48));
    ASSERT_TRUE(wide.SetPixelFormat(qk24RGB));
    EXPECT_EQ(RowBytes(wide), RowBytes(colour));

    // Each row holds every byte value once, because x + y wraps as uint8_t and is shifted by the
    // row number.
    TQkBitmap gray(256, 3, qk8g);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 256; ++x)
            gray.GetScanline(y)[x] = static_cast<uint8_t>(x + y);
    TQkBitmap deep;
    deep.Assign(&gray);
    ASSERT_TRUE(deep.SetPixelFormat(qk16g));
    ASSERT_TRUE(deep.SetPixelFormat(qk8g));
    EXPECT_EQ(RowBytes(deep), RowBytes(gray));

    // The L*a*b* step is lossy for saturated colours: the result must match
    // the independent equations' round trip.
    TQkBitmap lab;
    lab.Assign(&colour);
    ASSERT_TRUE(lab.SetPixelFormat(qkCIELab));
    ASSERT_TRUE(lab.SetPixelFormat(qk24RGB));
    std::string arguments;
    const std::vector<uint8_t> before = RowBytes(colour);
    // The script takes each pixel as red, green, blue, so the three bytes of a 24-bit pixel are
    // read from the last one back.
    for (size_t i = 0; i < before.size(); i += 3)
        arguments +=
            std::to_string(before[i + 2]) + " " + std::to_string(before[i + 1]) + " " + std::to_string(before[i]) + " ";
    const std::string script = std::string("python3 '") + TEST_SOURCE_DIR + "/lab_reference.py' ";
    const std::string output = ScratchFile("lab.txt");
    // xargs passes to-lab's output as arguments to to-rgb, and the final red, green, blue triples
    // land in the scratch file in pixel order.
    const std::string command = script + "to-lab " + arguments + "| xargs " + script + "to-rgb > '" + output + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(output);
    const std::vector<uint8_t> after = RowBytes(lab);
    for (size_t i = 0; i < after.size(); i += 3) {
        int32_t r = 0, g = 0, b = 0;
        ASSERT_TRUE(in >> r >> g >> b);
        // The library and the script may differ by up to 2 in each channel.
        ASSERT_LE(std::abs(after[i + 2] - r), 2) << "pixel " << i / 3;
        ASSERT_LE(std::abs(after[i + 1] - g), 2) << "pixel " << i / 3;
        ASSERT_LE(std::abs(after[i] - b), 2) << "pixel " << i / 3;
    }
}

// CopyAndConvertFormat from 8g to CMYK first turns the caller's source itself into 24-bit. The
// second pixel, 250, then sits at byte 3 of the 24-bit row and at byte 4 of the four-byte CMYK
// row.
TEST_F(PixelFormatConversionTest, PairsThroughRGBConvertTheCallersSource)
{
    TQkBitmap source(2, 1, qk8g);
    source.GetScanline(0)[0] = 10;
    source.GetScanline(0)[1] = 250;
    TQkBitmap target(2, 1, qkCMYK);
    ASSERT_TRUE(target.CopyAndConvertFormat(source));
    EXPECT_EQ(source.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(source.GetScanline(0)[3], 250);
    const std::vector<uint8_t> expected = CmykOfRgb(250, 250, 250);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), target.GetScanline(0) + 4));

    // Sizes that differ change nothing on either side.
    TQkBitmap other(3, 1, qkCIELab);
    // The widths are 3 and 2, so the call fails. The Lab target keeps its 9 zero bytes and the
    // source stays 24-bit.
    EXPECT_FALSE(other.CopyAndConvertFormat(source));
    EXPECT_EQ(source.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(RowBytes(other), std::vector<uint8_t>(9, 0));
}

// A value set in the alpha channel survives the change to 8g, and any pixel never set reads 255.
TEST_F(PixelFormatConversionTest, AlphaChannelTravelsWithTheConversion)
{
    TQkBitmap bitmap(4, 2, qk24RGB);
    bitmap.SetAlpha(1, 1, 77);
    ASSERT_TRUE(bitmap.SetPixelFormat(qk8g));
    ASSERT_TRUE(bitmap.HasAlphaChannel());
    EXPECT_EQ(bitmap.GetAlpha(1, 1), 77);
    EXPECT_EQ(bitmap.GetAlpha(0, 0), 255);
}

TEST_F(PixelFormatConversionTest, FileStoredImagesConvertRowByRow)
{
    TQkBitmap bitmap;
    // A memory threshold of 0 puts the pixels in a file, so the conversion runs on that store. The
    // reference in memory supplies the bytes it must match.
    bitmap.SetMemoryThreshold(0);
    ASSERT_TRUE(bitmap.Allocate(40, 9, qk24RGB));
    ASSERT_EQ(bitmap.Location(), qkFile);
    FillPattern(bitmap);
    TQkBitmap reference(40, 9, qk24RGB);
    FillPattern(reference);
    ASSERT_TRUE(bitmap.SetPixelFormat(qkRGB48));
    ASSERT_TRUE(reference.SetPixelFormat(qkRGB48));
    EXPECT_EQ(bitmap.Location(), qkFile);
    EXPECT_EQ(RowBytes(bitmap), RowBytes(reference));
}

// Pixels of a uniform image dithered to one bit, white ones counted and
// checked against the Bayer entries below `level`.
void ExpectDitherOfLevel(TQkBitmap& mono, int32_t level)
{
    // A pixel is white exactly where its Bayer entry, tiled every 8 pixels both ways, is below the
    // level. ASSERT stops at the first wrong pixel and names its coordinates.
    for (int32_t y = 0; y < mono.GetHeight(); ++y)
        for (int32_t x = 0; x < mono.GetWidth(); ++x)
            ASSERT_EQ(GetBit(mono.GetScanline(y), x), BayerMatrix[x % 8][y % 8] < level) << x << "," << y;
}

// Bilevel method 0 is the ordered dither, applied to the same gray from 8g, from 24-bit and from a
// wrapped TBitmap. The expected level is gray / 4, so 128 gives 32, but 255 gives 64 rather than
// 63.
TEST_F(PixelFormatConversionTest, OrderedDitherOnBothPaths)
{
    const struct {
        const char* Name;
        uint8_t Gray;
        int32_t Level;
    } cases[] = {{"level 32", 128, 32}, {"pure white", 255, 64}, {"pure black", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQkBitmap gray(16, 16, qk8g);
        gray.Fill(c.Gray);
        gray.SetBilevelMethod(0);
        ASSERT_TRUE(gray.SetPixelFormat(qk1g));
        ExpectDitherOfLevel(gray, c.Level);

        TQkBitmap colour(16, 16, qk24RGB);
        colour.Fill(RGBPixelToColor(MakeRGBPixel(c.Gray, c.Gray, c.Gray)));
        colour.SetBilevelMethod(0);
        ASSERT_TRUE(colour.SetPixelFormat(qk1g));
        ExpectDitherOfLevel(colour, c.Level);

        TBitmap store(16, 16, pf24bit);
        for (int32_t y = 0; y < 16; ++y)
            std::memset(store.ScanLine(y), c.Gray, 48);
        TQkBitmap wrapped;
        wrapped.EncapsulateTBitmap(&store, false);
        wrapped.SetBilevelMethod(0);
        ASSERT_TRUE(wrapped.SetPixelFormat(qk1g));
        // The wrapped TBitmap is converted in place, so its own pixel format becomes one bit.
        EXPECT_EQ(store.PixelFormat(), pf1bit);
        ExpectDitherOfLevel(wrapped, c.Level);
    }
    // Exactly 32 entries are below 32, so the gray of 128 whitens that many pixels in each 8 by 8
    // tile.
    int32_t whiteAtLevel32 = 0;
    for (const auto& column : BayerMatrix)
        for (int32_t entry : column)
            whiteAtLevel32 += entry < 32 ? 1 : 0;
    EXPECT_EQ(whiteAtLevel32, 32);
}

// Before dithering, a float is clamped to 0..1 and turned into a byte. 0.5 gives 127 and the level
// 127 / 4 = 31, while 1.5 clamps to full white and level 64.
TEST_F(PixelFormatConversionTest, FloatsDitherAtTheirClampedByte)
{
    TQkBitmap bitmap(8, 8, qk32f);
    bitmap.Fill(0.5);
    bitmap.SetBilevelMethod(0);
    ASSERT_TRUE(bitmap.SetPixelFormat(qk1g));
    ExpectDitherOfLevel(bitmap, 127 / 4);
    TQkBitmap bright(8, 8, qk32f);
    bright.Fill(1.5);
    bright.SetBilevelMethod(0);
    ASSERT_TRUE(bright.SetPixelFormat(qk1g));
    ExpectDitherOfLevel(bright, 64);
}

TEST_F(PixelFormatConversionTest, ThresholdConversion)
{
    TQkBitmap gray(2, 1, qk8g);
    gray.GetScanline(0)[0] = 127;
    gray.GetScanline(0)[1] = 128;
    TQkBitmap mono(2, 1, qk1g);
    // With a threshold of 128, the value 128 goes white and 127 goes black.
    ASSERT_TRUE(ConvertToBilevel(gray, mono, 128, nullptr));
    EXPECT_FALSE(GetBit(mono.GetScanline(0), 0));
    EXPECT_TRUE(GetBit(mono.GetScanline(0), 1));

    TQkBitmap uniform(5, 3, qk24RGB);
    uniform.Fill(RGBPixelToColor(MakeRGBPixel(90, 90, 90)));
    TQkBitmap automatic(5, 3, qk1g);
    // With a threshold of -2 on a uniform gray of 90, all five pixels of each row come out white.
    // 0xF8 covers the top five bits of the row's first byte.
    ASSERT_TRUE(ConvertToBilevel(uniform, automatic, -2, nullptr));
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(automatic.GetScanline(y)[0] & 0xF8, 0xF8);

    // The average of 20 and 220 is 120: 20 goes black, 220 white.
    TQkBitmap pair(2, 1, qk8g);
    pair.GetScanline(0)[0] = 20;
    pair.GetScanline(0)[1] = 220;
    pair.SetBilevelMethod(1);
    ASSERT_TRUE(pair.SetPixelFormat(qk1g));
    // The mask 0x40 checks the top two bits: the first pixel must be black and the second white.
    EXPECT_EQ(pair.GetScanline(0)[0] & 0xC0, 0x40);
}

// The library must pick the same threshold as the reference script, which reads the 256 counts as
// arguments and prints one integer. EXPECT_GT only checks that the script's answer lies above the
// lower peak.
TEST_F(PixelFormatConversionTest, MaximumEntropyThresholdMatchesAReferenceScript)
{
    // Two peaks: 300 pixels around 60, 200 around 180.
    std::array<int32_t, 256> counters{};
    // Each peak spans 11 bins and is tallest at its centre. At 60 it is 32, falling by 2 per bin
    // to 22; at 180 it is 21, falling by 1 per bin to 16.
    for (int32_t i = -5; i <= 5; ++i) {
        counters[60 + i] = 30 - 2 * std::abs(i) + 2;
        counters[180 + i] = 20 - std::abs(i) + 1;
    }
    int64_t total = 0;
    std::string list;
    for (int32_t count : counters) {
        total += count;
        list += std::to_string(count) + " ";
    }
    const std::string output = ScratchFile("entropy.txt");
    const std::string command =
        std::string("python3 '") + TEST_SOURCE_DIR + "/entropy_reference.py' " + list + "> '" + output + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(output);
    int32_t expected = 0;
    in >> expected;
    EXPECT_GT(expected, 60);
    EXPECT_EQ(MaximumEntropyThreshold(counters, total), expected);
}

// A one-bit row is read top bit first, so 0xA5 followed by 0x80 gives the ten pixels 1010010110.
// Each of them becomes 255 or 0 in every byte of the 24-bit store.
TEST_F(PixelFormatConversionTest, TBitmapStoresConvertInPlace)
{
    TBitmap store(10, 2, pf1bit);
    store.ScanLine(0)[0] = 0xA5;
    store.ScanLine(0)[1] = 0x80;
    store.ScanLine(1)[0] = 0x00;
    store.ScanLine(1)[1] = 0x40;
    TQkBitmap wrapped;
    wrapped.EncapsulateTBitmap(&store, false);
    ASSERT_TRUE(wrapped.SetPixelFormat(qk24RGB));
    EXPECT_EQ(store.PixelFormat(), pf24bit);
    EXPECT_EQ(wrapped.GetPixelFormat(), qk24RGB);
    const uint8_t expectedTop[10] = {255, 0, 255, 0, 0, 255, 0, 255, 255, 0};
    for (int32_t x = 0; x < 10; ++x) {
        EXPECT_EQ(store.ScanLine(0)[x * 3], expectedTop[x]) << x;
        // In row 1 the byte 0x40 marks pixel 9, the only white pixel there.
        EXPECT_EQ(store.ScanLine(1)[x * 3 + 2], x == 9 ? 255 : 0) << x;
    }

    TQkBitmap colour;
    // A bitmap allocated at qkTBitmap keeps that location through the conversion, and its TBitmap
    // becomes pf8bit. The pixels are red 200, green 100, blue 50, then white, then black, which
    // give 117, 255 and 0.
    colour.SetLocation(qkTBitmap);
    ASSERT_TRUE(colour.Allocate(3, 1, qk24RGB));
    std::memcpy(colour.GetScanline(0), "\x32\x64\xC8\xFF\xFF\xFF\x00\x00\x00", 9);
    ASSERT_TRUE(colour.SetPixelFormat(qk8g));
    EXPECT_EQ(colour.Location(), qkTBitmap);
    EXPECT_EQ(colour.GetPixelFormat(), qk8g);
    EXPECT_EQ(colour.GetVclBitmap()->PixelFormat(), pf8bit);
    EXPECT_EQ(RowBytes(colour), (std::vector<uint8_t>{117, 255, 0}));

    // A pair without a TBitmap road leaves the store's pixels and format.
    TQkBitmap kept;
    kept.SetLocation(qkTBitmap);
    ASSERT_TRUE(kept.Allocate(2, 1, qk24RGB));
    kept.GetScanline(0)[0] = 9;
    EXPECT_FALSE(kept.SetPixelFormat(qk16g));
    EXPECT_EQ(kept.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(kept.GetScanline(0)[0], 9);
}

TEST_F(PixelFormatConversionTest, ColourImagesGetAQuantizedPalette)
{
    // Six colours fit the palette exactly and come back unchanged, from
    // 24-bit and through it from CMYK.
    TQkBitmap colour(3, 2, qk24RGB);
    FillPattern(colour);
    const std::vector<uint8_t> before = RowBytes(colour);
    ASSERT_TRUE(colour.SetPixelFormat(qk8p));
    // The last pixel of the 3 x 2 image, at 2, 1, gets index 5, the sixth palette entry.
    EXPECT_EQ(colour.GetPixel8(2, 1), 5);
    ASSERT_TRUE(colour.SetPixelFormat(qk24RGB));
    EXPECT_EQ(RowBytes(colour), before);
    ASSERT_TRUE(colour.SetPixelFormat(qkCMYK));
    // CMYK to 8p passes through 24-bit, and only the final format is checked.
    ASSERT_TRUE(colour.SetPixelFormat(qk8p));
    EXPECT_EQ(colour.GetPixelFormat(), qk8p);

    // More colours than PaletteColors: every index within it.
    TQkBitmap many(40, 20, qk24RGB);
    FillPattern(many);
    // Capping the palette at 16 entries means every index read back must be below 16.
    many.SetPaletteColors(16);
    ASSERT_TRUE(many.SetPixelFormat(qk8p));
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x)
            EXPECT_LT(many.GetPixel8(x, y), 16);
}

// Pairs that go through 24-bit RGB, converted while ever smaller requests fail: each
// conversion finishes as it does with memory to spare, or fails and gives the image back in
// its own format, not as the 24-bit step it had reached.
TEST_F(PixelFormatConversionTest, AConversionThroughRGBThatRunsOutOfMemoryGivesTheImageBack)
{
    // TFailingMemory makes every request from a given size upward fail, which builds under
    // ThreadSanitizer cannot do.
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    const std::pair<TQkPixelFormat, TQkPixelFormat> pairs[] = {{qkRGB48, qk8p},
                                                               {qkCMYK, qk8p},
                                                               {qkCIELab, qk8g},
                                                               {qk32RGB, qk8p}};
    // For each pair, `done` holds the result made with memory to spare and `before` the source
    // bytes. Every run must end at exactly one of them.
    for (const auto& [from, to] : pairs) {
        SCOPED_TRACE(testing::Message() << "from " << int(from) << " to " << int(to));
        TQkBitmap original(300, 200, qk24RGB);
        FillPattern(original);
        ASSERT_TRUE(original.ConvertToPixelFormat(from));
        const std::vector<uint8_t> before = RowBytes(original);
        TQkBitmap spare;
        spare.Assign(&original);
        ASSERT_TRUE(spare.ConvertToPixelFormat(to));
        const std::vector<uint8_t> done = RowBytes(spare);
        int failures = 0;
        // The limit falls from 1 MiB by a factor of four each run, down to 256 bytes over seven
        // runs, so more of the conversion's requests fail each time.
        for (int shift = 20; shift >= 8; shift -= 2) {
            SCOPED_TRACE(testing::Message() << "requests from " << (size_t(1) << shift) << " bytes fail");
            TQkBitmap image;
            image.Assign(&original);
            bool converted = false;
            {
                const TFailingMemory failing(size_t(1) << shift);
                // A failure may come back as false or as std::bad_alloc. Both count as not
                // converted, and the image must then keep its source format and bytes.
                try {
                    converted = image.ConvertToPixelFormat(to);
                } catch (const std::bad_alloc&) {}
            }
            failures += converted ? 0 : 1;
            EXPECT_EQ(int(image.GetPixelFormat()), int(converted ? to : from));
            EXPECT_TRUE(RowBytes(image) == (converted ? done : before));
        }
        // At least one run must fail; otherwise none of the limits reached the conversion's
        // requests and the checks above proved nothing.
        EXPECT_GT(failures, 0) << "no allocation of the conversion failed";
    }
}

} // namespace
