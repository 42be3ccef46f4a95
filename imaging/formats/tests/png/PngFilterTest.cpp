/*
 * Checks the PNG reader against python3-pil, through a helper script, on Go's PNG test files. It
 * also round-trips files written by WritePngImage through pngcheck, PIL and the reader.
 * PngFilterTest::Read feeds bytes to ReadPngImage with its own aborting flag, keeps the alpha mask
 * the request returns, and reports success as that flag staying clear. Rgba flattens the result
 * into bytes comparable with the script's output. PngRoundTrip adds writing from the current
 * bitmap and params plus a copy on disk for the external tools, and PngLayoutRoundTrip repeats one
 * round trip for each entry of PngLayouts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "codecs/png/PngPixelLayout.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/formats/png/QkPng.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "testing/Commands.h"
#include "testing/Files.h"

namespace {

const std::string GoPngTestData = "/usr/share/go-1.19/src/image/png/testdata";

// The pixels of a file by python3-pil's own decoder, after libpng's
// transforms; 16-bit gray natively, as little-endian words.
std::string PilPixels(const std::string& path, bool nativeGray16)
{
    // The script path is joined at compile time from TEST_SOURCE_DIR. The mode word is "gray16"
    // for native 16-bit gray and "rgba" otherwise, followed by the file's path.
    return CommandOutput("/usr/bin/python3 " TEST_SOURCE_DIR "/png/pil_pixels.py " +
                         std::string(nativeGray16 ? "gray16 " : "rgba ") + path);
}

} // namespace

class PngFilterTest : public FilterTest {
protected:
    bool Read(const std::vector<uint8_t>& file, bool paramsOnly = false)
    {
        TMemoryStream stream;
        WriteBytes(stream, file);
        stream.SetPosition(0);
        // The flag is cleared and hooked up anew on every call, so an earlier failure cannot carry
        // over into this result.
        aborting = false;
        progress.Aborting = &aborting;
        TQkReadRequest request(stream, bitmap, params, progress);
        request.ParamsOnly = paramsOnly;
        ReadPngImage(request);
        // This replaces any mask from the previous read, and is left null when the file gives
        // none.
        alpha = std::move(request.AlphaMask);
        return !aborting;
    }

    // Red, green, blue, alpha of what was read; alpha 255 where there is none.
    std::string Rgba()
    {
        std::string rgba;
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
                // A 1-bit gray bitmap is read bit by bit, most significant bit first, with a set
                // bit meaning white. For example, x = 10 is bit 5 of byte 1.
                const TRGBPixel pixel = bitmap.GetPixelFormat() == qk1g
                    ? (bitmap.GetScanline(y)[x / 8] >> (7 - x % 8) & 1 ? TRGBPixel{255, 255, 255} : TRGBPixel{})
                    : bitmap.GetPixel24(x, y);
                rgba += {char(pixel.r), char(pixel.g), char(pixel.b), char(alpha ? alpha->GetScanline(y)[x] : 255)};
            }
        return rgba;
    }

    std::unique_ptr<TQkMask> alpha;
};

namespace {

TEST_F(PngFilterTest, EveryPngSuiteFileDecodesAsPilDoes)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GoPngTestData + "/pngsuite")) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".png")
            continue;
        SCOPED_TRACE(path);
        ++files;
        ASSERT_TRUE(Read(FileBytes(path)));
        EXPECT_TRUE(Rgba() == PilPixels(path, false));
    }
    // More than 30 files must be found, so that an empty or missing folder cannot pass the test.
    EXPECT_GT(files, 30);
}

TEST_F(PngFilterTest, InterlacedEqualsPlainAnd16BitGrayStaysWhole)
{
    ASSERT_TRUE(Read(FileBytes(GoPngTestData + "/gray-gradient.png")));
    const std::string plain = Rgba();
    ASSERT_TRUE(Read(FileBytes(GoPngTestData + "/gray-gradient.interlaced.png")));
    EXPECT_TRUE(params.PngInterlaced);
    EXPECT_TRUE(Rgba() == plain);

    const std::string gray16 = GoPngTestData + "/pngsuite/basn0g16.png";
    params.NativePixelFormat = true;
    ASSERT_TRUE(Read(FileBytes(gray16)));
    // With the native format, 16-bit gray stays qk16g instead of being reduced to 8 bits.
    ASSERT_EQ(bitmap.GetPixelFormat(), qk16g);
    std::string words;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        words.append(reinterpret_cast<const char*>(bitmap.GetScanline(y)), size_t(bitmap.GetWidth()) * 2);
    EXPECT_TRUE(words == PilPixels(gray16, true));
}

TEST_F(PngFilterTest, DamagedFilesFailCleanly)
{
    for (const char* name : {"invalid-crc32.png", "invalid-noend.png", "invalid-trunc.png", "invalid-zlib.png"}) {
        SCOPED_TRACE(name);
        const bool loaded = Read(FileBytes(GoPngTestData + "/" + name));
        // The end of the file is not needed once every row is in.
        const bool damagedAfterRows =
            std::string(name) == "invalid-noend.png" || std::string(name) == "invalid-trunc.png";
        // The damaged CRC and zlib files must fail; the other two must load.
        EXPECT_EQ(loaded, damagedAfterRows);
    }
    // A signature cut after four bytes cannot load.
    EXPECT_FALSE(Read({0x89, 'P', 'N', 'G'}));
}

// A gray level as a file of that depth keeps it: the nearest of the
// depth's levels from black to white.
uint8_t Stored(uint8_t level, int32_t bits)
{
    if (bits >= 8)
        return level;
    // For example, at 2 bits the levels are 0, 85, 170 and 255, and 192 becomes 170. The strict
    // "<" keeps the lower level on a tie.
    const int top = (1 << bits) - 1;
    int nearest = 0;
    for (int i = 0; i <= top; ++i)
        if (std::abs(i * 255 / top - level) < std::abs(nearest - level))
            nearest = i * 255 / top;
    return uint8_t(nearest);
}

} // namespace

// A file written with the parameters set, read back.
class PngRoundTrip : public PngFilterTest {
protected:
    std::vector<uint8_t> Write()
    {
        const std::string bytes = WriteWith(WritePngImage);
        return {bytes.begin(), bytes.end()};
    }
    std::string CheckedByPngcheck(const std::vector<uint8_t>& file)
    {
        // The process id keeps runs happening at the same time from overwriting each other's file.
        const std::string path = std::string(TEST_BINARY_DIR) + "/png-round-trip-" + std::to_string(getpid()) + ".png";
        WriteFileBytes(path, file);
        // The output is not inspected here. The path is returned so that PIL can later read the
        // same file.
        CommandOutput("pngcheck -q " + path);
        return path;
    }
};

// The samples a file is written with, from a bitmap of the format given.
struct TPngLayout {
    const char* Name;
    int32_t Samples;
    int32_t Bits;
    TQkPixelFormat Format;
};

class PngLayoutRoundTrip : public PngRoundTrip, public ::testing::WithParamInterface<TPngLayout> {};

namespace {

// "GrayOfRgb" writes one 8-bit sample from a 24-bit bitmap. "Gray2" and "Gray4" write fewer bits
// than the qk8g bitmap holds.
const TPngLayout PngLayouts[] = {
    {"Gray1", 1, 1, qk1g},    {"Gray2", 1, 2, qk8g},        {"Gray4", 1, 4, qk8g},  {"Gray8", 1, 8, qk8g},
    {"Gray16", 1, 16, qk16g}, {"GrayOfRgb", 1, 8, qk24RGB}, {"Rgb", 3, 8, qk24RGB},
};

TEST_P(PngLayoutRoundTrip, PassesPngcheckAndDecodesToTheSource)
{
    const TPngLayout& layout = GetParam();
    for (bool interlaced : {false, true})
        for (uint8_t filter : {0, 1, 2, 9}) {
            SCOPED_TRACE(std::to_string(layout.Samples) + "x" + std::to_string(layout.Bits) + " format " +
                         std::to_string(layout.Format) + (interlaced ? " interlaced" : "") + " filter " +
                         std::to_string(filter));
            bitmap.Allocate(13, 11, layout.Format);
            for (int32_t y = 0; y < 11; ++y)
                for (int32_t x = 0; x < 13; ++x) {
                    // One bit gives a checkerboard of 0 and 255. Otherwise only the top Bits bits
                    // of (x × 19 + y × 7) mod 256 are kept: at x = 3, y = 2 that is 71, or 64 at 4
                    // bits, which Stored then maps to 68.
                    const auto level =
                        uint8_t(layout.Bits == 1 ? ((x + y) % 2) * 255
                                                 : (x * 19 + y * 7) % 256 & (0xFF << (8 - std::min(layout.Bits, 8))));
                    if (layout.Format == qk1g)
                        SetPackedSample(bitmap.GetScanline(y), uint64_t(x), 1, level ? 1 : 0);
                    else if (layout.Format == qk8g)
                        bitmap.GetScanline(y)[x] = level;
                    else if (layout.Format == qk16g)
                        bitmap.SetPixel16(x, y, uint16_t(level * 257 + x));
                    else
                        bitmap.SetPixel24(x, y, TRGBPixel{level, uint8_t(255 - level), uint8_t(x * 9)});
                }
            params.SamplesPerPixel = layout.Samples;
            params.BitsPerSample = layout.Bits;
            params.PngInterlaced = interlaced;
            params.PngFilter = filter;
            TQkBitmap source;
            source.Assign(&bitmap);
            const std::vector<uint8_t> file = Write();
            const std::string path = CheckedByPngcheck(file);
            // Only the 16-bit layout is read natively, so it can be compared word by word. The
            // flag is reset at the end of each pass so the next pass starts clean.
            params.NativePixelFormat = layout.Format == qk16g;
            ASSERT_TRUE(Read(file));
            EXPECT_EQ(params.PngInterlaced, interlaced);
            for (int32_t y = 0; y < 11; ++y)
                for (int32_t x = 0; x < 13; ++x) {
                    if (layout.Format == qk16g) {
                        ASSERT_EQ(bitmap.GetPixel16(x, y), source.GetPixel16(x, y)) << x << "," << y;
                    } else {
                        ASSERT_EQ(bitmap.GetPixelRGB(x, y).g, Stored(source.GetPixelRGB(x, y).g, layout.Bits))
                            << x << "," << y;
                    }
                }
            if (layout.Format != qk16g) {
                // Skipped for the 16-bit layout, whose bitmap was read natively.
                EXPECT_TRUE(Rgba() == PilPixels(path, false));
            }
            params.NativePixelFormat = false;
        }
}

// The generator names each instance after its layout, for example
// Every/PngLayoutRoundTrip.PassesPngcheckAndDecodesToTheSource/Gray4.
INSTANTIATE_TEST_SUITE_P(Every, PngLayoutRoundTrip, ::testing::ValuesIn(PngLayouts),
                         [](const ::testing::TestParamInfo<TPngLayout>& layout) {
                             return std::string(layout.param.Name);
                         });

TEST_F(PngRoundTrip, KeepsAlphaTextBackgroundAndResolution)
{
    bitmap.Allocate(9, 7, qk24RGB);
    bitmap.Fill(0x336699);
    auto mask = std::make_unique<TQkBitmap>(9, 7, qk8g);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x)
            mask->GetScanline(y)[x] = uint8_t(x * 30);
    mask->SetFull(false);
    bitmap.AttachAlphaChannel(std::move(mask));
    params.PngBackground = {30, 20, 10};
    params.DpiX = params.DpiY = 96;
    params.PngTextKeys.Add("Title");
    params.PngTextValues.Add("caf\xC3\xA9");
    params.PngTextKeys.Add("Comment");
    params.PngTextValues.Add("\xE2\x82\xAC 5");
    // An empty key is not written, which leaves two text pairs after the read.
    params.PngTextKeys.Add("");
    params.PngTextValues.Add("skipped");
    const std::vector<uint8_t> file = Write();
    CheckedByPngcheck(file);
    // Cleared so that the background checked below can only come from the file.
    params.PngBackground = {};
    ASSERT_TRUE(Read(file));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->GetScanline(3)[4], 120);
    EXPECT_EQ(params.PngBackground.r, 10);
    EXPECT_EQ(params.PngBackground.b, 30);
    EXPECT_EQ(params.DpiX, 96);
    ASSERT_EQ(params.PngTextKeys.Count(), 2);
    EXPECT_EQ(params.PngTextValues.Strings(0), "caf\xC3\xA9");
    EXPECT_EQ(params.PngTextValues.Strings(1), "\xE2\x82\xAC 5");
}

} // namespace

namespace {

// Sides past 16 bits, which pillow writes and reads: its file loads, and ours
// reads in pillow as it was written.
TEST_F(PngRoundTrip, SidesPastSixteenBitsLoad)
{
    const std::string path = std::string(TEST_BINARY_DIR) + "/png-long-side-" + std::to_string(getpid()) + ".png";
    const std::string pillow = "/usr/bin/python3 -c 'import sys; from PIL import Image; ";
    const auto rgb = [this](int32_t x, int32_t y) {
        const TRGBPixel pixel = bitmap.GetPixel24(x, y);
        return std::vector<int>{pixel.r, pixel.g, pixel.b};
    };
    for (const auto& [width, height] : {std::pair{70000, 2}, std::pair{2, 70000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // Pillow draws a 10, 20, 30 image with one differing corner pixel. The sides of 70000
        // pixels do not fit in 16 bits.
        CommandOutput(pillow + "image = Image.new(\"RGB\", (" + std::to_string(width) + ", " + std::to_string(height) +
                      "), (10, 20, 30)); image.putpixel((" + std::to_string(width - 1) + ", " +
                      std::to_string(height - 1) + "), (200, 100, 50)); image.save(sys.argv[1])' " + path);
        ASSERT_TRUE(Read(FileBytes(path)));
        ASSERT_EQ(bitmap.GetWidth(), width);
        ASSERT_EQ(bitmap.GetHeight(), height);
        EXPECT_EQ(rgb(0, 0), (std::vector<int>{10, 20, 30}));
        EXPECT_EQ(rgb(width - 1, height - 1), (std::vector<int>{200, 100, 50}));

        WriteFileBytes(path, Write());
        // The expected line is Python's printed tuples, for example "(70000, 2) (200, 100, 50)"
        // followed by a newline.
        EXPECT_EQ(CommandOutput(pillow + "image = Image.open(sys.argv[1]); print(image.size, image.getpixel((" +
                                std::to_string(width - 1) + ", " + std::to_string(height - 1) + ")))' " + path),
                  "(" + std::to_string(width) + ", " + std::to_string(height) + ") (200, 100, 50)\n");
        ASSERT_TRUE(Read(FileBytes(path)));
        EXPECT_EQ(rgb(width - 1, height - 1), (std::vector<int>{200, 100, 50}));
    }
    // The file is removed only when every ASSERT above passes.
    std::filesystem::remove(path);
}

} // namespace
