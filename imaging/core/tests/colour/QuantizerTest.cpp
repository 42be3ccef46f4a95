/*
 * Tests TQkQuantizer, which fills a caller's palette buffer from an image and then maps colours to
 * its indices, along with FindExactTranslucentPalette and the sampling factor of TQkNeuQuant.
 * Images with few colours get their exact colours, gray images a gray ramp and palette images
 * their own table. Other images get a palette from box splitting or the neural network, as the
 * QuantizerMethod setting and the palette size decide. The fixture starts and ends the library
 * around each test and holds the shared Palette buffer.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "imaging/core/QkSettings.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/colour/QkQuantizer.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"

namespace {

// The library is started so that the quantizer settings are automatic.
class QuantizerTest : public ::testing::Test {
protected:
    void SetUp() override { LibraryStaticInit(); }
    void TearDown() override { LibraryStaticFinal(); }

    // The quantizers under test write their entries into this buffer, so each quantizer built
    // later in a test overwrites it.
    std::array<TRGBPixel, 256> Palette{};
};

bool SamePalettes(const std::vector<TRGBPixel>& a, const std::vector<TRGBPixel>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameRGBPixel);
}

TEST_F(QuantizerTest, FewColoursAreKeptExactly)
{
    const std::array<TRGBPixel, 5> colours{MakeRGBPixel(255, 0, 0), MakeRGBPixel(0, 255, 0), MakeRGBPixel(0, 0, 255),
                                           MakeRGBPixel(10, 20, 30), MakeRGBPixel(200, 100, 50)};
    TQkBitmap image(7, 3, qk24RGB);
    // Pixels are filled row by row with colour (y * 7 + x) % 5, so the first five pixels show the
    // colours in order, and that order is the palette's order.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 7; ++x)
            image.SetPixel24(x, y, colours[static_cast<size_t>((y * 7 + x) % 5)]);
    const TQkQuantizer quantizer(image, 16, Palette);
    // Method is -1 when the colours fit, here 5 of 16.
    EXPECT_EQ(quantizer.Method(), -1);
    ASSERT_EQ(quantizer.Palette().size(), 5U);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(SameRGBPixel(Palette[static_cast<size_t>(i)], colours[static_cast<size_t>(i)]));
        EXPECT_EQ(quantizer.GetPaletteIndex(colours[static_cast<size_t>(i)]), i);
    }
    const TRGBPixel missing = MakeRGBPixel(11, 21, 31);
    // A colour absent from an exact palette has no index, -1. GetValidPaletteIndex picks the
    // nearest entry instead, (10, 20, 30) at index 3.
    EXPECT_EQ(quantizer.GetPaletteIndex(missing), -1);
    EXPECT_EQ(quantizer.GetValidPaletteIndex(missing), 3);
}

TEST_F(QuantizerTest, GrayImagesGetAGrayRampFromBlackToWhite)
{
    for (TQkPixelFormat format : {qk8g, qk24RGB}) {
        SCOPED_TRACE(format);
        TQkBitmap gray(40, 2, format);
        for (int32_t x = 0; x < 40; ++x) {
            // Levels 0, 6, ..., 234 make 40 grays, more than 16, first in an 8-bit gray image and
            // then as equal RGB channels.
            const auto level = static_cast<uint8_t>(x * 6);
            for (int32_t y = 0; y < 2; ++y) {
                if (format == qk8g)
                    gray.SetPixel8(x, y, level);
                else
                    gray.SetPixel24(x, y, MakeRGBPixel(level, level, level));
            }
        }
        const TQkQuantizer quantizer(gray, 16, Palette);
        EXPECT_TRUE(quantizer.IsGray());
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(Palette[static_cast<size_t>(i)].g, i * 17);
        // The ramp steps by 17: 130 is nearest 136 at index 8, and 255 is the last entry, index
        // 15.
        EXPECT_EQ(quantizer.GetPaletteIndex(MakeRGBPixel(130, 130, 130)), 8);
        EXPECT_EQ(quantizer.GetPaletteIndex(MakeRGBPixel(255, 255, 255)), 15);
    }
}

// Few grays keep their own levels unless the ramp holds them all, where an
// index stands for its level.
TEST_F(QuantizerTest, FewGraysKeepTheirLevels)
{
    // The first two sets lie on the 4-level ramp 0, 85, 170, 255, in any order. 0, 100, 200 do
    // not, yet they still get entries holding exactly their levels.
    const struct {
        std::vector<uint8_t> Levels;
        bool Ramp;
    } cases[] = {{{0, 85, 170, 255}, true}, {{255, 0, 170}, true}, {{0, 100, 200}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Levels[1]);
        TQkBitmap image(static_cast<int32_t>(c.Levels.size()), 1, qk24RGB);
        for (size_t x = 0; x < c.Levels.size(); ++x)
            image.SetPixel24(static_cast<int32_t>(x), 0, MakeRGBPixel(c.Levels[x], c.Levels[x], c.Levels[x]));
        const TQkQuantizer quantizer(image, 4, Palette);
        EXPECT_EQ(quantizer.IsGray(), c.Ramp);
        for (const uint8_t level : c.Levels) {
            const int32_t index = quantizer.GetPaletteIndex(MakeRGBPixel(level, level, level));
            ASSERT_GE(index, 0);
            EXPECT_EQ(Palette[static_cast<size_t>(index)].r, level);
        }
    }
}

// A pixel whose alpha is 0 shows nothing: its colour takes no entry, so
// three colours beside it fit three entries.
TEST_F(QuantizerTest, HiddenColoursAreNotCounted)
{
    TQkBitmap image(4, 2, qk24RGB);
    const TRGBPixel colours[] = {MakeRGBPixel(255, 0, 0), MakeRGBPixel(0, 255, 0), MakeRGBPixel(0, 0, 255),
                                 MakeRGBPixel(1, 2, 3)};
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 2; ++y)
            image.SetPixel24(x, y, colours[x]);
    image.GetAlphaChannel()->SetPixel8(3, 0, 0);
    image.GetAlphaChannel()->SetPixel8(3, 1, 0);
    // With column 3 hidden in both rows, only three colours show, and they fit the 3 entries
    // exactly.
    const TQkQuantizer quantizer(image, 3, Palette);
    EXPECT_EQ(quantizer.Method(), -1);
    ASSERT_EQ(quantizer.Palette().size(), 3U);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(quantizer.GetPaletteIndex(colours[i]), i);

    // Partly transparent pixels show.
    image.GetAlphaChannel()->SetPixel8(3, 1, 1);
    // One partly visible pixel makes four colours for three entries, so the automatic setting
    // reduces them, using box splitting below 128 colours.
    EXPECT_EQ(TQkQuantizer(image, 3, Palette).Method(), qmBoxSplitting);
}

TEST_F(QuantizerTest, TranslucentPaletteHoldsEachColourWithItsAlpha)
{
    TQkBitmap image(5, 1, qk24RGB);
    const TRGBPixel red = MakeRGBPixel(255, 0, 0);
    const TRGBPixel blue = MakeRGBPixel(0, 0, 255);
    const TRGBPixel pixels[] = {red, red, blue, red, MakeRGBPixel(9, 9, 9)};
    const uint8_t alphas[] = {255, 128, 128, 128, 0};
    for (int32_t x = 0; x < 5; ++x) {
        image.SetPixel24(x, 0, pixels[x]);
        image.GetAlphaChannel()->SetPixel8(x, 0, alphas[x]);
    }
    // There is one entry per distinct colour and alpha, in the order they appear: red at 255, red
    // at 128 (met twice) and blue at 128. The alpha 0 pixel takes none, and three pairs do not fit
    // in 2.
    const std::optional<std::vector<TRGBAPixel>> palette = FindExactTranslucentPalette(image, 3);
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->size(), 3U);
    const auto same = [](const TRGBAPixel& entry, const TRGBPixel& colour, uint8_t alpha) {
        return entry.r == colour.r && entry.g == colour.g && entry.b == colour.b && entry.a == alpha;
    };
    EXPECT_TRUE(same((*palette)[0], red, 255));
    EXPECT_TRUE(same((*palette)[1], red, 128));
    EXPECT_TRUE(same((*palette)[2], blue, 128));
    EXPECT_FALSE(FindExactTranslucentPalette(image, 2));

    TQkBitmap opaque(2, 1, qk24RGB);
    // A fresh image's pixels read as black with alpha 255.
    const std::optional<std::vector<TRGBAPixel>> black = FindExactTranslucentPalette(opaque, 1);
    ASSERT_TRUE(black);
    EXPECT_TRUE(same(black->front(), MakeRGBPixel(0, 0, 0), 255));
}

TEST_F(QuantizerTest, PaletteImagesAreLookedUpInTheirOwnPalette)
{
    // All gray but not the ramp: the ramp formula would give other indices.
    TQkBitmap image(16, 16, qk8p);
    for (int32_t i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(255 - i);
        image.SetPaletteColor(i, MakeRGBPixel(level, level, level));
        // For example, index 0 is white, which a 256-level ramp would put at index 255.
        image.GetScanline(i / 16)[i % 16] = static_cast<uint8_t>(i);
    }
    ASSERT_TRUE(image.IsGrayScale());
    const TQkQuantizer quantizer(image, 256, Palette);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(quantizer.GetPaletteIndex(image.GetPixelRGB(x, y)), image.GetScanline(y)[x]);

    TQkBitmap colour(2, 1, qk8p);
    colour.SetPaletteColor(0, MakeRGBPixel(255, 0, 0));
    const TQkQuantizer small(colour, 256, Palette);
    // Only entry 0 is set here. A colour outside the table gives GetPaletteIndex equal to the
    // palette length, not -1, while GetValidPaletteIndex returns an index inside the table.
    EXPECT_EQ(small.GetPaletteIndex(MakeRGBPixel(1, 2, 3)), colour.GetPaletteLength());
    EXPECT_LT(small.GetValidPaletteIndex(MakeRGBPixel(1, 2, 3)), colour.GetPaletteLength());
}

TEST_F(QuantizerTest, MethodFollowsTheSettingAndThePaletteSize)
{
    TQkBitmap image(64, 64, qk24RGB);
    FillPattern(image);
    // With the automatic setting -1, fewer than 128 colours use box splitting and 128 or more use
    // the neural network. Setting 0 forces the neural network and setting 1 forces box splitting,
    // whatever the size.
    const struct {
        int32_t Setting;
        int32_t Colours;
        int32_t Method;
    } cases[] = {
        {-1, 64, qmBoxSplitting}, {-1, 127, qmBoxSplitting}, {-1, 128, qmNeuQuant},
        {-1, 256, qmNeuQuant},    {0, 16, qmNeuQuant},       {1, 256, qmBoxSplitting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << c.Setting << ", " << c.Colours << " colours");
        QuantizerMethod = c.Setting;
        const TQkQuantizer quantizer(image, c.Colours, Palette);
        EXPECT_EQ(quantizer.Method(), c.Method);
        // In each case the palette has the requested size, and every probe colour, including ones
        // that may be absent from the image, maps into it.
        EXPECT_EQ(static_cast<int32_t>(quantizer.Palette().size()), c.Colours);
        for (const TRGBPixel colour : {MakeRGBPixel(0, 0, 0), MakeRGBPixel(255, 255, 255), MakeRGBPixel(9, 200, 77)}) {
            const int32_t index = quantizer.GetPaletteIndex(colour);
            EXPECT_GE(index, 0);
            EXPECT_LT(index, c.Colours);
        }
    }
}

TEST_F(QuantizerTest, OneBoxHoldsTheMeanInFiveBitSteps)
{
    TQkBitmap image(4, 1, qk24RGB);
    for (int32_t x = 0; x < 4; ++x)
        image.SetPixel24(x, 0, x < 3 ? MakeRGBPixel(255, 0, 0) : MakeRGBPixel(0, 0, 255));
    const TQkQuantizer quantizer(image, 1, Palette);
    EXPECT_EQ(quantizer.Method(), qmBoxSplitting);
    // Red 31 x 3/4 = 23.25 and blue 31/4 = 7.75 histogram steps.
    EXPECT_TRUE(SameRGBPixel(Palette[0], MakeRGBPixel(23 * 8, 0, 8 * 8)));
    // The means round to the nearest step, 23 and 8, and are then scaled by 8. Any colour maps to
    // the single entry, 0.
    EXPECT_EQ(quantizer.GetPaletteIndex(MakeRGBPixel(1, 2, 3)), 0);
}

// Sizes beyond 16 bits are counted whole, and box splitting does not depend
// on where the pixels are.
TEST_F(QuantizerTest, BoxSplittingOfAWideImageEqualsItsTranspose)
{
    QuantizerMethod = qmBoxSplitting;
    // 70000 exceeds 65535, so this side does not fit in 16 bits.
    constexpr int32_t Long = 70000;
    TQkBitmap wide(Long, 2, qk24RGB);
    TQkBitmap tall(2, Long, qk24RGB);
    for (int32_t i = 0; i < Long; ++i) {
        for (int32_t j = 0; j < 2; ++j) {
            // Most pixels fall in one corner of the cube: wrapped sizes
            // would weigh it differently.
            const TRGBPixel pixel = i < 60000 ? MakeRGBPixel(i % 40, j * 30, i % 7)
                                              : MakeRGBPixel(i % 251, (i * 3) % 256, (i * 7 + j) % 256);
            wide.SetPixel24(i, j, pixel);
            tall.SetPixel24(j, i, pixel);
        }
    }
    // Both images hold the same pixels in transposed places, so their palettes must match entry
    // for entry.
    const TQkQuantizer fromWide(wide, 16, Palette);
    // Copied into its own vector before fromTall writes into the shared Palette.
    const std::vector<TRGBPixel> widePalette = fromWide.Palette();
    const TQkQuantizer fromTall(tall, 16, Palette);
    ASSERT_EQ(widePalette.size(), 16U);
    EXPECT_TRUE(SamePalettes(widePalette, fromTall.Palette()));
    EXPECT_EQ(fromWide.GetPaletteIndex(MakeRGBPixel(20, 0, 3)), fromTall.GetPaletteIndex(MakeRGBPixel(20, 0, 3)));
}

TEST_F(QuantizerTest, NeuralNetworkIsReproducibleAndCoversTheColours)
{
    QuantizerMethod = qmNeuQuant;
    // Fewer pixels than the sampling step: every sample stays inside.
    for (const int32_t side : {9, 96}) {
        SCOPED_TRACE(side);
        TQkBitmap image(side, side, qk24RGB);
        FillPattern(image);
        const TQkQuantizer first(image, 256, Palette);
        const TQkQuantizer second(image, 256, Palette);
        // Two quantizers built in turn on the same image must give the same palette, entry for
        // entry.
        EXPECT_TRUE(SamePalettes(first.Palette(), second.Palette()));
        int64_t worst = 0;
        for (int32_t y = 0; y < side; ++y) {
            for (int32_t x = 0; x < side; ++x) {
                const TRGBPixel pixel = image.GetPixel24(x, y);
                const TRGBPixel& mapped = first.Palette()[static_cast<size_t>(first.GetPaletteIndex(pixel))];
                // The error is the sum of the three channel differences. It must stay below 40 for
                // the 81-pixel image and below 120 for the 96 by 96 one.
                worst = std::max<int64_t>(
                    worst, std::abs(pixel.r - mapped.r) + std::abs(pixel.g - mapped.g) + std::abs(pixel.b - mapped.b));
            }
        }
        EXPECT_LT(worst, side == 9 ? 40 : 120);
    }
}

TEST_F(QuantizerTest, SamplingFactorFollowsQualityOrImageSize)
{
    std::array<TRGBPixel, 16> palette{};
    // Quality -1 picks the factor from the image size: 1960 pixels give 1, 150000 give 15 and
    // 4000000 give 30. Otherwise quality alone decides: 100 gives 1, 50 gives 15, 0 gives 30, and
    // 400 gives 1, the same as 100.
    const struct {
        int32_t Width;
        int32_t Height;
        int32_t Quality;
        int32_t Factor;
    } cases[] = {
        {40, 49, -1, 1}, {1000, 150, -1, 15}, {4000, 1000, -1, 30}, {10, 10, 100, 1},
        {10, 10, 0, 30}, {10, 10, 50, 15},    {10, 10, 400, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << ", quality " << c.Quality);
        TQkBitmap image(c.Width, c.Height, qk24RGB);
        EXPECT_EQ(TQkNeuQuant(image, palette, c.Quality, 16).SamplingFactor(), c.Factor);
    }
}

TEST_F(QuantizerTest, EmptyPaletteIsRefused)
{
    TQkBitmap image(4, 4, qk24RGB);
    FillPattern(image);
    // A palette buffer with no entries is refused with std::invalid_argument.
    EXPECT_THROW(TQkQuantizer(image, 16, std::span<TRGBPixel>()), std::invalid_argument);
}

} // namespace
