/*
 * Tests the Targa reader and writer in two ways. TargaFiles makes sample files once per suite with
 * ImageMagick and netpbm. It reads those files and files its own writer makes, and compares the
 * pixels, as raw 8-bit RGB or RGBA bytes, with what ImageMagick, netpbm, the ffmpeg tool and
 * pillow decode. TargaBytes builds files byte by byte from an 18-byte header. It pins down
 * origins, 16-bit pixels, runs that cross rows, cut files, colour maps, alpha, the extension area
 * and footer, the writer's layout and format detection.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/targa/QkTarga.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace {

const TSuiteFolder TargaFolder("targa-files");
const std::string SdlTgaSample = "/usr/libexec/installed-tests/SDL2_image/sample.tga";

// ImageMagick 6.9.11 shows bottom-up files (descriptor bit 5 clear) upside
// down against netpbm's tgatoppm, its own files included; their rows are
// turned back here.
std::string UprightMagickRgba(const std::string& path)
{
    // Byte 17 is the header's image descriptor, and at throws if the file is shorter than 18
    // bytes.
    const bool bottomUp = (FileContent(path).at(17) & 0x20) == 0;
    return CommandOutput("convert " + path + (bottomUp ? " -flip" : "") + " -depth 8 rgba:-");
}

std::string TgatoppmRgb(const std::string& path)
{
    // ImageMagick turns netpbm's output into raw 8-bit RGB, so it can be compared byte for byte
    // with RgbBytes.
    return CommandOutput("tgatoppm " + path + " | convert - -depth 8 rgb:-");
}

// The ffmpeg tool's and pillow's bytes of each file, "rgb:" or with `rgba`
// "rgba:", in "<file>.ffmpeg" and "<file>.pillow": each tool runs once for
// all of them, the ffmpeg tool taking half a second to start.
void FfmpegAndPillowBytes(const std::vector<std::string>& files, bool rgba = false)
{
    std::string ffmpeg = "ffmpeg -v error -y";
    std::string outputs;
    std::string pillow =
        "/usr/bin/python3 -c 'import sys; from PIL import Image\n"
        "for path in sys.argv[1:]: open(path + \".pillow\", \"wb\").write(Image.open(path).convert(\"" +
        std::string(rgba ? "RGBA" : "RGB") + "\").tobytes())'";
    // Input i is mapped to output i, so the order of files decides which image lands in which
    // .ffmpeg file. Pillow takes all the paths as arguments and writes each one's bytes beside it.
    for (size_t i = 0; i < files.size(); ++i) {
        ffmpeg += " -i " + files[i];
        outputs += " -map " + std::to_string(i) + " -f rawvideo -pix_fmt " + (rgba ? "rgba " : "rgb24 ") + files[i] +
            ".ffmpeg";
        pillow += " " + files[i];
    }
    // A failing tool is reported without stopping the test.
    EXPECT_TRUE(RunTool(ffmpeg + outputs));
    EXPECT_TRUE(RunTool(pillow));
}

} // namespace

class TargaFiles : public FormatsTest {
protected:
    static void SetUpTestSuite()
    {
        const std::string f = TargaFolder.Name + "/";
        // Every later file is made from colour.ppm (a 37 by 23 swirled gradient), from bits.pbm
        // (its black and white threshold) or from redblue.ppm (two colours), all made earlier in
        // the list. If ppmtotga -cmap fails, pnmquant cuts the image to 200 colours and the
        // conversion is run again.
        MakeFiles(
            TargaFolder.Name,
            {
                "convert -size 37x23 gradient:red-blue -swirl 90 " + f + "colour.ppm",
                "convert " + f + "colour.ppm -compress None " + f + "magick24.tga",
                "convert " + f + "colour.ppm -compress RLE " + f + "magick24rle.tga",
                "convert " + f + "colour.ppm -colors 200 -type Palette " + f + "magick8.tga",
                "convert " + f + "colour.ppm -colorspace gray " + f + "magickgray.tga",
                "convert " + f + "colour.ppm -alpha set -channel A -fx 'i/w' " + f + "magick32.tga",
                "convert " + f + "colour.ppm -alpha set -channel A -fx 'i/w' -compress RLE " + f + "magick32rle.tga",
                "convert " + f + "colour.ppm -threshold 50% " + f + "bits.pbm",
                "convert -size 12x7 xc:red xc:blue -append " + f + "redblue.ppm",
                "ppmtotga -rgb " + f + "colour.ppm > " + f + "netpbm-rgb.tga",
                "ppmtotga -rgb -norle " + f + "colour.ppm > " + f + "netpbm-norle.tga",
                "ppmtotga -cmap " + f + "colour.ppm > " + f +
                    "netpbm-cmap.tga 2>/dev/null || "
                    "pnmquant 200 " +
                    f + "colour.ppm 2>/dev/null | ppmtotga -cmap > " + f + "netpbm-cmap.tga",
                "ppmtotga -mono " + f + "bits.pbm > " + f + "netpbm-mono.tga",
            });
    }
    // Removes every made file, including the .ffmpeg and .pillow outputs written beside them.
    static void TearDownTestSuite() { std::filesystem::remove_all(TargaFolder.Name); }

    TBrelvixIO io{nullptr};
};

TEST_F(TargaFiles, PixelsAndAlphaEqualImageMagicks)
{
    const std::string files[] = {TargaFolder.Path("magick24.tga"),
                                 TargaFolder.Path("magick24rle.tga"),
                                 TargaFolder.Path("magick8.tga"),
                                 TargaFolder.Path("magickgray.tga"),
                                 TargaFolder.Path("magick32.tga"),
                                 TargaFolder.Path("magick32rle.tga"),
                                 TargaFolder.Path("netpbm-rgb.tga"),
                                 TargaFolder.Path("netpbm-norle.tga"),
                                 TargaFolder.Path("netpbm-cmap.tga"),
                                 TargaFolder.Path("netpbm-mono.tga"),
                                 SdlTgaSample};
    // Each file is checked twice: with alpha against ImageMagick's upright RGBA, and as RGB
    // against tgatoppm. A load that aborts stops the test.
    for (const std::string& file : files) {
        io.LoadFromFile(file);
        ASSERT_FALSE(io.Aborting()) << file;
        EXPECT_EQ(Difference(RgbBytes(*io.Bitmap(), true), UprightMagickRgba(file)), "") << file;
        EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), TgatoppmRgb(file)), "") << file;
    }
}

// Every layout the writer makes opens in ImageMagick, netpbm, the ffmpeg
// tool and pillow as it does in our reader; black and white and two other
// colours asked at one bit a pixel, and 24 bits, keep their pixels exactly.
TEST_F(TargaFiles, SavedFilesReadBackInOtherTools)
{
    const struct {
        const char* Source;
        int32_t Bits;
    } sources[] = {{"bits.pbm", 1}, {"redblue.ppm", 1}, {"colour.ppm", 4}, {"colour.ppm", 8}, {"colour.ppm", 24}};
    std::vector<std::string> saved;
    std::map<std::string, std::string> ours;
    // Five sources, each plain and run-length, with gray only at 4 and 8 bits, give 14 files. That
    // is 2 each from the two one-bit sources and from the 24-bit one, and 4 each at 4 and 8 bits.
    for (const auto& source : sources)
        for (bool compressed : {false, true})
            for (bool gray : {false, true}) {
                // Gray is a choice of the colour-mapped depths.
                if (gray && (source.Bits == 1 || source.Bits == 24))
                    continue;
                // The name records the choices: colour.ppm at 8 bits, compressed and gray, becomes
                // colour8cg.tga.
                const std::string name = TargaFolder.Path(std::filesystem::path(source.Source).stem().string() +
                                                          std::to_string(source.Bits) + (compressed ? "c" : "") +
                                                          (gray ? "g" : "") + ".tga");
                SCOPED_TRACE(std::string(source.Source) + " as " + name);
                io.LoadFromFile(TargaFolder.Path(source.Source));
                const std::string original = RgbBytes(*io.Bitmap());
                // 24 bits are asked for as three 8-bit samples, and every other depth as one
                // sample of that many bits.
                io.Params().BitsPerSample = source.Bits == 24 ? 8 : source.Bits;
                io.Params().SamplesPerPixel = source.Bits == 24 ? 3 : 1;
                io.Params().TgaCompressed = compressed;
                io.Params().TgaWriteGray = gray;
                io.SaveToFile(name);
                ASSERT_FALSE(io.Aborting());
                io.LoadFromFile(name);
                ASSERT_FALSE(io.Aborting());
                saved.push_back(name);
                ours[name] = RgbBytes(*io.Bitmap());
                EXPECT_EQ(Difference(ours[name], MagickRgb(name)), "");
                EXPECT_EQ(Difference(ours[name], TgatoppmRgb(name)), "");
                // Pixels at 4 and 8 bits need not equal the source, so those files are compared
                // only with the other tools.
                if (source.Bits == 1 || source.Bits == 24) {
                    EXPECT_EQ(Difference(ours[name], original), "");
                }
            }
    FfmpegAndPillowBytes(saved);
    for (const std::string& name : saved) {
        EXPECT_EQ(Difference(ours[name], FileContent(name + ".ffmpeg")), "") << name;
        EXPECT_EQ(Difference(ours[name], FileContent(name + ".pillow")), "") << name;
    }
    // Black and white are 8-bit gray, which every reader takes; two other
    // colours are a map of their own.
    const std::string bilevel = FileContent(TargaFolder.Path("bits1c.tga"));
    // Bytes 1 and 2 are the colour map type and the image type: no map, and type 11, run-length
    // gray. Byte 16 is the pixel depth.
    EXPECT_EQ(bilevel.substr(1, 2), Bytes({0, 11}));
    EXPECT_EQ(bilevel[16], 8);
    const std::string twoColours = FileContent(TargaFolder.Path("redblue1.tga"));
    // redblue1.tga is type 1, colour-mapped and uncompressed, and bytes 5 and 6 give a map of 2
    // entries.
    EXPECT_EQ(twoColours.substr(1, 2), Bytes({1, 1}));
    EXPECT_EQ(twoColours.substr(5, 2), Bytes({2, 0}));
}

TEST_F(TargaFiles, AlphaIsWrittenAtDepth32)
{
    io.LoadFromFile(TargaFolder.Path("magick32.tga"));
    const std::string expected = RgbBytes(*io.Bitmap(), true);
    const std::string path = TargaFolder.Path("ours32.tga");
    // Saved without changing io's parameters after loading magick32.tga, then compared as RGBA in
    // ImageMagick, ffmpeg and pillow.
    io.SaveToFile(path);
    EXPECT_EQ(Difference(UprightMagickRgba(path), expected), "");
    FfmpegAndPillowBytes({path}, true);
    EXPECT_EQ(Difference(FileContent(path + ".ffmpeg"), expected), "");
    EXPECT_EQ(Difference(FileContent(path + ".pillow"), expected), "");
}

TEST_F(TargaFiles, TheImageIdStaysOverRoundTrips)
{
    io.LoadFromFile(TargaFolder.Path("magick24.tga"));
    io.Params().TgaImageId = "hello";
    // Each round saves the ID that the previous load read, so the ID must survive the reader as
    // well as the writer.
    for (int32_t round = 0; round < 3; ++round) {
        io.SaveToFile(TargaFolder.Path("id.tga"));
        io.LoadFromFile(TargaFolder.Path("id.tga"));
        EXPECT_EQ(io.Params().TgaImageId, "hello") << round;
    }
}

class TargaBytes : public FilterTest {
protected:
    // A header of the given type, depth and descriptor, no ID.
    static std::string Header(int type, int depth, int width, int height, int descriptor, int mapType = 0,
                              int mapFirst = 0, int mapLength = 0, int entrySize = 0)
    {
        // Each 16-bit field is split into its low byte, then its high byte. The four origin bytes
        // stay zero.
        return Bytes({0, mapType, type, mapFirst & 255, mapFirst >> 8, mapLength & 255, mapLength >> 8, entrySize, 0, 0,
                      0, 0, width & 255, width >> 8, height & 255, height >> 8, depth, descriptor});
    }

    std::string Rgb(int32_t x, int32_t y)
    {
        const TRGBPixel pixel = bitmap.GetPixel24(x, y);
        return {char(pixel.r), char(pixel.g), char(pixel.b)};
    }

    // Reads and keeps the request's alpha mask.
    bool ReadKeepingMask(const std::string& bytes)
    {
        // The request refers to this stream, so both are kept as members. request is declared
        // later and so is destroyed first.
        stream = std::make_unique<TMemoryStream>();
        FillStream(*stream, bytes);
        aborting = false;
        progress.Aborting = &aborting;
        request = std::make_unique<TQkReadRequest>(*stream, bitmap, params, progress);
        ReadTargaImage(*request);
        // Success is read from the aborting flag that progress points to.
        return !aborting;
    }

    std::unique_ptr<TMemoryStream> stream;
    std::unique_ptr<TQkReadRequest> request;
};

TEST_F(TargaBytes, OriginsPlaceRowsAndColumns)
{
    // 2 x 2, 24 bits: stored pixels A B / C D.
    const std::string pixels = Bytes({1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0});
    // Stored bytes are blue first, so A reads back as 0 0 1. Bit 0x20 puts the first stored row at
    // the top, and bit 0x10 stores each row right to left. With 0x00 the first row is the bottom,
    // so C is at the top left; with 0x10, D is.
    const struct {
        int Descriptor;
        std::string TopLeft, TopRight, BottomLeft;
    } cases[] = {
        {0x00, Bytes({0, 0, 3}), Bytes({0, 0, 4}), Bytes({0, 0, 1})},
        {0x20, Bytes({0, 0, 1}), Bytes({0, 0, 2}), Bytes({0, 0, 3})},
        {0x10, Bytes({0, 0, 4}), Bytes({0, 0, 3}), Bytes({0, 0, 2})},
        {0x30, Bytes({0, 0, 2}), Bytes({0, 0, 1}), Bytes({0, 0, 4})},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ReadWith(ReadTargaImage, Header(2, 24, 2, 2, c.Descriptor) + pixels)) << c.Descriptor;
        EXPECT_EQ(Rgb(0, 0), c.TopLeft) << c.Descriptor;
        EXPECT_EQ(Rgb(1, 0), c.TopRight) << c.Descriptor;
        EXPECT_EQ(Rgb(0, 1), c.BottomLeft) << c.Descriptor;
    }
}

TEST_F(TargaBytes, SixteenBitsAndRunsAcrossRows)
{
    // 5-5-5: red 31, green 1, blue 2, each times 8.
    ASSERT_TRUE(ReadWith(ReadTargaImage, Header(2, 16, 1, 1, 0x20) + Bytes({0x22, 0x7C})));
    // 0x7C22 in bits is 0 11111 00001 00010: red 31 in bits 14 to 10, green 1 in bits 9 to 5, blue
    // 2 in bits 4 to 0.
    EXPECT_EQ(Rgb(0, 0), Bytes({248, 8, 16}));
    // One run of 100 over 60-pixel rows, then a literal of 20.
    std::string runs = Header(10, 24, 60, 2, 0x20) + Bytes({0x80 | 99, 9, 8, 7, 19});
    for (int i = 0; i < 20; ++i)
        runs += Bytes({1, 2, 3});
    ASSERT_TRUE(ReadWith(ReadTargaImage, runs));
    // 0x80 | 99 repeats one pixel 100 times, covering all 60 of row 0 and x 0 to 39 of row 1. The
    // literal count 19 means 20 pixels, which fill x 40 to 59.
    EXPECT_EQ(Rgb(59, 0), Bytes({7, 8, 9}));
    EXPECT_EQ(Rgb(39, 1), Bytes({7, 8, 9}));
    EXPECT_EQ(Rgb(40, 1), Bytes({3, 2, 1}));
}

// A file cut short keeps the rows it holds, and the others are black even
// in a bitmap that held an image of its size.
TEST_F(TargaBytes, ACutFileLeavesTheRowsItMissesBlack)
{
    std::string pixels;
    for (int i = 0; i < 4; ++i)
        pixels += Bytes({1, 2, 3});
    const std::string header = Header(2, 24, 2, 2, 0x20);
    // The full read fills the bitmap first, so black in row 1 after the cut read shows missed rows
    // are cleared, not kept from before.
    ASSERT_TRUE(ReadWith(ReadTargaImage, header + pixels));
    // The 6 bytes are the two pixels of row 0 only.
    EXPECT_FALSE(ReadWith(ReadTargaImage, header + pixels.substr(0, 6)));
    EXPECT_EQ(Rgb(1, 0), Bytes({3, 2, 1}));
    EXPECT_EQ(Rgb(0, 1), Bytes({0, 0, 0}));
}

// Runs that give an eighth of a large image with alpha before the file ends
// take memory for that eighth only, not for an alpha plane made opaque first.
TEST_F(TargaBytes, ACutRunLengthFileTakesMemoryForTheRowsItHolds)
{
    constexpr int Side = 8192;
    std::string runs;
    // 8192 × 8192 / 8 / 128 = 65536 packets. Each 0xFF packet is a run of 128 pixels of blue 1,
    // green 2, red 3, alpha 128.
    for (int run = 0; run < Side * Side / 8 / 128; ++run)
        runs += Bytes({0xFF, 1, 2, 3, 128});
    const TLargestPixelBlock blocks;
    // Descriptor 0x28 means top-down rows and 8 alpha bits.
    EXPECT_FALSE(ReadWith(ReadTargaImage, Header(10, 32, Side, Side, 0x28) + runs));
    // The bound is 8192 × 8192 × 4 / 8 = 32 MiB for the rows given, plus 4 MiB to spare.
    EXPECT_LT(blocks.TouchedBytes(), size_t(Side) * Side * 4 / 8 + (size_t(4) << 20));
}

TEST_F(TargaBytes, ColourMapEntriesPast255AreDropped)
{
    // First index 250, 10 entries: 250..255 kept, the rest read and dropped;
    // the pixel after the map must still be found.
    std::string file = Header(1, 8, 1, 1, 0x20, 1, 250, 10, 24);
    for (int i = 0; i < 10; ++i)
        file += Bytes({i, i, i});
    file += Bytes({255});
    // Entry k sits at index 250 + k, so index 255 is entry 5, stored as 5 5 5.
    ASSERT_TRUE(ReadWith(ReadTargaImage, file));
    EXPECT_EQ(Rgb(0, 0), Bytes({5, 5, 5}));
}

TEST_F(TargaBytes, AlphaAllZeroOrAll255)
{
    for (int alpha : {0, 255}) {
        ASSERT_TRUE(ReadKeepingMask(Header(2, 32, 2, 1, 0x28) + Bytes({1, 2, 3, alpha, 4, 5, 6, alpha})));
        // Alpha that is 255 everywhere leaves a mask; alpha that is 0 everywhere leaves none.
        EXPECT_EQ(request->AlphaMask != nullptr, alpha == 255) << alpha;
    }
}

TEST_F(TargaBytes, ExtensionAreaOrDefaults)
{
    const std::string image = Header(2, 24, 1, 1, 0x20) + Bytes({1, 2, 3});
    ASSERT_TRUE(ReadWith(ReadTargaImage, image));
    // Without an extension area the defaults hold: gamma 2.2, aspect ratio 1, and a date that is a
    // whole number with no time of day.
    EXPECT_DOUBLE_EQ(params.TgaGamma, 2.2);
    EXPECT_DOUBLE_EQ(params.TgaAspectRatio, 1.0);
    EXPECT_EQ(params.TgaDate, double(int64_t(params.TgaDate)));

    // The extension area is 495 bytes, and that size is also stored in its first two bytes.
    std::string area(495, '\0');
    area[0] = char(495 & 255);
    area[1] = char(495 >> 8);
    area.replace(2, 3, "Ann");
    area.replace(367, 12, Bytes({3, 0, 4, 0, 0xD0, 0x07, 5, 0, 6, 0, 7, 0})); // 4 March 2000 05:06:07
    // Bytes 470 to 473 hold the key colour, which is read as the background.
    area.replace(470, 4, Bytes({0, 10, 20, 30}));
    area.replace(478, 4, Bytes({0xF0, 0x55, 0x10, 0x27})); // 22000 / 10000
    const int32_t offset = int32_t(image.size());
    // The footer gives the extension offset (21 here, the header plus one pixel), then a zero
    // developer offset, then the signature.
    const std::string footer = Bytes({offset, 0, 0, 0, 0, 0, 0, 0}) + std::string("TRUEVISION-XFILE.") + '\0';
    ASSERT_TRUE(ReadWith(ReadTargaImage, image + area + footer));
    EXPECT_EQ(params.TgaAuthor, "Ann");
    EXPECT_DOUBLE_EQ(params.TgaGamma, 2.2);
    EXPECT_EQ(params.TgaBackground.r, 10);
    EXPECT_EQ(params.TgaBackground.b, 30);
    // The date is a day count plus a fraction of a day: 5:06:07 is 18367 of 86400 seconds.
    EXPECT_NEAR(params.TgaDate, 36589 + (5 * 3600 + 6 * 60 + 7) / 86400.0, 1e-6);
}

TEST_F(TargaBytes, BadAndShortFiles)
{
    // Depth 4, 1-bit runs, image type 5 and a 65535 by 65535 size are refused. The 4 by 4 image at
    // 24 bits needs 48 pixel bytes and gets 6.
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"depth 4", Header(1, 4, 2, 2, 0)},
        {"1-bit runs", Header(11, 1, 8, 1, 0) + Bytes({0x80, 0xFF})},
        {"type 5", Header(5, 24, 1, 1, 0) + Bytes({1, 2, 3})},
        {"huge", Header(2, 24, 65535, 65535, 0)},
        {"short pixels", Header(2, 24, 4, 4, 0x20) + Bytes({1, 2, 3, 4, 5, 6})},
    };
    // Afterwards the bitmap holds the last case, whose two pixels fill x 0 and 1 of row 0, so 4 5
    // 6 reads back as 6 5 4.
    for (const auto& c : cases)
        EXPECT_FALSE(ReadWith(ReadTargaImage, c.Bytes)) << c.Name;
    // The rows read before the end stay.
    EXPECT_EQ(Rgb(1, 0), Bytes({6, 5, 4}));
}

TEST_F(TargaBytes, WriterLayout)
{
    bitmap.Allocate(200, 1, qk24RGB);
    bitmap.Fill(0);
    params.SamplesPerPixel = 3;
    params.BitsPerSample = 8;
    params.TgaCompressed = true;
    params.TgaGamma = 2.2;
    const std::string file = WriteWith(WriteTargaImage);
    // 18 header bytes, one ID byte, 8 bytes of packets, the 495-byte extension area and the
    // 26-byte footer make at least 548 bytes, which keeps the substr calls below in range.
    ASSERT_GE(file.size(), size_t(18 + 1 + 8 + 495 + 26));
    // Type 10 is run-length true colour, at depth 24, with descriptor 0x20 for top-down rows.
    EXPECT_EQ(file[2], 10);
    EXPECT_EQ(file[16], 24);
    EXPECT_EQ(file[17], 0x20);
    // Header, a one-byte ID, then 128 + 72 as two run packets.
    EXPECT_EQ(file.substr(19, 8), Bytes({0x80 | 127, 0, 0, 0, 0x80 | 71, 0, 0, 0}));
    const std::string area = file.substr(27, 495);
    EXPECT_EQ(area.substr(0, 2), Bytes({495 & 255, 495 >> 8}));
    EXPECT_EQ(area.substr(478, 4), Bytes({0xF0, 0x55, 0x10, 0x27}));
    // The footer's first 4 bytes point to the extension area at offset 27, right after the two
    // packets.
    EXPECT_EQ(file.substr(file.size() - 26, 4), Bytes({27, 0, 0, 0}));
    EXPECT_EQ(file.substr(file.size() - 18), std::string("TRUEVISION-XFILE.") + '\0');
}

TEST_F(TargaBytes, ProbeAndDetection)
{
    TMemoryStream good;
    FillStream(good, Header(2, 24, 1, 1, 0) + Bytes({1, 2, 3}));
    EXPECT_TRUE(IsTgaStream(good));
    // The probe leaves the stream where it started.
    EXPECT_EQ(good.Position(), 0);
    EXPECT_EQ(DetectStreamFormat(good), ioTGA);
    TMemoryStream bad;
    // The same header with width 0 fails the probe.
    FillStream(bad, Header(2, 24, 0, 1, 0) + Bytes({1, 2, 3}));
    EXPECT_FALSE(IsTgaStream(bad));
}
