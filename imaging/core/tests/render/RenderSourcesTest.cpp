/*
 * Checks how RenderToTQkBitmapEx turns each source pixel format into RGB when drawing 1:1 onto a
 * qk24RGB row. It also checks how per-bitmap range, contrast and channel offsets, the transparency
 * argument and the alpha channel change the drawn colour. Each case builds a one-row source,
 * writes raw bytes into its scanline, draws it with Drawn onto a known background, and compares
 * every channel with ExpectPixels. Expected CMYK and Lab colours come from the library's own
 * conversion routines, so those cases check that the right conversion is applied, not the
 * conversion formulas themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/render/QkRender.h"

namespace {

// A one-row source of `format` that `Prepare` fills.
struct TSourceCase {
    const char* Name;
    TQkPixelFormat Format;
    int32_t Width;
    // Writes the raw row and any settings such as a range or palette before drawing.
    std::function<void(TQkBitmap&)> Prepare;
    std::vector<TRGBPixel> Expected;
};

template <typename T>
void WriteRow(TQkBitmap& bitmap, std::initializer_list<T> values)
{
    // Copies the values as raw bytes from the start of row 0, with multi-byte values in the
    // machine's byte order; the caller must not pass more bytes than the row holds.
    std::memcpy(bitmap.GetScanline(0), std::data(values), values.size() * sizeof(T));
}

// Drawn 1:1 onto a destination filled with red 1, green 2, blue 3; pixels that draw
// nothing keep it.
std::vector<TRGBPixel> Drawn(TQkBitmap& source, int32_t transparency = 255, bool useAlpha = true)
{
    TQkBitmap destination(source.GetWidth(), 1, qk24RGB);
    destination.Fill(0x030201);
    TQkRenderTables tables;
    TQkRenderOptions options;
    options.Transparency = transparency;
    options.UseAlpha = useAlpha;
    // The return value is ignored, so a pixel or source that draws nothing shows up as the
    // untouched background.
    RenderToTQkBitmapEx(source, destination, tables, {0, 0, source.GetWidth(), 1}, {0, 0, source.GetWidth(), 1},
                        options);
    std::vector<TRGBPixel> pixels;
    for (int32_t x = 0; x < source.GetWidth(); ++x)
        pixels.push_back(destination.GetPixel24(x, 0));
    return pixels;
}

void ExpectPixels(const std::vector<TRGBPixel>& actual, const std::vector<TRGBPixel>& expected, const char* name)
{
    // A size mismatch ends this helper before any per-pixel comparison is made.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].r, expected[i].r) << name << " pixel " << i;
        EXPECT_EQ(actual[i].g, expected[i].g) << name << " pixel " << i;
        EXPECT_EQ(actual[i].b, expected[i].b) << name << " pixel " << i;
    }
}

TRGBPixel Cmyk(TCMYKPixel cmyk)
{
    TRGBPixel rgb;
    // Expected CMYK colours come from the same conversion routine the library provides.
    CmykToRgb(cmyk, rgb);
    return rgb;
}

TRGBPixel Lab(TCIELabPixel lab)
{
    TRGBPixel rgb;
    // Note the argument order: the RGB output comes first, unlike CmykToRgb.
    CieLabToRgb(rgb, lab);
    return rgb;
}

// Equals the background that Drawn fills before drawing.
const TRGBPixel Untouched = MakeRGBPixel(1, 2, 3);

} // namespace

TEST(RenderSources, EveryFormatDrawsItsColour)
{
    // How the expected values are derived. qk1g reads bits most significant first: 0xA0 sets
    // pixels 0 and 2, and 0x40 sets pixel 9. A range maps its low end to 0 and its high end to
    // 255, clamping outside and truncating: 100 within 50..150 gives 50 * 255 / 100 = 127.5, so
    // 127. qk32f without a range behaves as 0..1. 0xE0 in the Lab row is read as b = -32. qk32RGB
    // and qk24RGB store blue, green, red, so bytes 1,2,3 draw as red 3, green 2, blue 1, and the
    // fourth byte of qk32RGB is not drawn.
    const TSourceCase cases[] = {
        {"qk1g",
         qk1g,
         10,
         [](TQkBitmap& b) {
             WriteRow<uint8_t>(b, {0xA0, 0x40});
         },
         {MakeGrayRGBPixel(255), MakeGrayRGBPixel(0), MakeGrayRGBPixel(255), MakeGrayRGBPixel(0), MakeGrayRGBPixel(0),
          MakeGrayRGBPixel(0), MakeGrayRGBPixel(0), MakeGrayRGBPixel(0), MakeGrayRGBPixel(0), MakeGrayRGBPixel(255)}},
        {"qk8g",
         qk8g,
         3,
         [](TQkBitmap& b) {
             WriteRow<uint8_t>(b, {0, 77, 255});
         },
         {MakeGrayRGBPixel(0), MakeGrayRGBPixel(77), MakeGrayRGBPixel(255)}},
        {"qk8g range 50..150",
         qk8g,
         3,
         [](TQkBitmap& b) {
             WriteRow<uint8_t>(b, {10, 100, 200});
             b.SetRange(50, 150);
         },
         {MakeGrayRGBPixel(0), MakeGrayRGBPixel(127), MakeGrayRGBPixel(255)}},
        {"qk16g high byte",
         qk16g,
         2,
         [](TQkBitmap& b) {
             WriteRow<uint16_t>(b, {0x1234, 0xFFFF});
         },
         {MakeGrayRGBPixel(0x12), MakeGrayRGBPixel(255)}},
        {"qk16g range 1000..2000",
         qk16g,
         3,
         [](TQkBitmap& b) {
             WriteRow<uint16_t>(b, {999, 1500, 60000});
             b.SetRange(1000, 2000);
         },
         {MakeGrayRGBPixel(0), MakeGrayRGBPixel(127), MakeGrayRGBPixel(255)}},
        {"qk32f",
         qk32f,
         4,
         [](TQkBitmap& b) {
             WriteRow<float>(b, {0.5f, -1.0f, 3.0f, 1.0f});
         },
         {MakeGrayRGBPixel(127), MakeGrayRGBPixel(0), MakeGrayRGBPixel(255), MakeGrayRGBPixel(255)}},
        {"qk32f range 0..2",
         qk32f,
         3,
         [](TQkBitmap& b) {
             WriteRow<float>(b, {1.0f, 3.0f, -5.0f});
             b.SetRange(0, 2);
         },
         {MakeGrayRGBPixel(127), MakeGrayRGBPixel(255), MakeGrayRGBPixel(0)}},
        {"qk8p, an index beyond the palette draws nothing",
         qk8p,
         3,
         [](TQkBitmap& b) {
             b.AssignPalette({MakeRGBPixel(10, 20, 30), MakeRGBPixel(40, 50, 60)});
             WriteRow<uint8_t>(b, {1, 0, 2});
         },
         {MakeRGBPixel(40, 50, 60), MakeRGBPixel(10, 20, 30), Untouched}},
        {"qkCMYK",
         qkCMYK,
         2,
         [](TQkBitmap& b) {
             WriteRow<uint8_t>(b, {255, 255, 255, 255, 200, 100, 50, 230});
         },
         {Cmyk({255, 255, 255, 255}), Cmyk({200, 100, 50, 230})}},
        {"qkCIELab",
         qkCIELab,
         2,
         [](TQkBitmap& b) {
             WriteRow<uint8_t>(b, {255, 0, 0, 120, 40, 0xE0});
         },
         {Lab({255, 0, 0}), Lab({120, 40, -32})}},
        {"qkRGB48 high bytes",
         qkRGB48,
         1,
         [](TQkBitmap& b) {
             WriteRow<uint16_t>(b, {0x1234, 0x5678, 0x9ABC});
         },
         {MakeRGBPixel(0x12, 0x56, 0x9A)}},
        {"qk32RGB",
         qk32RGB,
         2,
         [](TQkBitmap& b) {
             WriteRow<uint8_t>(b, {1, 2, 3, 4, 5, 6, 7, 8});
         },
         {MakeRGBPixel(3, 2, 1), MakeRGBPixel(7, 6, 5)}},
        {"qk24RGB range 100..200",
         qk24RGB,
         1,
         [](TQkBitmap& b) {
             WriteRow<uint8_t>(b, {250, 50, 150});
             b.SetRange(100, 200);
         },
         {MakeRGBPixel(127, 0, 255)}},
    };
    for (const TSourceCase& c : cases) {
        TQkBitmap source(c.Width, 1, c.Format);
        c.Prepare(source);
        ExpectPixels(Drawn(source), c.Expected, c.Name);
    }
}

TEST(RenderSources, ContrastAndChannelOffsets)
{
    struct TCase {
        int32_t Contrast;
        bool Offsets;
        TRGBPixel Expected;
    };
    // Source red 192, green 64, blue 128; offsets red +10, green -10.
    const TCase cases[] = {
        {10, false, MakeRGBPixel(255, 0, 128)},
        {-100, false, MakeRGBPixel(128, 128, 128)},
        {0, true, MakeRGBPixel(202, 54, 128)},
        {10, true, MakeRGBPixel(255, 0, 128)},
    };
    for (const TQkPixelFormat format : {qk24RGB, qk32RGB, qkRGB48})
        for (const TCase& c : cases) {
            TQkBitmap source(1, 1, format);
            if (format == qkRGB48)
                WriteRow<uint16_t>(source, {192 << 8, 64 << 8, 128 << 8});
            else
                WriteRow<uint8_t>(source, {128, 64, 192, 0});
            source.RenderAdjustments().Contrast = c.Contrast;
            source.RenderAdjustments().ChannelOffsetEnabled = c.Offsets;
            // 48-bit offsets are in 16-bit units.
            const int32_t unit = format == qkRGB48 ? 256 : 1;
            source.RenderAdjustments().ChannelOffset = {10 * unit, -10 * unit, 0, 99};
            ExpectPixels(Drawn(source), {c.Expected}, "contrast");
        }
}

TEST(RenderSources, TransparencyAndAlphaChannel)
{
    TQkBitmap white(2, 1, qk24RGB);
    white.Fill(0xFFFFFF);
    // The destination moves toward 255 by 128/255, to the nearest level:
    // 1, 2 and 3 become 128.5, 129.0 and 129.5 less a little.
    ExpectPixels(Drawn(white, 128), {MakeRGBPixel(128, 129, 129), MakeRGBPixel(128, 129, 129)}, "transparency");
    ExpectPixels(Drawn(white, 0), {Untouched, Untouched}, "invisible");

    TQkBitmap black(1, 1, qk24RGB);
    TQkBitmap overWhite(1, 1, qk24RGB);
    overWhite.Fill(0xFFFFFF);
    // The second bitmap receives the draw. Its fresh green becomes 128 at transparency 128, which
    // fits white weighted 128/255 over 0.
    ASSERT_TRUE(RenderToTQkBitmap(overWhite, black, {0, 0, 1, 1}, {0, 0, 1, 1}, 128, rfNone, 0));
    EXPECT_EQ(black.GetPixel24(0, 0).g, 128);

    // Alpha 64 and 200: the weight is alpha times transparency over 255,
    // rounded: 25 and 78 under transparency 100.
    TQkBitmap layered(2, 1, qk24RGB);
    layered.Fill(0xFFFFFF);
    TQkBitmap& alpha = *layered.GetAlphaChannel();
    alpha.SetPixel8(0, 0, 64);
    alpha.SetPixel8(1, 0, 200);
    alpha.SetFull(false);
    // Pixel 0 worked: red 1 moves by 254 times 64/255, about 63.7, and rounds to 65.
    ExpectPixels(Drawn(layered), {MakeRGBPixel(65, 65, 66), MakeRGBPixel(200, 200, 201)}, "alpha");
    ExpectPixels(Drawn(layered, 100), {MakeRGBPixel(26, 27, 28), MakeRGBPixel(79, 79, 80)}, "alpha and transparency");
    // With UseAlpha false the channel is ignored and the white source is drawn opaque.
    ExpectPixels(Drawn(layered, 255, false), {MakeGrayRGBPixel(255), MakeGrayRGBPixel(255)}, "alpha not used");
    // A channel marked wholly opaque is not read.
    alpha.SetFull(true);
    ExpectPixels(Drawn(layered), {MakeGrayRGBPixel(255), MakeGrayRGBPixel(255)}, "full alpha");

    // Bilevel sources blend white or black, to the nearest level alike.
    TQkBitmap bilevel(2, 1, qk1g);
    // 0x80 makes pixel 0 white and pixel 1 black.
    WriteRow<uint8_t>(bilevel, {0x80});
    // Black at 128 keeps 127/255 of the background: 1, 2 and 3 become about 0.5, 1.0 and 1.5,
    // which round to 0, 1 and 1.
    ExpectPixels(Drawn(bilevel, 128), {MakeRGBPixel(128, 129, 129), MakeRGBPixel(0, 1, 1)}, "qk1g blended");
    // Opaque, a bilevel pixel is its white or black exactly.
    ExpectPixels(Drawn(bilevel, 255), {MakeGrayRGBPixel(255), MakeGrayRGBPixel(0)}, "qk1g opaque");
}
