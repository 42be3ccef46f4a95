/*
 * Tests the TIFF writer by writing generated bitmaps through WriteTiffImage into memory streams,
 * saving each to a suite folder, and checking the result two ways: a small little-endian directory
 * parser reads back the tags, and libtiff, ImageMagick convert, pillow and the project's own
 * reader decode the pixels for comparison with the source. Further tests insert pages into
 * existing files, check that chains the writer cannot extend are refused with their bytes left
 * unchanged, check that a cancelled append is rolled back, and exercise PackBits row encoding and
 * directory-loop detection in the reader and probes. The folder is created once before the suite
 * and removed after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <unistd.h>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkPackBits.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/tiff/TiffTestSupport.h"
#include "imaging/formats/tiff/QkTiff.h"
#include "imaging/formats/tiff/QkTiffWriter.h"
#include "imaging/formats/tiff/TiffEntryWriter.h"
#include "platform/core/Streams.h"
#include "testing/Files.h"

namespace {

// Folder shared by every test in the suite; the written files stay there so the external tools can
// open them by path.
const TSuiteFolder TiffWriterFolder("tiff-writer");

// Builds the value from the highest byte down, so `size` bytes at `at` read as little-endian.
// Example: bytes 2A 00 at offset 2 with size 2 give 0x002A = 42. bytes.at throws std::out_of_range
// past the end, so a truncated file fails loudly.
uint32_t Le(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uint8_t(bytes.at(at + size_t(i)));
    return value;
}

// One 12-byte directory entry; Value is the raw 4-byte value field, an inline value or an offset
// depending on Type and Count.
struct TRawEntry {
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint32_t Value = 0;
};

// The directory at `offset` of a little-endian file, checked for the
// writer's rules: tags ascending, every out-of-line value at an even offset.
std::map<uint16_t, TRawEntry> Directory(const std::string& bytes, uint32_t offset, uint32_t* next = nullptr)
{
    std::map<uint16_t, TRawEntry> entries;
    EXPECT_EQ(offset % 2, 0u);
    // The entry count is the directory's first two bytes.
    const uint32_t count = Le(bytes, offset, 2);
    uint16_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Entries are 12 bytes each, after the 2-byte count.
        const size_t at = offset + 2 + i * 12;
        const auto tag = uint16_t(Le(bytes, at, 2));
        TRawEntry entry{uint16_t(Le(bytes, at + 2, 2)), Le(bytes, at + 4, 4), Le(bytes, at + 8, 4)};
        // A single SHORT sits in the low two bytes of the little-endian value field; masking drops
        // whatever the upper two bytes hold.
        if (entry.Type == 3 && entry.Count == 1)
            entry.Value &= 0xFFFF;
        // Bytes per value for TIFF types 1 to 7 (BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE,
        // UNDEFINED); index 0 and types from 8 up are left unchecked.
        const uint32_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1};
        // A value larger than 4 bytes does not fit the field, which then holds an offset. Example:
        // one RATIONAL is 8 bytes, so its offset must be even. The 64-bit product keeps a huge
        // Count from wrapping.
        if (entry.Type < 8 && uint64_t(entry.Count) * sizes[entry.Type] > 4) {
            EXPECT_EQ(entry.Value % 2, 0u) << "tag " << tag;
        }
        // Strictly ascending, so a repeated tag fails here as well.
        EXPECT_TRUE(i == 0 || tag > previous) << "tag " << tag << " after " << previous;
        previous = tag;
        entries[tag] = entry;
    }
    // The next-directory offset follows the last entry; zero ends the chain.
    if (next)
        *next = Le(bytes, offset + 2 + count * 12, 4);
    return entries;
}

// The header's bytes 4 to 7 hold the first directory's offset; the byte-order mark is not checked
// here.
std::map<uint16_t, TRawEntry> FirstDirectory(const std::string& bytes) { return Directory(bytes, Le(bytes, 4, 4)); }

// A colour picture with every sample value in use.
void MakeColour(TQkBitmap& bitmap, int32_t width, int32_t height)
{
    bitmap.Allocate(width, height, qk24RGB);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        for (int32_t x = 0; x < width; ++x) {
            // The uint8_t casts wrap, e.g. x = 40, y = 0 gives 280, stored as 24.
            row[x * 3] = uint8_t(x * 7 + y);
            row[x * 3 + 1] = uint8_t(y * 5);
            row[x * 3 + 2] = uint8_t((x * y) ^ 0x5A);
        }
    }
}

// A picture of the colours of a 5 x 5 x 4 cube: 100 in all.
void MakeFewColours(TQkBitmap& bitmap, int32_t width, int32_t height)
{
    bitmap.Allocate(width, height, qk24RGB);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The index repeats every 100 pixels. Example: index 37 gives red 37 % 5 * 60 = 120,
            // green 7 % 5 * 60 = 120, blue 1 * 80 = 80.
            const int32_t index = (x + y * width) % 100;
            uint8_t* pixel = bitmap.GetScanline(y) + x * 3;
            pixel[0] = uint8_t(index % 5 * 60);
            pixel[1] = uint8_t(index / 5 % 5 * 60);
            pixel[2] = uint8_t(index / 25 * 80);
        }
}

void MakeBilevel(TQkBitmap& bitmap, int32_t width, int32_t height)
{
    // qk1g holds one bit per pixel in rows of (width + 7) / 8 bytes; a width of 61 needs 8 bytes,
    // whose last 3 bits lie past the picture.
    bitmap.Allocate(width, height, qk1g);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < (width + 7) / 8; ++x)
            bitmap.GetScanline(y)[x] = uint8_t((x * 37 + y * 11) & 0xF0 ? 0xFF : 0x0F);
}

} // namespace

// Fixture for the writer tests; each test gets its own params, which keep their settings from one
// write to the next within that test.
class TiffWriter : public FormatsTest {
protected:
    static void SetUpTestSuite() { std::filesystem::create_directories(TiffWriterFolder.Name); }
    static void TearDownTestSuite() { std::filesystem::remove_all(TiffWriterFolder.Name); }

    // Writes the bitmap as a new file; its bytes.
    std::string Write(TQkBitmap& bitmap, const std::string& name) { return Write(bitmap, params, name); }
    // Gives the writer a fresh abort flag and expects a result of 1, the page count of a new file
    // (appending to three pages returns 4). The bytes are also saved under `name` for the external
    // tools.
    static std::string Write(TQkBitmap& bitmap, TIOParamsVals& params, const std::string& name)
    {
        TMemoryStream stream;
        std::atomic<bool> aborting = false;
        TQkFilterProgress progress;
        progress.Aborting = &aborting;
        EXPECT_EQ(WriteTiffImage(stream, false, &bitmap, progress, params), 1) << name;
        EXPECT_FALSE(aborting) << name;
        stream.SaveToFile(TiffWriterFolder.Path(name));
        return {static_cast<const char*>(stream.Memory()), size_t(stream.Size())};
    }

    // Sets only the three requested settings; the writer may change them, and several tests read
    // them back after a write.
    static void Use(TIOParamsVals& params, int32_t bits, int32_t samples, uint8_t compression)
    {
        params.BitsPerSample = bits;
        params.SamplesPerPixel = samples;
        params.TiffCompression = compression;
    }

    TIOParamsVals params{nullptr};
};

namespace {

// Loads with the project's own reader and reduces any format other than bilevel, 8-bit palette or
// 24-bit RGB to 24-bit RGB before taking its bytes.
std::string OurRgb(const std::string& path, bool withAlpha = false)
{
    TBrelvixIO io(nullptr);
    io.LoadFromFile(path);
    EXPECT_FALSE(io.Aborting()) << path;
    TQkBitmap& bitmap = *io.Bitmap();
    if (bitmap.GetPixelFormat() != qk1g && bitmap.GetPixelFormat() != qk8p && bitmap.GetPixelFormat() != qk24RGB) {
        EXPECT_TRUE(bitmap.ConvertToPixelFormat(qk24RGB));
    }
    return RgbBytes(bitmap, withAlpha);
}

// Compression is the writer's code in the params; TiffCompression and Photometric are the values
// expected in tags 259 and 262; Tolerance is the largest per-sample difference allowed, nonzero
// only for the JPEG cases.
struct TWriteCase {
    const char* Source;
    int32_t Bits;
    int32_t Samples;
    uint8_t Compression;
    uint16_t TiffCompression;
    uint16_t Photometric;
    int Tolerance = 0;
};

// The codes map to TIFF's compression values: 0 to none (1), 5 to LZW, 6 to old-style JPEG, 7 to
// JPEG, 8 to PackBits (32773), 9 to Deflate (32946), and for bilevel 1 to CCITT RLE (2), 2 and 3
// to Group 3, 4 to Group 4. The bilevel fax cases expect photometric 0 rather than 1.
const TWriteCase WriteCases[] = {
    {"colour", 8, 3, 0, 1, 2},         {"colour", 8, 3, 5, 5, 2},         {"smooth", 8, 3, 6, 6, 6, 12},
    {"smooth", 8, 3, 7, 7, 6, 12},     {"colour", 8, 3, 8, 32773, 2},     {"colour", 8, 3, 9, 32946, 2},
    {"colour", 16, 3, 5, 5, 2},        {"fewcolours", 8, 1, 0, 1, 3},     {"fewcolours", 8, 1, 5, 5, 3},
    {"fewcolours", 8, 1, 8, 32773, 3}, {"fewcolours", 8, 1, 9, 32946, 3}, {"bilevel", 1, 1, 0, 1, 1},
    {"bilevel", 1, 1, 1, 2, 0},        {"bilevel", 1, 1, 2, 3, 0},        {"bilevel", 1, 1, 3, 3, 0},
    {"bilevel", 1, 1, 4, 4, 0},        {"bilevel", 1, 1, 5, 5, 1},        {"bilevel", 1, 1, 8, 32773, 1},
    {"bilevel", 1, 1, 9, 32946, 1},    {"gray", 8, 1, 5, 5, 1},           {"gray", 16, 1, 9, 32946, 1},
    {"cmyk", 8, 4, 5, 5, 5},           {"rgb48", 16, 3, 9, 32946, 2},
};

void MakeSource(const std::string& source, TQkBitmap& bitmap)
{
    if (source == "bilevel") {
        // 61 pixels wide, so rows end in a partly used byte.
        MakeBilevel(bitmap, 61, 23);
        return;
    }
    if (source == "fewcolours") {
        MakeFewColours(bitmap, 45, 37);
        return;
    }
    if (source == "smooth") {
        // JPEG's losses stay small only on smooth pictures.
        bitmap.Allocate(48, 32, qk24RGB);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 48; ++x) {
                uint8_t* pixel = bitmap.GetScanline(y) + x * 3;
                pixel[0] = uint8_t(x * 4);
                pixel[1] = uint8_t(y * 6);
                pixel[2] = uint8_t(128 + x - y);
            }
        return;
    }
    // Gray, CMYK, 48-bit RGB and any other name start from the colour picture.
    MakeColour(bitmap, 45, 37);
    if (source == "gray") {
        EXPECT_TRUE(bitmap.ConvertToPixelFormat(qk8g));
    } else if (source == "cmyk") {
        EXPECT_TRUE(bitmap.ConvertToPixelFormat(qkCMYK));
    } else if (source == "rgb48") {
        EXPECT_TRUE(bitmap.ConvertToPixelFormat(qkRGB48));
    }
}

} // namespace

TEST_F(TiffWriter, EveryCompressionAndLayoutReadsBackInLibtiffAndOurReader)
{
    for (const TWriteCase& c : WriteCases) {
        // Example: "colour", 8 bits, 3 samples, code 5 names colour-8-3-5.tif.
        const std::string name = std::string(c.Source) + "-" + std::to_string(c.Bits) + "-" +
            std::to_string(c.Samples) + "-" + std::to_string(c.Compression) + ".tif";
        TQkBitmap bitmap;
        MakeSource(c.Source, bitmap);
        TIOParamsVals caseParams(nullptr);
        Use(caseParams, c.Bits, c.Samples, c.Compression);
        const std::string bytes = Write(bitmap, caseParams, name);
        const auto tags = FirstDirectory(bytes);
        EXPECT_EQ(tags.at(259).Value, c.TiffCompression) << name;
        EXPECT_EQ(tags.at(262).Value, c.Photometric) << name;
        // 2>&1 >/dev/null sends tiffinfo's stderr into the captured output and discards stdout, so
        // an empty result means libtiff issued no warning or error.
        EXPECT_EQ(CommandOutput("tiffinfo " + TiffWriterFolder.Path(name) + " 2>&1 >/dev/null"), "") << name;
        const std::string theirs = LibtiffRgb(TiffWriterFolder.Path(name));
        TQkBitmap expected;
        MakeSource(c.Source, expected);
        // Converted the way OurRgb reduces a read-back file, so both sides of the comparison hold
        // the same layout.
        if (expected.GetPixelFormat() != qk1g) {
            EXPECT_TRUE(expected.ConvertToPixelFormat(qk24RGB));
        }
        const std::string source = RgbBytes(expected);
        // The comparison for CMYK expects convert's 8-bit CMYK bytes to equal 255 minus each of
        // the bitmap's four stored samples per pixel.
        if (std::string(c.Source) == "cmyk") {
            // Profiles turn inks into colours differently: compare the inks.
            TQkBitmap inks;
            MakeSource(c.Source, inks);
            std::string stored;
            for (int32_t y = 0; y < inks.GetHeight(); ++y)
                for (int32_t i = 0; i < inks.GetWidth() * 4; ++i)
                    stored.push_back(char(255 - inks.GetScanline(y)[i]));
            EXPECT_EQ(Difference(CommandOutput("convert " + TiffWriterFolder.Path(name) + " -depth 8 cmyk:-"), stored),
                      "")
                << name;
            continue;
        }
        EXPECT_LE(LargestDifference(theirs, source), c.Tolerance) << name;
        EXPECT_LE(LargestDifference(OurRgb(TiffWriterFolder.Path(name)), source), c.Tolerance) << name;
        // Both decoders of the same JPEG data agree closely; libtiff's
        // old-style decoder rebuilds the chroma its own way.
        const int agreement = c.Tolerance == 0 ? 0 : c.Compression == 6 ? 6 : 3;
        EXPECT_LE(LargestDifference(OurRgb(TiffWriterFolder.Path(name)), theirs), agreement) << name;
    }
}

// Each write checks which layout the writer settles on when the request does not fit the bitmap.
TEST_F(TiffWriter, ChoosesTheLayoutTheParametersAndBitmapAllow)
{
    TQkBitmap bilevel;
    MakeBilevel(bilevel, 61, 23);
    Use(params, 1, 1, 4);
    // Fill order 2 is expected in tag 266; Group 4 gets photometric 0, no T4Options (292) and
    // T6Options (293) of 0.
    params.TiffFillOrder = 2;
    auto tags = FirstDirectory(Write(bilevel, "g4.tif"));
    EXPECT_EQ(tags.at(262).Value, 0u);
    EXPECT_EQ(tags.at(266).Value, 2u);
    EXPECT_EQ(tags.count(292), 0u);
    EXPECT_EQ(tags.at(293).Value, 0u);
    // The bilevel Group 4 file must read back exactly through the project's reader.
    EXPECT_EQ(OurRgb(TiffWriterFolder.Path("g4.tif")), RgbBytes(bilevel));

    TQkBitmap colour;
    MakeColour(colour, 45, 37);
    // A fax code asked of a colour picture falls back to no compression (259 = 1) with all 3
    // samples kept (277).
    Use(params, 8, 3, 4);
    tags = FirstDirectory(Write(colour, "fax-colour.tif"));
    EXPECT_EQ(tags.at(259).Value, 1u);
    EXPECT_EQ(tags.at(277).Value, 3u);

    // JPEG with one sample asked of colour gives an uncompressed palette image; ColorMap (320)
    // holds 3 x 256 = 768 values, and the writer reports photometric 3 back in the params.
    Use(params, 8, 1, 7);
    tags = FirstDirectory(Write(colour, "jpeg-palette.tif"));
    EXPECT_EQ(tags.at(259).Value, 1u);
    EXPECT_EQ(tags.at(262).Value, 3u);
    EXPECT_EQ(tags.at(320).Count, 768u);
    EXPECT_EQ(params.TiffPhotometric, 3);
}

// libtiff warns of an ASCII value without its closing NUL; a short one, which fits the entry's
// value field, needs it as much as a long one.
TEST_F(TiffWriter, EveryTextEndsInItsNul)
{
    TQkBitmap colour;
    MakeColour(colour, 5, 4);
    Use(params, 8, 3, 1);
    params.TiffDocumentName = "ab";
    params.TiffPageName = "abcd";
    params.TiffImageDescription = "a longer description";
    const auto tags = FirstDirectory(Write(colour, "texts.tif"));
    // Counts include the NUL: "ab" is 3 bytes and fits the value field, "abcd" is 5 and goes out
    // of line, the 20-character description is 21.
    EXPECT_EQ(tags.at(269).Count, 3u);
    EXPECT_EQ(tags.at(285).Count, 5u);
    EXPECT_EQ(tags.at(270).Count, 21u);
    EXPECT_EQ(CommandOutput("tiffinfo " + TiffWriterFolder.Path("texts.tif") + " 2>&1 >/dev/null"), "");
    TBrelvixIO io(nullptr);
    io.LoadFromFile(TiffWriterFolder.Path("texts.tif"));
    EXPECT_EQ(io.Params().TiffDocumentName, "ab");
    EXPECT_EQ(io.Params().TiffPageName, "abcd");
}

// Each 3000-pixel RGB row is 9000 bytes; 58 rows make 522000 bytes, the most whole rows under
// 524288.
TEST_F(TiffWriter, StripsHoldAboutHalfAMegabyte)
{
    TQkBitmap bitmap;
    bitmap.Allocate(3000, 1000, qk24RGB);
    Use(params, 8, 3, 0);
    const std::string bytes = Write(bitmap, "strips.tif");
    const auto tags = FirstDirectory(bytes);
    EXPECT_EQ(tags.at(278).Value, 58u);
    // 1000 rows in strips of 58 are 17 full strips (986 rows) and one more, 18 in all.
    ASSERT_EQ(tags.at(273).Count, 18u);
    // StripByteCounts (279) is out of line; its 18th value, at 17 x 4 bytes in, covers the last 14
    // rows: 14 x 9000 = 126000.
    EXPECT_EQ(Le(bytes, tags.at(279).Value + 17 * 4, 4), 14u * 9000);
}

TEST_F(TiffWriter, PartlyTransparentColourGetsAnAlphaSampleWithoutPredictor)
{
    TQkBitmap bitmap;
    MakeColour(bitmap, 45, 37);
    TQkBitmap& alpha = *bitmap.GetAlphaChannel();
    for (int32_t y = 0; y < 37; ++y)
        for (int32_t x = 0; x < 45; ++x)
            alpha.GetScanline(y)[x] = uint8_t(x * 5);
    Use(params, 8, 3, 5);
    const auto tags = FirstDirectory(Write(bitmap, "alpha.tif"));
    // Four samples, ExtraSamples (338) of 2 for unassociated alpha, and no Predictor tag (317)
    // though LZW is asked.
    EXPECT_EQ(tags.at(277).Value, 4u);
    EXPECT_EQ(tags.at(338).Value, 2u);
    EXPECT_EQ(tags.count(317), 0u);
    EXPECT_EQ(CommandOutput("convert " + TiffWriterFolder.Path("alpha.tif") + " -depth 8 rgba:-"),
              RgbBytes(bitmap, true));
}

namespace {

// A gray ramp in colour pixels.
void MakeGray(TQkBitmap& bitmap)
{
    // The value depends on x / 3, so a pixel's three samples are equal and the picture is gray in
    // RGB form; row 0 has bytes 0 to 2 at 0 and bytes 3 to 5 at 5.
    bitmap.Allocate(45, 37, qk24RGB);
    for (int32_t y = 0; y < 37; ++y)
        for (int32_t x = 0; x < 45 * 3; ++x)
            bitmap.GetScanline(y)[x] = uint8_t(x / 3 * 5 + y);
}

// Words whose low bytes differ from their high ones, which a detour
// through 8 bits (x 257 back) would not keep.
uint16_t Word(int32_t x, int32_t y, int32_t channel) { return uint16_t(x * 1409 + y * 97 + channel * 20011); }

// The gray ramp, the colour picture, 16-bit gray or colour, or CMYK, with
// alpha ramping across.
void MakeTransparent(TQkBitmap& bitmap, const std::string& source)
{
    if (source == "gray") {
        MakeGray(bitmap);
    } else if (source == "gray16" || source == "rgb48") {
        const bool gray = source == "gray16";
        bitmap.Allocate(45, 37, gray ? qk16g : qkRGB48);
        for (int32_t y = 0; y < 37; ++y)
            for (int32_t x = 0; x < 45; ++x)
                for (int32_t channel = 0; channel < (gray ? 1 : 3); ++channel)
                    PutWord(bitmap.GetScanline(y) + (x * (gray ? 1 : 3) + channel) * 2, Word(x, y, channel));
    } else {
        MakeColour(bitmap, 45, 37);
        if (source == "cmyk") {
            EXPECT_TRUE(bitmap.ConvertToPixelFormat(qkCMYK));
        }
    }
    // The alpha ramp wraps only at the last pixel: x = 44, y = 36 gives 220 + 36 = 256, stored as
    // 0.
    for (int32_t y = 0; y < 37; ++y)
        for (int32_t x = 0; x < 45; ++x)
            bitmap.GetAlphaChannel()->GetScanline(y)[x] = uint8_t(x * 5 + y);
}

// Red, green, blue and alpha as 16-bit little-endian words of a 16-bit
// bitmap with alpha (the alpha x 257).
std::string Rgba16(TQkBitmap& bitmap)
{
    std::string words;
    const bool gray = bitmap.GetPixelFormat() == qk16g;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* pixel = bitmap.GetScanline(y) + x * (gray ? 2 : 6);
            // A 16-bit gray pixel gives its one word as red, green and blue alike.
            for (int32_t channel = 0; channel < 3; ++channel)
                words.append(reinterpret_cast<const char*>(pixel + (gray ? 0 : channel * 2)), 2);
            // Repeating the alpha byte in both bytes of the word gives the value x 257.
            words.append(2, char(bitmap.GetAlphaChannel()->GetScanline(y)[x]));
        }
    return words;
}

// What a reader shows of the bitmap: red, green, blue and alpha bytes.
std::string ShownRgba(TQkBitmap& bitmap)
{
    // Works on a copy so the source bitmap keeps its format for the later 16-bit comparisons.
    TQkBitmap copy;
    copy.Assign(&bitmap);
    EXPECT_TRUE(copy.ConvertToPixelFormat(qk24RGB));
    return RgbBytes(copy, true);
}

// Samples and Compression are what is asked; Photometric, WrittenSamples and WrittenCompression
// are the expected tags 262, 277 and 259; WrittenBits is both asked and expected back.
struct TAlphaCase {
    const char* Source;
    int32_t Samples;
    uint8_t Compression;
    uint32_t Photometric;
    uint32_t WrittenSamples;
    int32_t WrittenBits;
    uint32_t WrittenCompression;
};

// Gray stays gray where one or two samples are asked; the fax codes and
// JPEG give way to none. 16-bit images keep their depth as colour (pillow
// reads no 16-bit gray with alpha), CMYK turns to colour (pillow reads no
// CMYK with alpha).
const TAlphaCase AlphaCases[] = {
    {"gray", 2, 0, 1, 2, 8, 1},     {"gray", 2, 9, 1, 2, 8, 32946},   {"gray", 2, 10, 1, 2, 8, 32946},
    {"gray", 2, 7, 1, 2, 8, 1},     {"gray", 1, 5, 1, 2, 8, 5},       {"gray", 1, 4, 1, 2, 8, 1},
    {"gray", 3, 8, 2, 4, 8, 32773}, {"colour", 2, 9, 2, 4, 8, 32946}, {"colour", 1, 8, 2, 4, 8, 32773},
    {"colour", 3, 7, 2, 4, 8, 1},   {"gray16", 1, 0, 2, 4, 16, 1},    {"gray16", 2, 5, 2, 4, 16, 5},
    {"gray16", 1, 7, 2, 4, 16, 1},  {"rgb48", 3, 9, 2, 4, 16, 32946}, {"rgb48", 3, 8, 2, 4, 16, 32773},
    {"cmyk", 4, 5, 2, 4, 8, 5},     {"cmyk", 4, 7, 2, 4, 8, 1},
};

} // namespace

TEST_F(TiffWriter, TransparencyIsKeptAsGrayOrColourWithAlphaUnderEveryCompression)
{
    std::string paths;
    std::string modes;
    for (const TAlphaCase& c : AlphaCases) {
        const std::string name =
            std::string(c.Source) + "-" + std::to_string(c.Samples) + "-" + std::to_string(c.Compression) + ".tif";
        const std::string path = TiffWriterFolder.Path(name);
        TQkBitmap bitmap;
        MakeTransparent(bitmap, c.Source);
        Use(params, c.WrittenBits, c.Samples, c.Compression);
        const std::string bytes = Write(bitmap, name);
        const auto tags = FirstDirectory(bytes);
        EXPECT_EQ(tags.at(262).Value, c.Photometric) << name;
        EXPECT_EQ(tags.at(277).Value, c.WrittenSamples) << name;
        EXPECT_EQ(tags.at(258).Count, c.WrittenSamples) << name;
        // The writer reports the depth and sample count it chose back in the params.
        EXPECT_EQ(params.BitsPerSample, c.WrittenBits) << name;
        EXPECT_EQ(tags.at(338).Value, 2u) << name;
        EXPECT_EQ(tags.at(259).Value, c.WrittenCompression) << name;
        EXPECT_EQ(params.SamplesPerPixel, int32_t(c.WrittenSamples)) << name;
        // Through the project's reader, colour and alpha must match exactly under every
        // compression.
        EXPECT_EQ(Difference(OurRgb(path, true), ShownRgba(bitmap)), "") << name;
        if (c.WrittenBits == 16) {
            EXPECT_EQ(Difference(CommandOutput("convert " + path + " -depth 16 -endian LSB rgba:-"), Rgba16(bitmap)),
                      "")
                << name;
            TBrelvixIO io(nullptr);
            // With the native format the reader keeps 16 bits; 16-bit gray also comes back as
            // 48-bit RGB, since it was written as colour.
            io.Params().NativePixelFormat = true;
            io.LoadFromFile(path);
            ASSERT_EQ(io.Bitmap()->GetPixelFormat(), qkRGB48) << name;
            EXPECT_EQ(Difference(Rgba16(*io.Bitmap()), Rgba16(bitmap)), "") << name;
        }
        paths += " " + path;
        // pillow names two samples of gray and alpha "LA" and four samples "RGBA".
        modes += c.WrittenSamples == 2 ? "LA\n" : "RGBA\n";
    }
    // One Python run checks every file written above, a mode printed per line in the same order.
    EXPECT_EQ(CommandOutput("/usr/bin/python3 -c 'import sys; from PIL import Image; "
                            "[print(Image.open(path).mode) for path in sys.argv[1:]]'" +
                            paths),
              modes);

    // Gray and alpha asked of an opaque image: one sample of gray, or colour
    // (a Lab picture's too).
    for (const std::string source : {"gray", "colour", "lab"}) {
        const std::string name = "opaque-" + source + ".tif";
        TQkBitmap bitmap;
        if (source == "gray") {
            MakeGray(bitmap);
        } else {
            MakeColour(bitmap, 45, 37);
            if (source == "lab") {
                EXPECT_TRUE(bitmap.ConvertToPixelFormat(qkCIELab));
            }
        }
        Use(params, 8, 2, 5);
        const auto tags = FirstDirectory(Write(bitmap, name));
        EXPECT_EQ(tags.at(262).Value, source == "gray" ? 1u : 2u) << name;
        EXPECT_EQ(tags.at(277).Value, source == "gray" ? 1u : 3u) << name;
        EXPECT_EQ(Difference(OurRgb(TiffWriterFolder.Path(name), true), ShownRgba(bitmap)), "") << name;
    }
}

TEST_F(TiffWriter, ASaveThatFailsLeavesNoFile)
{
    TBrelvixIO io(nullptr);
    MakeColour(*io.Bitmap(), 200, 200);
    // Requests the abort once progress reaches 50 percent, partway through the save.
    io.OnProgress = [&io](TObject*, int32_t percent) {
        if (percent >= 50)
            io.SetAborting(true);
    };
    const std::string path = TiffWriterFolder.Path("cancelled.tif");
    io.SaveToFile(path);
    EXPECT_TRUE(io.Aborting());
    // A cancelled SaveToFile must leave nothing at the path.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TiffPackBits, ShortRunsStayLiteralAndLongRunsSplitAt128)
{
    std::vector<uint8_t> out;
    // The run of three 7s stays inside one literal of 5 bytes, whose header is 5 - 1 = 4.
    const std::vector<uint8_t> three = {1, 7, 7, 7, 2};
    PackBitsRow(three, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{4, 1, 7, 7, 7, 2}));
    out.clear();
    PackBitsRow(std::vector<uint8_t>(200, 9), out);
    // 200 equal bytes split into a run of 128 (header 1 - 128, byte 129) and a run of 72 (header 1
    // - 72, byte 185).
    EXPECT_EQ(out, (std::vector<uint8_t>{uint8_t(1 - 128), 9, uint8_t(1 - 72), 9}));
    out.clear();
    std::vector<uint8_t> ramp(130);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i);
    PackBitsRow(ramp, out);
    // 130 distinct bytes make a literal of 128 (header 127) and one of 2 (header 1): 1 + 128 + 1 +
    // 2 = 132 bytes, the second header at index 129.
    ASSERT_EQ(out.size(), 132u);
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[129], 1);
}

TEST_F(TiffWriter, AppendInsertsAPageAtTheIndexOrAfterTheLast)
{
    const std::string threePages = TiffWriterFolder.Path("three.tif");
    // Three LZW pages 11, 12 and 13 pixels wide; the inserted page is 20 wide, so the widths in
    // order show where it went.
    MakeFiles(TiffWriterFolder.Name,
              {"convert -size 11x5 xc:red -size 12x5 xc:lime -size 13x5 xc:blue -compress lzw " + threePages});
    for (const auto& [index, expected] :
         {std::pair{0, "20111213"}, std::pair{2, "11122013"}, std::pair{99, "11121320"}}) {
        TFileStream file(threePages, fmOpenRead);
        TMemoryStream stream;
        // The file is copied into memory, so three.tif keeps its three pages for the next index.
        stream.LoadFromStream(file);
        TQkBitmap bitmap;
        MakeColour(bitmap, 20, 5);
        params.TiffImageIndex = index;
        std::atomic<bool> aborting = false;
        TQkFilterProgress progress;
        progress.Aborting = &aborting;
        EXPECT_EQ(WriteTiffImage(stream, true, &bitmap, progress, params), 4);
        stream.SaveToFile(TiffWriterFolder.Path("four.tif"));
        std::string listed = CommandOutput("tiffinfo " + TiffWriterFolder.Path("four.tif") +
                                           " 2>/dev/null | grep -o 'Image Width: [0-9]*' | tr -d '\\n'");
        // Only the digits of the concatenated "Image Width" matches are kept, e.g. "20111213".
        std::string digits;
        for (char ch : listed)
            if (std::isdigit(uint8_t(ch)))
                digits += ch;
        EXPECT_EQ(digits, expected) << index;
    }
}

namespace tiff_pages {

// pillow's reading of every page of the file, in order, as 8-bit RGB; the
// reason where it refuses a page.
std::string PillowPagesRgb(const std::string& path)
{
    // On an exception pillow's message is printed instead of pixels, which then differs from the
    // expected bytes.
    return CommandOutput("/usr/bin/python3 -c 'import sys; from PIL import Image, ImageSequence\n"
                         "try:\n"
                         " for page in ImageSequence.Iterator(Image.open(sys.argv[1])):\n"
                         "  sys.stdout.buffer.write(page.convert(\"RGB\").tobytes())\n"
                         "except Exception as error: print(error)' " +
                         path);
}

} // namespace tiff_pages

// Each page states its whole layout, planar configuration included, and
// pillow shows each as it was written.
TEST_F(TiffWriter, PillowReadsEveryPageOfAFileOfMixedLayouts)
{
    const struct {
        const char* Source;
        int32_t Bits;
        int32_t Samples;
        uint8_t Compression;
    } pages[] = {
        {"fewcolours", 8, 1, 5}, {"colour", 8, 3, 5},     {"bilevel", 1, 1, 4},
        {"gray", 8, 1, 8},       {"fewcolours", 8, 1, 0}, {"bilevel", 1, 1, 5},
    };
    TMemoryStream stream;
    int32_t written = 0;
    std::string expected;
    for (const auto& page : pages) {
        TQkBitmap bitmap;
        MakeSource(page.Source, bitmap);
        TIOParamsVals pageParams(nullptr);
        Use(pageParams, page.Bits, page.Samples, page.Compression);
        // Index equal to the pages already written puts each page after the last.
        pageParams.TiffImageIndex = written;
        std::atomic<bool> aborting = false;
        TQkFilterProgress progress;
        progress.Aborting = &aborting;
        // Each write gets the stream at position 0; the first writes a new file and the rest
        // append to it.
        stream.SetPosition(0);
        ASSERT_EQ(WriteTiffImage(stream, written > 0, &bitmap, progress, pageParams), written + 1);
        ++written;
        if (bitmap.GetPixelFormat() != qk1g) {
            EXPECT_TRUE(bitmap.ConvertToPixelFormat(qk24RGB));
        }
        expected += RgbBytes(bitmap);
    }
    const std::string path = TiffWriterFolder.Path("mixed.tif");
    stream.SaveToFile(path);
    EXPECT_EQ(CommandOutput("tiffinfo " + path + " 2>&1 >/dev/null"), "");
    const std::string bytes = FileContent(path);
    uint32_t offset = Le(bytes, 4, 4);
    for (int32_t page = 0; page < written; ++page) {
        ASSERT_NE(offset, 0u);
        // Passing &offset moves to the next directory in the chain; the assertion above stops the
        // walk if the chain ends early.
        const auto tags = Directory(bytes, offset, &offset);
        // PlanarConfiguration (284) of 1 must be written on every page, not only where it differs.
        EXPECT_TRUE(tags.count(284) && tags.at(284).Value == 1) << "page " << page;
    }
    EXPECT_EQ(Difference(tiff_pages::PillowPagesRgb(path), expected), "");
}

namespace {

// Appends a 4 x 4 page before page `index`; the result, and why it failed.
int32_t AppendPage(TStream& stream, TIOParamsVals& params, int32_t index, std::atomic<bool>& aborting,
                   std::string* reason = nullptr)
{
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    // The reason pointer is null unless a caller asks for it.
    progress.FailureReason = reason;
    TQkBitmap bitmap;
    MakeColour(bitmap, 4, 4);
    params.TiffImageIndex = index;
    return WriteTiffImage(stream, true, &bitmap, progress, params);
}

// A one-page file whose directory (one entry) is at 8 and points on to
// `next`, bytes of `size` in all.
std::string OnePage(int next, size_t size)
{
    // Header "II", 42 and first offset 8; then a count of 1, one entry (tag 256, type LONG, count
    // 1, value 9) and, at byte 22, the next offset.
    return Padded(Bytes({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0, 1, 4, 0, 1, 0, 0, 0, 9, 0, 0, 0, next, 0, 0, 0}), size);
}

// Two directories, each pointing on to the other.
std::string LoopingChain()
{
    const auto directory = [](int next) {
        // Two entries, tags 256 and 257, each a LONG of 9; at 2 + 24 + 4 = 30 bytes, the second
        // directory starts at 38, and they point to each other.
        return Bytes({2, 0, 0, 1, 4, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 1, 4, 0, 1, 0, 0, 0, 9, 0, 0, 0, next, 0, 0, 0});
    };
    return Bytes({'I', 'I', 42, 0, 8, 0, 0, 0}) + directory(38) + directory(8);
}

} // namespace

TEST_F(TiffWriter, AppendRefusesFilesItCannotExtendAndLeavesTheirBytes)
{
    const std::string notClassic =
        "Pages are inserted only into a little-endian TIFF file of 32-bit offsets; the file is left as it was";
    const std::string damaged = "The TIFF file's chain of pages is damaged; the file is left as it was";
    const struct {
        std::string File;
        std::string Reason;
    } files[] = {
        {Padded(Bytes({'M', 'M', 0, 42, 0, 0, 0, 8}), 64), notClassic},
        // BigTIFF: version 43, 8-byte offsets.
        {Padded(Bytes({'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}), 64), notClassic},
        {Padded(Bytes({'I', 'I', 42, 0, 200, 0, 0, 0}), 64), damaged},
        // The first directory inside the header, and one whose entries run
        // past the end.
        {Padded(Bytes({'I', 'I', 42, 0, 4, 0, 0, 0}), 64), damaged},
        {Padded(Bytes({'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0}), 64), damaged},
        {OnePage(60, 64), damaged},
        {OnePage(8, 64), damaged},
        {LoopingChain(), damaged},
        {Bytes({'I', 'I', 42}), notClassic},
    };
    for (const auto& file : files)
        for (const int32_t index : {0, 1, 99}) {
            TMemoryStream stream;
            FillStream(stream, file.File);
            std::atomic<bool> aborting = false;
            std::string reason;
            // Every refusal returns 0, raises the abort flag and leaves each byte as it was, at
            // each of the three indexes.
            EXPECT_EQ(AppendPage(stream, params, index, aborting, &reason), 0) << index;
            EXPECT_TRUE(aborting);
            EXPECT_EQ(reason, file.Reason) << index;
            EXPECT_EQ(Difference({static_cast<const char*>(stream.Memory()), size_t(stream.Size())}, file.File), "");
        }
    TMemoryStream stream;
    FillStream(stream, OnePage(0, 64));
    std::atomic<bool> aborting = false;
    std::string reason;
    // A negative index is refused with its own reason before the file is touched.
    EXPECT_EQ(AppendPage(stream, params, -1, aborting, &reason), 0);
    EXPECT_EQ(reason, "A page cannot be inserted at index -1");
    EXPECT_EQ(stream.Size(), 64);
    // The flag raised by the refusal is cleared, so the next append runs; it succeeds with 2
    // pages, so the refused call left the stream usable.
    aborting = false;
    EXPECT_EQ(AppendPage(stream, params, 1, aborting), 2);
}

TEST_F(TiffWriter, InsertingOrAppendingIntoABigTiffLeavesItAsItWas)
{
    const std::string big = TiffWriterFolder.Path("big.tif");
    MakeFiles(TiffWriterFolder.Name,
              {"convert -size 11x5 xc:red -size 12x5 xc:lime -compress lzw " + TiffWriterFolder.Path("two.tif"),
               "tiffcp -8 " + TiffWriterFolder.Path("two.tif") + " " + big});
    const std::string before = FileContent(big);
    ASSERT_EQ(before.substr(0, 4), Bytes({'I', 'I', 43, 0}));
    for (const int32_t index : {0, 99}) {
        std::atomic<bool> aborting = false;
        {
            // The file is closed at the end of the block, before its bytes are compared.
            TFileStream file(big, fmOpenReadWrite);
            EXPECT_EQ(AppendPage(file, params, index, aborting), 0) << index;
        }
        EXPECT_TRUE(aborting);
        EXPECT_EQ(Difference(FileContent(big), before), "") << index;
    }
    // The refused file still reads as two pages.
    EXPECT_EQ(CommandOutput("tiffinfo " + big + " 2>&1 | grep -c 'Image Width'"), "2\n");
}

TEST_F(TiffWriter, AFailedAppendTakesItsBytesBackOut)
{
    // Cancelled while the pixels are written.
    const std::string file = OnePage(0, 64);
    TMemoryStream stream;
    FillStream(stream, file);
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    // Aborts once the pixel writing passes 50 percent, after the append has already added bytes.
    progress.OnProgress = [&aborting](TObject*, int32_t percent) {
        if (percent >= 50)
            aborting = true;
    };
    TQkBitmap bitmap;
    MakeColour(bitmap, 40, 40);
    params.TiffImageIndex = 1;
    EXPECT_EQ(WriteTiffImage(stream, true, &bitmap, progress, params), 0);
    EXPECT_EQ(Difference({static_cast<const char*>(stream.Memory()), size_t(stream.Size())}, file), "");

    // A page past 4 GiB, where no offset of 32 bits reaches it.
    const std::string large = TiffWriterFolder.Path("large.tif");
    WriteFileContent(large, OnePage(0, 64));
    // Growing the file past 4 GiB puts the new page where no 32-bit offset reaches.
    std::filesystem::resize_file(large, (int64_t(1) << 32) + 64);
    aborting = false;
    {
        TFileStream handle(large, fmOpenReadWrite);
        EXPECT_EQ(AppendPage(handle, params, 1, aborting), 0);
    }
    EXPECT_TRUE(aborting);
    // The refused append leaves the size as it was; the file is removed because it is large.
    EXPECT_EQ(std::filesystem::file_size(large), (uint64_t(1) << 32) + 64);
    std::filesystem::remove(large);
}

TEST_F(TiffWriter, ADirectoryLoopEndsTheReaderAndTheProbes)
{
    TMemoryStream stream;
    FillStream(stream, LoopingChain());
    // Both probes must return on the looping chain, and each leaves the stream at position 0.
    EXPECT_TRUE(IsTiffStream(stream));
    EXPECT_FALSE(IsCameraRawTiff(stream));
    EXPECT_EQ(stream.Position(), 0);

    TQkBitmap bitmap;
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    params.TiffImageIndex = 5;
    TQkReadRequest request(stream, bitmap, params, progress);
    ReadTiffImage(request);
    EXPECT_TRUE(aborting);
    // Index 5 does not exist; the reader stops at the loop with the abort raised, having counted
    // its 2 distinct directories.
    EXPECT_EQ(request.ImageCount, 2);
}
