/*
 * Tests the PCX reader and writer, the run-length line encoder and the DCX multipage container,
 * all on byte strings built in memory. PcxBytes turns a small TFixtureHeader into a 128-byte
 * header through PcxHeaderBytes and appends hand-made data. The FilterTest fixture's ReadWith and
 * WriteWith helpers run the codec over that data. The fixture's bitmap, params, progress and
 * aborting flag are shared by every call in a test, so each check after a read describes only the
 * latest read, and writer tests refill bitmap before each write. DCX tests build a table of
 * little-endian page offsets ahead of the pages and then check page choice, detection and
 * insertion.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "imaging/formats/fuzz/PcxFuzzInput.h"
#include "imaging/formats/pcx/QkPcx.h"
#include "imaging/formats/pcx/QkPcxCodec.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace {

// Defaults describe an 8-bit, one-plane, 4x2 image at 72 dpi with run-length coding (encoding 1; 0
// stores bytes as they are) and no palette. Tests override only the fields they care about through
// designated initializers.
struct TFixtureHeader {
    int bits = 8;
    int planes = 1;
    int width = 4;
    int height = 2;
    int bytesPerLine = 4;
    int encoding = 1;
    int dpiX = 72;
    int dpiY = 72;
    std::vector<TRGBPixel> palette{};
};

// XMin and YMin keep the header's own values; the tests that need them backwards patch bytes 4 and
// 6 afterwards.
std::string PcxBytes(const TFixtureHeader& fixture, const std::string& data)
{
    TPcxHeader header;
    header.Encoding = static_cast<uint8_t>(fixture.encoding);
    header.BitsPerPixel = static_cast<uint8_t>(fixture.bits);
    // PCX bounds are inclusive, so a width of 4 is stored as XMax 3.
    header.XMax = fixture.width - 1;
    header.YMax = fixture.height - 1;
    header.DpiX = fixture.dpiX;
    header.DpiY = fixture.dpiY;
    // Fixture entries go into the header palette from entry 0. An empty vector leaves the header
    // palette as TPcxHeader has it.
    std::copy(fixture.palette.begin(), fixture.palette.end(), header.Palette.begin());
    header.Planes = static_cast<uint8_t>(fixture.planes);
    header.BytesPerLine = fixture.bytesPerLine;
    const auto bytes = PcxHeaderBytes(header);
    return std::string(bytes.begin(), bytes.end()) + data;
}

// A 256-colour trailer whose entry i is (i, 255 - i, i / 2), red first.
std::string PaletteTrailer(bool marker = true)
{
    // Byte 12 marks the trailer; without it the trailer is just the 768 palette bytes, which the
    // reader still takes (see EightBitPaletteWithOrWithoutMarker). Entry 7 here is (7, 248, 3).
    std::string trailer = marker ? Bytes({12}) : std::string();
    for (int i = 0; i < 256; ++i)
        trailer += Bytes({i, 255 - i, i / 2});
    return trailer;
}

// Red, green, blue of the qk24RGB pixel.
std::vector<int> PixelRgb(TQkBitmap& bitmap, int x, int y)
{
    // qk24RGB keeps blue, green, red in memory order, so the bytes are reversed to give red first.
    const uint8_t* pixel = bitmap.GetScanline(y) + x * 3;
    return {pixel[2], pixel[1], pixel[0]};
}

using PcxReader = FilterTest;
using PcxWriter = FilterTest;
using Dcx = FilterTest;

} // namespace

TEST_F(PcxReader, DpiWithAZeroSideTakesTheDefaultForBoth)
{
    // The true argument makes a parameters-only read; DpiY 150 alone is valid, but DpiX 0 sends
    // both sides to the defaults.
    TFixtureHeader fixture{.bits = 1, .width = 8, .height = 1, .bytesPerLine = 2, .dpiX = 0, .dpiY = 150};
    ASSERT_TRUE(ReadWith(ReadPcxImage, PcxBytes(fixture, Bytes({0xF0, 0})), true));
    EXPECT_EQ(params.DpiX, DefaultDpiX);
    EXPECT_EQ(params.DpiY, DefaultDpiY);
    fixture.dpiX = 96;
    ASSERT_TRUE(ReadWith(ReadPcxImage, PcxBytes(fixture, Bytes({0xF0, 0})), true));
    EXPECT_EQ(params.DpiX, 96);
    EXPECT_EQ(params.DpiY, 150);
}

// A run of three 0xFF fills the first line of two bytes and carries on
// into the next.
TEST_F(PcxReader, RunCrossingALineContinuesOnTheNext)
{
    const TFixtureHeader fixture{.bits = 1, .width = 16, .height = 2, .bytesPerLine = 2};
    ASSERT_TRUE(ReadWith(ReadPcxImage, PcxBytes(fixture, Bytes({0xC3, 0xFF, 0x0F}))));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk1g);
    EXPECT_EQ(bitmap.GetScanline(0)[0], 0xFF);
    EXPECT_EQ(bitmap.GetScanline(0)[1], 0xFF);
    EXPECT_EQ(bitmap.GetScanline(1)[0], 0xFF);
    EXPECT_EQ(bitmap.GetScanline(1)[1], 0x0F);
}

TEST_F(PcxReader, OddWidthFourBitImageReadsWidthPixels)
{
    const std::vector<TRGBPixel> palette = {{0, 0, 0}, {3, 2, 1}, {6, 5, 4}, {9, 8, 7}};
    const TFixtureHeader fixture{.bits = 4, .width = 3, .height = 1, .bytesPerLine = 2, .palette = palette};
    // At 4 bits, 0x12 holds pixels 1 and 2 and the high nibble of 0x3F holds pixel 3; the low
    // nibble F lies past the width of 3 and is ignored. Entry {3, 2, 1} reads as red 1, green 2,
    // blue 3.
    ASSERT_TRUE(ReadWith(ReadPcxImage, PcxBytes(fixture, Bytes({0x12, 0x3F}))));
    ASSERT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(PixelRgb(bitmap, 0, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(PixelRgb(bitmap, 1, 0), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(PixelRgb(bitmap, 2, 0), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(params.ColorMapCount, 16);
}

// The palette is taken from the last 768 bytes whether or not the marker
// byte is there; the colour map reports all 256 entries.
TEST_F(PcxReader, EightBitPaletteWithOrWithoutMarker)
{
    const TFixtureHeader fixture{.width = 2, .height = 1, .bytesPerLine = 2};
    for (const bool marker : {true, false}) {
        // 7 is a literal index. 200 (0xC8) is a run of 8 of the byte 200, cut off where the
        // two-byte line ends. So pixel 0 is entry 7 = (7, 248, 3) and pixel 1 is entry 200 = (200,
        // 55, 100).
        ASSERT_TRUE(ReadWith(ReadPcxImage, PcxBytes(fixture, Bytes({7, 200, 200}) + PaletteTrailer(marker))));
        EXPECT_EQ(PixelRgb(bitmap, 0, 0), (std::vector<int>{7, 248, 3}));
        EXPECT_EQ(PixelRgb(bitmap, 1, 0), (std::vector<int>{200, 55, 100}));
        ASSERT_EQ(params.ColorMapCount, 256);
        EXPECT_EQ(params.ColorMap[7].r, 7);
        EXPECT_EQ(params.ColorMap[7].b, 3);
    }
}

TEST_F(PcxReader, RefusesBadHeadersAndGeometry)
{
    // The data holds 24 zero bytes: 4 pixels by 3 planes by 2 lines, all literal bytes under
    // run-length coding.
    const TFixtureHeader good{.bits = 8, .planes = 3, .width = 4, .height = 2, .bytesPerLine = 4};
    const std::string data(24, '\0');
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The palette case gives 767 bytes after the header, one short of the 768 a 256-colour palette
    // needs.
    std::vector<Case> cases = {
        {"header cut short", PcxBytes(good, data).substr(0, 100)},
        {"bytes per line below the width", PcxBytes({.planes = 3, .width = 5, .bytesPerLine = 4}, data)},
        {"size over the decode limit",
         PcxBytes({.planes = 3, .width = 65535, .height = 65535, .bytesPerLine = 65535}, data)},
        {"256 colours without room for the palette", PcxBytes({.width = 4, .height = 1}, std::string(767, '\0'))},
        {"more than 8 bits", PcxBytes({.bits = 16, .planes = 1}, data)},
        {"encoding 2", PcxBytes({.planes = 3, .encoding = 2}, data)},
    };
    std::string badManufacturer = PcxBytes(good, data);
    // Byte 0 is the manufacturer field.
    badManufacturer[0] = 11;
    cases.push_back({"manufacturer 11", badManufacturer});
    std::string xBackwards = PcxBytes(good, data);
    xBackwards[4] = 9; // Xmin 9 > Xmax 3
    cases.push_back({"Xmax below Xmin", xBackwards});
    std::string yBackwards = PcxBytes(good, data);
    // Byte 6 is the low byte of YMin; 9 lies above YMax 1.
    yBackwards[6] = 9;
    cases.push_back({"Ymax below Ymin", yBackwards});
    // DecodePixelLimit is global, so it is saved and restored around the loop. EXPECT rather than
    // ASSERT inside the loop means a failure cannot skip the restore. The lower limit makes the
    // 65535-square case go over it.
    const int64_t savedLimit = DecodePixelLimit;
    DecodePixelLimit = 1 << 20;
    for (const Case& c : cases) {
        // Each bad header must fail both the full read and the parameters-only read.
        EXPECT_FALSE(ReadWith(ReadPcxImage, c.bytes)) << c.name;
        EXPECT_FALSE(ReadWith(ReadPcxImage, c.bytes, true)) << c.name;
    }
    DecodePixelLimit = savedLimit;
    // The untouched file loads, so each refusal above comes from its one change.
    EXPECT_TRUE(ReadWith(ReadPcxImage, PcxBytes(good, data)));
}

// Decoding stops at the end of the data: what was decoded stays, the rest
// of the image is 0, and the image is not refused.
TEST_F(PcxReader, TruncatedRunsLeaveTheRestZero)
{
    const TFixtureHeader fixture{.planes = 3, .width = 2, .height = 2, .bytesPerLine = 2};
    ASSERT_TRUE(ReadWith(ReadPcxImage, PcxBytes(fixture, Bytes({0xC2, 10, 0xC2, 20, 0xC2}))));
    EXPECT_EQ(PixelRgb(bitmap, 1, 0), (std::vector<int>{10, 20, 0}));
    EXPECT_EQ(PixelRgb(bitmap, 1, 1), (std::vector<int>{0, 0, 0}));
}

// Data must be able to fill a sixteenth of the plane lines, at 63 bytes a
// run's two bytes, before the image is allocated; the 256-colour palette at
// the end is no part of it. A parameters read still reports the size.
TEST_F(PcxReader, DataMustFillAFairShareOfTheImage)
{
    // Pairs of 0xFF (a run of 63) and 0x07, so every two bytes decode to 63 bytes; count is the
    // length in bytes, not in runs.
    const auto runs = [](size_t count) {
        std::string data;
        for (size_t i = 0; data.size() < count; ++i)
            data += i % 2 == 0 ? Bytes({0xFF}) : Bytes({0x07});
        return data;
    };
    const TFixtureHeader rgb{.planes = 3, .width = 64, .height = 64, .bytesPerLine = 64};
    // 16x16 by 3 planes is 768 stored bytes, so a sixteenth is 48: runs(48) loads and runs(47) is
    // refused.
    const TFixtureHeader raw{.planes = 3, .width = 16, .height = 16, .bytesPerLine = 16, .encoding = 0};
    // One plane of 64 lines of 64 bytes is 4096 bytes, a sixteenth 256. runs(8) holds four runs of
    // 63 and loads, runs(7) does not, and the 768-byte palette after them counts for nothing.
    const TFixtureHeader indexed{.width = 64, .height = 64, .bytesPerLine = 64};
    const TFixtureHeader huge{.planes = 3, .width = 16383, .height = 16383, .bytesPerLine = 16384};
    const struct {
        const char* Name;
        TFixtureHeader Header;
        std::string Data;
        bool Loads;
    } cases[] = {
        {"runs for a sixteenth", rgb, runs(24), true},
        {"runs for less", rgb, runs(23), false},
        {"stored bytes for a sixteenth", raw, runs(48), true},
        {"stored bytes for less", raw, runs(47), false},
        {"runs and palette", indexed, runs(8) + PaletteTrailer(false), true},
        {"fewer runs and palette", indexed, runs(7) + PaletteTrailer(false), false},
        {"a few runs for a huge image", huge, Bytes({0xFF, 0x80, 0xFF, 0x80}), false},
    };
    for (const auto& c : cases) {
        const std::string file = PcxBytes(c.Header, c.Data);
        EXPECT_EQ(ReadWith(ReadPcxImage, file), c.Loads) << c.Name;
        // The parameters-only read passes even when the full read is refused, and it still reports
        // the width.
        ASSERT_TRUE(ReadWith(ReadPcxImage, file, true)) << c.Name;
        EXPECT_EQ(params.Width, c.Header.width) << c.Name;
    }
}

TEST_F(PcxReader, PlaneLayouts)
{
    // Four planes of 8 bits: red, green, blue and alpha.
    ASSERT_TRUE(ReadWith(
        ReadPcxImage,
        PcxBytes({.planes = 4, .width = 1, .height = 1, .bytesPerLine = 2}, Bytes({1, 0, 2, 0, 3, 0, 128, 0}))));
    // Each plane line is 2 bytes with a padding 0 after the one pixel; planes are red, green,
    // blue, then alpha 128.
    EXPECT_EQ(PixelRgb(bitmap, 0, 0), (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(bitmap.HasAlphaChannel());
    EXPECT_EQ(bitmap.GetAlpha(0, 0), 128);

    // Four planes of 1 bit: bit x of plane p is bit p of a 16-colour index.
    std::vector<TRGBPixel> sixteen(16);
    // Entry i has red i * 10, as PixelRgb's first value shows.
    for (int i = 0; i < 16; ++i)
        sixteen[size_t(i)] = TRGBPixel{0, 0, uint8_t(i * 10)};
    ASSERT_TRUE(ReadWith(
        ReadPcxImage,
        PcxBytes(
            {.bits = 1, .planes = 4, .width = 2, .height = 1, .bytesPerLine = 2, .encoding = 0, .palette = sixteen},
            Bytes({0x80, 0, 0x40, 0, 0xC0, 0, 0x80, 0}))));
    // Pixel 0 has its bit set in planes 0 (0x80), 2 (0xC0) and 3 (0x80), so its index is 13; pixel
    // 1 is set in planes 1 and 2, giving index 6.
    EXPECT_EQ(PixelRgb(bitmap, 0, 0)[0], (1 + 4 + 8) * 10);
    EXPECT_EQ(PixelRgb(bitmap, 1, 0)[0], (2 + 4) * 10);
    EXPECT_EQ(params.BitsPerSample, 4);
    EXPECT_EQ(params.SamplesPerPixel, 1);

    // One plane of 2 bits: the first four header entries.
    ASSERT_TRUE(ReadWith(
        ReadPcxImage,
        PcxBytes({.bits = 2, .width = 4, .height = 1, .bytesPerLine = 2, .palette = sixteen}, Bytes({0x1B, 0}))));
    // 0x1B is 00 01 10 11, indices 0 to 3, so pixel 3 takes entry 3 with red 30. Two bits report a
    // 4-entry map.
    EXPECT_EQ(PixelRgb(bitmap, 0, 0)[0], 0);
    EXPECT_EQ(PixelRgb(bitmap, 3, 0)[0], 30);
    EXPECT_EQ(params.ColorMapCount, 4);

    // Two planes of 8 bits: the parameters are reported, the image refused.
    const std::string twoPlanes = PcxBytes({.planes = 2, .width = 2, .height = 1, .bytesPerLine = 2}, "abcd");
    EXPECT_TRUE(ReadWith(ReadPcxImage, twoPlanes, true));
    EXPECT_EQ(params.SamplesPerPixel, 2);
    EXPECT_FALSE(ReadWith(ReadPcxImage, twoPlanes));
}

TEST(PcxEncodeLine, Runs)
{
    struct Case {
        std::vector<uint8_t> in;
        int stride;
        std::vector<uint8_t> out;
    };
    const std::vector<uint8_t> seventy(70, 7);
    // 200 has both top bits set, so even a single byte is written as a run, 193 then 200. A run
    // holds at most 63, so 70 sevens become 63 (0xFF) then 7 (0xC7). With stride 3 the samples are
    // 9, 9, 8, 1.
    const Case cases[] = {
        {{200}, 1, {193, 200}},
        {{1, 1, 1, 2}, 1, {0xC3, 1, 2}},
        {{5, 6}, 1, {5, 6}},
        {seventy, 1, {0xFF, 7, 0xC7, 7}},
        {{9, 0, 0, 9, 0, 0, 8, 0, 0, 1}, 3, {0xC2, 9, 8, 1}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        // The count is the number of strided samples, rounded up: 10 bytes at stride 3 give 4.
        PcxEncodeLine(c.in.data(), int32_t((c.in.size() + c.stride - 1) / c.stride), c.stride, out);
        EXPECT_EQ(out, c.out);
    }
}

// Width 5 at 24 bits: 6 bytes per line, each plane line encoded on its own
// and closed by a 0 byte.
TEST_F(PcxWriter, RgbLinesArePaddedToEven)
{
    bitmap.Allocate(5, 1, qk24RGB);
    bitmap.Fill(0);
    uint8_t* row = bitmap.GetScanline(0);
    for (int x = 0; x < 5; ++x)
        row[x * 3 + 2] = 200; // red
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    // 70000 does not fit the 16-bit field, so the header keeps its low 16 bits, 4464.
    params.DpiX = 70000;
    const std::string file = WriteWith(WritePcxImage);
    ASSERT_FALSE(aborting);
    const TPcxHeader header = ParsePcxHeader(
        std::span<const uint8_t, PcxHeaderSize>(reinterpret_cast<const uint8_t*>(file.data()), PcxHeaderSize));
    EXPECT_EQ(header.BytesPerLine, 6);
    EXPECT_EQ(header.Planes, 3);
    EXPECT_EQ(header.PaletteInfo, 0);
    EXPECT_EQ(header.DpiX, 70000 & 0xFFFF);
    // Each plane line encodes its 5 values as one run and then writes the padding byte as a
    // separate literal 0, even where the values are 0 too.
    EXPECT_EQ(file.substr(PcxHeaderSize), Bytes({0xC5, 200, 0, 0xC5, 0, 0, 0xC5, 0, 0}));
}

// Every writer depth, run-length coded or raw, reads back with the
// reader's layout for it; the depths PCX has no layout for take the next
// one that holds them.
TEST_F(PcxWriter, EveryDepthReadsBack)
{
    TQkBitmap source;
    source.Allocate(7, 3, qk24RGB);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            uint8_t* pixel = source.GetScanline(y) + x * 3;
            pixel[0] = uint8_t(x * 30);
            pixel[1] = uint8_t(y * 100);
            pixel[2] = uint8_t((x + y) % 2 * 255);
        }
    struct Case {
        int Bits, Samples;
        TQkPixelFormat Format;
        int Written;
    };
    // Written is bits per pixel in the file: 2 goes up to 4, 6 to 8, and 16 bits of one sample or
    // of three come out as 24. Only the 1-bit file reads back as qk1g.
    const Case cases[] = {{1, 1, qk1g, 1},    {2, 1, qk24RGB, 4},   {4, 1, qk24RGB, 4},  {6, 1, qk24RGB, 8},
                          {8, 1, qk24RGB, 8}, {16, 1, qk24RGB, 24}, {8, 3, qk24RGB, 24}, {16, 3, qk24RGB, 24}};
    for (const bool compressed : {true, false})
        for (const Case c : cases) {
            SCOPED_TRACE(c.Bits * c.Samples);
            // Each read replaces the fixture's bitmap, so the source is copied back in before each
            // write.
            bitmap.Assign(&source);
            params.BitsPerSample = c.Bits;
            params.SamplesPerPixel = c.Samples;
            params.PcxCompression = compressed;
            const std::string file = WriteWith(WritePcxImage);
            ASSERT_TRUE(ReadWith(ReadPcxImage, file));
            ASSERT_EQ(bitmap.GetPixelFormat(), c.Format);
            EXPECT_EQ(bitmap.GetWidth(), 7);
            EXPECT_EQ(params.BitsPerSample * params.SamplesPerPixel, c.Written);
            // Below 8 bits the colours are cut down, so the pixels are compared only at 8 bits and
            // over.
            if (c.Written < 8)
                continue;
            // 21 colours fit 8 bits exactly.
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(std::memcmp(bitmap.GetScanline(y), source.GetScanline(y), 21), 0);
        }
}

// Readers take a one-bit file for black and white whatever its header
// palette holds: two other colours are written with four bits.
TEST_F(PcxWriter, TwoColourImageKeepsItsColours)
{
    TQkBitmap source;
    source.Allocate(9, 1, qk24RGB);
    for (int x = 0; x < 9; ++x) {
        uint8_t* pixel = source.GetScanline(0) + x * 3;
        // Two colours differing only in the first byte, neither black nor white.
        pixel[0] = x % 3 == 0 ? 200 : 10;
        pixel[1] = 20;
        pixel[2] = 30;
    }
    bitmap.Assign(&source);
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    const std::string file = WriteWith(WritePcxImage);
    ASSERT_TRUE(ReadWith(ReadPcxImage, file));
    EXPECT_EQ(params.BitsPerSample, 4);
    EXPECT_EQ(RgbBytes(bitmap), RgbBytes(source));
}

namespace {

// A DCX over pages whose widths tell them apart.
std::string DcxOfWidths(std::initializer_list<int> widths)
{
    // Each page is one 1-bit line whose two bytes come from a run of two 0xFF, so only the width
    // differs between pages.
    std::vector<std::string> pages;
    for (int width : widths)
        pages.push_back(PcxBytes({.bits = 1, .width = width, .height = 1, .bytesPerLine = 2}, Bytes({0xC2, 0xFF})));
    std::string table = Bytes({0xB1, 0x68, 0xDE, 0x3A});
    // The first page follows the 4-byte identifier and one 4-byte entry per page plus the zero
    // entry that ends the table: 20 bytes for three pages.
    uint32_t offset = uint32_t(4 + 4 * (pages.size() + 1));
    for (const std::string& page : pages) {
        // Little-endian offsets; only the low two bytes are filled, enough for these small files.
        table += Bytes({int(offset & 0xFF), int(offset >> 8 & 0xFF), 0, 0});
        offset += uint32_t(page.size());
    }
    table += Bytes({0, 0, 0, 0});
    for (const std::string& page : pages)
        table += page;
    return table;
}

} // namespace

// Indices past either end read the nearest page: 9 reads the last and -4 the first. The reader
// writes the index it used back into DcxImageIndex and GifImageIndex.
TEST_F(Dcx, ReadsTheChosenPageClampedToThePages)
{
    const std::string file = DcxOfWidths({3, 5, 7});
    for (const auto& [index, width] : {std::pair{0, 3}, {1, 5}, {2, 7}, {9, 7}, {-4, 3}}) {
        params.DcxImageIndex = index;
        ASSERT_TRUE(ReadWith(ReadDcxImage, file));
        EXPECT_EQ(bitmap.GetWidth(), width);
        EXPECT_EQ(params.ImageCount, 3);
        EXPECT_EQ(params.GifImageIndex, params.DcxImageIndex);
    }
}

TEST_F(Dcx, OffsetAtOrBeyondTheEndIsNotDcx)
{
    std::string file = DcxOfWidths({3, 5});
    TMemoryStream stream;
    FillStream(stream, file);
    EXPECT_TRUE(IsDcxStream(stream));
    // Bytes 8 and 9 hold the second page's offset, here set to exactly the file's length.
    file[8] = char(file.size() & 0xFF);
    file[9] = char(file.size() >> 8);
    FillStream(stream, file);
    EXPECT_FALSE(IsDcxStream(stream));
    // A failed detection leaves the stream where it started.
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_FALSE(ReadWith(ReadDcxImage, file));
}

namespace {

// Widths of the pages of the DCX in the stream, from its position.
std::vector<int> PageWidths(TMemoryStream& stream, TIOParamsVals& params)
{
    // Reads page 0, 1 and so on from the same start and stops when a read aborts or the reader
    // writes back a different index, which means the index was past the last page.
    std::vector<int> widths;
    const int64_t start = stream.Position();
    for (int32_t index = 0;; ++index) {
        TQkBitmap page;
        TQkFilterProgress progress;
        std::atomic<bool> aborting = false;
        progress.Aborting = &aborting;
        params.DcxImageIndex = index;
        // Each read moves the stream, so it goes back to the DCX's first byte before the next
        // page.
        stream.SetPosition(start);
        TQkReadRequest request(stream, page, params, progress);
        ReadDcxImage(request);
        if (aborting || params.DcxImageIndex != index)
            return widths;
        widths.push_back(page.GetWidth());
    }
}

} // namespace

TEST_F(Dcx, InsertsBeforeTheIndexOrAfterTheLastPage)
{
    bitmap.Allocate(11, 2, qk1g);
    bitmap.Fill(0);
    params.BitsPerSample = 1;
    for (const auto& [index, expected] :
         {std::pair{0, std::vector{11, 3, 5, 7}}, {7, std::vector{3, 5, 7, 11}}, {1, std::vector{3, 11, 5, 7}}}) {
        TMemoryStream stream;
        FillStream(stream, DcxOfWidths({3, 5, 7}));
        params.DcxImageIndex = index;
        TQkWriteRequest request{stream, bitmap, params, progress};
        aborting = false;
        progress.Aborting = &aborting;
        WriteDcxImage(request);
        ASSERT_FALSE(aborting);
        stream.SetPosition(0);
        EXPECT_EQ(PageWidths(stream, params), expected) << index;
    }
}

// The DCX lives from the stream's position on: a DCX written after other
// data is whole once that data is cut off.
TEST_F(Dcx, WrittenAfterOtherDataStandsAlone)
{
    bitmap.Allocate(4, 4, qk24RGB);
    bitmap.Fill(0);
    TMemoryStream stream;
    const std::string prefix(100, 'x');
    stream.Write(prefix.data(), 100);
    TQkWriteRequest request{stream, bitmap, params, progress};
    progress.Aborting = &aborting;
    for (int page = 0; page < 2; ++page) {
        // Both calls must start at the DCX's first byte. The first call meets no data there and
        // makes a one-page DCX; the second adds a page after it.
        stream.SetPosition(100);
        params.DcxImageIndex = 9;
        WriteDcxImage(request);
    }
    ASSERT_FALSE(aborting);
    const std::string whole(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    EXPECT_EQ(whole.substr(0, 100), prefix);
    TMemoryStream cut;
    FillStream(cut, whole.substr(100));
    // The pages read from the cut copy, so the offsets count from the DCX's own start and not from
    // the stream's.
    EXPECT_EQ(PageWidths(cut, params), (std::vector{4, 4}));
}

TEST_F(Dcx, RefusesToInsertIntoAFullFileOrAnotherFormat)
{
    // 1024 table entries, every one pointing at the same page.
    std::string full = Bytes({0xB1, 0x68, 0xDE, 0x3A});
    // The 1024 entries run straight into the page with no zero entry; the page starts at 4 + 4 *
    // 1024 = 4100.
    const uint32_t pageOffset = 4 + 4 * 1024;
    for (int i = 0; i < 1024; ++i)
        full += Bytes({int(pageOffset & 0xFF), int(pageOffset >> 8), 0, 0});
    full += PcxBytes({.bits = 1, .width = 3, .height = 1, .bytesPerLine = 2}, Bytes({0xC2, 0xFF}));
    bitmap.Allocate(2, 2, qk1g);
    for (const std::string& file : {full, std::string("not a multipage file")}) {
        TMemoryStream stream;
        FillStream(stream, file);
        TQkWriteRequest request{stream, bitmap, params, progress};
        aborting = false;
        progress.Aborting = &aborting;
        WriteDcxImage(request);
        EXPECT_TRUE(aborting);
        // A refused insert leaves every byte of the stream as it was, for the full table and for
        // data that is not DCX alike.
        EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), size_t(stream.Size())), file);
    }
}

// Inputs that once failed the PaintBrush fuzz target are read again as it
// reads them.
TEST_F(PcxReader, MalformedInputsReadSafely)
{
    const std::filesystem::path folder = std::filesystem::path(TEST_SOURCE_DIR) / "malformed";
    // Only files named pcx-* or dcx-* in the malformed folder are read; the test fails only if
    // ReadAsPcxOrDcx does not return.
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string name = file.path().filename().string();
        if (!name.starts_with("pcx-") && !name.starts_with("dcx-"))
            continue;
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = FileBytes(file.path().string());
        ReadAsPcxOrDcx(bytes.data(), bytes.size());
    }
}
