/*
 * Builds icon and cursor files byte by byte in memory and reads them through ReadIconImage,
 * ReadCursorImage and the two probes, checking pixels, alpha masks, palettes and the parameters a
 * read fills. IconFile lays out the directory and appends the images. IconImage and TwoPixels32
 * build bitmap-form images whose header height is twice the picture's, to cover the AND rows. The
 * IconReading fixture keeps its bitmap, alpha mask and parameters from one read to the next, so
 * each test sets the parameters it relies on before reading. Cases cover choosing an image by
 * index, PNG entries, transparency from alpha or the AND mask, 1-bit backgrounds, palettes, and
 * refused images.
 */
#include <gtest/gtest.h>

#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatErrors.h"
#include "imaging/formats/ico/QkIco.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/bmp/BmpTestFiles.h"

namespace {

// One directory entry and its image. Width, Height and Colours are single bytes, and a width of 0
// is read as 256. Field1 and Field2 are an icon's planes and bit count, or a cursor's hot spot x
// and y, as the tests use them.
struct TIconEntry {
    int Width;
    int Height;
    int Colours;
    uint16_t Field1;
    uint16_t Field2;
    std::string Image;
};

// An icon (type 1) or cursor (type 2) file of the entries' images.
std::string IconFile(const std::vector<TIconEntry>& entries, uint16_t type = 1)
{
    std::string out;
    AppendLe(out, 0, 2);
    AppendLe(out, type, 2);
    AppendLe(out, uint32_t(entries.size()), 2);
    // Images follow the 6-byte header and the 16-byte entries in entry order, so a lone entry's
    // image starts at 22 and each next image starts where the last one ended.
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    for (const TIconEntry& entry : entries) {
        // The fourth byte is the reserved one, kept at 0; a probe refuses the file when it is set.
        out += Bytes({entry.Width, entry.Height, entry.Colours, 0});
        AppendLe(out, entry.Field1, 2);
        AppendLe(out, entry.Field2, 2);
        AppendLe(out, uint32_t(entry.Image.size()), 4);
        AppendLe(out, offset, 4);
        offset += uint32_t(entry.Image.size());
    }
    for (const TIconEntry& entry : entries)
        out += entry.Image;
    return out;
}

// A bitmap-form image of width x height: header, palette, colour rows and
// AND rows as given. The header counts the palette's colours, or says 0.
std::string IconImage(int32_t width, int32_t height, uint16_t bits, std::vector<std::array<uint8_t, 3>> palette,
                      const std::string& colourRows, const std::string& andRows, uint32_t coloursUsed = 0)
{
    TBmpFixture image;
    image.Width = width;
    // The height is doubled because the header counts the colour rows and the AND rows together.
    image.Height = 2 * height;
    image.Bits = bits;
    image.ColoursUsed = coloursUsed;
    image.Palette = std::move(palette);
    // Colour rows come before AND rows, and each string must already be padded to whole 4-byte
    // rows.
    image.Pixels = colourRows + andRows;
    return image.InfoAndData();
}

// Two pixels of 32 bits in one row, and its AND row.
std::string TwoPixels32(uint8_t alpha0, uint8_t alpha1, uint8_t andBits)
{
    // Pixels are stored blue, green, red, alpha. The AND row's top bit is the first pixel, so 0x40
    // masks the second, and the row is padded to 4 bytes.
    return IconImage(2, 1, 32, {}, Bytes({1, 2, 3, alpha0, 4, 5, 6, alpha1}), Bytes({andBits, 0, 0, 0}));
}

} // namespace

class IconReading : public ReaderTest {
protected:
    bool Read(const TQkFormatReader& reader, const std::string& bytes, bool ignoreAlpha = false)
    {
        // The third argument false asks for a full read; true, passed through ReadBytes in one
        // test, asks for parameters only.
        return ReadBytes(reader, bytes, false, ignoreAlpha);
    }
    // Reads the fixture's alpha mask as one byte per pixel of the bitmap's size.
    std::string Alpha() { return AlphaBytes(alpha.get(), bitmap.GetWidth(), bitmap.GetHeight()); }
};

namespace {

bool Probe(bool (*probe)(TStream&), const std::string& bytes)
{
    TMemoryStream stream;
    // Two bytes before the file check that a probe reads from the current position, and the
    // expectation that follows checks that it seeks back there.
    FillStream(stream, "xy" + bytes);
    stream.SetPosition(2);
    const bool answer = probe(stream);
    EXPECT_EQ(stream.Position(), 2);
    return answer;
}

} // namespace

TEST_F(IconReading, ProbesCheckTheDirectory)
{
    const std::string icon = IconFile({{2, 1, 0, 1, 32, TwoPixels32(9, 9, 0)}});
    EXPECT_TRUE(Probe(IsIcoStream, icon));
    EXPECT_FALSE(Probe(IsCurStream, icon));
    std::string cursor = icon;
    // Byte 2 is the type: 1 for icons, 2 for cursors.
    cursor[2] = 2;
    EXPECT_TRUE(Probe(IsCurStream, cursor));
    // 20 bytes stop inside the 22 bytes of header and directory.
    EXPECT_FALSE(Probe(IsIcoStream, icon.substr(0, 20)));
    std::string noBytes = icon;
    // Byte 14 is the low byte of the entry's image byte count.
    noBytes[14] = 0;
    EXPECT_FALSE(Probe(IsIcoStream, noBytes));
    std::string reserved = icon;
    // Byte 9 is the entry's reserved byte.
    reserved[9] = 1;
    EXPECT_FALSE(Probe(IsIcoStream, reserved));
    std::string insideDirectory = icon;
    // Byte 18 starts the entry's image offset, and 10 puts the image inside the directory.
    insideDirectory[18] = 10;
    EXPECT_FALSE(Probe(IsIcoStream, insideDirectory));
}

TEST_F(IconReading, IndexChoosesTheImageAndSizesListEvery)
{
    // The third entry's width and height of 0 are listed as 256, and its 16 colours stand in for
    // its bit count of 0, giving 4 bits.
    const std::string file = IconFile({
        {2, 1, 0, 1, 32, TwoPixels32(255, 255, 0)},
        {1, 1, 0, 1, 24, IconImage(1, 1, 24, {}, Bytes({7, 8, 9, 0}), Bytes({0, 0, 0, 0}))},
        {0, 0, 16, 0, 0, "\x89PNG\r\n\x1a\n" + std::string(40, '\0')},
    });
    params.IcoImageIndex = 1;
    ASSERT_TRUE(Read(ReadIconImage, file));
    // The 24-bit pixel 7, 8, 9 is stored blue first, so it reads as red 9, green 8, blue 7.
    EXPECT_EQ(RgbBytes(bitmap), Bytes({9, 8, 7}));
    EXPECT_EQ(params.IcoSizes[0].Width, 2);
    EXPECT_EQ(params.IcoSizes[1].Height, 1);
    EXPECT_EQ(params.IcoSizes[2].Width, 256);
    // Slots past the last entry stay 0.
    EXPECT_EQ(params.IcoSizes[3].Width, 0);
    EXPECT_EQ(params.IcoBitCount[0], 32);
    EXPECT_EQ(params.IcoBitCount[1], 24);
    EXPECT_EQ(params.IcoBitCount[2], 4);
    // Index 3 is past the three entries and -1 is before them, so both fail the read.
    params.IcoImageIndex = 3;
    EXPECT_FALSE(Read(ReadIconImage, file));
    params.IcoImageIndex = -1;
    EXPECT_FALSE(Read(ReadIconImage, file));
}

// A parameters-only read stays one for the PNG reader: it needs no pixels.
TEST_F(IconReading, PngEntriesGoThroughThePngRow)
{
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(40, '\0');
    const std::string file = IconFile({{0, 0, 0, 1, 32, png}});
    std::string handed;
    bool paramsOnly = false;
    // The PNG row's reader is replaced to record what the icon reader hands it: the stream must
    // start at the entry's PNG signature.
    FormatRow(ioPNG).Read = [&](TQkReadRequest& request) {
        handed.resize(8);
        request.Stream.Read(handed.data(), 8);
        paramsOnly = request.ParamsOnly;
        if (!paramsOnly)
            request.Bitmap.Allocate(256, 256, qk24RGB);
    };
    ASSERT_TRUE(Read(ReadIconImage, file));
    EXPECT_EQ(handed, png.substr(0, 8));
    EXPECT_FALSE(paramsOnly);
    EXPECT_EQ(bitmap.GetWidth(), 256);
    ASSERT_TRUE(ReadBytes(ReadIconImage, file, true));
    EXPECT_TRUE(paramsOnly);
}

TEST_F(IconReading, BitmapFileContentLoadsAsABitmap)
{
    TBmpFixture bmp;
    bmp.Pixels = Bytes({1, 2, 3, 0});
    // A whole bitmap file, file header included, is read as that bitmap. Its blue-first pixel 1,
    // 2, 3 reads as 3, 2, 1.
    ASSERT_TRUE(Read(ReadIconImage, bmp.File()));
    EXPECT_EQ(RgbBytes(bitmap), Bytes({3, 2, 1}));
}

TEST_F(IconReading, TransparencyByAlphaOrAndMask)
{
    const struct {
        const char* Name;
        std::string Image;
        std::string Alpha;
    } cases[] = {
        {"real alpha", TwoPixels32(0, 128, 0x40), Bytes({0, 128})},
        {"all-0 alpha takes the AND mask", TwoPixels32(0, 0, 0x40), Bytes({255, 0})},
        {"all-0 alpha without AND rows stays opaque", TwoPixels32(0, 0, 0).substr(0, 48), Bytes({255, 255})},
        {"24 bits with the AND mask", IconImage(2, 1, 24, {}, Bytes({1, 2, 3, 4, 5, 6, 0, 0}), Bytes({0x80, 0, 0, 0})),
         Bytes({0, 255})},
    };
    // Each entry's bit count is 0, so the depth comes from the image header. When every alpha is 0
    // the AND mask decides: 0x40 hides the second pixel, and the image cut after its colour row
    // has no mask, so both pixels stay opaque. The 24-bit row is padded from 6 to 8 bytes, and
    // 0x80 hides its first pixel.
    for (const auto& c : cases) {
        ASSERT_TRUE(Read(ReadIconImage, IconFile({{2, 1, 0, 1, 0, c.Image}}))) << c.Name;
        EXPECT_EQ(RgbBytes(bitmap), Bytes({3, 2, 1, 6, 5, 4})) << c.Name;
        EXPECT_EQ(Alpha(), c.Alpha) << c.Name;
    }
    // An opaque icon carries no mask, an opaque cursor a full one.
    const std::string opaque = TwoPixels32(255, 255, 0);
    ASSERT_TRUE(Read(ReadIconImage, IconFile({{2, 1, 0, 1, 32, opaque}})));
    // alpha is the fixture's mask, and null means the read made none.
    EXPECT_EQ(alpha, nullptr);
    ASSERT_TRUE(Read(ReadCursorImage, IconFile({{2, 1, 0, 1, 32, opaque}}, 2)));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(Alpha(), Bytes({255, 255}));
    // Ignoring alpha leaves the mask out.
    ASSERT_TRUE(Read(ReadIconImage, IconFile({{2, 1, 0, 1, 32, TwoPixels32(0, 128, 0)}}), true));
    EXPECT_EQ(alpha, nullptr);
}

TEST_F(IconReading, OneBitTransparentPixelsShowTheBackground)
{
    // Palette entries are given blue, green, red, so red is {0, 0, 255}, while the expected
    // strings k, w, r and b are red, green, blue.
    const std::array<uint8_t, 3> black{0, 0, 0};
    const std::array<uint8_t, 3> white{255, 255, 255};
    const std::array<uint8_t, 3> red{0, 0, 255};
    const std::array<uint8_t, 3> blue{255, 0, 0};
    const std::string k = Bytes({0, 0, 0});
    const std::string w = Bytes({255, 255, 255});
    const std::string r = Bytes({255, 0, 0});
    const std::string b = Bytes({0, 0, 255});
    // Pixels: 0 transparent, 1 transparent, 0 opaque, 1 opaque. Black and
    // white stay a bilevel image: where the AND mask is set, the colour 0
    // stands for the background and the colour 1 for its opposite, white on
    // white, black otherwise. Other colours are read through the palette,
    // the background where the mask is set, as deeper images are.
    const struct {
        std::array<uint8_t, 3> Colour0;
        std::array<uint8_t, 3> Colour1;
        TRGBPixel Background;
        bool Native;
        TQkPixelFormat Format;
        std::string Pixels;
    } cases[] = {
        {black, white, {255, 255, 255}, false, qk1g, w + k + k + w},
        {black, white, {0, 0, 255}, false, qk1g, k + w + k + w},
        {white, black, {255, 255, 255}, false, qk1g, k + w + w + k},
        {white, black, {0, 0, 255}, false, qk1g, w + k + w + k},
        {red, blue, {255, 255, 255}, false, qk24RGB, w + w + r + b},
        {red, blue, {1, 2, 3}, false, qk24RGB, Bytes({3, 2, 1, 3, 2, 1}) + r + b},
        {red, blue, {255, 255, 255}, true, qk8p, r + b + r + b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Colour0[2]) << " " << int(c.Background.b) << " " << c.Native);
        const std::string image =
            IconImage(4, 1, 1, {c.Colour0, c.Colour1}, Bytes({0x50, 0, 0, 0}), Bytes({0xC0, 0, 0, 0}));
        params.IcoBackground = c.Background;
        // The native read keeps palette indices in a qk8p bitmap, so the masked pixels show their
        // own colours, r + b + r + b.
        params.NativePixelFormat = c.Native;
        ASSERT_TRUE(Read(ReadIconImage, IconFile({{4, 1, 2, 1, 1, image}})));
        EXPECT_EQ(bitmap.GetPixelFormat(), c.Format);
        EXPECT_EQ(RgbBytes(bitmap), c.Pixels);
        EXPECT_EQ(Alpha(), Bytes({0, 0, 255, 255}));
        EXPECT_EQ(params.BitsPerSample, 1);
    }
    // A cursor takes no native format.
    const std::string cursor = IconImage(4, 1, 1, {red, blue}, Bytes({0x50, 0, 0, 0}), Bytes({0xC0, 0, 0, 0}));
    params.NativePixelFormat = true;
    params.CurBackground = TRGBPixel{255, 255, 255};
    // A cursor entry's bytes 4 to 7 are its hot spot, here 0, 0; CurBackground, white, fills the
    // masked pixels.
    ASSERT_TRUE(Read(ReadCursorImage, IconFile({{4, 1, 2, 0, 0, cursor}}, 2)));
    EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(RgbBytes(bitmap), w + w + r + b);
}

TEST_F(IconReading, PalettesAndBackgrounds)
{
    // A 4-bit image with two colours in its 16 palette entries.
    std::vector<std::array<uint8_t, 3>> palette(16, {0, 0, 0});
    palette[0] = {10, 20, 30};
    palette[1] = {40, 50, 60};
    // Packed 4-bit indices: 0x01 holds pixels 0 and 1, and 0x90 holds pixel 9 and padding. The AND
    // bits 0x20 hide the third pixel, which takes the background {1, 2, 3}, read as 3, 2, 1.
    const std::string rows = Bytes({0x01, 0x90, 0, 0});
    const std::string andRows = Bytes({0x20, 0, 0, 0});
    const std::string image = IconImage(3, 1, 4, palette, rows, andRows);
    params.IcoBackground = TRGBPixel{1, 2, 3};
    ASSERT_TRUE(Read(ReadIconImage, IconFile({{3, 1, 16, 1, 4, image}})));
    EXPECT_EQ(RgbBytes(bitmap), Bytes({30, 20, 10, 60, 50, 40, 3, 2, 1}));
    params.NativePixelFormat = true;
    ASSERT_TRUE(Read(ReadIconImage, IconFile({{3, 1, 16, 1, 4, image}})));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk8p);
    // The native bitmap holds indices, so the second pixel is palette entry 1.
    EXPECT_EQ(bitmap.GetScanline(0)[1], 1);
    EXPECT_EQ(Alpha(), Bytes({255, 255, 0}));
    // A cursor's image is chosen by its bit count, not by the directory's
    // colour count: 4-bit rows never go into a 1-bit bitmap.
    // Its palette is the two entries its header counts: index 9 reads black.
    params.CurBackground = TRGBPixel{7, 7, 7};
    // The header's colours-used value of 2 cuts the table to two entries. The entry's 2, 4, 9 are
    // its colour count and hot spot 4, 9, so the 4 bits come from the header.
    const std::string cursor = IconImage(3, 1, 4, {palette[0], palette[1]}, rows, Bytes({0, 0, 0, 0}), 2);
    ASSERT_TRUE(Read(ReadCursorImage, IconFile({{3, 1, 2, 4, 9, cursor}}, 2)));
    EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(RgbBytes(bitmap), Bytes({30, 20, 10, 60, 50, 40, 0, 0, 0}));
    // With the AND bits set, the third pixel shows CurBackground 7, 7, 7 instead.
    ASSERT_TRUE(Read(ReadCursorImage,
                     IconFile({{3, 1, 2, 4, 9, IconImage(3, 1, 4, {palette[0], palette[1]}, rows, andRows, 2)}}, 2)));
    EXPECT_EQ(RgbBytes(bitmap), Bytes({30, 20, 10, 60, 50, 40, 7, 7, 7}));
    EXPECT_EQ(params.CurXHotSpot, 4);
    EXPECT_EQ(params.CurYHotSpot, 9);
    EXPECT_EQ(params.BitsPerSample, 4);
}

TEST_F(IconReading, BadImagesAbort)
{
    // The height is passed as given, not doubled, with 16 zero bytes of pixels.
    const auto withHeader = [](int32_t height, uint16_t bits) {
        TBmpFixture image;
        image.Width = 2;
        image.Height = height;
        image.Bits = bits;
        image.Pixels = std::string(16, '\0');
        return image.InfoAndData();
    };
    const struct {
        const char* Name;
        std::string File;
    } cases[] = {
        {"negative height", IconFile({{2, 1, 0, 1, 32, withHeader(-2, 32)}})},
        {"no bit count anywhere", IconFile({{2, 1, 0, 0, 0, withHeader(2, 0)}})},
        {"a cursor without bit count", IconFile({{2, 1, 0, 0, 0, withHeader(2, 0)}}, 2)},
        {"a cursor with a PNG", IconFile({{2, 1, 0, 0, 0, "\x89PNG\r\n\x1a\n" + std::string(40, '\0')}}, 2)},
        {"2 bits", IconFile({{2, 1, 0, 1, 2, withHeader(2, 2)}})},
    };
    for (const auto& c : cases) {
        // Byte 2, the file type, chooses the cursor reader or the icon reader.
        const bool cursor = c.File[2] == 2;
        EXPECT_FALSE(Read(cursor ? ReadCursorImage : ReadIconImage, c.File)) << c.Name;
    }
    params.NativePixelFormat = true;
    // With the native format, the 2-bit file throws rather than returning false.
    EXPECT_THROW(Read(ReadIconImage, cases[4].File), Exception);
}

// Colour rows cut short load, blank beyond, while they hold a sixteenth of
// the image, as a bitmap file's do; shorter ones are refused before the
// image is allocated, from icons and cursors alike.
TEST_F(IconReading, ColourRowsCutShortLoadWhileTheyFillARealPart)
{
    // 64 x 64 pixels of 24 bits: 12,288 bytes of colour rows.
    for (const uint16_t type : {1, 2}) {
        // Rows are 192 bytes, and a sixteenth of 12,288 is 768: 768 bytes load and 767 are
        // refused. Both files have no AND rows.
        for (const size_t bytes : {size_t(768), size_t(767)}) {
            const std::string file =
                IconFile({{64, 64, 0, 1, 24, IconImage(64, 64, 24, {}, std::string(bytes, 'x'), "")}}, type);
            // Type 1 files go to the icon reader and type 2 files to the cursor reader.
            EXPECT_EQ(Read(type == 1 ? ReadIconImage : ReadCursorImage, file), bytes == 768) << type << ", " << bytes;
        }
    }
}
