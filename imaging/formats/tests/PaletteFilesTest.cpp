// Transparent palette images, low-depth grays and masked icons through the
// readers that deliver them and every writer, against ImageMagick's and
// pillow's view of the files: what shows keeps its colour, and where the
// format holds transparency, its alpha.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/formats/tests/SavedFilesSupport.h"

namespace {

const TSuiteFolder PaletteFolder("palette-files");

const char* const EveryWriter[] = {"gif", "png", "tif", "tga", "bmp", "pcx", "ico", "psd", "ppm"};

// An icon below 32 bits shows, through its mask, the pixels at least half
// opaque, as a GIF file's transparent index does.
TAlphaKept AlphaKeptBy(const std::string& writer)
{
    if (writer == "png" || writer == "tif" || writer == "tga" || writer == "psd")
        return TAlphaKept::Whole;
    if (writer == "gif" || writer == "ico")
        return TAlphaKept::Index;
    return TAlphaKept::None;
}

// Empty when the saved pixels show what the source's show, with the alpha
// the format keeps; else the first pixel that differs. Both are red, green,
// blue and alpha bytes.
std::string VisibleDifference(const std::string& source, const std::string& saved, TAlphaKept kept)
{
    if (source.size() != saved.size())
        return "sizes " + std::to_string(source.size()) + "/" + std::to_string(saved.size());
    for (size_t at = 0; at < source.size(); at += 4) {
        const auto alpha = uint8_t(source[at + 3]);
        if ((Shows(alpha, kept) && source.compare(at, 3, saved, at, 3) != 0) ||
            uint8_t(saved[at + 3]) != KeptAlpha(alpha, kept))
            return "pixel " + std::to_string(at / 4);
    }
    return {};
}

} // namespace

class PaletteFiles : public SavedFilesTest {
protected:
    PaletteFiles() : SavedFilesTest(PaletteFolder) {}

    static void SetUpTestSuite()
    {
        const std::string f = PaletteFolder.Name + "/";
        const std::string python = "/usr/bin/python3 -c 'from PIL import Image; ";
        const std::string punchHole = "/usr/bin/python3 " + std::string(TEST_SOURCE_DIR) + "/ico/punch_hole.py ";
        MakeFiles(PaletteFolder.Name,
                  {
                      // Red, lime, blue and a transparent square.
                      "convert -size 4x4 xc:red xc:lime xc:blue xc:none +append " + f + "rgb.gif",
                      // Red and blue beside white made transparent, and red
                      // beside transparent lime in a table of two entries.
                      "convert -size 5x3 xc:red xc:blue xc:white +append " + f + "rbw.gif",
                      "gifsicle --no-warnings --transparent '#FFFFFF' " + f + "rbw.gif > " + f + "gifsicle.gif",
                      "convert -size 6x2 xc:red xc:lime -append " + f + "rl.gif",
                      "gifsicle --no-warnings --transparent '#00FF00' " + f + "rl.gif > " + f + "gifsicle-one.gif",
                      // Three colours and a transparent fourth of a four-entry
                      // palette.
                      python +
                          "image = Image.new(\"P\", (8, 4)); "
                          "image.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9]); "
                          "image.putdata([i % 4 for i in range(32)]); "
                          "image.save(\"" +
                          f + "pillow.gif\", transparency=3)'",
                      // Gray ramps of 2 and 4 bits, and a one-layer bilevel
                      // Photoshop file.
                      "pgmramp -lr 4 2 | pamdepth 3 | pnmtopng > " + f + "gray2.png",
                      "pgmramp -lr 16 2 | pamdepth 15 | pnmtopng > " + f + "gray4.png",
                      "convert -size 8x8 pattern:checkerboard -monochrome -depth 1 " + f + "bilevel.psd",
                      // A red and blue icon and cursor with a hole through both
                      // colours, and 4- and 8-bit icons of four colours with one.
                      "convert -size 12x4 xc:red xc:blue -append " + f + "redblue.png",
                      "icotool -c -b 1 -o " + f + "masked.ico " + f + "redblue.png",
                      punchHole + f + "masked.ico 3 2 4 4",
                      "icotool -c --cursor -X 1 -Y 1 -b 1 -o " + f + "masked.cur " + f + "redblue.png",
                      punchHole + f + "masked.cur 3 2 4 4",
                      "convert -size 4x8 xc:red xc:lime xc:blue xc:yellow +append -region 4x4+3+2 -alpha transparent "
                      "+region PNG32:" +
                          f + "four.png",
                      "icotool -c -b 4 -o " + f + "masked4.ico " + f + "four.png",
                      "icotool -c -b 8 -o " + f + "masked8.ico " + f + "four.png",
                      // A one-bit palette whose first entry is transparent, and
                      // twenty entries of as many alphas.
                      python +
                          "image = Image.new(\"P\", (8, 2)); image.putpalette([255, 0, 0, 0, 0, 255]); "
                          "image.putdata([i % 3 % 2 for i in range(16)]); "
                          "image.save(\"" +
                          f + "one-bit.png\", bits=1, transparency=0)'",
                      python +
                          "image = Image.new(\"P\", (20, 4)); "
                          "image.putpalette(sum([[i * 12, 255 - i * 12, 100] for i in range(20)], [])); "
                          "image.putdata([i % 20 for i in range(80)]); "
                          "image.save(\"" +
                          f + "translucent.png\", transparency=bytes(i * 13 + 8 for i in range(20)))'",
                  });
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(PaletteFolder.Name); }

    // The source saved by every writer shows what ImageMagick reads in it.
    void ExpectEveryWriterKeepsWhatShows(const std::string& source, bool native)
    {
        SCOPED_TRACE(source + (native ? " native" : ""));
        const std::string expected = SavedPixels(PaletteFolder.Path(source), true);
        io.SetNativePixelFormat(native);
        for (const std::string writer : EveryWriter) {
            // A palette image is an indexed Photoshop file, of which
            // ImageMagick reads none, its own included.
            if (native && writer == "psd")
                continue;
            Load(source);
            EXPECT_EQ(VisibleDifference(expected, SavedPixels(Save(writer), true), AlphaKeptBy(writer)), "") << writer;
        }
    }
};

// The colour under the transparent pixels takes no entry, so the colours
// that show keep theirs beside the transparent one.
TEST_F(PaletteFiles, TransparentGifsKeepTheirColours)
{
    for (const char* source : {"rgb.gif", "gifsicle.gif", "gifsicle-one.gif", "pillow.gif"})
        for (bool native : {false, true})
            ExpectEveryWriterKeepsWhatShows(source, native);
    Load("rgb.gif");
    ReadParams(Save("gif"));
    EXPECT_EQ(written.Params().BitsPerSample, 2);
    EXPECT_TRUE(written.Params().GifTransparent);
}

// A gray ramp runs from black to white, and a bilevel image stays black
// and white.
TEST_F(PaletteFiles, GraysKeepTheirLevels)
{
    for (const char* source : {"gray2.png", "gray4.png", "bilevel.psd"})
        ExpectEveryWriterKeepsWhatShows(source, false);
}

// The colour under an icon's mask is no third colour.
TEST_F(PaletteFiles, MaskedIconsKeepTheirColours)
{
    for (const char* source : {"masked.ico", "masked.cur", "masked4.ico", "masked8.ico"})
        ExpectEveryWriterKeepsWhatShows(source, false);
    for (const char* source : {"masked.ico", "masked.cur"}) {
        Load(source);
        ReadParams(Save("bmp"));
        EXPECT_EQ(written.Params().BitsPerSample, 1) << source;
    }
}

// A palette PNG keeps each entry's alpha, partial ones too, at the depth it
// had.
TEST_F(PaletteFiles, PalettePngsKeepTheirTransparency)
{
    for (const char* source : {"one-bit.png", "translucent.png"}) {
        for (bool native : {false, true})
            ExpectEveryWriterKeepsWhatShows(source, native);
        Load(source);
        const int32_t depth = io.Params().BitsPerSample;
        ReadParams(Save("png"));
        EXPECT_EQ(written.Params().SamplesPerPixel, 1) << source;
        EXPECT_EQ(written.Params().BitsPerSample, depth) << source;
    }
}
