// Images of two colours through the readers that deliver them and every
// writer, against ImageMagick's view of the files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/formats/tests/SavedFilesSupport.h"

namespace {

const TSuiteFolder TwoColourFolder("two-colour-files");

// Every writer that can hold a palette, or the image's colours.
const char* const Writers[] = {"png", "tif", "gif", "bmp", "pcx", "dcx", "psd", "tga", "ico", "ppm"};
// The writers whose format has a one-bit palette.
const char* const OneBitWriters[] = {"png", "tif", "gif", "bmp", "ico"};

const TRGBPixel BlackEntry{0, 0, 0};
const TRGBPixel WhiteEntry{255, 255, 255};
const TRGBPixel RedEntry{0, 0, 255};
const TRGBPixel BlueEntry{255, 0, 0};

std::string ComposedRgb(const std::string& path, int32_t index)
{
    return CommandOutput("convert '" + path + "' -coalesce \\( -clone " + std::to_string(index) +
                         " \\) -delete 0--2 +repage -depth 8 rgb:-");
}

bool SamePalette(const std::vector<TRGBPixel>& palette, const std::vector<TRGBPixel>& expected)
{
    return std::ranges::equal(palette, expected, SameRGBPixel);
}

} // namespace

class TwoColourFiles : public SavedFilesTest {
protected:
    TwoColourFiles() : SavedFilesTest(TwoColourFolder) {}

    static void SetUpTestSuite()
    {
        const std::string f = TwoColourFolder.Name + "/";
        MakeFiles(TwoColourFolder.Name,
                  {
                      "convert -size 12x7 xc:red xc:blue -append " + f + "redblue.gif",
                      "convert " + f + "redblue.gif -type palette bmp3:" + f + "redblue.bmp",
                      "convert " + f + "redblue.gif -type palette -depth 1 " + f + "redblue.tif",
                      "tiffcp -c g4 " + f + "redblue.tif " + f + "redblue-g4.tif",
                      "convert " + f + "redblue.gif " + f + "redblue.png",
                      "icotool -c -b 1 -o " + f + "redblue.ico " + f + "redblue.png",
                      "icotool -c --cursor -X 3 -Y 2 -b 1 -o " + f + "redblue.cur " + f + "redblue.png",
                      // A red screen, then a blue and a lime square, each with a
                      // two-colour table of its own.
                      "convert -size 20x20 xc:red " + f + "red.gif",
                      "convert -size 6x6 xc:blue " + f + "blue.gif",
                      "convert -size 6x6 xc:lime " + f + "lime.gif",
                      "convert " + f + "red.gif -page +2+2 " + f + "blue.gif -page +10+10 " + f + "lime.gif " + f +
                          "three.gif",
                      "pbmmake -gray 9 5 | pamtogif > " + f + "bilevel.gif",
                      "convert " + f + "bilevel.gif bmp3:" + f + "bilevel.bmp",
                      "pbmmake -gray 9 5 | pnmtotiff > " + f + "bilevel.tif",
                      "convert " + f + "bilevel.gif " + f + "bilevel.png",
                      "icotool -c -b 1 -o " + f + "bilevel.ico " + f + "bilevel.png",
                      "gifsicle --no-warnings " + f + "bilevel.gif --position 3,1 " + f + "bilevel.gif > " + f +
                          "bilevel-animation.gif",
                  });
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(TwoColourFolder.Name); }
};

// A red and blue image keeps its colours, in the palette format too: a
// one-bit palette of them where the format has one.
TEST_F(TwoColourFiles, KeepTheirColoursInEveryWriter)
{
    const std::string expected = MagickRgb(TwoColourFolder.Path("redblue.gif"));
    const std::pair<const char*, bool> sources[] = {
        {"redblue.gif", false}, {"redblue.gif", true},  {"redblue.bmp", false},
        {"redblue.bmp", true},  {"redblue.tif", false}, {"redblue-g4.tif", false},
        {"redblue.ico", false}, {"redblue.ico", true},  {"redblue.cur", false}};
    for (const auto& [source, native] : sources) {
        SCOPED_TRACE(std::string(source) + (native ? " native" : ""));
        io.SetNativePixelFormat(native);
        Load(source);
        EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), expected), "");
        EXPECT_EQ(io.Params().BitsPerSample, 1);
        EXPECT_EQ(io.Params().SamplesPerPixel, 1);
        for (const std::string writer : Writers) {
            // A palette image (a native load, or a page of two colours)
            // is an indexed Photoshop file, of which ImageMagick reads
            // none, its own included.
            Load(source);
            if (io.Bitmap()->GetPixelFormat() == qk8p && writer == "psd")
                continue;
            EXPECT_EQ(Difference(SavedPixels(Save(writer)), expected), "") << writer;
        }
        for (const std::string writer : OneBitWriters) {
            Load(source);
            ReadParams(Save(writer));
            EXPECT_EQ(written.Params().BitsPerSample, 1) << writer;
            EXPECT_TRUE(SamePalette(written.Params().ColorMap, {BlueEntry, RedEntry})) << writer;
        }
    }
}

// Frames with two-colour tables of their own compose to three colours, which
// the parameters describe, so that no writer narrows them to one bit.
TEST_F(TwoColourFiles, ComposedFrameKeepsItsThreeColours)
{
    const std::string expected = ComposedRgb(TwoColourFolder.Path("three.gif"), 2);
    Load("three.gif", 2);
    EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), expected), "");
    EXPECT_EQ(io.Params().BitsPerSample, 8);
    EXPECT_EQ(io.Params().ColorMapCount, 3);
    for (const char* writer : Writers) {
        Load("three.gif", 2);
        EXPECT_EQ(Difference(SavedPixels(Save(writer)), expected), "") << writer;
    }
}

// Black and white stays one bit of black and white, read and written.
TEST_F(TwoColourFiles, BlackAndWhiteStaysBilevel)
{
    const std::string expected = MagickRgb(TwoColourFolder.Path("bilevel.gif"));
    for (const char* source : {"bilevel.gif", "bilevel.bmp", "bilevel.tif", "bilevel.ico"}) {
        SCOPED_TRACE(source);
        Load(source);
        EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk1g);
        EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), expected), "");
        for (const char* writer : {"png", "tif", "gif", "bmp", "pcx", "ico", "pbm"}) {
            Load(source);
            const std::string path = Save(writer);
            EXPECT_EQ(Difference(SavedPixels(path), expected), "") << writer;
            ReadParams(path);
            EXPECT_EQ(written.Params().BitsPerSample, 1) << writer;
            const std::vector<TRGBPixel>& palette = written.Params().ColorMap;
            EXPECT_TRUE(palette.empty() || SamePalette(palette, {BlackEntry, WhiteEntry})) << writer;
        }
    }
    Load("bilevel-animation.gif", 1);
    EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk1g);
    EXPECT_EQ(io.Params().BitsPerSample, 1);
    EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), ComposedRgb(TwoColourFolder.Path("bilevel-animation.gif"), 1)), "");
}
