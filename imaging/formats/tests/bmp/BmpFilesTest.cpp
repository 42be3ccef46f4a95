/*
 * Checks the BMP reader and writer against outside tools: ImageMagick's convert and identify,
 * netpbm's bmptopnm and ppmtobmp, and icotool. Each test makes a seeded plasma image and writes it
 * as BMP, either with a tool or with TBrelvixIO. It then loads the file back through TBrelvixIO
 * and compares RgbBytes of the bitmap with the raw bytes that ImageMagick or bmptopnm decode from
 * the same file. The anonymous-namespace helpers run the shell commands. A parameterized suite
 * covers files the tools write, and the fixed tests cover sample files, every version and depth
 * the writer offers, and choosing the codec by file extension.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/bmp/BmpTestFiles.h"
#include "testing/Commands.h"
#include "testing/TestFolders.h"

namespace {

using BmpFiles = FormatsTest;

// Returns ImageMagick's decoding of the file as raw 8-bit samples in the given layout: "rgb" gives
// three bytes a pixel, "rgba" four. The trailing "-" sends them to standard output, where
// CommandOutput picks them up.
std::string MagickRaw(const std::string& path, const char* layout)
{
    return CommandOutput("convert " + path + " -depth 8 " + layout + ":-");
}

// bmptopnm's pixels as "rgb:" bytes.
std::string BmptopnmRgb(const std::string& path)
{
    // Standard error is discarded so only pixel bytes come back, and the PNM stream is recast to
    // the same "rgb" layout that MagickRaw gives.
    return CommandOutput("bmptopnm " + path + " 2>/dev/null | convert - -depth 8 rgb:-");
}

// Our pixels equal ImageMagick's; of 16-bit files the high bits of each
// channel, since the low ones stay 0 here where ImageMagick repeats the
// high ones.
void ExpectMagickPixels(TBrelvixIO& io, const std::string& path, int32_t bits16Green = 0)
{
    io.LoadFromFile(path);
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failed load.
    ASSERT_FALSE(io.Aborting()) << path;
    std::string expected = MagickRaw(path, "rgb");
    // RGB565 (6) masks green bytes with 0xFC and red and blue with 0xF8, and RGB555 (5) masks
    // every byte with 0xF8. Example: a 5-bit 31 that ImageMagick widens to 255 becomes 248, which
    // is the value ours holds.
    if (bits16Green != 0)
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = char(uint8_t(expected[i]) & (i % 3 == 1 && bits16Green == 6 ? 0xFC : 0xF8));
    EXPECT_TRUE(RgbBytes(*io.Bitmap()) == expected) << path;
}

std::string HeaderSizeAndCompression(const std::string& path)
{
    const std::vector<uint8_t> file = FileBytes(path);
    // The 14-byte file header is followed by the info header's little-endian size, so bytes 14 and
    // 15 give its low half. Together with identify's compression name this yields strings such as
    // "40 None" or "64 RLE".
    return std::to_string(file[14] | file[15] << 8) + " " + CommandOutput("identify -format %C " + path);
}

} // namespace

// A file ImageMagick or netpbm writes from the source ("{}") into "{out}".
struct TBmpToolFile {
    // Output file name; the part before its dot also becomes the test name.
    const char* Name;
    // Shell command in which only the first {} and the first {out} are replaced.
    const char* Command;
    // 0 for files without 16-bit pixels, otherwise the green bit count, 5 or 6, handed on to
    // ExpectMagickPixels.
    int32_t Bits16Green;
    // Set when the file's alpha must match ImageMagick's at every pixel.
    bool Alpha;
};

class BmpToolFiles : public FormatsTest, public ::testing::WithParamInterface<TBmpToolFile> {};

namespace {

const TBmpToolFile BmpToolFileCases[] = {
    {"v2-1.bmp", "convert {} -monochrome BMP2:{out}", 0, false},
    {"v2-4.bmp", "convert {} -colors 16 -type palette BMP2:{out}", 0, false},
    {"v2-8.bmp", "convert {} -colors 200 -type palette BMP2:{out}", 0, false},
    {"v2-24.bmp", "convert {} -type truecolor BMP2:{out}", 0, false},
    {"v3-1.bmp", "convert {} -monochrome BMP3:{out}", 0, false},
    {"v3-4.bmp", "convert {} -colors 16 -type palette -compress none BMP3:{out}", 0, false},
    {"v3-8.bmp", "convert {} -colors 200 -type palette -compress none BMP3:{out}", 0, false},
    {"v3-24.bmp", "convert {} -type truecolor BMP3:{out}", 0, false},
    {"rle8.bmp", "convert {} -colors 100 -type palette -compress RLE BMP3:{out}", 0, false},
    {"rgb565.bmp", "convert {} -define bmp:subtype=RGB565 BMP:{out}", 6, false},
    {"rgb555.bmp", "convert {} -define bmp:subtype=RGB555 BMP:{out}", 5, false},
    {"os2.bmp", "ppmtobmp -os2 {} > {out}", 0, false},
    {"alpha.bmp", "convert {} -alpha set -channel A -fx 'i/w' BMP:{out}", 0, true},
};

} // namespace

TEST_P(BmpToolFiles, LoadWithTheToolsPixels)
{
    const TBmpToolFile& c = GetParam();
    TestFolder folder;
    const std::string source = folder.File("source.ppm");
    // The fixed seed keeps the plasma the same on each run. A width of 37 needs row padding at
    // every depth below 32 bits; for example, 111 bytes of 24-bit pixels pad to 112.
    ASSERT_EQ(std::system(("convert -seed 5 -size 37x23 plasma: " + source).c_str()), 0);
    TBrelvixIO io(nullptr);
    io.Params().BmpAlpha = true;
    const std::string out = folder.File(c.Name);
    std::string command = c.Command;
    command.replace(command.find("{}"), 2, source);
    command.replace(command.find("{out}"), 5, out);
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
    ExpectMagickPixels(io, out, c.Bits16Green);
    // ImageMagick's run-length rows overrun the width, which netpbm
    // refuses.
    if (c.Bits16Green == 0 && std::string(c.Name) != "rle8.bmp") {
        EXPECT_TRUE(RgbBytes(*io.Bitmap()) == BmptopnmRgb(out)) << c.Name;
    }
    if (c.Alpha) {
        // The alpha, at each pixel's own place.
        const std::string rgba = MagickRaw(out, "rgba");
        std::string alpha;
        for (size_t i = 3; i < rgba.size(); i += 4)
            alpha.push_back(rgba[i]);
        ASSERT_TRUE(io.Bitmap()->HasAlphaChannel());
        EXPECT_TRUE(AlphaBytes(*io.Bitmap()) == alpha);
    }
}

// gtest names come from Name up to its dot, with '-' turned into '_', so v2-1.bmp becomes v2_1.
INSTANTIATE_TEST_SUITE_P(Every, BmpToolFiles, ::testing::ValuesIn(BmpToolFileCases),
                         [](const ::testing::TestParamInfo<TBmpToolFile>& file) {
                             std::string name = file.param.Name;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(BmpFiles, SampleFilesOfOtherProjects)
{
    TBrelvixIO io(nullptr);
    // One TBrelvixIO loads every file in turn, so each load has to replace whatever the one before
    // left.
    for (const char* name : {"colormap.bmp", "video-001.bmp", "yellow_rose-small.bmp", "yellow_rose-small-v5.bmp"})
        ExpectMagickPixels(io, GoImages + name);
    for (const char* name : {"sample.bmp", "palette.bmp", "svg.bmp", "svg64.bmp", "svg-class.bmp"})
        ExpectMagickPixels(io, SdlImages + name);
}

TEST_F(BmpFiles, EveryVersionAndDepthReadsBack)
{
    TestFolder folder;
    const std::string source = folder.File("source.ppm");
    // Fourteen colours fit the 16-entry 4-bit palette as well as the 8-bit one, so those depths
    // can round-trip exactly. Two colours cannot hold them, so the 1-bit pass leaves original
    // empty and skips the pixel check.
    ASSERT_EQ(std::system(("convert -seed 5 -size 37x23 plasma: -colors 14 " + source).c_str()), 0);
    const struct {
        int32_t Bits;
        bool Rle;
        const char* Compression;
    } depths[] = {{1, false, "None"},  {4, false, "None"}, {8, false, "None"}, {24, false, "None"},
                  {32, false, "None"}, {4, true, "RLE"},   {8, true, "RLE"}};
    const struct {
        uint8_t Version;
        int HeaderSize;
    } versions[] = {{0, 40}, {1, 40}, {2, 12}, {3, 64}};
    TBrelvixIO io(nullptr);
    for (const auto& version : versions)
        for (const auto& depth : depths) {
            const std::string name = "v" + std::to_string(version.Version) + "-" + std::to_string(depth.Bits) +
                (depth.Rle ? "rle" : "") + ".bmp";
            // Reloading the source each pass undoes the previous pass's load of the written file.
            io.LoadFromFile(source);
            TIOParamsVals& params = io.Params();
            params.BmpVersion = version.Version;
            params.BmpCompression = depth.Rle ? 1 : 0;
            // 24 and 32 bits get the same 8-bit, three-sample parameters; only the alpha channel
            // fetched below sets 32 apart.
            params.BitsPerSample = depth.Bits <= 8 ? depth.Bits : 8;
            params.SamplesPerPixel = depth.Bits <= 8 ? 1 : 3;
            if (depth.Bits == 32)
                io.Bitmap()->GetAlphaChannel();
            const std::string original = depth.Bits == 1 ? std::string() : RgbBytes(*io.Bitmap());
            const std::string out = folder.File(name);
            io.SaveToFile(out);
            ASSERT_FALSE(io.Aborting()) << name;
            // The core header has no compression field.
            const bool rle = depth.Rle && version.HeaderSize != 12;
            // For example, v2-8rle.bmp asks for RLE, yet it expects "12 None".
            EXPECT_EQ(HeaderSizeAndCompression(out), std::to_string(version.HeaderSize) + " " + (rle ? "RLE" : "None"))
                << name;
            io.LoadFromFile(out);
            const std::string ours = RgbBytes(*io.Bitmap());
            if (!original.empty()) {
                EXPECT_TRUE(ours == original) << name;
            }
            // netpbm refuses the OS/2 2.x header, and 32 bits in the core
            // header; ImageMagick takes OS/2 2.x palettes for 3-byte ones.
            if (version.HeaderSize == 64 || (version.HeaderSize == 12 && depth.Bits == 32))
                continue;
            const std::string magick = MagickRaw(out, "rgb");
            EXPECT_TRUE(BmptopnmRgb(out) == magick) << name;
            EXPECT_TRUE(ours == magick) << name;
        }
}

TEST_F(BmpFiles, ComponentLoadsAndSavesByExtension)
{
    TestFolder folder;
    const std::string source = folder.File("source.ppm");
    ASSERT_EQ(std::system(("convert -seed 5 -size 40x30 plasma: " + source + " && convert " + source +
                           " -resize 32x32! " + folder.File("c.png") + " && icotool -c --cursor -o " +
                           folder.File("c.cur") + " " + folder.File("c.png"))
                              .c_str()),
              0);
    TBrelvixIO io(nullptr);
    io.LoadFromFile(source);
    const std::string original = RgbBytes(*io.Bitmap());
    // The first icon entry is set to the source's 40x30 at 24 bits, so the .ico pass can return
    // the same pixels as the other extensions.
    io.Params().IcoSizes[0] = TQkIcoSize{40, 30};
    io.Params().IcoBitCount[0] = 24;
    for (const char* name : {"x.bmp", "x.dib", "x.rle", "x.ico"}) {
        io.LoadFromFile(source);
        io.SaveToFile(folder.File(name));
        ASSERT_FALSE(io.Aborting()) << name;
        io.LoadFromFile(folder.File(name));
        ASSERT_FALSE(io.Aborting()) << name;
        EXPECT_TRUE(RgbBytes(*io.Bitmap()) == original) << name;
    }
    // The cursor, made by icotool from a 32x32 PNG, loads through the same component.
    io.LoadFromFile(folder.File("c.cur"));
    ASSERT_FALSE(io.Aborting());
    EXPECT_EQ(io.Bitmap()->GetWidth(), 32);
    // The registry offers no cursor writer, so the save fails plainly.
    io.SaveToFile(folder.File("x.cur"));
    EXPECT_TRUE(io.Aborting());
    EXPECT_FALSE(std::filesystem::exists(folder.File("x.cur")));
}
