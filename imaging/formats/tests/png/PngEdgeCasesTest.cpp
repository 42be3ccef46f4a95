/*
 * Tests the PNG reader and writer on small files built by hand. MakePng drives TPngRowWriter to
 * produce a well-formed file with chosen chunks before and after the image data. PngOfImageData
 * instead writes the signature and raw chunks itself, so the image data may be anything, including
 * noise. The tests share the fixture's bitmap and params across reads, so a field checked after a
 * read is cleared first wherever a stale value could pass the check. The last two tests bound the
 * memory that oversized or cut-short image data makes the reader reserve or touch.
 */
#include <gtest/gtest.h>

#include "codecs/png/PngRowWriter.h"
#include "codecs/png/PngStreamIO.h"
#include "codecs/png/Zlib.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/formats/ico/QkIco.h"
#include "imaging/formats/png/QkPng.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"

namespace {

// A small file from the row writer: every row of the plain image equal.
std::vector<uint8_t> MakePng(const TPngHeader& header, const std::vector<TPngRawChunk>& before,
                             const std::vector<uint8_t>& row, const std::vector<TPngRawChunk>& after = {})
{
    // The writer gets every row in order and then Finish, which takes the chunks that go after the
    // image data; StreamBytes returns everything written.
    TMemoryStream stream;
    TPngRowWriter writer(stream, header, before, pfNone, 6);
    for (uint32_t y = 0; y < header.Height; ++y)
        writer.WriteRow(row.data());
    writer.Finish(after);
    return StreamBytes(stream);
}

// Only the four fields used here are set; any other header fields, interlacing among them, keep
// their defaults.
TPngHeader Header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType)
{
    TPngHeader header;
    header.Width = width;
    header.Height = height;
    header.BitDepth = depth;
    header.ColorType = colorType;
    return header;
}

TPngRawChunk Chunk(const std::string& name, std::vector<uint8_t> data) { return {name, std::move(data), true}; }

// A file of the header's chunk and one image data chunk as given.
std::string PngOfImageData(uint32_t side, uint8_t depth, uint8_t colorType, const std::string& data)
{
    // No row writer is involved, so the image data chunk holds the given bytes unchanged, whether
    // or not they inflate to valid rows.
    TMemoryStream stream;
    stream.Write(PngSignature, sizeof PngSignature);
    // PNG stores lengths and sizes big-endian; for example, 16383 becomes the bytes 0, 0, 63, 255.
    const auto be32 = [](uint32_t value) {
        return Bytes({int(value >> 24), int(value >> 16 & 255), int(value >> 8 & 255), int(value & 255)});
    };
    // The header is width, height, bit depth, colour type, and then three zero bytes for
    // compression, filter and interlace methods.
    const std::string header = be32(side) + be32(side) + Bytes({depth, colorType, 0, 0, 0});
    for (const auto& [name, bytes] :
         {std::pair{"IHDR", header}, std::pair{"IDAT", data}, std::pair{"IEND", std::string()}})
        WriteChunk(stream, name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The stream's bytes are returned as a std::string so that they can be concatenated, for
    // example after an icon directory.
    return {static_cast<const char*>(stream.Memory()), size_t(stream.Size())};
}

} // namespace

class PngEdgeCases : public FilterTest {
protected:
    // ReadWith takes the file as a string, so the bytes are copied into one.
    bool Read(const std::vector<uint8_t>& file)
    {
        return ReadWith(ReadPngImage, std::string(file.begin(), file.end()));
    }
};

namespace {

TEST_F(PngEdgeCases, ReadsTheBackgroundAtTheImagesDepth)
{
    // The background bytes are the bKGD chunk as stored: two bytes per sample, big-endian, for
    // both gray and RGB. TRGBPixel's braces list blue, green, red, so the expected {30, 20, 10}
    // means red 10. A 16-bit sample keeps its high byte: 0x8040 reads as 0x80, and the legacy 10,
    // 10 pair (0x0A0A, or 10 × 257) reads as 10.
    const struct {
        uint8_t Depth;
        uint8_t ColorType;
        std::vector<uint8_t> Background;
        std::vector<uint8_t> Row;
        TRGBPixel Expected;
    } cases[] = {
        {1, 0, {0, 1}, {0}, {255, 255, 255}},
        {8, 0, {0, 200}, {0}, {200, 200, 200}},
        {8, 2, {0, 10, 0, 20, 0, 30}, {0, 0, 0}, {30, 20, 10}},
        // The legacy form: 8-bit levels written times 257.
        {8, 2, {10, 10, 20, 20, 30, 30}, {0, 0, 0}, {30, 20, 10}},
        {16, 0, {0x80, 0x40}, {0, 0}, {0x80, 0x80, 0x80}},
        {16, 2, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}, {5, 3, 1}},
    };
    for (const auto& test : cases) {
        // The trace shows depth × 10 + colour type, for example 162 for 16-bit RGB.
        SCOPED_TRACE(int(test.Depth) * 10 + test.ColorType);
        // This is cleared before each read, so that a value left over from the previous case
        // cannot satisfy the checks.
        params.PngBackground = {};
        ASSERT_TRUE(
            Read(MakePng(Header(1, 1, test.Depth, test.ColorType), {Chunk("bKGD", test.Background)}, test.Row)));
        EXPECT_EQ(params.PngBackground.r, test.Expected.r);
        EXPECT_EQ(params.PngBackground.g, test.Expected.g);
        EXPECT_EQ(params.PngBackground.b, test.Expected.b);
    }
    // A palette index reads as its colour.
    ASSERT_TRUE(Read(MakePng(Header(1, 1, 8, 3), {Chunk("PLTE", {1, 2, 3, 4, 5, 6}), Chunk("bKGD", {1})}, {0})));
    // Index 1 selects the second palette triple (4, 5, 6).
    EXPECT_EQ(params.PngBackground.r, 4);
    EXPECT_EQ(params.PngBackground.b, 6);
}

TEST_F(PngEdgeCases, OneBitPaletteTakesItsColoursAndInterlacedRowsStayApart)
{
    // The same 10 × 9 image is written plainly and then interlaced. Palette entry 0 is red and
    // entry 1 is blue, so even rows should read red and odd rows blue.
    for (uint8_t interlace : {0, 1}) {
        TPngHeader header = Header(10, 9, 1, 3);
        header.InterlaceMethod = interlace;
        TMemoryStream stream;
        TPngRowWriter writer(stream, header, {Chunk("PLTE", {255, 0, 0, 0, 0, 255})}, pfNone, 6);
        for (const TPngPass& pass : writer.Passes())
            for (uint32_t i = 0; i < pass.Rows; ++i) {
                // Rows alternate between all-zero and all-one bits.
                const uint32_t y = pass.FirstRow + i * pass.RowStep;
                // The image row y is derived from the pass, so each interlaced row gets the bits
                // of its place in the full image; if rows were swapped between passes, the colour
                // checks would fail.
                const std::vector<uint8_t> row(pass.RowBytes, y % 2 ? 0xFF : 0);
                writer.WriteRow(row.data());
            }
        writer.Finish();
        ASSERT_TRUE(Read(StreamBytes(stream)));
        // A palette image is expanded to 24-bit colour unless the native format is asked for.
        ASSERT_EQ(bitmap.GetPixelFormat(), qk24RGB);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const TRGBPixel pixel = bitmap.GetPixel24(x, y);
                ASSERT_EQ(pixel.r, y % 2 ? 0 : 255) << x << "," << y << " interlace " << int(interlace);
                ASSERT_EQ(pixel.b, y % 2 ? 255 : 0) << x << "," << y;
            }
    }
}

TEST_F(PngEdgeCases, TakesResolutionAndSkipsAnAncillaryChunkWithABadCrc)
{
    // The pHYs data is 0x0EC4 (3780) pixels per unit on each axis, followed by unit 1, the metre.
    // 3780 × 0.0254 ≈ 96.01, which gives the 96 dpi checked below.
    const std::vector<uint8_t> physical = {0, 0, 0x0E, 0xC4, 0, 0, 0x0E, 0xC4, 1};
    ASSERT_TRUE(Read(MakePng(Header(1, 1, 8, 0), {Chunk("pHYs", physical), Chunk("tEXt", {'k', 0, 'v'})}, {0})));
    EXPECT_EQ(params.DpiX, 96);
    EXPECT_EQ(params.PngTextKeys.Count(), 1);

    // Offset 33 is the 8-byte signature plus the 25-byte header chunk (length, type, 13 data
    // bytes, CRC). Adding 8 skips the tEXt chunk's length and type, and 2 then lands on 'v'.
    std::vector<uint8_t> file = MakePng(Header(1, 1, 8, 0), {Chunk("tEXt", {'k', 0, 'v'})}, {0});
    // The text's last byte, inside its CRC's cover.
    file[33 + 8 + 2] = 'w';
    ASSERT_TRUE(Read(file));
    EXPECT_EQ(params.PngTextKeys.Count(), 0);
    // This file has no pHYs chunk, so the check also shows that the resolution from the previous
    // read is not kept.
    EXPECT_EQ(params.DpiX, DefaultDpiX);
}

// A damaged profile chunk loads the image without a profile.
TEST_F(PngEdgeCases, TakesTheColourProfileAndPassesOverDamagedOnes)
{
    const std::vector<uint8_t> profile = FileBytes("/usr/share/color/icc/Gray.icc");
    const TPngRawChunk good = PngProfileChunk(profile);
    ASSERT_TRUE(Read(MakePng(Header(1, 1, 8, 0), {good}, {0})));
    ASSERT_TRUE(params.InputICCProfile);
    EXPECT_EQ(params.InputICCProfile->RawData(), profile);

    std::vector<uint8_t> method = good.Data;
    // After the 11-byte name "ICC Profile" and its terminating zero comes the compression method
    // byte, which is set to 1 here.
    method[std::string("ICC Profile").size() + 1] = 1;
    std::vector<uint8_t> cut(good.Data.begin(), good.Data.end() - 6);
    // The four damaged forms are: a wrong compression method, compressed data missing its last 6
    // bytes, a name with no terminating zero, and a two-byte body that cannot be inflated.
    const std::vector<std::vector<uint8_t>> damaged = {method, cut, {'n', 'o', ' ', 'e', 'n', 'd'}, {'x', 0, 0, 1, 2}};
    for (size_t i = 0; i < damaged.size(); ++i) {
        params.InputICCProfile.reset();
        EXPECT_TRUE(Read(MakePng(Header(1, 1, 8, 0), {Chunk("iCCP", damaged[i])}, {0}))) << i;
        // A damaged profile may leave an object behind, but never a valid one.
        EXPECT_FALSE(params.InputICCProfile && params.InputICCProfile->IsValid()) << i;
    }
}

TEST_F(PngEdgeCases, MissingRowsStayZeroAndDamageAfterTheRowsLoads)
{
    // The text chunk goes after the image data, so that the two cuts below can land on either side
    // of it.
    const std::vector<uint8_t> full = MakePng(Header(4, 40, 8, 0), {}, {9, 9, 9, 9}, {Chunk("tEXt", {'a', 0, 'b'})});
    ASSERT_TRUE(Read(full));
    ASSERT_EQ(params.PngTextKeys.Count(), 1);
    EXPECT_EQ(params.PngTextValues.Strings(0), "b");

    // Cut inside the image data: the rows read stay, the others are 0.
    std::vector<uint8_t> cut(full.begin(), full.begin() + 33 + 8 + 6);
    // Those 33 bytes, plus 8 more for the next chunk's length and type and 6 data bytes, end far
    // short of 40 rows. The read fails but still leaves a 40-row bitmap, and its last row is zero.
    EXPECT_FALSE(Read(cut));
    ASSERT_EQ(bitmap.GetHeight(), 40);
    EXPECT_EQ(bitmap.GetPixel24(0, 39).g, 0);

    // Cut after the image data: nothing is lost.
    std::vector<uint8_t> tail(full.begin(), full.end() - 12);
    // Twelve bytes are exactly an empty IEND chunk (length, type, CRC). Without it, all rows are
    // still read and the load succeeds.
    EXPECT_TRUE(Read(tail));
    EXPECT_EQ(bitmap.GetPixel24(3, 39).g, 9);
}

TEST_F(PngEdgeCases, NativeAppliesToGrayAndPaletteOnly)
{
    // The native format is requested, but 16-bit RGB still comes back as 24-bit with each sample's
    // high byte, 0x12 for red. A palette image instead keeps its indices (1 at the first pixel),
    // and GetPixelRGB maps index 1 to the colour (4, 5, 6).
    params.NativePixelFormat = true;
    ASSERT_TRUE(Read(MakePng(Header(1, 1, 16, 2), {}, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC})));
    EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(bitmap.GetPixel24(0, 0).r, 0x12);
    ASSERT_TRUE(Read(MakePng(Header(2, 1, 8, 3), {Chunk("PLTE", {1, 2, 3, 4, 5, 6})}, {1, 0})));
    EXPECT_EQ(bitmap.GetPixelFormat(), qk8p);
    EXPECT_EQ(bitmap.GetScanline(0)[0], 1);
    EXPECT_EQ(bitmap.GetPixelRGB(0, 0).r, 4);
}

TEST_F(PngEdgeCases, RefusesImagesBeyondTheDecodeLimit)
{
    // The limit is a global, so it is restored before the second read and for the tests that
    // follow. An EXPECT rather than an ASSERT lets the restore run even when the first check
    // fails. A 20 × 20 image is 400 pixels, past the limit of 100.
    const int64_t limit = DecodePixelLimit;
    DecodePixelLimit = 100;
    const std::vector<uint8_t> file = MakePng(Header(20, 20, 8, 0), {}, std::vector<uint8_t>(20, 1));
    EXPECT_FALSE(Read(file));
    DecodePixelLimit = limit;
    EXPECT_TRUE(Read(file));
}

// A palette entry for each colour with its alpha, after a transparent
// background entry for the hidden pixels.
TEST_F(PngEdgeCases, WritesThePaletteWithATransparentBackgroundEntryForAMask)
{
    bitmap.Allocate(4, 4, qk24RGB);
    bitmap.Fill(0x102030);
    // The mask hides pixel (0, 0), makes (2, 0) half transparent and leaves the rest opaque.
    // SetFull(false) marks it as a mask whose content matters.
    auto mask = std::make_unique<TQkBitmap>(4, 4, qk8g);
    mask->Fill(255);
    mask->GetScanline(0)[0] = 0;
    mask->GetScanline(0)[2] = 128;
    mask->SetFull(false);
    bitmap.AttachAlphaChannel(std::move(mask));
    // One 8-bit sample from a 24-bit bitmap asks the writer for a palette image.
    params.SamplesPerPixel = 1;
    params.BitsPerSample = 8;
    params.PngBackground = {7, 8, 9};
    const std::string file = WriteWith(WritePngImage);
    // The palette is padded to 256 entries, and entry 0 holds the background colour {7, 8, 9},
    // whose red is 9.
    ASSERT_TRUE(ReadWith(ReadPngImage, file));
    ASSERT_EQ(params.ColorMapCount, 256);
    EXPECT_EQ(params.ColorMap[0].r, 9);
    TMemoryStream stream;
    FillStream(stream, file);
    // A second read through a request built here gives access to the alpha mask that the reader
    // leaves on the request.
    TQkReadRequest request(stream, bitmap, params, progress);
    ReadPngImage(request);
    ASSERT_TRUE(request.AlphaMask);
    const uint8_t* alpha = request.AlphaMask->GetScanline(0);
    // Each alpha level comes back unchanged. Even the hidden and translucent pixels keep the fill
    // colour 0x102030, whose red byte reads as 0x30.
    EXPECT_EQ(std::vector<uint8_t>(alpha, alpha + 4), (std::vector<uint8_t>{0, 255, 128, 255}));
    EXPECT_EQ(bitmap.GetPixelRGB(1, 1).r, 0x30);
    EXPECT_EQ(bitmap.GetPixelRGB(2, 0).r, 0x30);
}

// Colours with their alphas beyond what a palette holds are quantized with
// their alphas: translucent pixels stay translucent, after the transparent
// entry of the hidden ones.
TEST_F(PngEdgeCases, ColoursBeyondThePaletteKeepTheirLevelsOfAlpha)
{
    bitmap.Allocate(300, 1, qk24RGB);
    TQkBitmap& alpha = *bitmap.GetAlphaChannel();
    // Pixels 0–1 are hidden, 2–99 are at 100, 100–149 at 180, and the rest opaque.
    const auto opacity = [](int32_t x) { return uint8_t(x < 2 ? 0 : x < 100 ? 100 : x < 150 ? 180 : 255); };
    for (int32_t x = 0; x < 300; ++x) {
        // Red wraps at 256 while green jumps from 0 to 100 for x ≥ 256. This gives 300 distinct
        // colours, more than one palette can hold, so the writer must quantize.
        bitmap.SetPixel24(x, 0, TRGBPixel{uint8_t(x), uint8_t(x / 256 * 100), 50});
        alpha.SetPixel8(x, 0, opacity(x));
    }
    // The copy is taken before writing and reading replace the bitmap, so it can serve as the
    // reference.
    TQkBitmap source;
    source.Assign(&bitmap);
    params.SamplesPerPixel = 1;
    params.BitsPerSample = 8;
    params.PngBackground = {7, 8, 9};
    const std::string file = WriteWith(WritePngImage);
    TMemoryStream stream;
    FillStream(stream, file);
    TQkReadRequest request(stream, bitmap, params, progress);
    ReadPngImage(request);
    ASSERT_EQ(params.ColorMapCount, 256);
    EXPECT_EQ(params.ColorMap[0].r, 9);
    ASSERT_TRUE(request.AlphaMask);
    const uint8_t* read = request.AlphaMask->GetScanline(0);
    for (int32_t x = 0; x < 300; ++x) {
        EXPECT_EQ(read[x], opacity(x)) << x;
        if (opacity(x) > 0) {
            // Blue is 50 throughout, and quantizing may move it by at most 2. Hidden pixels are
            // skipped because their colour is free.
            EXPECT_LE(std::abs(bitmap.GetPixelRGB(x, 0).b - source.GetPixelRGB(x, 0).b), 2) << x;
        }
    }
}

} // namespace

// Image data that cannot give its first row is refused before the image is
// allocated, in an icon's load too: 140 KB of noise could fill a sixteenth
// of 16383 x 16383 pixels of 16-bit RGBA were it deflate data.
TEST_F(PngEdgeCases, DataThatCannotGiveItsFirstRowIsRefusedBeforeTheImage)
{
    // The data is 16-bit RGBA at 16383 pixels square (colour type 6): a zlib header followed by
    // noise. A full image would need 16383² × 8 ≈ 2.1 GB.
    const std::string png = PngOfImageData(16383, 16, 6, Bytes({0x78, 0x9C}) + NoiseBytes(140'000));
    const auto le32 = [](size_t value) {
        return Bytes({int(value & 255), int(value >> 8 & 255), int(value >> 16 & 255), int(value >> 24)});
    };
    // One entry of a 256-pixel square, its bytes after the 22 of the directory.
    const std::string icon = Bytes({0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0}) + le32(png.size()) + le32(22);
    // The same data is tried alone and inside an icon, whose directory points 22 bytes in.
    for (const auto& [name, reader, file] : {std::tuple{"PNG", TQkFormatReader(ReadPngImage), png},
                                             std::tuple{"icon", TQkFormatReader(ReadIconImage), icon + png}}) {
        SCOPED_TRACE(name);
        const TLargestPixelBlock blocks;
        EXPECT_FALSE(ReadWith(reader, file));
        // The largest block taken during the read must stay below 1 MiB (1 << 20 bytes).
        EXPECT_LT(blocks.Largest(), size_t(1) << 20);
    }
}

// RGBA data that ends after two rows is refused, and the image and its alpha
// plane (stored bottom-up) take memory only for those rows.
TEST_F(PngEdgeCases, ImageDataCutShortTakesMemoryOnlyForItsRows)
{
    // Each row is 1 filter byte plus 16383 × 4 sample bytes, which is 65533 bytes.
    const size_t rowBytes = 1 + 16383 * 4;
    std::string rows = NoiseBytes(2 * rowBytes);
    // Filter 0 makes the noise valid row data, so only the missing rows stop the read.
    rows[0] = rows[rowBytes] = 0; // unfiltered
    std::vector<uint8_t> deflated;
    std::string error;
    ASSERT_TRUE(DeflateBuffer(reinterpret_cast<const uint8_t*>(rows.data()), rows.size(), 9, deflated, error));
    TMemoryStream stream;
    FillStream(stream, PngOfImageData(16383, 8, 6, std::string(deflated.begin(), deflated.end())));
    // The reader signals failure through this flag, which the check below expects to be set.
    progress.Aborting = &aborting;
    const TLargestPixelBlock blocks;
    TQkReadRequest request(stream, bitmap, params, progress);
    ReadPngImage(request);
    EXPECT_TRUE(aborting);
    // Fewer than 16 MiB may be touched, although both rows fit in far less.
    EXPECT_LT(blocks.TouchedBytes(), size_t(16) << 20);
    ASSERT_TRUE(request.AlphaMask);
    const TQkMask& mask = *request.AlphaMask;
    // Because the plane is bottom-up, row 16382 begins its buffer, and RowLen × 16383 bytes span
    // all of it. The pages written must again stay under 16 MiB.
    EXPECT_LT(PagesTouched(mask.GetScanline(16382), size_t(mask.RowLen()) * 16383), size_t(16) << 20);
}
