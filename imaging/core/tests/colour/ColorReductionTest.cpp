/*
 * Tests colour reduction and raw pixel-buffer helpers on small hand-built TQkBitmap images.
 * MakeBilevelIfTwoColors is checked on one, two and three colours and with hidden pixels, and
 * FindNearestColor on ties. ComputeAverageColor is checked on each format family and on the empty
 * image, and QuantizeInPlace on its progress reports and on the images it leaves as they are. The
 * buffer helpers invert bytes and bits and swap red and blue in 8- and 16-bit samples, and
 * ConvertRowBitDepth runs over a table of depth pairs, with and without a quantizer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/colour/QkColorReduction.h"
#include "imaging/core/colour/QkQuantizer.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"

namespace {

TEST(ColorReductionTest, TwoColourImagesPutTheDarkerColourFirst)
{
    const TRGBPixel dark = MakeRGBPixel(10, 20, 30);
    const TRGBPixel light = MakeRGBPixel(200, 210, 220);
    for (bool darkFirst : {true, false}) {
        SCOPED_TRACE(darkFirst ? "dark first" : "light first");
        TQkBitmap image(9, 2, qk24RGB);
        // darkFirst swaps which colour takes the cells where (x + y) % 3 is 0, so the colour met
        // first changes while colour0 must stay the dark one. The 9-pixel width makes each mono
        // row span two bytes, and a set bit marks a light pixel.
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 9; ++x)
                image.SetPixel24(x, y, ((x + y) % 3 == 0) == darkFirst ? dark : light);
        TRGBPixel colour0;
        TRGBPixel colour1;
        const std::unique_ptr<TQkBitmap> mono = MakeBilevelIfTwoColors(image, colour0, colour1);
        ASSERT_TRUE(mono);
        EXPECT_TRUE(SameRGBPixel(colour0, dark));
        EXPECT_TRUE(SameRGBPixel(colour1, light));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 9; ++x)
                EXPECT_EQ(GetBit(mono->GetScanline(y), x), SameRGBPixel(image.GetPixel24(x, y), light));
    }
}

TEST(ColorReductionTest, ThreeColoursGiveNoBilevelCopy)
{
    TRGBPixel colour0;
    TRGBPixel colour1;
    // Besides the white and red pixels set here, the untouched pixels count as a third colour.
    TQkBitmap three(4, 4, qk24RGB);
    three.SetPixel24(1, 0, MakeRGBPixel(255, 255, 255));
    three.SetPixel24(2, 3, MakeRGBPixel(255, 0, 0));
    EXPECT_FALSE(MakeBilevelIfTwoColors(three, colour0, colour1));
}

// One colour goes with white, and white with black, so that a blank page
// stays black and white.
TEST(ColorReductionTest, OneColourPairsWithWhite)
{
    const TRGBPixel black = MakeRGBPixel(0, 0, 0);
    const TRGBPixel white = MakeRGBPixel(255, 255, 255);
    const TRGBPixel navy = MakeRGBPixel(0, 0, 80);
    const struct {
        TRGBPixel Colour;
        TRGBPixel Colour0;
        bool Bit;
    } cases[] = {{black, black, false}, {white, black, true}, {navy, navy, false}};
    for (const auto& c : cases) {
        // The blue channel, 0, 255 or 80, tells the three cases apart in the trace.
        SCOPED_TRACE(int(c.Colour.b));
        TQkBitmap uniform(9, 2, qk24RGB);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 9; ++x)
                uniform.SetPixel24(x, y, c.Colour);
        TRGBPixel colour0;
        TRGBPixel colour1;
        const std::unique_ptr<TQkBitmap> mono = MakeBilevelIfTwoColors(uniform, colour0, colour1);
        ASSERT_TRUE(mono);
        EXPECT_TRUE(SameRGBPixel(colour0, c.Colour0));
        EXPECT_TRUE(SameRGBPixel(colour1, white));
        // Pixel (8, 1) is the last pixel, in the second byte of its row. A white image is all
        // colour1, so its bit is 1.
        EXPECT_EQ(GetBit(mono->GetScanline(1), 8), c.Bit);
    }
}

// Pixels whose alpha is 0 show nothing: their colour is no third one.
TEST(ColorReductionTest, HiddenPixelsCountForNeitherColour)
{
    const TRGBPixel red = MakeRGBPixel(255, 0, 0);
    const TRGBPixel blue = MakeRGBPixel(0, 0, 255);
    TQkBitmap image(4, 1, qk24RGB);
    image.SetPixel24(0, 0, red);
    image.SetPixel24(1, 0, MakeRGBPixel(255, 255, 255));
    image.SetPixel24(2, 0, blue);
    image.SetPixel24(3, 0, MakeRGBPixel(255, 255, 255));
    image.GetAlphaChannel()->SetPixel8(1, 0, 0);
    // Alpha 1 still shows, so the white at x 3 makes red, white and blue three colours; white
    // drops out only at alpha 0, below.
    image.GetAlphaChannel()->SetPixel8(3, 0, 1);
    TRGBPixel colour0;
    TRGBPixel colour1;
    EXPECT_FALSE(MakeBilevelIfTwoColors(image, colour0, colour1));
    image.GetAlphaChannel()->SetPixel8(3, 0, 0);
    const std::unique_ptr<TQkBitmap> mono = MakeBilevelIfTwoColors(image, colour0, colour1);
    ASSERT_TRUE(mono);
    // Blue is expected as colour0, so the red pixel at x 0 carries bit 1 and the blue one at x 2
    // carries bit 0.
    EXPECT_TRUE(SameRGBPixel(colour0, blue));
    EXPECT_TRUE(SameRGBPixel(colour1, red));
    EXPECT_TRUE(GetBit(mono->GetScanline(0), 0));
    EXPECT_FALSE(GetBit(mono->GetScanline(0), 2));
}

TEST(ColorReductionTest, NearestColourPrefersTheLowerIndexOnTies)
{
    const TRGBPixel palette[] = {MakeRGBPixel(0, 0, 0), MakeRGBPixel(100, 100, 100), MakeRGBPixel(100, 100, 100),
                                 MakeRGBPixel(0, 0, 110)};
    // 0x646464 matches entries 1 and 2 exactly, and the lower index wins. 0x00006E finds entry 3,
    // so the low byte of the value is blue. A count of 0 yields 0.
    EXPECT_EQ(FindNearestColor(palette, 4, 0x646464), 1);
    EXPECT_EQ(FindNearestColor(palette, 4, 0x00006E), 3);
    EXPECT_EQ(FindNearestColor(palette, 4, 0x0A0A0A), 0);
    EXPECT_EQ(FindNearestColor(palette, 0, 0x646464), 0);
}

TEST(ColorReductionTest, AverageColourOfEveryFormatFamily)
{
    TQkBitmap deep(3, 2, qk16g);
    deep.Fill(65535);
    EXPECT_TRUE(SameRGBPixel(ComputeAverageColor(deep), MakeRGBPixel(255, 255, 255)));

    // Row sums are divided by the width before they are added up.
    TQkBitmap gray(3, 2, qk8g);
    gray.GetScanline(0)[0] = 10;
    gray.GetScanline(1)[2] = 200;
    // Integer steps: row 0 gives 10 / 3 = 3 and row 1 gives 200 / 3 = 66. Their sum, 69, divided
    // by 2 rows gives 34, where the exact mean 210 / 6 would be 35.
    EXPECT_TRUE(SameRGBPixel(ComputeAverageColor(gray), MakeRGBPixel(34, 34, 34)));

    TQkBitmap wide(1, 1, qkRGB48);
    wide.SetPixel48(0, 0, {65535, 32768, 257});
    // 32768 comes out as 127 rather than 128, so 16-bit samples are scaled down as if divided by
    // 257 with truncation, not shifted by 8 bits.
    EXPECT_TRUE(SameRGBPixel(ComputeAverageColor(wide), MakeRGBPixel(255, 127, 1)));

    TQkBitmap empty;
    EXPECT_TRUE(SameRGBPixel(ComputeAverageColor(empty), MakeRGBPixel(128, 128, 128)));
}

TEST(ColorReductionTest, QuantizeInPlaceLeavesOnlyPaletteColours)
{
    TQkBitmap image(30, 3, qk24RGB);
    FillPattern(image);
    std::vector<TRGBPixel> palette(8);
    std::vector<int32_t> percents;
    TQkFilterProgress progress;
    progress.OnProgress = [&](TObject*, int32_t percent) { percents.push_back(percent); };
    QuantizeInPlace(image, 8, palette, &progress);
    // Three progress reports are expected for this 3-row image, 28, 57 and 85, and none of them is
    // 100.
    EXPECT_EQ(percents, (std::vector<int32_t>{28, 57, 85}));
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            const TRGBPixel pixel = image.GetPixel24(x, y);
            EXPECT_TRUE(std::any_of(palette.begin(), palette.end(),
                                    [&](const TRGBPixel& entry) { return SameRGBPixel(entry, pixel); }));
        }
    }

    // Few colours stay as they are, with a temporary palette.
    TQkBitmap few(4, 2, qk24RGB);
    FillPattern(few);
    const std::vector<uint8_t> before = RowBytes(few);
    // A 4 by 2 image has at most 8 colours, so with 8 allowed it stays byte for byte as it was,
    // even though no palette storage is passed.
    QuantizeInPlace(few, 8, {}, nullptr);
    EXPECT_EQ(RowBytes(few), before);

    TQkBitmap gray(4, 2, qk8g);
    gray.Fill(77);
    // An 8-bit gray image is not reduced: its format and levels stay, even with only 2 colours
    // asked for.
    QuantizeInPlace(gray, 2, palette, nullptr);
    EXPECT_EQ(gray.GetPixelFormat(), qk8g);
    EXPECT_EQ(gray.GetPixel8(3, 1), 77);
}

TEST(PixelBuffersTest, InversionAndRedBlueExchange)
{
    uint8_t bytes[] = {0x00, 0x0F, 0xFF};
    InvertBuffer(bytes, 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{0xFF, 0xF0, 0x00}));

    TQkBitmap mono(10, 1, qk1g);
    mono.GetScanline(0)[0] = 0xA0;
    InvertBitmapBits(mono);
    // 0xA0 inverts to 0x5F. The second byte holds pixels 8 and 9 and the row's padding bits, and
    // the whole byte is expected as 0xFF.
    EXPECT_EQ(mono.GetScanline(0)[0], 0x5F);
    EXPECT_EQ(mono.GetScanline(0)[1], 0xFF);

    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    uint8_t copy[6] = {};
    CopySwapRedBlue(copy, pixels, 2);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    SwapRedBlue(copy, 2);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    uint8_t words[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Swaps 2-byte samples 0 and 2 in each 6-byte pixel and keeps each sample's own byte order.
    SwapRedBlue48(words, 2);
    EXPECT_EQ(std::vector<uint8_t>(words, words + 12), (std::vector<uint8_t>{5, 6, 3, 4, 1, 2, 11, 12, 9, 10, 7, 8}));

    TRGBPixel palette[] = {MakeRGBPixel(1, 2, 3)};
    SwapPaletteRedBlue(palette, 1);
    EXPECT_TRUE(SameRGBPixel(palette[0], MakeRGBPixel(3, 2, 1)));
}

TEST(PixelBuffersTest, RowBitDepthConversions)
{
    // Entries in memory order blue, green, red.
    const std::vector<TRGBPixel> palette{{1, 2, 3}, {4, 5, 6}};
    // Each case converts Count pixels from SourceBits to DestinationBits into a row prefilled with
    // Prefill. For example, 8 to 1 packs {1,0,1,0,0,0,0,1,1} high bit first into 0xA1 and 0x80,
    // clearing the 0xFF prefill. 1 to 4 turns bits 1, 0, 1 of 0xA0 into nibbles 0x10, 0x10. Index
    // 1 to 24 bits gives {4, 5, 6}. Nibble 15 lies beyond the 2-entry palette and becomes black,
    // and 32 to 24 drops every fourth byte.
    const struct {
        const char* Name;
        int32_t SourceBits;
        std::vector<uint8_t> Source;
        int32_t DestinationBits;
        int32_t Count;
        uint8_t Prefill;
        std::vector<uint8_t> Expected;
    } cases[] = {
        {"8 to 1 clears first", 8, {1, 0, 1, 0, 0, 0, 0, 1, 1}, 1, 9, 0xFF, {0xA1, 0x80}},
        {"8 to 8", 8, {7, 8, 9}, 8, 3, 0, {7, 8, 9}},
        {"8 to 24", 8, {1, 0}, 24, 2, 0, {4, 5, 6, 1, 2, 3}},
        {"1 to 1", 1, {0xA1, 0x80}, 1, 9, 0, {0xA1, 0x80}},
        {"1 to 4", 1, {0xA0}, 4, 3, 0, {0x10, 0x10}},
        {"1 to 8", 1, {0xA0}, 8, 3, 0, {1, 0, 1}},
        {"1 to 24", 1, {0x40}, 24, 2, 0, {1, 2, 3, 4, 5, 6}},
        {"4 to 4", 4, {0x12, 0x30}, 4, 3, 0, {0x12, 0x30}},
        {"4 to 8", 4, {0x12, 0x30}, 8, 3, 0, {1, 2, 3}},
        {"4 to 24, beyond the palette black", 4, {0x1F}, 24, 2, 0, {4, 5, 6, 0, 0, 0}},
        {"24 to 24", 24, {1, 2, 3, 4, 5, 6}, 24, 2, 0, {1, 2, 3, 4, 5, 6}},
        {"32 to 24", 32, {1, 2, 3, 4, 5, 6, 7, 8}, 24, 2, 0, {1, 2, 3, 5, 6, 7}},
        {"24 to 8 without a quantizer writes nothing", 24, {1, 2, 3}, 8, 1, 0xEE, {0xEE}},
        {"8 to 4 writes nothing", 8, {1, 2, 3}, 4, 3, 0xEE, {0xEE, 0xEE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> destination(c.Expected.size(), c.Prefill);
        // The result must equal the destination's byte length, even in the cases that write
        // nothing.
        EXPECT_EQ(ConvertRowBitDepth(c.Source.data(), destination.data(), c.SourceBits, nullptr, palette, c.Count,
                                     c.DestinationBits),
                  static_cast<int64_t>(c.Expected.size()));
        EXPECT_EQ(destination, c.Expected);
    }

    // 24 bits to indices through a quantizer of the row's own colours.
    TQkBitmap image(3, 1, qk24RGB);
    const TRGBPixel colours[] = {MakeRGBPixel(9, 0, 0), MakeRGBPixel(0, 9, 0), MakeRGBPixel(0, 0, 9)};
    for (int32_t x = 0; x < 3; ++x)
        image.SetPixel24(x, 0, colours[x]);
    std::vector<TRGBPixel> entries(16);
    const TQkQuantizer quantizer(image, 16, entries);
    const uint8_t* row = image.GetScanline(0);
    std::vector<uint8_t> indices(3, 0);
    EXPECT_EQ(ConvertRowBitDepth(row, indices.data(), 24, &quantizer, {}, 3, 8), 3);
    // The quantizer holds the three colours exactly, so they take indices 0, 1 and 2 in the order
    // they appear, packed at 4 bits as 0x01, 0x20. A count of 0 writes and returns 0 bytes.
    EXPECT_EQ(indices, (std::vector<uint8_t>{0, 1, 2}));
    std::vector<uint8_t> nibbles(2, 0);
    EXPECT_EQ(ConvertRowBitDepth(row, nibbles.data(), 24, &quantizer, {}, 3, 4), 2);
    EXPECT_EQ(nibbles, (std::vector<uint8_t>{0x01, 0x20}));
    EXPECT_EQ(ConvertRowBitDepth(row, nibbles.data(), 24, &quantizer, {}, 0, 4), 0);
}

} // namespace
