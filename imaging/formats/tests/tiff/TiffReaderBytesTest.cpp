#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <vector>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/fuzz/TiffReaderFuzzInput.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/tiff/TiffTestSupport.h"
#include "imaging/formats/tiff/QkTiff.h"

namespace {

struct TTag {
    uint16_t Tag;
    uint16_t Type;
    uint32_t Count;
    uint32_t Value;
};

constexpr uint16_t ShortType = 3;
constexpr uint16_t LongType = 4;
constexpr uint16_t RationalType = 5;

std::string Word(uint32_t value, bool intel)
{
    return intel ? Bytes({int(value & 0xFF), int(value >> 8 & 0xFF)})
                 : Bytes({int(value >> 8 & 0xFF), int(value & 0xFF)});
}

std::string Dword(uint32_t value, bool intel)
{
    return intel ? Word(value & 0xFFFF, true) + Word(value >> 16, true)
                 : Word(value >> 16, false) + Word(value & 0xFFFF, false);
}

// A directory at `offset` and the offset of the byte after it.
std::string DirectoryBytes(const std::vector<TTag>& tags, uint32_t next, bool intel = true)
{
    std::string ifd = Word(uint32_t(tags.size()), intel);
    for (const TTag& tag : tags) {
        ifd += Word(tag.Tag, intel) + Word(tag.Type, intel) + Dword(tag.Count, intel);
        // A single SHORT stands in the first two bytes of the value field.
        ifd +=
            tag.Type == ShortType && tag.Count == 1 ? Word(tag.Value, intel) + Word(0, intel) : Dword(tag.Value, intel);
    }
    return ifd + Dword(next, intel);
}

uint32_t DataOffset(size_t tagCount) { return uint32_t(8 + 2 + 12 * tagCount + 4); }

std::string HeaderBytes(bool intel = true)
{
    return (intel ? std::string("II") : std::string("MM")) + Word(42, intel) + Dword(8, intel);
}

// An 8 x 2 page of 8-bit gray, its pixels after the directory; `extra` tags
// are added and `replace` ones take the place of the defaults.
std::string GrayPage(const std::string& pixels, std::vector<TTag> extra = {}, bool intel = true)
{
    std::vector<TTag> tags = {
        {256, ShortType, 1, 8}, {257, ShortType, 1, 2}, {258, ShortType, 1, 8},
        {259, ShortType, 1, 1}, {262, ShortType, 1, 1}, {273, LongType, 1, 0},
        {277, ShortType, 1, 1}, {278, ShortType, 1, 2}, {279, LongType, 1, uint32_t(pixels.size())}};
    for (const TTag& tag : extra) {
        bool replaced = false;
        for (TTag& existing : tags)
            if (existing.Tag == tag.Tag) {
                existing = tag;
                replaced = true;
            }
        if (!replaced)
            tags.push_back(tag);
    }
    std::sort(tags.begin(), tags.end(), [](const TTag& a, const TTag& b) { return a.Tag < b.Tag; });
    for (TTag& tag : tags)
        if (tag.Tag == 273 && tag.Value == 0)
            tag.Value = DataOffset(tags.size());
    return HeaderBytes(intel) + DirectoryBytes(tags, 0, intel) + pixels;
}

const std::string RampPixels = Bytes({0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240});

std::string Deflated(const std::string& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::string deflated(size, '\0');
    compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              uLong(bytes.size()), Z_BEST_COMPRESSION);
    deflated.resize(size);
    return deflated;
}

// The tags of a `width` x `length` page of `samples` samples of `bits` bits
// (gray, or RGB from three samples on) coded by `compression`.
std::vector<TTag> PageTags(uint32_t width, uint32_t length, uint32_t compression, uint32_t samples, uint32_t bits,
                           const std::vector<TTag>& extra = {})
{
    std::vector<TTag> tags = {{256, LongType, 1, width},
                              {257, LongType, 1, length},
                              {258, ShortType, 1, bits},
                              {259, ShortType, 1, compression},
                              {262, ShortType, 1, samples >= 3 ? 2u : 1u},
                              {277, ShortType, 1, samples}};
    tags.insert(tags.end(), extra.begin(), extra.end());
    return tags;
}

// A page of the blocks (strips, or tiles when `tags` give their size) laid
// out after its directory, then their offsets and byte counts; the entries
// past the blocks, up to `entries`, point at the first block's bytes.
std::string BlocksPage(std::vector<TTag> tags, const std::vector<std::string>& blocks, size_t entries = 0)
{
    const bool tiled = std::any_of(tags.begin(), tags.end(), [](const TTag& tag) { return tag.Tag == 322; });
    const uint16_t offsetsTag = tiled ? 324 : 273;
    const uint16_t countsTag = tiled ? 325 : 279;
    entries = std::max(entries, blocks.size());
    tags.push_back({offsetsTag, LongType, uint32_t(entries), 0});
    tags.push_back({countsTag, LongType, uint32_t(entries), 0});
    std::sort(tags.begin(), tags.end(), [](const TTag& a, const TTag& b) { return a.Tag < b.Tag; });
    const uint32_t start = DataOffset(tags.size());
    std::string data;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> counts;
    for (const std::string& block : blocks) {
        offsets.push_back(start + uint32_t(data.size()));
        counts.push_back(uint32_t(block.size()));
        data += block;
    }
    offsets.resize(entries, offsets[0]);
    counts.resize(entries, counts[0]);
    const auto array = [&](const std::vector<uint32_t>& values) {
        if (values.size() == 1)
            return values[0];
        const uint32_t at = start + uint32_t(data.size());
        for (uint32_t value : values)
            data += Dword(value, true);
        return at;
    };
    for (TTag& tag : tags)
        if (tag.Tag == offsetsTag || tag.Tag == countsTag)
            tag.Value = array(tag.Tag == offsetsTag ? offsets : counts);
    return HeaderBytes() + DirectoryBytes(tags, 0) + data;
}

} // namespace

class TiffBytes : public FilterTest {
protected:
    std::string GrayRow(int32_t y)
    {
        std::string row;
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            row.push_back(char(bitmap.GetScanline(y)[x * 3]));
        return row;
    }
};

TEST_F(TiffBytes, MotorolaAndIntelPagesReadAlike)
{
    for (bool intel : {true, false}) {
        ASSERT_TRUE(ReadWith(ReadTiffImage, GrayPage(RampPixels, {}, intel))) << intel;
        EXPECT_EQ(params.Width, 8);
        EXPECT_EQ(params.Height, 2);
        EXPECT_EQ(params.TiffByteOrder, intel);
        EXPECT_EQ(GrayRow(0) + GrayRow(1), RampPixels);
    }
}

TEST_F(TiffBytes, DirectoryChainsEndAtCycles)
{
    // Page 0 at 8 leads to page 1, which leads back to page 0.
    const std::vector<TTag> tags = {{256, ShortType, 1, 1}, {257, ShortType, 1, 1}};
    const uint32_t second = DataOffset(tags.size());
    const std::string looped = HeaderBytes() + DirectoryBytes(tags, second) + DirectoryBytes(tags, 8);
    params.TiffImageIndex = 5;
    EXPECT_FALSE(ReadWith(ReadTiffImage, looped, true));
    EXPECT_EQ(params.ImageCount, 2);
    const std::string selfLoop = HeaderBytes() + DirectoryBytes(tags, 8);
    params.TiffImageIndex = 0;
    EXPECT_TRUE(ReadWith(ReadTiffImage, selfLoop, true));
    EXPECT_EQ(params.ImageCount, 1);
}

TEST_F(TiffBytes, RowsPerStripAndResolutionDefaults)
{
    for (uint32_t rows : {0u, 0xFFFFFFFFu, 1000u}) {
        ASSERT_TRUE(ReadWith(ReadTiffImage, GrayPage(RampPixels, {{278, LongType, 1, rows}}))) << rows;
        EXPECT_EQ(GrayRow(1), RampPixels.substr(8)) << rows;
    }
    EXPECT_EQ(params.DpiX, 300);
    // 118.11 pixels a centimetre are 300 a inch.
    const std::string rational = Dword(11811, true) + Dword(100, true);
    std::string page = GrayPage(RampPixels, {{282, RationalType, 1, 0}, {296, ShortType, 1, 3}});
    const uint32_t at = uint32_t(page.size());
    page = GrayPage(RampPixels, {{282, RationalType, 1, at}, {296, ShortType, 1, 3}}) + rational;
    ASSERT_TRUE(ReadWith(ReadTiffImage, page, true));
    EXPECT_EQ(params.DpiX, 300);
}

TEST_F(TiffBytes, GrayAlphaAndAnUnstatedSampleKeepTheAlpha)
{
    // Three 8-bit samples take as many bytes as the 24-bit pixel they become,
    // yet the alpha must still reach the alpha channel.
    std::string pixels;
    for (char level : RampPixels)
        pixels += Bytes({uint8_t(level), 255 - uint8_t(level), 7});
    ASSERT_TRUE(ReadWith(ReadTiffImage, GrayPage(pixels, {{277, ShortType, 1, 3}, {338, ShortType, 2, 2}})));
    EXPECT_EQ(GrayRow(0) + GrayRow(1), RampPixels);
    ASSERT_TRUE(bitmap.HasAlphaChannel());
    std::string alpha;
    for (int32_t y = 0; y < 2; ++y)
        alpha.append(reinterpret_cast<const char*>(bitmap.GetAlphaChannel()->GetScanline(y)), 8);
    for (char& level : alpha)
        level = char(255 - uint8_t(level));
    EXPECT_EQ(alpha, RampPixels);
}

TEST_F(TiffBytes, DamagedPagesFailCleanly)
{
    const struct {
        const char* Name;
        std::vector<TTag> Tags;
    } cases[] = {
        {"strip count beyond the stream", {{273, LongType, 0x40000000, 8}}},
        {"strip offset past the end", {{273, LongType, 1, 0x7FFFFFF0}}},
        {"width beyond the decode limit", {{256, LongType, 1, 0x40000000}, {257, LongType, 1, 0x40000000}}},
        {"tile beyond the decode limit", {{322, LongType, 1, 0x10000}, {323, LongType, 1, 0x10000}}},
        {"tile samples beyond the decode limit",
         {{277, ShortType, 1, 255}, {322, LongType, 1, 4096}, {323, LongType, 1, 4096}}},
        {"mixed bits per sample", {{258, ShortType, 2, 0x00100008}, {277, ShortType, 1, 2}}},
        {"palette without a colour map", {{262, ShortType, 1, 3}}},
        {"unknown compression", {{259, ShortType, 1, 12345}}},
    };
    for (const auto& c : cases) {
        std::string page = GrayPage(RampPixels, c.Tags);
        EXPECT_FALSE(ReadWith(ReadTiffImage, page)) << c.Name;
    }
    EXPECT_FALSE(ReadWith(ReadTiffImage, "II*\0\0\0\0\0"));
    EXPECT_FALSE(ReadWith(ReadTiffImage, "XX*\0\x08\0\0\0"));
}

TEST_F(TiffBytes, ATruncatedStripLeavesTheMissingRowsBlack)
{
    const std::string page = GrayPage(RampPixels.substr(0, 10), {{279, LongType, 1, 16}});
    ASSERT_TRUE(ReadWith(ReadTiffImage, page));
    EXPECT_EQ(GrayRow(0), RampPixels.substr(0, 8));
    EXPECT_EQ(GrayRow(1), RampPixels.substr(8, 2) + std::string(6, '\0'));
}

TEST_F(TiffBytes, PackBitsSkipsTheNoOpHeader)
{
    // -128 is no run; a run of 8 bytes 7, then 8 literal bytes.
    const std::string coded = Bytes({0x80, 0xF9, 7, 7, 0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(ReadWith(ReadTiffImage, GrayPage(coded, {{259, ShortType, 1, 32773}})));
    EXPECT_EQ(GrayRow(0), std::string(8, '\7'));
    EXPECT_EQ(GrayRow(1), Bytes({0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TiffBytes, SixteenBitGrayTakesTheHighByteOrTheOldWritersNibbleShift)
{
    std::string words;
    for (int i = 0; i < 16; ++i)
        words += Word(0x0ABC, true);
    ASSERT_TRUE(ReadWith(ReadTiffImage, GrayPage(words, {{258, ShortType, 1, 16}})));
    EXPECT_EQ(GrayRow(0), std::string(8, '\x0A'));
    std::string page = GrayPage(words, {{258, ShortType, 1, 16}, {305, 2, 16, 0}});
    page = GrayPage(words, {{258, ShortType, 1, 16}, {305, 2, 16, uint32_t(page.size())}}) + "Look@Molli v1.1";
    page.push_back('\0');
    ASSERT_TRUE(ReadWith(ReadTiffImage, page));
    EXPECT_EQ(GrayRow(0), std::string(8, '\xAB'));
}

// A TBitmap-held bitmap reports qk8p as qk8g once its palette is the gray
// ramp: rows stay one byte a pixel. It refuses to allocate 16-bit gray, the
// picture it had staying (a load narrows it through a picture apart).
TEST_F(TiffBytes, LegacyStoreRowsKeepTheirWidth)
{
    bitmap.SetLocation(qkTBitmap);
    params.NativePixelFormat = true;
    std::string colourMap;
    for (int channel = 0; channel < 3; ++channel)
        for (uint32_t i = 0; i < 256; ++i)
            colourMap += Word(i * 257, true);
    std::string page = GrayPage(RampPixels, {{262, ShortType, 1, 3}, {320, ShortType, 768, 0}});
    page = GrayPage(RampPixels, {{262, ShortType, 1, 3}, {320, ShortType, 768, uint32_t(page.size())}}) + colourMap;
    std::string words;
    for (int i = 0; i < 16; ++i)
        words += Word(uint32_t(RampPixels[size_t(i)]) << 8, true);
    for (const auto& [name, file] :
         {std::pair{"gray palette", page}, std::pair{"16-bit gray", GrayPage(words, {{258, ShortType, 1, 16}})}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadWith(ReadTiffImage, file), name == std::string("gray palette"));
        ASSERT_EQ(bitmap.GetBitCount(), 8);
        std::string rows;
        for (int32_t y = 0; y < 2; ++y)
            rows.append(reinterpret_cast<const char*>(bitmap.GetScanline(y)), 8);
        EXPECT_EQ(rows, RampPixels);
    }
}

TEST_F(TiffBytes, WhiteIsZeroAndFourBitGray)
{
    ASSERT_TRUE(ReadWith(ReadTiffImage, GrayPage(RampPixels, {{262, ShortType, 1, 0}})));
    EXPECT_EQ(uint8_t(GrayRow(0)[1]), 255 - 16);
    // 4-bit samples 0 and 15 are black and white.
    const std::string nibbles = Bytes({0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0});
    ASSERT_TRUE(ReadWith(ReadTiffImage, GrayPage(nibbles, {{258, ShortType, 1, 4}})));
    EXPECT_EQ(GrayRow(0), Bytes({0, 255, 0, 255, 0, 255, 0, 255}));
    EXPECT_EQ(GrayRow(1), Bytes({255, 0, 255, 0, 255, 0, 255, 0}));
}

// One bit a pixel through a palette: black and white, in either order, stay
// bits, and two other colours become their indexes, a byte a pixel rather
// than 24-bit colour: a fax page of them at the pixel limit took 805 MB.
TEST_F(TiffBytes, TwoColourPagesTakeABitOrAByteAPixel)
{
    const std::string bits = Bytes({0xF0, 0x0F});
    const struct {
        const char* Name;
        TRGBPixel First;
        TRGBPixel Second;
        TQkPixelFormat Format;
    } cases[] = {{"black, white", {0, 0, 0}, {255, 255, 255}, qk1g},
                 {"white, black", {255, 255, 255}, {0, 0, 0}, qk1g},
                 {"red, blue", {0, 0, 255}, {255, 0, 0}, qk8p}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string map;
        for (const uint8_t level : {c.First.r, c.Second.r, c.First.g, c.Second.g, c.First.b, c.Second.b})
            map += Word(level * 257u, true);
        const std::string page =
            GrayPage(bits, {{258, ShortType, 1, 1}, {262, ShortType, 1, 3}, {320, ShortType, 6, DataOffset(10) + 2}}) +
            map;
        ASSERT_TRUE(ReadWith(ReadTiffImage, page));
        EXPECT_EQ(bitmap.GetPixelFormat(), c.Format);
        const auto rgb = [](const TRGBPixel& colour, int count) {
            std::string run;
            for (int i = 0; i < count; ++i)
                run += {char(colour.r), char(colour.g), char(colour.b)};
            return run;
        };
        const std::string first = rgb(c.First, 4);
        const std::string second = rgb(c.Second, 4);
        EXPECT_EQ(RgbBytes(bitmap), second + first + first + second);
    }
}

// T.6 codes a white row against a white one in a bit, of any width, and
// the codec gives a bit a pixel: a fax page of more bits or samples is
// refused before its image, which would take its rows' bytes from a bit.
TEST_F(TiffBytes, FaxPagesAreOfOneBitAndOneSample)
{
    const std::string whiteRows(8, '\xFF');
    const struct {
        uint32_t Samples;
        uint32_t Bits;
        bool Loads;
    } cases[] = {{1, 1, true}, {1, 8, false}, {3, 1, false}, {3, 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Samples) + " samples of " + std::to_string(c.Bits) + " bits");
        const TLargestPixelBlock blocks;
        EXPECT_EQ(ReadWith(ReadTiffImage, BlocksPage(PageTags(65536, 64, 4, c.Samples, c.Bits), {whiteRows})), c.Loads);
        EXPECT_LT(blocks.Largest(), size_t(1) << 20);
    }
}

// Each JPEG strip is a picture of its own, of its block's size at most, or
// padded to whole MCUs: a larger one is refused before it is decoded, as a
// damaged strip. 2,000 strips of a page 64 pixels wide that each held a
// 4096 x 4096 picture took a minute.
TEST_F(TiffBytes, JpegStripsLargerThanTheirBlockAreRefusedUndecoded)
{
    const auto jpeg = [](int32_t width, int32_t height, TQkPixelFormat format) {
        TQkBitmap picture(width, height, format);
        picture.Fill(format == qk8g ? 200 : 0x3080C0);
        const auto io = TBrelvixIO::CreateFromBitmap(&picture);
        io->Params().SetDefaultParams();
        io->Params().JpegColorSpace = format == qk8g ? 1 : 2;
        TMemoryStream stream;
        io->SaveToStream(stream, ioJPEG);
        return std::string(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    };
    const struct {
        const char* Name;
        int32_t Width;
        int32_t Height;
        TQkPixelFormat Format;
        bool Loads;
    } cases[] = {{"the block", 64, 8, qk8g, true},
                 {"subsampled colour padded to its MCUs", 64, 16, qk24RGB, true},
                 {"a row past the block", 64, 9, qk8g, false},
                 {"a far larger picture", 1024, 1024, qk8g, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const uint32_t samples = c.Format == qk8g ? 1 : 3;
        const std::string strip = jpeg(c.Width, c.Height, c.Format);
        const TLargestPixelBlock blocks;
        EXPECT_EQ(ReadWith(ReadTiffImage,
                           BlocksPage(PageTags(64, 16, 7, samples, 8, {{278, ShortType, 1, 8}}), {strip, strip})),
                  c.Loads);
        EXPECT_LT(blocks.Largest(), size_t(64) << 10);
        if (c.Loads) {
            EXPECT_NEAR(bitmap.GetScanline(15)[63 * 3 + 1], c.Format == qk8g ? 200 : 0x80, 4);
        }
    }
}

TEST_F(TiffBytes, ProbeAnswersOnlyTiffData)
{
    TMemoryStream good;
    FillStream(good, GrayPage(RampPixels));
    EXPECT_TRUE(IsTiffStream(good));
    EXPECT_EQ(good.Position(), 0);
    TMemoryStream bad;
    FillStream(bad, std::string("II*\0\xF0\0\0\0", 8));
    EXPECT_FALSE(IsTiffStream(bad));
}

// Every cut of a page, under every read the fuzz target chooses, ends
// without reading past the bytes (the sanitizer build checks the reads).
TEST_F(TiffBytes, EveryTruncationReadsCleanly)
{
    const std::string page = GrayPage(RampPixels, {{259, ShortType, 1, 32773}});
    for (int choice : {0, 1, 2, 4, 8, 16}) {
        for (size_t length = 0; length <= page.size(); ++length) {
            const std::string input = char(choice) + page.substr(0, length);
            ReadAsTiff(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
}

// GDAL codes a page's last strip whole: the rows past the page's end are
// decoded no further and dropped. A deflate strip that ends before its rows
// is damaged, as an LZW one is.
TEST_F(TiffBytes, DeflateStripsGiveTheRowsThePageHas)
{
    const std::vector<TTag> tags = PageTags(8, 3, 8, 1, 8, {{278, ShortType, 1, 2}});
    const std::string wholeLastStrip = RampPixels.substr(0, 8) + std::string(8, '\x55');
    ASSERT_TRUE(ReadWith(ReadTiffImage, BlocksPage(tags, {Deflated(RampPixels), Deflated(wholeLastStrip)})));
    EXPECT_EQ(GrayRow(0) + GrayRow(1) + GrayRow(2), RampPixels + RampPixels.substr(0, 8));
    EXPECT_FALSE(ReadWith(ReadTiffImage, BlocksPage(tags, {Deflated(RampPixels), Deflated(RampPixels.substr(0, 7))})));
}

// The shape of GDAL's page in libtiff's tests: 500 x 500 gray in 32 strips
// of 16 rows, the last inflating to 8,000 bytes of which 2,000 are rows.
TEST_F(TiffBytes, GdalsWholeLastStripReadsAsLibtiffReadsIt)
{
    std::string pixels;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 500; ++x)
            pixels.push_back(char(x * 7 + y * 3));
    std::vector<std::string> strips;
    for (size_t top = 0; top < 500; top += 16)
        strips.push_back(Deflated(pixels.substr(top * 500, 16 * 500)));
    const TSuiteFolder folder("tiff-gdal");
    std::filesystem::create_directories(folder.Name);
    const std::string path = folder.Path("deflate-last-strip-extra-data.tif");
    WriteFileContent(path, BlocksPage(PageTags(500, 500, 8, 1, 8, {{278, ShortType, 1, 16}}), strips));
    TBrelvixIO io(nullptr);
    io.LoadFromFile(path);
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), LibtiffRgb(path)), "");
    std::filesystem::remove_all(folder.Name);
}

// Pages that announce 16383 x 16383 pixels of 16-bit RGBA, 2 GB of samples,
// over data that cannot fill them are refused before their image is
// allocated: data below what its coding gives at best, blocks that share
// their bytes (which count once), or coded data whose first row does not
// decode.
TEST_F(TiffBytes, PagesTheirDataCannotFillAreRefusedBeforeTheirImage)
{
    const auto tags = [](uint32_t compression, std::vector<TTag> extra = {}) {
        extra.push_back({338, ShortType, 1, 2});
        return PageTags(16383, 16383, compression, 4, 16, extra);
    };
    const std::string zlibHeader = Bytes({0x78, 0x9C});
    const std::string randomDeflate = zlibHeader + NoiseBytes(140'000);
    const std::string soundRow = Deflated(std::string(16383 * 2, '\0'));
    const std::string randomPlane = zlibHeader + NoiseBytes(50'000);
    const struct {
        const char* Name;
        std::string File;
    } cases[] = {
        {"random deflate below its bound", BlocksPage(tags(8), {zlibHeader + NoiseBytes(78'000)})},
        {"random deflate within its bound", BlocksPage(tags(8), {randomDeflate})},
        {"random LZW within its bound", BlocksPage(tags(5), {Bytes({0x80}) + NoiseBytes(110'000)})},
        {"tiles sharing random deflate",
         BlocksPage(tags(8, {{322, LongType, 1, 256}, {323, LongType, 1, 256}}), {randomDeflate}, 64 * 64)},
        {"strips sharing one deflated strip",
         BlocksPage(tags(8, {{278, ShortType, 1, 16}}), {Deflated(std::string(16383 * 8 * 16, '\0'))}, 1024)},
        {"a random plane after a sound one",
         BlocksPage(tags(8, {{284, ShortType, 1, 2}}), {soundRow, randomPlane, randomPlane, randomPlane})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLargestPixelBlock blocks;
        EXPECT_FALSE(ReadWith(ReadTiffImage, c.File));
        EXPECT_LT(blocks.Largest(), size_t(1) << 20);
    }
}

// A 16-bit RGBA page whose deflate strip ends after two rows is refused, and
// its image and alpha channel take memory only for the rows it gave.
TEST_F(TiffBytes, APageCutShortTakesMemoryOnlyForItsRows)
{
    const std::string page =
        BlocksPage(PageTags(16383, 16383, 8, 4, 16, {{338, ShortType, 1, 2}}), {Deflated(NoiseBytes(2 * 16383 * 8))});
    const TLargestPixelBlock blocks;
    EXPECT_FALSE(ReadWith(ReadTiffImage, page));
    EXPECT_TRUE(bitmap.HasAlphaChannel());
    EXPECT_LT(blocks.TouchedBytes(), size_t(16) << 20);
}

// A white page as big as a page may be, which deflate codes as tightly as
// it can, still loads.
TEST_F(TiffBytes, AWhiteDeflatePageAtThePixelLimitLoads)
{
    params.NativePixelFormat = true;
    const std::vector<std::string> strips(1024, Deflated(std::string(16383 * 16, '\xFF')));
    ASSERT_TRUE(
        ReadWith(ReadTiffImage, BlocksPage(PageTags(16383, 16383, 8, 1, 8, {{278, ShortType, 1, 16}}), strips)));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk8g);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{16382, 16382}, std::pair{9000, 7000}})
        EXPECT_EQ(bitmap.GetScanline(y)[x], 255);
}
