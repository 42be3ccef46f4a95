/*
 * Unit tests of ReadBmpImage on hand-built files. TBmpFixture assembles headers, palettes, masks
 * and pixel rows from its fields, and BmpReading's Read passes the bytes through ReaderTest's
 * ReadBytes. The tests then inspect the shared bitmap, params and alpha. Those members carry over
 * between reads in a test, so some cases depend on a preset or on what an earlier read left, such
 * as a prefilled bitmap or a kept palette. Cases cover row order, palettes and header versions,
 * bit-field masks, run-length data, resolution, alpha, short data and files that must abort.
 */
#include <gtest/gtest.h>

#include <climits>

#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/bmp/QkBmp.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/bmp/BmpTestFiles.h"

class BmpReading : public ReaderTest {
protected:
    // paramsOnly asks for the header alone and ignoreAlpha drops the 32-bit alpha. The result is
    // ReadBytes's success flag, which tests of bad files expect to be false.
    bool Read(const std::string& bytes, bool paramsOnly = false, bool ignoreAlpha = false)
    {
        return ReadBytes([](TQkReadRequest& request) { ReadBmpImage(request); }, bytes, paramsOnly, ignoreAlpha);
    }
    std::string Loaded() { return RgbBytes(bitmap); }
};

namespace {

std::string Rgb(std::initializer_list<int> values) { return Bytes(values); }

TBmpFixture TwoByTwo24(bool topDown)
{
    TBmpFixture bmp;
    bmp.Width = 2;
    // A negative height marks top-down rows, so the top row is stored first.
    bmp.Height = topDown ? -2 : 2;
    // Blue-green-red pixels, rows padded to 8 bytes; file row 0 is the
    // bottom row unless top-down.
    const std::string top = Bytes({1, 2, 3, 4, 5, 6, 0, 0});
    const std::string bottom = Bytes({7, 8, 9, 10, 11, 12, 0, 0});
    bmp.Pixels = topDown ? top + bottom : bottom + top;
    return bmp;
}

} // namespace

TEST_F(BmpReading, TopDownRowsGiveTheSameImage)
{
    // Each stored blue-green-red triple is reversed, so file bytes 1,2,3 read as RGB 3,2,1, top
    // row first.
    const std::string expected = Rgb({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10});
    ASSERT_TRUE(Read(TwoByTwo24(false).File()));
    EXPECT_EQ(Loaded(), expected);
    ASSERT_TRUE(Read(TwoByTwo24(true).File()));
    EXPECT_EQ(Loaded(), expected);
    // The top-down file's height of -2 is reported as 2.
    EXPECT_EQ(params.Height, 2);
    EXPECT_EQ(params.BmpVersion, 1);
    EXPECT_EQ(params.SamplesPerPixel, 3);
}

// Black and white stays bilevel, a set bit meaning white; any other two
// colours are read through the palette.
TEST_F(BmpReading, OneBitPalettes)
{
    // Stored 0x50 is the bit pattern 0101, giving pixels 0,1,0,1, and 0xA0 gives 1,0,1,0. Palette
    // entries are blue-green-red, so {0,0,255} shows as red.
    const std::string redBlue = Rgb({255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255});
    const std::string blackWhite = Rgb({0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255});
    const struct {
        std::vector<std::array<uint8_t, 3>> Palette;
        uint8_t Stored;
        bool Native;
        TQkPixelFormat Format;
        std::string Shown;
    } cases[] = {
        {{{0, 0, 0}, {255, 255, 255}}, 0x50, false, qk1g, blackWhite},
        {{{255, 255, 255}, {0, 0, 0}}, 0xA0, false, qk1g, blackWhite},
        {{{0, 0, 0}, {255, 255, 255}}, 0x50, true, qk1g, blackWhite},
        // One entry names no second colour.
        {{{0, 0, 255}}, 0x50, false, qk1g, blackWhite},
        {{{0, 0, 255}, {255, 0, 0}}, 0x50, false, qk24RGB, redBlue},
        {{{0, 0, 255}, {255, 0, 0}}, 0x50, true, qk8p, redBlue},
        // Further entries leave the first two deciding.
        {{{255, 255, 255}, {0, 0, 0}, {0, 0, 255}}, 0xA0, false, qk1g, blackWhite},
        {{{0, 0, 255}, {255, 0, 0}, {0, 0, 0}}, 0x50, false, qk24RGB, redBlue},
    };
    for (const auto& c : cases) {
        TBmpFixture bmp;
        bmp.Width = 4;
        bmp.Bits = 1;
        bmp.Palette = c.Palette;
        bmp.ColoursUsed = uint32_t(c.Palette.size());
        // Four 1-bit pixels use the top nibble of one byte, and the row is padded to four bytes.
        bmp.Pixels = Bytes({c.Stored, 0, 0, 0});
        // NativePixelFormat chooses between qk8p and qk24RGB for a true colour pair. Black and
        // white stay qk1g either way, including the white-black order and the one-entry palette.
        params.NativePixelFormat = c.Native;
        ASSERT_TRUE(Read(bmp.File()));
        EXPECT_EQ(bitmap.GetPixelFormat(), c.Format) << int(c.Stored) << " " << c.Palette.size();
        EXPECT_EQ(Loaded(), c.Shown) << int(c.Stored) << " " << c.Palette.size();
        EXPECT_EQ(params.BitsPerSample, 1);
        EXPECT_EQ(params.SamplesPerPixel, 1);
    }
}

TEST_F(BmpReading, MaskedPixelsExpandByTheirMasks)
{
    // Each channel is cut out by its mask and widened with zero low bits. Under the default 5-5-5
    // layout, 0x7FE0 has red and green 31, which read as 248, and blue 0. A 6-bit green of 63
    // gives 252. A 10-bit 1023 keeps its top eight bits, 255.
    const struct {
        const char* Name;
        uint32_t HeaderSize;
        uint16_t Bits;
        uint32_t Compression;
        std::array<uint32_t, 4> Masks;
        std::string Pixel;
        std::string Expected;
    } cases[] = {
        {"5-5-5", 40, 16, 0, {}, Bytes({0xE0, 0x7F, 0, 0}), Rgb({248, 248, 0})},
        {"5-6-5 after the header", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, Bytes({0x1F, 0xF8, 0, 0}), Rgb({248, 0, 248})},
        {"5-6-5 in a 124-byte header",
         124,
         16,
         3,
         {0xF800, 0x07E0, 0x001F},
         Bytes({0xE0, 0x07, 0, 0}),
         Rgb({0, 252, 0})},
        {"blue above red", 40, 16, 3, {0x001F, 0x03E0, 0x7C00}, Bytes({0x1F, 0, 0, 0}), Rgb({248, 0, 0})},
        {"32-bit red in the low byte", 40, 32, 3, {0xFF, 0xFF00, 0xFF0000}, Bytes({10, 20, 30, 0}), Rgb({10, 20, 30})},
        {"32-bit 10-bit channels",
         108,
         32,
         3,
         {0x3FF00000, 0xFFC00, 0x3FF},
         Bytes({0xFF, 0x03, 0, 0}),
         Rgb({0, 0, 255})},
    };
    for (const auto& c : cases) {
        TBmpFixture bmp;
        bmp.HeaderSize = c.HeaderSize;
        bmp.Bits = c.Bits;
        bmp.Compression = c.Compression;
        bmp.Masks = c.Masks;
        bmp.Pixels = c.Pixel;
        ASSERT_TRUE(Read(bmp.File())) << c.Name;
        EXPECT_EQ(Loaded(), c.Expected) << c.Name;
    }
    // Only the last case's params remain here, and its 108-byte header reports version 0.
    EXPECT_EQ(params.BmpVersion, 0);
}

TEST_F(BmpReading, PalettesAndHeaderVersions)
{
    const struct {
        const char* Name;
        uint32_t HeaderSize;
        uint16_t Bits;
        uint32_t ColoursUsed;
        int32_t PaletteSize;
        std::string Pixels;
        std::string Expected;
        int32_t ColorMapCount;
        uint8_t Version;
    } cases[] = {
        {"108-byte header", 108, 8, 0, 256, Bytes({1, 0, 0, 0}), Rgb({1, 2, 3}), 256, 0},
        {"124-byte header", 124, 4, 0, 16, Bytes({0x20, 0, 0, 0}), Rgb({4, 5, 6}), 16, 0},
        {"OS/2 2.x header", 64, 8, 0, 256, Bytes({1, 0, 0, 0}), Rgb({1, 2, 3}), 256, 3},
        {"colours used 300 counts as 16", 40, 4, 300, 16, Bytes({0x12, 0, 0, 0}), Rgb({1, 2, 3, 4, 5, 6}), 16, 1},
        // Indexes beyond a short palette read black.
        {"index beyond the palette", 40, 8, 2, 2, Bytes({1, 9, 0, 0}), Rgb({1, 2, 3, 0, 0, 0}), 2, 1},
        {"core header", 12, 8, 0, 256, Bytes({1, 0, 0, 0}), Rgb({1, 2, 3}), 256, 2},
    };
    for (const auto& c : cases) {
        TBmpFixture bmp;
        bmp.HeaderSize = c.HeaderSize;
        // One pixel for each expected RGB triple.
        bmp.Width = int32_t(c.Expected.size() / 3);
        bmp.Bits = c.Bits;
        // 300 colours are more than 4 bits can index, so the count becomes 16. Pixel byte 0x12
        // holds indexes 1 and 2.
        bmp.ColoursUsed = c.ColoursUsed;
        // Entry i is stored as blue 3i, green 3i-1, red 3i-2, so index 1 reads as RGB 1,2,3 and
        // index 2 as 4,5,6. Entry 0 is overwritten with 9,9,9.
        for (int32_t i = 0; i < c.PaletteSize; ++i)
            bmp.Palette.push_back({uint8_t(3 * i), uint8_t(3 * i - 1), uint8_t(3 * i - 2)});
        bmp.Palette[0] = {9, 9, 9};
        bmp.Pixels = c.Pixels;
        ASSERT_TRUE(Read(bmp.File())) << c.Name;
        EXPECT_EQ(Loaded(), c.Expected) << c.Name;
        EXPECT_EQ(params.ColorMapCount, c.ColorMapCount) << c.Name;
        // The 40-byte header reports 1, the core header 2, OS/2 2.x 3, and the 108- and 124-byte
        // headers 0.
        EXPECT_EQ(params.BmpVersion, c.Version) << c.Name;
    }
    EXPECT_EQ(params.DpiX, DefaultDpiX);
}

TEST_F(BmpReading, NativeFormatKeepsIndexesAndPalette)
{
    TBmpFixture bmp;
    bmp.Width = 3;
    bmp.Bits = 4;
    bmp.Palette.assign(16, {0, 0, 0});
    bmp.Palette[2] = {10, 20, 30};
    // High nibble first: 0x2F,0x20 gives indexes 2,15,2, and the last low nibble is padding.
    bmp.Pixels = Bytes({0x2F, 0x20, 0, 0});
    params.NativePixelFormat = true;
    ASSERT_TRUE(Read(bmp.File()));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk8p);
    EXPECT_EQ(bitmap.GetScanline(0)[0], 2);
    EXPECT_EQ(bitmap.GetScanline(0)[1], 15);
    EXPECT_EQ(bitmap.GetScanline(0)[2], 2);
    // Entry 2 is stored blue-green-red, so it shows as 30,20,10.
    EXPECT_EQ(Loaded().substr(0, 3), Rgb({30, 20, 10}));
}

// A TBitmap-held bitmap reports qk8g as soon as its palette is the gray
// ramp; the indexes must still land one byte a pixel, within their rows.
TEST_F(BmpReading, LegacyStoreWithGrayPaletteKeepsIndexes)
{
    std::vector<std::array<uint8_t, 3>> ramp(256);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    // Rows are bottom-up, so the second stored row becomes scanline 0: in the 8-bit case
    // 200,207,214 come before 1,2,3. In RLE8, 0,3 starts a three-pixel literal padded to even
    // length, 0,0 ends a row and 0,1 ends the bitmap. In RLE4, 3,0x12 is a run of three pixels
    // alternating 1 and 2.
    const struct {
        const char* Name;
        uint16_t Bits;
        uint32_t Compression;
        size_t PaletteSize;
        std::string Pixels;
        std::string Rows;
    } cases[] = {
        {"8-bit rows", 8, 0, 256, Bytes({1, 2, 3, 0, 200, 207, 214, 0}), Bytes({200, 207, 214, 1, 2, 3})},
        // Read after a gray image, whose palette the store keeps: the first
        // sixteen entries of the ramp leave it gray.
        {"4-bit rows", 4, 0, 16, Bytes({0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0}), Bytes({15, 14, 13, 1, 2, 3})},
        {"RLE8", 8, 1, 256, Bytes({0, 3, 1, 2, 3, 0, 0, 0, 0, 3, 200, 207, 214, 0, 0, 1}),
         Bytes({200, 207, 214, 1, 2, 3})},
        {"RLE4", 4, 2, 16, Bytes({3, 0x12, 0, 0, 0, 3, 0xFE, 0xD0, 0, 1}), Bytes({15, 14, 13, 1, 2, 1})},
    };
    bitmap.SetLocation(qkTBitmap);
    params.NativePixelFormat = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBmpFixture bmp;
        bmp.Width = 3;
        bmp.Height = 2;
        bmp.Bits = c.Bits;
        bmp.Compression = c.Compression;
        bmp.Palette.assign(ramp.begin(), ramp.begin() + std::ptrdiff_t(c.PaletteSize));
        bmp.Pixels = c.Pixels;
        ASSERT_TRUE(Read(bmp.File()));
        // Every depth, 4-bit included, lands as one byte a pixel.
        ASSERT_EQ(bitmap.GetBitCount(), 8);
        std::string rows;
        for (int32_t y = 0; y < 2; ++y) {
            const uint8_t* line = bitmap.GetScanline(y);
            rows.append(line, line + 3);
            // The row's padding byte stays clear.
            EXPECT_EQ(line[3], 0) << y;
        }
        EXPECT_EQ(rows, c.Rows);
    }
}

TEST_F(BmpReading, ResolutionRoundsHalvesToEven)
{
    // 2500 and 7500 pixels per metre are 63.5 and 190.5 dots per inch.
    for (const auto& [metre, inch] : {std::pair{2835, 72}, {2500, 64}, {7500, 190}, {0, DefaultDpiX}}) {
        // 2835 pixels per metre times 0.0254 is 72.009, which reads as 72; zero gives DefaultDpiX.
        TBmpFixture bmp = TwoByTwo24(false);
        bmp.PixelsPerMetre = metre;
        // Resolution comes from a parameters-only read.
        ASSERT_TRUE(Read(bmp.File(), true));
        EXPECT_EQ(params.DpiX, inch) << metre;
        EXPECT_EQ(params.DpiY, inch) << metre;
    }
}

TEST_F(BmpReading, AlphaMaskOnlyWhenItSaysSomething)
{
    // All-zero and all-opaque alpha give no mask; only mixed values do, and IgnoreAlpha suppresses
    // even those. SamplesPerPixel stays 4 in every case.
    const struct {
        std::string Alphas;
        bool IgnoreAlpha;
        bool Mask;
    } cases[] = {
        {Bytes({0, 0}), false, false},
        {Bytes({255, 255}), false, false},
        {Bytes({7, 200}), false, true},
        {Bytes({7, 200}), true, false},
    };
    for (const auto& c : cases) {
        TBmpFixture bmp;
        bmp.Width = 2;
        bmp.Bits = 32;
        bmp.Pixels = Bytes({1, 2, 3, uint8_t(c.Alphas[0]), 4, 5, 6, uint8_t(c.Alphas[1])});
        ASSERT_TRUE(Read(bmp.File(), false, c.IgnoreAlpha));
        EXPECT_EQ(Loaded(), Rgb({3, 2, 1, 6, 5, 4}));
        ASSERT_EQ(alpha != nullptr, c.Mask) << int(c.Alphas[0]);
        if (c.Mask) {
            EXPECT_EQ(AlphaBytes(alpha.get(), 2, 1), c.Alphas);
        }
        EXPECT_EQ(params.SamplesPerPixel, 4);
    }
}

TEST_F(BmpReading, RunLengthDataThroughTheCodecs)
{
    TBmpFixture bmp;
    bmp.Width = 6;
    bmp.Height = -2;
    bmp.Bits = 4;
    bmp.Compression = 2;
    bmp.Palette.assign(16, {0, 0, 0});
    bmp.Palette[1] = {0, 0, 255};
    bmp.Palette[2] = {0, 255, 0};
    // A run of 1-2-1, a literal 2-2-2, end of row; a run of three 1s, end
    // of bitmap. The pixels the codes pass over are black, also in a bitmap
    // that held an image of this size.
    bmp.Pixels = Bytes({3, 0x12, 0, 3, 0x22, 0x20, 0, 0, 3, 0x11, 0, 1});
    bitmap.Allocate(6, 2, qk24RGB);
    bitmap.Fill(0xFFFFFF);
    ASSERT_TRUE(Read(bmp.File()));
    const std::string red = Rgb({255, 0, 0});
    const std::string green = Rgb({0, 255, 0});
    const std::string black = Rgb({0, 0, 0});
    // Row 0 holds the run's red, green, red followed by the literal's three greens. Row 1 holds
    // three reds and three skipped pixels that read as black.
    EXPECT_EQ(Loaded(), red + green + red + green + green + green + red + red + red + black + black + black);
    // Compression 2 (RLE4) is reported as 1, the same value EveryVersionAndDepthReadsBack gives
    // the writer for run-length output at both 4 and 8 bits.
    EXPECT_EQ(params.BmpCompression, 1);
}

TEST_F(BmpReading, WidthZeroFillsTheParametersOnly)
{
    TBmpFixture bmp;
    bmp.Width = 0;
    // The read counts as a success with a zero width, yet it fills only params and leaves the 3x3
    // bitmap as it was.
    bitmap.Allocate(3, 3, qk24RGB);
    ASSERT_TRUE(Read(bmp.File()));
    EXPECT_EQ(params.Width, 0);
    EXPECT_EQ(params.Height, 1);
    EXPECT_EQ(bitmap.GetWidth(), 3);
}

TEST_F(BmpReading, ShortDataLeavesZeroPixels)
{
    TBmpFixture bmp = TwoByTwo24(false);
    // Eleven of sixteen bytes remain. The bottom row's first eight are whole, the top row keeps
    // only its first pixel, and the missing second pixel reads 0,0,0.
    bmp.Pixels.resize(11);
    ASSERT_TRUE(Read(bmp.File()));
    EXPECT_EQ(Loaded(), Rgb({3, 2, 1, 0, 0, 0, 9, 8, 7, 12, 11, 10}));
}

TEST_F(BmpReading, BadAndUnsupportedFilesAbort)
{
    // Builds the 2x2 file after applying one change to its fields.
    const auto with = [](auto change) {
        TBmpFixture bmp = TwoByTwo24(false);
        change(bmp);
        return bmp.File();
    };
    // An INT_MIN height has no positive int32 counterpart, and 1<<20 by 1<<20 pixels goes beyond
    // the decode limit.
    const struct {
        const char* Name;
        std::string Bytes;
        // A parameters-only read still reports the header.
        bool ParamsRead;
    } cases[] = {
        {"no signature", "XM" + with([](TBmpFixture&) {}).substr(2), false},
        {"negative width", with([](TBmpFixture& b) { b.Width = -2; }), false},
        {"smallest height", with([](TBmpFixture& b) { b.Height = INT_MIN; }), false},
        {"beyond the decode limit", with([](TBmpFixture& b) { b.Width = b.Height = 1 << 20; }), false},
        {"2 bits", with([](TBmpFixture& b) { b.Bits = 2; }), true},
        {"16-bit run lengths", with([](TBmpFixture& b) {
             b.Bits = 16;
             b.Compression = 1;
         }),
         true},
        {"compression 4", with([](TBmpFixture& b) { b.Compression = 4; }), true},
        {"compression 5", with([](TBmpFixture& b) { b.Compression = 5; }), true},
    };
    // Every failing read must leave the preset 1x1 bitmap. A parameters-only read succeeds only
    // for headers that parse but describe unsupported pixel data, and it then reports width 2.
    for (const auto& c : cases) {
        bitmap.Allocate(1, 1, qk24RGB);
        params.ColorMap.assign(3, TRGBPixel{});
        params.ColorMapCount = 3;
        EXPECT_FALSE(Read(c.Bytes)) << c.Name;
        EXPECT_EQ(bitmap.GetWidth(), 1) << c.Name;
        // Cleared so that a failed parameters-only read can be told from one that reports width 2.
        params.Width = 0;
        EXPECT_EQ(Read(c.Bytes, true), c.ParamsRead) << c.Name;
        EXPECT_EQ(params.Width, c.ParamsRead ? 2 : 0) << c.Name;
    }
    // Without the signature the palette stays as it was.
    params.ColorMap.assign(3, TRGBPixel{});
    params.ColorMapCount = 3;
    ASSERT_FALSE(Read(cases[0].Bytes));
    EXPECT_EQ(params.ColorMapCount, 3);
}

TEST_F(BmpReading, StreamWithoutFileHeader)
{
    params.HeaderlessStream = true;
    // The bytes start at the info header, which HeaderlessStream lets the reader accept.
    ASSERT_TRUE(Read(TwoByTwo24(false).InfoAndData()));
    EXPECT_EQ(Loaded(), Rgb({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST_F(BmpReading, IgnoredAlphaLeavesTheCallersMaskAlone)
{
    TBmpFixture bmp;
    bmp.Width = 2;
    bmp.Bits = 32;
    bmp.Pixels = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
    TMemoryStream stream;
    FillStream(stream, bmp.File());
    TQkFilterProgress progress;
    // The request is built by hand so that a mask is already in place before the read.
    TQkReadRequest request(stream, bitmap, params, progress);
    request.IgnoreAlpha = true;
    request.AlphaMask = std::make_unique<TQkMask>();
    request.AlphaMask->AllocateBits(1, 1, 8);
    request.AlphaMask->Fill(9);
    ReadBmpImage(request);
    ASSERT_NE(request.AlphaMask, nullptr);
    EXPECT_EQ(request.AlphaMask->Width(), 1);
    // With IgnoreAlpha, the 1x1 mask filled with 9 comes back unchanged instead of being replaced
    // by the 2x1 image's alpha.
    EXPECT_EQ(request.AlphaMask->GetPixel(0, 0), 9);
}
