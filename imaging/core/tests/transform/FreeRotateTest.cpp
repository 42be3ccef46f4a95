#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/transform/QkRotate.h"
#include "platform/core/tests/KernelPathTest.h"

namespace {

// A smooth qk24RGB image: gradients and a slow wave, no hard edges.
void FillSmooth(TQkBitmap& bitmap)
{
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const double wave = 60 * std::sin(x / 9.0) * std::cos(y / 7.0);
            bitmap.SetPixel24(x, y,
                              MakeRGBPixel(static_cast<uint8_t>(40 + x), static_cast<uint8_t>(100 + wave),
                                           static_cast<uint8_t>(50 + 2 * y)));
        }
}

std::unique_ptr<TQkBitmap> Rotated(TQkBitmap& original, double angle, bool antialias, uint8_t mode, TColor background)
{
    auto bitmap = std::make_unique<TQkBitmap>();
    bitmap->Assign(&original);
    TBrelvixProc proc(nullptr);
    proc.AttachBitmap(bitmap.get());
    proc.Rotate(angle, antialias, mode, background);
    return bitmap;
}

// PSNR of the central w x h windows of two images, aligned at their centres.
double CentrePsnr(TQkBitmap& a, TQkBitmap& b, int32_t w, int32_t h)
{
    const int32_t ax = (a.GetWidth() - w) / 2;
    const int32_t ay = (a.GetHeight() - h) / 2;
    const int32_t bx = (b.GetWidth() - w) / 2;
    const int32_t by = (b.GetHeight() - h) / 2;
    double squares = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const TRGBPixel p = a.GetPixel24(ax + x, ay + y);
            const TRGBPixel q = b.GetPixel24(bx + x, by + y);
            for (const int d : {p.r - q.r, p.g - q.g, p.b - q.b})
                squares += d * d;
        }
    const double mse = squares / (3.0 * w * h);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(FreeRotateTest, ThirtyDegreesGrowsTheImageAndMatchesThePeers)
{
    TQkBitmap original(100, 50, qk24RGB);
    FillSmooth(original);
    const std::string input = ScratchFile("in.ppm");
    WritePpm(original, input);
    const std::string magick = ScratchFile("magick.ppm");
    const std::string vips = ScratchFile("vips.ppm");
    ASSERT_TRUE(RunTool("convert " + input + " -background black -rotate -30 " + magick));
    // Both peers turn clockwise. vips writes a comment into its PPM header;
    // ImageMagick rewrites it plainly.
    ASSERT_TRUE(RunTool("vips rotate " + input + " " + vips + ".png -- -30 && convert " + vips + ".png " + vips));
    TQkBitmap byMagick;
    TQkBitmap byVips;
    ASSERT_TRUE(ReadPpm(magick, byMagick));
    ASSERT_TRUE(ReadPpm(vips, byVips));
    for (const uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(int(mode));
        const std::unique_ptr<TQkBitmap> rotated = Rotated(original, 30, true, mode, clBlack);
        TQkBitmap& bitmap = *rotated;
        if (mode == 0) {
            EXPECT_EQ(bitmap.GetWidth(), 112);
            EXPECT_EQ(bitmap.GetHeight(), 94);
        }
        EXPECT_GE(CentrePsnr(bitmap, byMagick, 50, 30), 30);
        EXPECT_GE(CentrePsnr(bitmap, byVips, 50, 30), 30);
    }
}

using FreeRotatePathTest = TKernelPathTest;

// The bytes each rotation gave when the shears still went through
// image-sized buffers and every rotation sampled one pixel at a time. The
// shears now work inside the rotated bitmap where it is wide and tall
// enough (the 50 x 100 image) and in a buffer of their own where it is not
// (100 x 50 and 61 x 23 at these angles); interpolation samples four pixels
// at once, beside the image's edge too, and fills what lies beyond the
// reach of its taps with the background.
TEST_P(FreeRotatePathTest, EveryPathKeepsItsBytes)
{
    enum TPath { ShearRGB, ShearGray, InterpolateRGB, InterpolateGray };
    struct TCase {
        int32_t Width;
        int32_t Height;
        double Angle;
        TPath Path;
        bool Antialias;
        uint8_t Mode;
        int32_t RotatedWidth;
        int32_t RotatedHeight;
        uint64_t Hash;
    };
    const TCase cases[] = {
        {100, 50, 30, ShearRGB, true, 0, 112, 94, 0x66a926f49e26ca08ull},
        {50, 100, 30, ShearRGB, true, 0, 95, 112, 0xfcfbf73283bf1342ull},
        {61, 23, -40, ShearGray, true, 0, 62, 57, 0xafda9e4bd873a95full},
        {23, 61, 200.5, ShearRGB, false, 0, 44, 66, 0xae2ac90845d3e611ull},
        {57, 33, 17.5, InterpolateRGB, true, 1, 65, 49, 0x26217e4180778eb4ull},
        {57, 33, -72.25, InterpolateRGB, true, 2, 49, 65, 0xbf569cae3e298f9eull},
        {40, 29, 33, InterpolateGray, true, 2, 50, 47, 0x737fa8ed489dd795ull},
        {40, 29, 33, InterpolateGray, true, 1, 50, 47, 0x1190261b281d3eefull},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Width << "x" << c.Height << " by " << c.Angle << ", path " << c.Path
                                          << ", mode " << int(c.Mode));
        const bool gray = c.Path == ShearGray || c.Path == InterpolateGray;
        TQkBitmap bitmap(c.Width, c.Height, gray ? qk8g : qk24RGB);
        if (gray) {
            for (int32_t y = 0; y < c.Height; ++y)
                for (int32_t x = 0; x < c.Width; ++x)
                    bitmap.GetScanline(y)[x] = static_cast<uint8_t>(x * 11 + y * y);
        } else {
            FillPattern(bitmap);
        }
        switch (c.Path) {
        case ShearRGB:
            ASSERT_TRUE(RotateByShear(bitmap, c.Antialias, nullptr, TQkProgressEvent(), 0x336699, c.Angle));
            break;
        case ShearGray:
            ASSERT_TRUE(RotateGrayByShear(bitmap, c.Antialias, 77, nullptr, TQkProgressEvent(), c.Angle));
            break;
        case InterpolateRGB:
            ASSERT_TRUE(RotateRGBInterpolated(bitmap, 0x336699, c.Mode, nullptr, TQkProgressEvent(), c.Angle));
            break;
        case InterpolateGray: ASSERT_TRUE(RotateGrayInterpolated(bitmap, 77, c.Mode, c.Angle)); break;
        }
        EXPECT_EQ(bitmap.GetWidth(), c.RotatedWidth);
        EXPECT_EQ(bitmap.GetHeight(), c.RotatedHeight);
        EXPECT_EQ(BytesHash(bitmap), c.Hash);
    }
}

// Interpolated rows that run along the image's axes (a quarter or half turn
// asked of the interpolation itself), a hair off them, or at a slant, on
// images wide enough that rows hold lanes across the image's edge and
// columns beyond the reach of any tap: the bytes the pixel-by-pixel
// sampling gives. Within a few degrees of the axes the image holds the
// turned image's whole extent, a column and a row more than the span
// between the padded image's pixel centres once gave.
TEST_P(FreeRotatePathTest, InterpolationKeepsItsBytesOnAndOffTheAxes)
{
    struct TCase {
        double Angle;
        uint8_t Mode;
        bool Gray;
        uint64_t Hash;
    };
    const TCase cases[] = {
        {90, 1, false, 0xe674732f95e0a970ull},      {-90, 2, false, 0xe0c3b005de9e703full},
        {180, 2, true, 0x1c3160678aa52810ull},      {270, 1, true, 0x6e4a5f5e3f2cd9b1ull},
        {1e-7, 2, false, 0x41dfafb4c972b063ull},    {89.99999999, 1, false, 0xbe9815423978e941ull},
        {133.7, 2, true, 0xf42ca041739490a8ull},    {-3, 1, false, 0xd6f35969a336d0c4ull},
        {179.999, 2, false, 0x60540cd25784752bull},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "by " << c.Angle << ", mode " << int(c.Mode) << (c.Gray ? ", gray" : ""));
        TQkBitmap bitmap(123, 77, c.Gray ? qk8g : qk24RGB);
        if (c.Gray) {
            for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
                for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
                    bitmap.GetScanline(y)[x] = static_cast<uint8_t>(x * 13 + y * y * 3);
            ASSERT_TRUE(RotateGrayInterpolated(bitmap, 200, c.Mode, c.Angle));
        } else {
            FillPattern(bitmap);
            ASSERT_TRUE(RotateRGBInterpolated(bitmap, 0x80ff20, c.Mode, nullptr, TQkProgressEvent(), c.Angle));
        }
        EXPECT_EQ(BytesHash(bitmap), c.Hash);
    }
}

// An angle that rounds to 0 keeps the image's size in every mode and
// format, the alpha channel's too: the shears cut angles to thousandths of
// a degree, the nearest mappings to four-decimal sines, and the
// interpolations never fall short of the turned image's extent. By 1e-300
// degrees they give the image back as it was.
TEST(FreeRotateTest, AnAngleThatRoundsToZeroKeepsTheSizeInEveryMode)
{
    TQkBitmap colour(257, 131, qk24RGB);
    FillPattern(colour);
    colour.GetAlphaChannel()->Fill(200);
    TQkBitmap gray(257, 131, qk8g);
    gray.Fill(90);
    TQkBitmap mono(257, 131, qk1g);
    mono.GetAlphaChannel()->Fill(255);
    for (const double angle : {1e-300, 360.0000000001, -2e-6, 720.00000001})
        for (TQkBitmap* original : {&colour, &gray, &mono})
            for (const auto& [antialias, mode] :
                 {std::pair{true, 0}, std::pair{true, 1}, std::pair{true, 2}, std::pair{false, 0}}) {
                SCOPED_TRACE(::testing::Message() << angle << " degrees, format " << int(original->GetPixelFormat())
                                                  << (antialias ? ", antialiased" : "") << ", mode " << mode);
                const std::unique_ptr<TQkBitmap> rotated =
                    Rotated(*original, angle, antialias, static_cast<uint8_t>(mode), clWhite);
                EXPECT_EQ(rotated->GetWidth(), 257);
                EXPECT_EQ(rotated->GetHeight(), 131);
                if (rotated->HasAlphaChannel()) {
                    EXPECT_EQ(rotated->GetAlphaChannel()->GetWidth(), 257);
                    EXPECT_EQ(rotated->GetAlphaChannel()->GetHeight(), 131);
                }
            }
    for (const uint8_t mode : {1, 2}) {
        TQkBitmap bitmap;
        bitmap.Assign(&colour);
        ASSERT_TRUE(RotateRGBInterpolated(bitmap, clWhite, mode, nullptr, TQkProgressEvent(), 1e-300));
        EXPECT_TRUE(SameBitmaps(bitmap, colour)) << "mode " << int(mode);
    }
}

TEST(FreeRotateTest, ModesBeyondTwoTakeTheShears)
{
    TQkBitmap original(30, 20, qk24RGB);
    FillPattern(original);
    EXPECT_TRUE(SameBitmaps(*Rotated(original, 17, true, 7, clBlack), *Rotated(original, 17, true, 0, clBlack)));
}

TEST(FreeRotateTest, UncoveredAlphaIsZero)
{
    TQkBitmap original(40, 30, qk24RGB);
    FillPattern(original);
    original.GetAlphaChannel()->Fill(255);
    for (const auto& [antialias, mode] :
         {std::pair{true, 0}, std::pair{true, 1}, std::pair{true, 2}, std::pair{false, 0}}) {
        SCOPED_TRACE(::testing::Message() << antialias << " " << mode);
        const std::unique_ptr<TQkBitmap> rotated =
            Rotated(original, 33, antialias, static_cast<uint8_t>(mode), clWhite);
        TQkBitmap& bitmap = *rotated;
        ASSERT_TRUE(bitmap.HasAlphaChannel());
        TQkBitmap& alpha = *bitmap.GetAlphaChannel();
        EXPECT_EQ(alpha.GetWidth(), bitmap.GetWidth());
        EXPECT_EQ(alpha.GetHeight(), bitmap.GetHeight());
        EXPECT_EQ(alpha.GetPixel8(0, 0), 0);
        EXPECT_EQ(alpha.GetPixel8(bitmap.GetWidth() - 1, bitmap.GetHeight() - 1), 0);
        EXPECT_EQ(alpha.GetPixel8(bitmap.GetWidth() / 2, bitmap.GetHeight() / 2), 255);
    }
}

// Beside a black/white edge the cubic weights ring below 0 on the black
// side; that must stay black rather than turn into light specks.
TEST(FreeRotateTest, BicubicKeepsTheDarkSideOfAnEdgeBlack)
{
    TQkBitmap original(60, 60, qk24RGB);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 30; x < 60; ++x)
            original.SetPixel24(x, y, MakeRGBPixel(255, 255, 255));
    const std::unique_ptr<TQkBitmap> byBilinear = Rotated(original, 10, true, 1, clBlack);
    const std::unique_ptr<TQkBitmap> byBicubic = Rotated(original, 10, true, 2, clBlack);
    TQkBitmap& bilinear = *byBilinear;
    TQkBitmap& bicubic = *byBicubic;
    int32_t zeroByBoth = 0;
    for (int32_t y = 20; y < 50; ++y)
        for (int32_t x = 0; x < bicubic.GetWidth(); ++x)
            if (bilinear.GetPixel24(x, y).g == 0) {
                EXPECT_LE(bicubic.GetPixel24(x, y).g, 4) << x << "," << y;
                zeroByBoth += bicubic.GetPixel24(x, y).g == 0;
            }
    EXPECT_GT(zeroByBoth, 500);
}

// The cubic weights of a flat area add up to a hair under 1 at some
// fractions: a white image on a white background must stay white, as it
// does through the bilinear weights.
TEST(FreeRotateTest, InterpolationKeepsAWhiteImageWhite)
{
    TQkBitmap original(64, 48, qk24RGB);
    original.Fill(0xFFFFFF);
    for (const uint8_t mode : {1, 2})
        for (const double angle : {7.5, 30.0, 45.0, 123.4}) {
            const std::unique_ptr<TQkBitmap> rotated = Rotated(original, angle, true, mode, clWhite);
            int32_t notWhite = 0;
            for (int32_t y = 0; y < rotated->GetHeight(); ++y)
                for (int32_t x = 0; x < rotated->GetWidth(); ++x) {
                    const TRGBPixel pixel = rotated->GetPixel24(x, y);
                    notWhite += pixel.r != 255 || pixel.g != 255 || pixel.b != 255;
                }
            EXPECT_EQ(notWhite, 0) << "mode " << int(mode) << ", " << angle << " degrees";
        }
}

// Every rotation routine refuses an angle that is no number of degrees or
// lies past the largest it takes (where turning it overflowed, 1e308
// degrees in radians being infinite), and leaves the image as it was.
TEST(FreeRotateTest, RoutinesRefuseNonFiniteAndOutOfRangeAngles)
{
    TQkBitmap original(20, 12, qk24RGB);
    FillPattern(original);
    TQkBitmap gray(20, 12, qk8g);
    gray.Fill(77);
    TQkBitmap mono(20, 12, qk1g);
    const std::vector<uint8_t> colourBytes = RowBytes(original);
    for (const double angle :
         {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e308, -1e300, std::nextafter(RotationAngleLimit, HUGE_VAL)}) {
        SCOPED_TRACE(angle);
        TQkBitmap destination(3, 3, qk24RGB);
        EXPECT_FALSE(RotateBitmapInto(original, destination, clBlack, nullptr, TQkProgressEvent(), angle));
        EXPECT_EQ(destination.GetWidth(), 3);
        EXPECT_FALSE(RotateBitmap(original, clBlack, nullptr, TQkProgressEvent(), angle));
        EXPECT_FALSE(RotateByShear(original, true, nullptr, TQkProgressEvent(), 0, angle));
        EXPECT_FALSE(RotateRGBInterpolated(original, clBlack, 2, nullptr, TQkProgressEvent(), angle));
        EXPECT_FALSE(RotateGrayByShear(gray, true, 0, nullptr, TQkProgressEvent(), angle));
        EXPECT_FALSE(RotateGrayInterpolated(gray, 0, 1, angle));
        EXPECT_FALSE(RotateGrayNearest(gray, 0, angle));
        EXPECT_FALSE(RotateMono(mono, false, TQkFilterProgress(), angle));
        EXPECT_EQ(RowBytes(original), colourBytes);
        EXPECT_EQ(gray.GetWidth(), 20);
        EXPECT_EQ(mono.GetHeight(), 12);
    }
}

// The largest angles taken turn without overflow: the shears by what is
// left after the whole turns (2^43 = 128 after them), the other paths by
// the angle as it stands.
TEST(FreeRotateTest, TheLargestAnglesTurnWithoutOverflow)
{
    TQkBitmap original(20, 12, qk24RGB);
    FillPattern(original);
    for (const double sign : {1.0, -1.0}) {
        const double angle = sign * RotationAngleLimit;
        SCOPED_TRACE(angle);
        EXPECT_TRUE(
            SameBitmaps(*Rotated(original, angle, true, 0, clBlack), *Rotated(original, sign * 128, true, 0, clBlack)));
        for (const auto& [antialias, mode] : {std::pair{true, 2}, std::pair{false, 0}})
            EXPECT_FALSE(
                SameBitmaps(*Rotated(original, angle, antialias, static_cast<uint8_t>(mode), clBlack), original));
    }
}

// The background bit is the nearer of black and white: yellow is light, red
// dark.
TEST(FreeRotateTest, MonoTakesTheNearestPathWithTheNearerBackgroundBit)
{
    TQkBitmap original(16, 10, qk1g);
    for (const auto& [background, bit] : {std::pair{clWhite, true}, std::pair{TColor(0x00FFFF), true},
                                          std::pair{clRed, false}, std::pair{clBlack, false}}) {
        const std::unique_ptr<TQkBitmap> rotated = Rotated(original, 30, true, 0, background);
        TQkBitmap& bitmap = *rotated;
        ASSERT_EQ(bitmap.GetPixelFormat(), qk1g);
        EXPECT_EQ(GetBit(bitmap.GetScanline(0), 0), bit);
        EXPECT_FALSE(GetBit(bitmap.GetScanline(bitmap.GetHeight() / 2), bitmap.GetWidth() / 2));
    }
}

// A quarter or half turn is exact however it is written: past a whole turn
// or the other way round, the 1-bit nearest mapping and the alpha channels
// that go through it turn as the plain turn does, pixel for pixel.
TEST(FreeRotateTest, QuarterTurnsWrittenEveryWayAreExact)
{
    const std::vector<std::vector<double>> spellings = {{90, -270, 450, 810, -630},
                                                        {-90, 270, 630, -450, -810},
                                                        {180, -180, 540, -540, 900}};
    TQkBitmap mono(13, 7, qk1g);
    TQkBitmap gray(13, 7, qk8g);
    TQkBitmap palette(13, 7, qk8p);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x) {
            const auto value = static_cast<uint8_t>(x * 19 + y * 7);
            SetBit(mono.GetScanline(y), x, (x * x + y) % 3 == 0);
            gray.SetPixel8(x, y, value);
            palette.SetPixel8(x, y, value);
            for (TQkBitmap* bitmap : {&mono, &gray, &palette})
                bitmap->SetAlpha(x, y, static_cast<uint8_t>(value + 1));
        }
    const auto bytes = [](TQkBitmap& bitmap) {
        std::vector<uint8_t> all = RowBytes(bitmap);
        const std::vector<uint8_t> alpha = RowBytes(*bitmap.GetAlphaChannel());
        all.insert(all.end(), alpha.begin(), alpha.end());
        all.push_back(static_cast<uint8_t>(bitmap.GetWidth()));
        return all;
    };
    for (TQkBitmap* original : {&mono, &gray, &palette})
        for (const std::vector<double>& angles : spellings) {
            TQkBitmap expected;
            ASSERT_TRUE(RotateBitmapInto(*original, expected, clBlack, nullptr, TQkProgressEvent(), angles[0]));
            TQkBitmap expectedAlpha;
            ASSERT_TRUE(RotateBitmapInto(*original->GetAlphaChannel(), expectedAlpha, clBlack, nullptr,
                                         TQkProgressEvent(), angles[0]));
            expected.GetAlphaChannel()->Assign(&expectedAlpha);
            for (const double angle : angles) {
                SCOPED_TRACE(::testing::Message() << "format " << int(original->GetPixelFormat()) << ", " << angle);
                EXPECT_EQ(bytes(*Rotated(*original, angle, true, 0, clBlack)), bytes(expected));
                if (original != &mono)
                    continue;
                TQkBitmap bits;
                bits.Assign(original);
                ASSERT_TRUE(RotateMono(bits, false, TQkFilterProgress(), angle));
                EXPECT_EQ(RowBytes(bits), RowBytes(expected));
                TQkBitmap alpha;
                alpha.Assign(original->GetAlphaChannel());
                ASSERT_TRUE(RotateGrayNearest(alpha, 0, angle));
                EXPECT_EQ(RowBytes(alpha), RowBytes(expectedAlpha));
            }
        }
}

TEST(FreeRotateTest, GrayAndPaletteImagesRotateWithTheirPalette)
{
    TQkBitmap palette(20, 12, qk8p);
    palette.SetPaletteColor(3, MakeRGBPixel(1, 2, 3));
    palette.Fill(3);
    RotateGrayByShear(palette, true, 0, nullptr, TQkProgressEvent(), 20);
    EXPECT_GT(palette.GetWidth(), 20);
    TRGBPixel entry;
    palette.GetPaletteColor(3, entry);
    EXPECT_TRUE(SameRGBPixel(entry, MakeRGBPixel(1, 2, 3)));
    EXPECT_EQ(palette.GetPixel8(palette.GetWidth() / 2, palette.GetHeight() / 2), 3);
    EXPECT_EQ(palette.GetPixel8(0, 0), 0);

    TQkBitmap gray(20, 12, qk8g);
    gray.Fill(200);
    RotateGrayNearest(gray, 9, 45);
    EXPECT_EQ(gray.GetPixel8(0, 0), 9);
    EXPECT_EQ(gray.GetPixel8(gray.GetWidth() / 2, gray.GetHeight() / 2), 200);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, FreeRotatePathTest, EveryKernelPath(), KernelPathName);

} // namespace
