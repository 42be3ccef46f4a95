#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "imaging/core/QkView.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkFileStreams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/psd/QkPsd.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace {

// Photoshop files written by ImageMagick into the build tree.
const TSuiteFolder PsdFolder("psd-files");

// ImageMagick's 8-bit samples, or the high bytes of its 16-bit ones (the
// reader keeps the high byte when it reduces the depth).
std::string MagickRgbaHighBytes(const std::string& path, bool sixteen = false)
{
    if (!sixteen)
        return CommandOutput("convert '" + path + "' -depth 8 rgba:-");
    const std::string words = CommandOutput("convert '" + path + "' -depth 16 -endian MSB rgba:-");
    std::string high;
    for (size_t i = 0; i < words.size(); i += 2)
        high.push_back(words[i]);
    return high;
}

// 16-bit samples, red, green, blue, big-endian, as ImageMagick's rgb:.
std::string Rgb48Bytes(TQkBitmap& bitmap)
{
    std::string bytes;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* line = bitmap.GetScanline(y);
        for (int32_t x = 0; x < bitmap.GetWidth() * 3; ++x)
            bytes += {char(line[2 * x + 1]), char(line[2 * x])};
    }
    return bytes;
}

} // namespace

class PsdFiles : public FormatsTest {
protected:
    static void SetUpTestSuite()
    {
        const std::string f = PsdFolder.Name + "/";
        const std::string alpha = " -alpha set -channel A -fx 'j/h' +channel ";
        const std::string softAlpha = " -alpha set -channel A -fx 'i/(w-1)' +channel ";
        const std::string grayProfile = " -profile /usr/share/color/icc/Gray-CIE_L.icc ";
        MakeFiles(PsdFolder.Name,
                  {
                      "convert -size 37x23 gradient:red-blue -swirl 90 -depth 8 " + f + "colour.ppm",
                      "convert " + f + "colour.ppm -compress None " + f + "rgb-none.psd",
                      "convert " + f + "colour.ppm -compress RLE " + f + "rgb-rle.psd",
                      "convert " + f + "colour.ppm -compress Zip " + f + "rgb-zip.psd",
                      "convert " + f + "colour.ppm" + alpha + "-depth 8 -compress Zip " + f + "rgba-zip.psd",
                      "convert " + f + "colour.ppm" + alpha + "-depth 8 -compress RLE " + f + "rgba-rle.psd",
                      "convert -size 37x23 gradient:red-blue -swirl 90 -depth 16 " + f + "rgb16.psd",
                      "convert -size 37x23 gradient:red-blue -swirl 90" + alpha + "-depth 16 -compress Zip " + f +
                          "rgba16-zip.psd",
                      "convert " + f + "colour.ppm -colorspace gray " + f + "gray.psd",
                      "convert " + f + "colour.ppm -colorspace gray" + alpha + "-compress Zip " + f + "graya.psd",
                      "convert " + f + "colour.ppm -colorspace cmyk " + f + "cmyk.psd",
                      "convert " + f + "colour.ppm -colors 12 -depth 8 " + f + "few.ppm",
                      "convert " + f + "few.ppm -type palette " + f + "indexed.psd",
                      "convert -size 30x20 xc:'#ffeedd' \\( -size 10x8 xc:red -repage +5+3 \\) \\( " + f +
                          "colour.ppm -repage +12+4" + alpha + "\\) -depth 8 " + f + "layered.psd",
                      "convert -size 30x20 xc:'#ffeedd' \\( -size 10x8 xc:red -repage +5+3 \\) \\( " + f +
                          "colour.ppm -repage -3+9" + alpha + "\\) -depth 8 -compress Zip " + f + "layered-zip.psd",
                      // Transparency of every kind: soft alpha from transparent
                      // at the left edge to opaque at the right, in colour, gray
                      // and 16-bit colour, a TIFF and an icon of it, a GIF's
                      // transparent entry and a palette PNG of partial alphas.
                      "convert " + f + "colour.ppm" + softAlpha + "-depth 8 " + f + "soft.png",
                      "convert " + f + "colour.ppm -colorspace gray" + softAlpha + "-depth 8 " + f + "softgray.png",
                      "convert " + f + "soft.png -depth 16 " + f + "soft16.png",
                      // Gray documents with a profile, whose header counts
                      // three colour channels where the data holds one.
                      "convert " + f + "colour.ppm -colorspace gray" + grayProfile + f + "gray-profile.psd",
                      "convert " + f + "softgray.png" + grayProfile + f + "graya-profile.psd",
                      "convert " + f + "softgray.png" + grayProfile + "-depth 16 " + f + "graya16-profile.psd",
                      "convert " + f + "softgray.png" + grayProfile + "-compress None " + f + "graya-profile-raw.psd",
                      "/usr/bin/python3 -c 'from PIL import Image; Image.open(\"" + f + "soft.png\").save(\"" + f +
                          "soft.tif\")'",
                      "convert " + f + "soft.png -resize 32x32! " + f + "soft.ico",
                      "convert -size 4x4 xc:red xc:lime xc:blue xc:none +append " + f + "transparent.gif",
                      "/usr/bin/python3 -c 'from PIL import Image; image = Image.new(\"P\", (20, 4)); "
                      "image.putpalette(sum([[i * 12, 255 - i * 12, 100] for i in range(20)], [])); "
                      "image.putdata([i % 20 for i in range(80)]); image.save(\"" +
                          f + "translucent.png\", transparency=bytes(i * 13 + 8 for i in range(20)))'",
                  });
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(PsdFolder.Name); }
};

// ImageMagick composes the merged image of a document with transparency
// differently from what the file stores, so those documents are compared
// with their single layer, which holds the same pixels; its indexed
// documents it cannot read back, so those are compared with their source.
TEST_F(PsdFiles, MergedImageEqualsImageMagicks)
{
    const struct {
        const char* Name;
        std::string Oracle;
        bool Sixteen;
    } cases[] = {
        {"rgb-none.psd", "rgb-none.psd[0]", false},
        {"rgb-rle.psd", "rgb-rle.psd[0]", false},
        {"rgb-zip.psd", "rgb-zip.psd[0]", false},
        {"rgba-zip.psd", "rgba-zip.psd[1]", false},
        {"rgba-rle.psd", "rgba-rle.psd[1]", false},
        {"rgb16.psd", "rgb16.psd[0]", true},
        {"gray.psd", "gray.psd[0]", false},
        {"graya.psd", "graya.psd[1]", false},
        {"indexed.psd", "few.ppm", false},
        {"layered.psd", "layered.psd[0]", false},
        {"layered-zip.psd", "layered-zip.psd[0]", false},
    };
    TBrelvixIO io(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream;
        FillStream(stream, FileContent(PsdFolder.Path(c.Name)));
        EXPECT_EQ(DetectStreamFormat(stream), ioPSD);
        io.LoadFromFile(PsdFolder.Path(c.Name));
        ASSERT_FALSE(io.Aborting());
        EXPECT_EQ(io.Params().FileType, ioPSD);
        EXPECT_EQ(Difference(RgbBytes(*io.Bitmap(), true), MagickRgbaHighBytes(PsdFolder.Path(c.Oracle), c.Sixteen)),
                  "");
    }
}

// ImageMagick writes a gray document with a profile with a header that
// counts three colour channels, beside its alpha, and the data of one. It
// reads as the gray levels and alpha of the picture it was made from, as
// ImageMagick reads its compressed ones (its raw ones it reads with other
// grays); clear pixels' gray is left out. The samples per pixel are those
// the data holds, so that a save keeps the gray and its profile.
TEST_F(PsdFiles, GrayDocumentsWithAProfileReadAsTheirSource)
{
    const auto visible = [](std::string graya) {
        for (size_t at = 0; at + 1 < graya.size(); at += 2)
            if (graya[at + 1] == 0)
                graya[at] = 0;
        return graya;
    };
    TBrelvixIO io(nullptr);
    io.Params().NativePixelFormat = true;
    const struct {
        const char* Name;
        const char* Source;
        int32_t Samples;
    } cases[] = {
        {"gray-profile.psd", "gray.psd[0]", 1},
        {"graya-profile.psd", "softgray.png", 2},
        {"graya16-profile.psd", "softgray.png", 2},
        {"graya-profile-raw.psd", "softgray.png", 2},
    };
    for (const auto& [name, source, samples] : cases) {
        SCOPED_TRACE(name);
        io.LoadFromFile(PsdFolder.Path(name));
        ASSERT_FALSE(io.Aborting());
        EXPECT_EQ(io.Params().SamplesPerPixel, samples);
        TQkBitmap& bitmap = *io.Bitmap();
        std::string ours;
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
                ours += {char(bitmap.GetPixelRGB(x, y).r), char(bitmap.GetAlpha(x, y))};
        EXPECT_EQ(Difference(visible(ours),
                             visible(CommandOutput("convert '" + PsdFolder.Path(source) + "' -depth 8 graya:-"))),
                  "");
    }
}

// A writer leaves out an alpha channel marked opaque and keeps any other:
// the single layer's alpha that an opaque document takes is marked so.
TEST_F(PsdFiles, AlphaIsMarkedOpaqueOnlyWhereEveryPixelIs)
{
    TBrelvixIO io(nullptr);
    for (const auto& [name, opaque] :
         {std::pair{"gray.psd", true}, {"rgb16.psd", true}, {"graya.psd", false}, {"rgba-rle.psd", false}}) {
        io.LoadFromFile(PsdFolder.Path(name));
        ASSERT_FALSE(io.Aborting()) << name;
        TQkBitmap& bitmap = *io.Bitmap();
        EXPECT_EQ(!bitmap.HasAlphaChannel() || bitmap.GetAlphaChannel()->Full(), opaque) << name;
    }
}

TEST_F(PsdFiles, NativeFormatsKeepTheStoredSamples)
{
    TBrelvixIO io(nullptr);
    io.Params().NativePixelFormat = true;
    io.LoadFromFile(PsdFolder.Path("rgb16.psd"));
    ASSERT_EQ(io.Bitmap()->GetPixelFormat(), qkRGB48);
    EXPECT_EQ(Difference(Rgb48Bytes(*io.Bitmap()),
                         CommandOutput("convert " + PsdFolder.Path("rgb16.psd[0]") + " -endian MSB rgb:-")),
              "");
    io.LoadFromFile(PsdFolder.Path("cmyk.psd"));
    ASSERT_EQ(io.Bitmap()->GetPixelFormat(), qkCMYK);
    const std::string cmyk = CommandOutput("convert " + PsdFolder.Path("cmyk.psd[0]") + " -depth 8 cmyk:-");
    std::string ours;
    for (int32_t y = 0; y < io.Bitmap()->GetHeight(); ++y)
        for (int32_t i = 0; i < io.Bitmap()->GetWidth() * 4; ++i)
            ours.push_back(char(255 - io.Bitmap()->GetScanline(y)[i]));
    EXPECT_EQ(Difference(ours, cmyk), "");
    io.Params().NativePixelFormat = false;
    io.LoadFromFile(PsdFolder.Path("rgb16.psd"));
    EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk24RGB);
}

TEST_F(PsdFiles, EachLayerEqualsImageMagicksAtItsOffset)
{
    for (const char* name : {"layered.psd", "layered-zip.psd", "rgba16-zip.psd"}) {
        SCOPED_TRACE(name);
        TMemoryStream stream;
        FillStream(stream, FileContent(PsdFolder.Path(name)));
        TQkBitmap bitmap;
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborting = false;
        TQkFilterProgress progress;
        progress.Aborting = &aborting;
        TQkReadRequest request(stream, bitmap, params, progress);
        TQkLayerList layers;
        ReadPsdImage(request, true, &layers);
        ASSERT_FALSE(aborting);
        EXPECT_TRUE(bitmap.IsEmpty());
        const std::string count = CommandOutput("identify " + PsdFolder.Path(name) + " | wc -l");
        ASSERT_EQ(layers.size() + 1, size_t(std::stoi(count)));
        for (size_t i = 0; i < layers.size(); ++i) {
            const std::string layer = PsdFolder.Path(name) + "[" + std::to_string(i + 1) + "]";
            EXPECT_EQ(CommandOutput("identify -format '%X%Y' '" + layer + "'"),
                      (layers[i]->PosX() < 0 ? "" : "+") + std::to_string(layers[i]->PosX()) + "+" +
                          std::to_string(layers[i]->PosY()));
            const std::string rgba = MagickRgbaHighBytes(layer, params.BitsPerSample == 16);
            EXPECT_EQ(Difference(RgbBytes(*layers[i]->Bitmap(), true), rgba), "") << i;
            // The renderer takes an alpha channel marked full for opaque.
            bool opaque = true;
            for (size_t at = 3; at < rgba.size(); at += 4)
                opaque &= uint8_t(rgba[at]) == 255;
            TQkBitmap& layerBitmap = *layers[i]->Bitmap();
            EXPECT_EQ(!layerBitmap.HasAlphaChannel() || layerBitmap.GetAlphaChannel()->Full(), opaque) << i;
        }
    }
}

// ImageMagick reads what we write: the merged image, and each layer at its
// offset with its alpha channel.
TEST_F(PsdFiles, ImageMagickReadsOurFilesBack)
{
    TMemoryStream source;
    FillStream(source, FileContent(PsdFolder.Path("layered.psd")));
    TQkBitmap merged;
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    TQkReadRequest read(source, merged, params, progress);
    TQkLayerList layers;
    ReadPsdImage(read, false, &layers);
    source.SetPosition(0);
    TQkBitmap unused;
    TQkReadRequest readLayers(source, unused, params, progress);
    ReadPsdImage(readLayers, true, &layers);
    ASSERT_EQ(layers.size(), 2u);
    const std::string written = PsdFolder.Path("ours-layered.psd");
    {
        TQkWideFileStream file(written, fmCreate);
        TQkWriteRequest write{file, merged, params, progress};
        WritePsdImage(write, layers);
    }
    ASSERT_FALSE(aborting);
    EXPECT_EQ(CommandOutput("identify -format '%W%H%X%Y,' " + written),
              CommandOutput("identify -format '%W%H%X%Y,' " + PsdFolder.Path("layered.psd")));
    EXPECT_EQ(Difference(MagickRgbaHighBytes(written + "[0]"), MagickRgbaHighBytes(PsdFolder.Path("layered.psd[0]"))),
              "");
    for (size_t i = 0; i < layers.size(); ++i)
        EXPECT_EQ(Difference(MagickRgbaHighBytes(written + "[" + std::to_string(i + 1) + "]"),
                             RgbBytes(*layers[i]->Bitmap(), true)),
                  "")
            << i;

    TBrelvixIO io(nullptr);
    io.LoadFromFile(PsdFolder.Path("colour.ppm"));
    io.SaveToFile(PsdFolder.Path("ours.psd"));
    ASSERT_FALSE(io.Aborting());
    EXPECT_EQ(
        Difference(MagickRgbaHighBytes(PsdFolder.Path("ours.psd")), MagickRgbaHighBytes(PsdFolder.Path("colour.ppm"))),
        "");
    io.LoadFromFile(PsdFolder.Path("ours.psd"));
    EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), MagickRgb(PsdFolder.Path("colour.ppm"))), "");
}

namespace {

// Empty when ImageMagick's merged image of a document has the alpha of
// `expected` and, where that is opaque, its colours: it takes the colours
// of a document with transparency as blended with white, as Photoshop
// stores them.
std::string MergedDiffers(const std::string& merged, const std::string& expected)
{
    if (merged.size() != expected.size())
        return Difference(merged, expected);
    for (size_t at = 0; at < expected.size(); at += 4) {
        const bool opaque = uint8_t(expected[at + 3]) == 255;
        if (merged[at + 3] != expected[at + 3] || (opaque && merged.compare(at, 3, expected, at, 3) != 0))
            return "pixel " + std::to_string(at / 4);
    }
    return {};
}

} // namespace

// A transparent image saved as a document keeps its colours and its alpha
// in ImageMagick's reading of its layer and merged image, in pillow's
// reading of the merged image (pillow reads no 16-bit document) and in
// ours, loaded as colour and in its own pixel format.
TEST_F(PsdFiles, TransparentImagesKeepTheirColoursAndAlpha)
{
    TBrelvixIO io(nullptr);
    const std::string saved = PsdFolder.Path("saved.psd");
    for (const char* source :
         {"soft.png", "softgray.png", "soft16.png", "soft.tif", "soft.ico", "transparent.gif", "translucent.png"}) {
        const std::string expected = MagickRgbaHighBytes(PsdFolder.Path(source));
        for (const bool native : {false, true}) {
            SCOPED_TRACE(std::string(source) + (native ? " native" : ""));
            io.Params().NativePixelFormat = native;
            io.LoadFromFile(PsdFolder.Path(source));
            ASSERT_FALSE(io.Aborting());
            io.SaveToFile(saved);
            ASSERT_FALSE(io.Aborting());
            const bool sixteen = CommandOutput("identify -format %z " + saved + "[0]") == "16";
            EXPECT_EQ(Difference(MagickRgbaHighBytes(saved + "[1]", sixteen), expected), "");
            EXPECT_EQ(MergedDiffers(MagickRgbaHighBytes(saved + "[0]", sixteen), expected), "");
            if (!sixteen) {
                EXPECT_EQ(Difference(CommandOutput("/usr/bin/python3 -c 'import sys; from PIL import Image; "
                                                   "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGBA\")"
                                                   ".tobytes())' " +
                                                   saved),
                                     expected),
                          "");
            }
            io.Params().NativePixelFormat = false;
            io.LoadFromFile(saved);
            ASSERT_FALSE(io.Aborting());
            EXPECT_EQ(Difference(RgbBytes(*io.Bitmap(), true), expected), "");
        }
    }
}
