#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/transform/QkFastResample.h"
#include "imaging/core/transform/QkKernelResample.h"
#include "imaging/core/transform/QkResample.h"
#include "imaging/core/transform/QkRotate.h"

// Resampling and free rotation weight colours by alpha wherever several
// pixels make one: the colour transparent pixels hold (black in most
// files) must not darken the edge of what is visible, and an opaque image
// or neighbourhood comes out as without alpha.
namespace alpha_weighting_test {

const TRGBPixel ShapeColour = MakeRGBPixel(48, 128, 192);

// Every filter that combines pixels.
const TResampleFilter CombiningFilters[] = {rfTriangle, rfHermite, rfBell,       rfBSpline,  rfLanczos3, rfMitchell,
                                            rfNearest,  rfLinear,  rfFastLinear, rfBilinear, rfBicubic};

// A peer's RGBA picture as a qk24RGB image with an alpha channel: pillow
// writes its colour and its alpha as two PPM files.
bool ReadPeerPicture(const std::string& png, TQkBitmap& image)
{
    const std::string colour = png + ".colour.ppm";
    const std::string alpha = png + ".alpha.ppm";
    if (!RunTool("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + png +
                 "').convert('RGBA'); im.convert('RGB')"
                 ".save('" +
                 colour + "'); im.split()[3].convert('RGB').save('" + alpha + "')\""))
        return false;
    TQkBitmap opacity;
    if (!ReadPpm(colour, image) || !ReadPpm(alpha, opacity))
        return false;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            image.SetAlpha(x, y, opacity.GetPixel24(x, y).r);
    return true;
}

struct TEdgeCount {
    int32_t Visible = 0; // pixels with some alpha
    int32_t Edge = 0; // of them, partly transparent
    int32_t OffColour = 0; // visible pixels further than `tolerance` from the colour
    int32_t Dark = 0; // of them, darker in some channel
};

TEdgeCount CountEdge(TQkBitmap& image, const TRGBPixel& colour, int32_t tolerance, uint8_t leastAlpha = 1)
{
    TEdgeCount count;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            const uint8_t alpha = image.GetAlpha(x, y);
            if (alpha < leastAlpha)
                continue;
            ++count.Visible;
            count.Edge += alpha < 255;
            const TRGBPixel pixel = image.GetPixel24(x, y);
            count.OffColour += std::abs(pixel.r - colour.r) > tolerance || std::abs(pixel.g - colour.g) > tolerance ||
                std::abs(pixel.b - colour.b) > tolerance;
            count.Dark +=
                pixel.r < colour.r - tolerance || pixel.g < colour.g - tolerance || pixel.b < colour.b - tolerance;
        }
    return count;
}

std::string PythonPicture(const std::string& file, const std::string& statements)
{
    return "/usr/bin/python3 -c \"from PIL import Image, ImageDraw\n" + statements + "\nim.save('" + file + "')\"";
}

TEST(AlphaWeightingTest, ResamplingKeepsTheEdgesOfADiscItsColour)
{
    // A disc as pillow draws it, on pixels holding (0, 0, 0, 0), and
    // pillow's own bilinear enlargement, whose edge keeps the colour; ours
    // keeps it exactly, with every filter.
    const std::string disc = ScratchFile("disc.png");
    const std::string enlarged = ScratchFile("enlarged.png");
    ASSERT_TRUE(RunTool(PythonPicture(disc,
                                      "im = Image.new('RGBA', (160, 120), (0, 0, 0, 0))\n"
                                      "ImageDraw.Draw(im).ellipse((20, 10, 140, 110), fill=(48, 128, 192))")));
    ASSERT_TRUE(RunTool(
        PythonPicture(enlarged, "im = Image.open('" + disc + "').resize((400, 300), Image.Resampling.BILINEAR)")));
    TQkBitmap original;
    TQkBitmap byPillow;
    ASSERT_TRUE(ReadPeerPicture(disc, original));
    ASSERT_TRUE(ReadPeerPicture(enlarged, byPillow));
    // pillow keeps its colours premultiplied in 8 bits, which costs a
    // faint pixel some precision.
    const TEdgeCount pillow = CountEdge(byPillow, ShapeColour, 4, 64);
    EXPECT_GT(pillow.Edge, 500);
    EXPECT_EQ(pillow.OffColour, 0);
    for (const TResampleFilter filter : CombiningFilters)
        for (const auto& [width, height] : {std::pair{400, 300}, std::pair{71, 53}}) {
            SCOPED_TRACE(::testing::Message() << "filter " << filter << " to " << width << "x" << height);
            TQkBitmap resampled(width, height, qk24RGB);
            ASSERT_TRUE(ResampleBitmap(original, resampled, filter, nullptr, TQkProgressEvent()));
            const TEdgeCount ours = CountEdge(resampled, ShapeColour, 0);
            // A box enlarges without blending: its edge stays hard.
            if (filter != rfNearest || width < 160) {
                EXPECT_GT(ours.Edge, width / 2);
            }
            EXPECT_EQ(ours.OffColour, 0);
        }
}

// Every format the resamplers take, each through the filters that read it
// their own way: the visible pixels of a flat disc all come out as its
// centre does.
TEST(AlphaWeightingTest, EveryFormatKeepsTheEdgeOfADiscItsColour)
{
    for (const TQkPixelFormat format : {qk1g, qk8g, qk8p, qk16g, qkRGB48, qk32RGB, qkCMYK})
        for (const TResampleFilter filter : {rfLanczos3, rfFastLinear, rfBilinear, rfBicubic})
            for (const auto& [width, height] : {std::pair{83, 67}, std::pair{17, 13}}) {
                SCOPED_TRACE(::testing::Message()
                             << "format " << int(format) << ", filter " << filter << " to " << width << "x" << height);
                TQkBitmap disc(37, 29, format);
                if (format == qk8p)
                    disc.SetPaletteColor(0x9C, ShapeColour);
                const int32_t bytes = QkBytesPerPixel(format);
                for (int32_t y = 0; y < 29; ++y)
                    for (int32_t x = 0; x < 37; ++x) {
                        const bool inside = (x - 18) * (x - 18) + (y - 14) * (y - 14) < 120;
                        disc.SetAlpha(x, y, inside ? 255 : 0);
                        if (inside && format == qk1g)
                            SetBit(disc.GetScanline(y), x, true);
                        else if (inside)
                            std::memset(disc.GetScanline(y) + x * bytes, 0x9C, bytes);
                    }
                TQkBitmap resampled(width, height, format);
                ASSERT_TRUE(ResampleBitmap(disc, resampled, filter, nullptr, TQkProgressEvent()));
                const int32_t size = QkBytesPerPixel(resampled.GetPixelFormat());
                const uint8_t* centre = resampled.GetScanline(height / 2) + width / 2 * size;
                int32_t edge = 0;
                int32_t offColour = 0;
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        const uint8_t alpha = resampled.GetAlpha(x, y);
                        edge += alpha > 0 && alpha < 255;
                        offColour += alpha > 0 && std::memcmp(resampled.GetScanline(y) + x * size, centre, size) != 0;
                    }
                EXPECT_GT(edge, 8);
                EXPECT_EQ(offColour, 0);
            }
}

// The edge of a rectangle that ImageMagick draws on transparent pixels,
// turned in each mode on a white background: ImageMagick's own turn
// darkens none of it, and ours keeps the colour exactly.
TEST(AlphaWeightingTest, RotationKeepsTheEdgesOfARectangleItsColour)
{
    const std::string rectangle = ScratchFile("rectangle.png");
    const std::string turned = ScratchFile("turned.png");
    ASSERT_TRUE(
        RunTool("convert -size 60x40 xc:none -fill 'rgb(48,128,192)' -draw 'rectangle 10,8 49,31' " + rectangle));
    ASSERT_TRUE(RunTool("convert " + rectangle + " -background none -rotate -17.5 " + turned));
    TQkBitmap original;
    TQkBitmap byMagick;
    ASSERT_TRUE(ReadPeerPicture(rectangle, original));
    ASSERT_TRUE(ReadPeerPicture(turned, byMagick));
    const TEdgeCount magick = CountEdge(byMagick, ShapeColour, 4, 64);
    EXPECT_GT(magick.Edge, 60);
    EXPECT_EQ(magick.Dark, 0);
    for (const double angle : {17.5, -131.25})
        for (const uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << angle << " degrees, mode " << int(mode));
            TQkBitmap image;
            image.Assign(&original);
            TBrelvixProc proc(nullptr);
            proc.AttachBitmap(&image);
            ASSERT_TRUE(proc.Rotate(angle, true, mode, clWhite));
            const TEdgeCount ours = CountEdge(image, ShapeColour, 0);
            EXPECT_GT(ours.Edge, 60);
            EXPECT_EQ(ours.OffColour, 0);
            // The uncovered corners keep the background, transparent.
            EXPECT_EQ(image.GetAlpha(0, 0), 0);
            EXPECT_TRUE(SameRGBPixel(image.GetPixel24(0, 0), MakeRGBPixel(255, 255, 255)));
        }
}

// Opaque red beside blue at alpha 51, enlarged by the triangle: the pixel
// between them takes each colour by its weight times its alpha (the plain
// mean would be (100, 0, 100)).
TEST(AlphaWeightingTest, ColoursWeighByTheirAlpha)
{
    TQkBitmap source(2, 1, qk24RGB);
    source.SetPixel24(0, 0, MakeRGBPixel(200, 0, 0));
    source.SetPixel24(1, 0, MakeRGBPixel(0, 0, 200));
    source.SetAlpha(0, 0, 255);
    source.SetAlpha(1, 0, 51);
    TQkBitmap destination(3, 1, qk24RGB);
    ASSERT_TRUE(ResampleBitmap(source, destination, rfTriangle, nullptr, TQkProgressEvent()));
    EXPECT_TRUE(SameRGBPixel(destination.GetPixel24(1, 0), MakeRGBPixel(166, 0, 33)));
    EXPECT_EQ(destination.GetAlpha(1, 0), 153);
    EXPECT_TRUE(SameRGBPixel(destination.GetPixel24(0, 0), MakeRGBPixel(200, 0, 0)));
}

// A fully transparent image keeps its colours as without alpha: no pixel
// has a visible neighbour to take its colour from.
TEST(AlphaWeightingTest, PixelsOnlyTransparentOnesReachKeepThePlainColour)
{
    TQkBitmap source(31, 23, qk24RGB);
    FillPattern(source);
    TQkBitmap plain(source.GetWidth(), source.GetHeight(), qk24RGB);
    plain.Assign(&source);
    source.GetAlphaChannel()->Fill(0);
    for (const TResampleFilter filter : CombiningFilters) {
        SCOPED_TRACE(filter);
        TQkBitmap weighted(47, 15, qk24RGB);
        TQkBitmap expected(47, 15, qk24RGB);
        ASSERT_TRUE(ResampleBitmap(source, weighted, filter, nullptr, TQkProgressEvent()));
        ASSERT_TRUE(ResampleBitmap(plain, expected, filter, nullptr, TQkProgressEvent()));
        EXPECT_EQ(RowBytes(weighted), RowBytes(expected));
    }
}

// An alpha channel all 255 changes nothing, through every filter and
// rotation mode.
TEST(AlphaWeightingTest, AnOpaqueAlphaChannelChangesNothing)
{
    TQkBitmap plain(61, 43, qk24RGB);
    FillPattern(plain);
    TQkBitmap opaque;
    opaque.Assign(&plain);
    opaque.GetAlphaChannel()->Fill(255);
    for (const TResampleFilter filter : CombiningFilters)
        for (const auto& [width, height] : {std::pair{97, 71}, std::pair{29, 19}}) {
            SCOPED_TRACE(::testing::Message() << "filter " << filter << " to " << width << "x" << height);
            TQkBitmap fromPlain(width, height, qk24RGB);
            TQkBitmap fromOpaque(width, height, qk24RGB);
            ASSERT_TRUE(ResampleBitmap(plain, fromPlain, filter, nullptr, TQkProgressEvent()));
            ASSERT_TRUE(ResampleBitmap(opaque, fromOpaque, filter, nullptr, TQkProgressEvent()));
            EXPECT_EQ(RowBytes(fromOpaque), RowBytes(fromPlain));
        }
    for (const uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(mode));
        std::vector<std::vector<uint8_t>> bytes;
        for (TQkBitmap* original : {&plain, &opaque}) {
            TQkBitmap image;
            image.Assign(original);
            TBrelvixProc proc(nullptr);
            proc.AttachBitmap(&image);
            ASSERT_TRUE(proc.Rotate(23.5, true, mode, clWhite));
            bytes.push_back(RowBytes(image));
        }
        EXPECT_EQ(bytes[0], bytes[1]);
    }
}

// True when the pixels within 3 of (x, y) are all opaque.
bool AmongOpaquePixels(TQkBitmap& alpha, int32_t x, int32_t y)
{
    for (int32_t j = y - 3; j <= y + 3; ++j)
        for (int32_t i = x - 3; i <= x + 3; ++i)
            if (i < 0 || j < 0 || i >= alpha.GetWidth() || j >= alpha.GetHeight() || alpha.GetPixel8(i, j) != 255)
                return false;
    return true;
}

// The weighted paths themselves, given an alpha all 255, give the plain
// paths' colours to the bit, and their alpha comes out as the alpha
// turned alone: a neighbourhood of opaque pixels in a picture with
// transparency looks as it does without it.
TEST(AlphaWeightingTest, WeightedPathsGiveThePlainBytesWhereEveryPixelIsOpaque)
{
    TQkBitmap source(61, 43, qk24RGB);
    FillPattern(source);
    TQkBitmap gray(61, 43, qk8g);
    for (int32_t y = 0; y < 43; ++y)
        for (int32_t x = 0; x < 61; ++x)
            gray.SetPixel8(x, y, static_cast<uint8_t>(x * 13 + y * y));
    TQkBitmap alpha(61, 43, qk8g);
    alpha.Fill(255);
    for (TQkBitmap* colour : {&source, &gray})
        for (int32_t filter = rfTriangle; filter <= rfFastLinear; ++filter)
            for (const auto& [width, height] : {std::pair{97, 71}, std::pair{29, 19}}) {
                SCOPED_TRACE(::testing::Message() << "format " << int(colour->GetPixelFormat()) << ", filter " << filter
                                                  << " to " << width << "x" << height);
                const TQkPixelFormat format = colour->GetPixelFormat();
                TQkBitmap plain(width, height, format);
                TQkBitmap weighted(width, height, format);
                if (filter == rfFastLinear) {
                    (format == qk8g ? ResampleFastLinearGray : ResampleFastLinearRGB)(*colour, plain, nullptr,
                                                                                      TQkProgressEvent());
                    ResampleFastLinearWeighted(*colour, alpha, weighted);
                } else {
                    const auto kernel = static_cast<TResampleFilter>(filter);
                    ASSERT_TRUE(format == qk8g
                                    ? ResampleKernelGray(*colour, plain, kernel)
                                    : ResampleKernelRGB(*colour, plain, kernel, nullptr, TQkProgressEvent()));
                    ASSERT_TRUE(ResampleKernelWeighted(*colour, alpha, weighted, kernel));
                }
                EXPECT_EQ(RowBytes(weighted), RowBytes(plain));
            }
    for (const uint8_t mode : {0, 1, 2})
        for (const double angle : {17.5, -131.25, 90.0}) {
            SCOPED_TRACE(::testing::Message() << angle << " degrees, mode " << int(mode));
            TQkBitmap plain;
            TQkBitmap weighted;
            TQkBitmap plainAlpha;
            TQkBitmap weightedAlpha;
            plain.Assign(&source);
            weighted.Assign(&source);
            plainAlpha.Assign(&alpha);
            weightedAlpha.Assign(&alpha);
            if (mode == 0) {
                ASSERT_TRUE(RotateByShear(plain, true, nullptr, TQkProgressEvent(), 0x336699, angle));
                ASSERT_TRUE(RotateGrayByShear(plainAlpha, true, 0, nullptr, TQkProgressEvent(), angle));
                ASSERT_TRUE(
                    RotateByShearWeighted(weighted, weightedAlpha, true, nullptr, TQkProgressEvent(), 0x336699, angle));
            } else {
                ASSERT_TRUE(RotateRGBInterpolated(plain, 0x996633, mode, nullptr, TQkProgressEvent(), angle));
                ASSERT_TRUE(RotateGrayInterpolated(plainAlpha, 0, mode, angle));
                ASSERT_TRUE(RotateInterpolatedWeighted(weighted, weightedAlpha, 0x996633, mode, nullptr,
                                                       TQkProgressEvent(), angle));
            }
            EXPECT_EQ(RowBytes(weightedAlpha), RowBytes(plainAlpha));
            // The uncovered background is transparent: beside it the plain
            // colours blend with its colour, the weighted ones do not.
            int32_t compared = 0;
            for (int32_t y = 0; y < plain.GetHeight(); ++y)
                for (int32_t x = 0; x < plain.GetWidth(); ++x)
                    if (AmongOpaquePixels(plainAlpha, x, y)) {
                        ++compared;
                        ASSERT_TRUE(SameRGBPixel(weighted.GetPixel24(x, y), plain.GetPixel24(x, y))) << x << "," << y;
                    }
            EXPECT_GT(compared, 61 * 43 / 2);
        }
}

} // namespace alpha_weighting_test
