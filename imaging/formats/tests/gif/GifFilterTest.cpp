#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/gif/GifLzw.h"
#include "imaging/formats/gif/QkGif.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/bmp/BmpTestFiles.h"
#include "imaging/formats/tests/gif/GifTestFiles.h"

namespace {

const TSuiteFolder GifFolder("gif-files");
const std::string GoImageTestData = "/usr/share/go-1.19/src/image/testdata/";
const std::string SdlPalette = "/usr/libexec/installed-tests/SDL2_image/palette.gif";

std::string MagickFrame(const std::string& path, int32_t index)
{
    return CommandOutput("convert '" + path + "[" + std::to_string(index) + "]' +repage -depth 8 rgba:-");
}

// The frame as an animation shows it: ImageMagick's coalesced frame.
std::string MagickComposedFrame(const std::string& path, int32_t index)
{
    return CommandOutput("convert '" + path + "' -coalesce \\( -clone " + std::to_string(index) +
                         " \\) -delete 0--2 +repage -depth 8 rgba:-");
}

// Empty when composed "rgba:" bytes agree, else the first pixel that does
// not. The canvas starts as the background colour with alpha 0 and a frame
// disposed to the background goes back to it; ImageMagick shows the first
// opaque and the second transparent in a colour of its own. So colours must
// agree where ImageMagick's pixel shows, and ours must be clear where its is.
std::string ComposedDifference(const std::string& ours, const std::string& theirs)
{
    if (ours.size() != theirs.size())
        return "sizes " + std::to_string(ours.size()) + "/" + std::to_string(theirs.size());
    for (size_t i = 0; i < ours.size(); i += 4) {
        const bool shows = theirs[i + 3] != 0;
        if (shows ? ours.compare(i, 3, theirs, i, 3) != 0 : ours[i + 3] != 0)
            return "first difference at pixel " + std::to_string(i / 4);
    }
    return {};
}

// A frame's placement and timing as giftext prints them: each graphic control
// block's fields come before the image they apply to.
struct TGiftextFrame {
    int32_t X = 0, Y = 0, Delay = 0, Disposal = 0;
    bool Transparent = false;
};

std::vector<TGiftextFrame> GiftextFrames(const std::string& path)
{
    std::vector<TGiftextFrame> frames;
    TGiftextFrame next;
    std::istringstream lines(CommandOutput("giftext " + path));
    for (std::string line; std::getline(lines, line);) {
        int32_t x, y;
        char answer[4] = {};
        if (std::sscanf(line.c_str(), " Disposal Mode: %d", &next.Disposal) == 1 ||
            std::sscanf(line.c_str(), " DelayTime: %d", &next.Delay) == 1)
            continue;
        if (std::sscanf(line.c_str(), " Transparency on: %3s", answer) == 1)
            next.Transparent = std::string(answer) == "yes";
        else if (std::sscanf(line.c_str(), " Image Size - Left = %d, Top = %d", &x, &y) == 2) {
            next.X = x;
            next.Y = y;
            frames.push_back(next);
            next = {};
        }
    }
    return frames;
}

} // namespace

class GifFiles : public FilterTest {
protected:
    static void SetUpTestSuite()
    {
        const std::string f = GifFolder.Name + "/";
        // gifsicle widens the screen to hold every frame: this sets a file's
        // screen back to 20 x 10, so that frames reach past it.
        const std::string narrowScreen = "printf '\\024\\000\\012\\000' | dd bs=1 seek=6 conv=notrunc of=";
        // An 8-pixel-wide gradient of n rows, a colour each, and one with the
        // left half transparent.
        const auto colourRows = [](int32_t rows) {
            const std::string size = "8x" + std::to_string(rows);
            return "convert -size 1x" + std::to_string(rows) + " gradient:red-blue -scale " + size + "! ";
        };
        const auto halfClear = [&](int32_t rows) {
            return colourRows(rows) + "-alpha set -region 4x" + std::to_string(rows) +
                "+0+0 -alpha transparent +region PNG32:" + f + "half-clear" + std::to_string(rows) + ".png";
        };
        const std::string punchHole = "/usr/bin/python3 " + std::string(TEST_SOURCE_DIR) + "/ico/punch_hole.py ";
        MakeFiles(GifFolder.Name,
                  {
                      "convert -size 37x23 gradient:red-blue -swirl 90 " + f + "colour.ppm",
                      "convert " + f + "colour.ppm " + f + "magick.gif",
                      "convert " + f + "colour.ppm -interlace GIF " + f + "magick-interlaced.gif",
                      // netpbm orders the table black, white, as a bilevel image needs.
                      "pbmmake -gray 9 5 | pamtogif > " + f + "bilevel.gif",
                      "convert -size 12x7 xc:red xc:blue -append " + f + "redblue.gif",
                      "convert -size 20x10 gradient:yellow-green " + f + "a.gif",
                      "convert -size 20x10 gradient:blue-white " + f + "b.gif",
                      "convert -size 8x6 xc:orange " + f + "c.gif",
                      "convert -size 8x6 xc:orange -fill red -draw 'rectangle 2,2 5,3' " + f + "holed.gif",
                      "convert -size 6x5 xc:purple " + f + "d.gif",
                      // Three frames with local tables and delays; the second sits at
                      // (4, 2), the third has a transparent index.
                      "gifsicle --no-warnings -d 10 " + f + "a.gif -d 25 --position 4,2 --disposal background " + f +
                          "b.gif -d 40 --position 0,0 --disposal asis -t '#FFA500' " + f + "c.gif > " + f + "three.gif",
                      // ImageMagick gives the later frames local tables.
                      "convert -delay 5 " + f + "a.gif " + f + "b.gif " + f + "c.gif " + f + "local.gif",
                      "gifsicle --no-warnings --comment 'first words' --comment 'second words' " + f + "magick.gif > " +
                          f + "comment.gif",
                      "gifsicle --no-warnings --interlace " + f + "magick.gif > " + f + "gifsicle-interlaced.gif",
                      "convert -size 16x16 xc:none -fill red -draw 'rectangle 3,3 10,10' " + f + "transparent.gif",
                      // Later frames keep only what changed, the rest transparent over
                      // what the earlier frames left.
                      "convert -size 40x30 xc:red \\( +clone -fill '#0a0b0c' -draw 'rectangle 5,5 20,20' \\) "
                      "\\( +clone -fill '#090807' -draw 'rectangle 10,10 30,25' \\) -layers OptimizeTransparency " +
                          f + "optimized.gif",
                      // Frames restored to the previous image over a frame, over a
                      // transparent one, beside one restored to the background and
                      // after one another.
                      "gifsicle --no-warnings " + f + "a.gif --disposal previous --position 4,2 " + f +
                          "b.gif --disposal none --position 1,1 -t '#FFA500' " + f +
                          "holed.gif --disposal background --position 10,3 " + f +
                          "d.gif --disposal previous --position 15,6 " + f +
                          "b.gif --disposal previous --position 0,0 -t '#FFA500' " + f +
                          "holed.gif --disposal none --position 12,0 " + f + "d.gif > " + f + "previous.gif",
                      narrowScreen + f + "previous.gif 2>/dev/null",
                      // gifsicle's optimisation: frames cut to what changed, the
                      // rest transparent.
                      "gifsicle --no-warnings -O3 " + f + "local.gif > " + f + "o3.gif",
                      // One image placed inside a larger screen.
                      "convert -size 16x12 gradient:red-blue " + f + "e.gif",
                      "gifsicle --no-warnings --logical-screen 30x25 --position 6,4 " + f + "e.gif > " + f + "at.gif",
                      // As many colours as a depth holds, or one fewer, with a
                      // transparent left half; a 16-colour icon and cursor
                      // whose masks hide the same.
                      halfClear(2),
                      halfClear(4),
                      halfClear(15),
                      halfClear(16),
                      halfClear(255),
                      colourRows(16) + "-type truecolor " + f + "colours16.png",
                      "icotool -c -b 4 -o " + f + "half-clear16.ico " + f + "colours16.png",
                      punchHole + f + "half-clear16.ico 0 0 4 16",
                      "icotool -c --cursor -X 1 -Y 1 -b 4 -o " + f + "half-clear16.cur " + f + "colours16.png",
                      punchHole + f + "half-clear16.cur 0 0 4 16",
                  });
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(GifFolder.Name); }

    // The frame as red, green, blue and alpha.
    std::string LoadFrame(const std::string& path, int32_t index)
    {
        io.Params().GifImageIndex = index;
        io.LoadFromFile(path);
        EXPECT_FALSE(io.Aborting()) << path << "[" << index << "]";
        return RgbBytes(*io.Bitmap(), true);
    }

    void SetUp() override
    {
        FilterTest::SetUp();
        io.Params().SetDefaultParams();
    }

    TBrelvixIO io{nullptr};
};

TEST_F(GifFiles, FramesEqualImageMagicks)
{
    const std::string files[] = {
        GoImageTestData + "video-001.gif",
        GoImageTestData + "video-001.interlaced.gif",
        GoImageTestData + "video-001.5bpp.gif",
        GoImageTestData + "triangle-001.gif",
        SdlPalette,
        GifFolder.Path("magick.gif"),
        GifFolder.Path("magick-interlaced.gif"),
        GifFolder.Path("gifsicle-interlaced.gif"),
        GifFolder.Path("comment.gif"),
        GifFolder.Path("transparent.gif"),
    };
    for (const std::string& file : files)
        EXPECT_EQ(Difference(LoadFrame(file, 0), MagickFrame(file, 0)), "") << file;
    // The component composes an animation's frames.
    const std::pair<const char*, int32_t> animations[] = {{"three.gif", 3},
                                                          {"local.gif", 3},
                                                          {"optimized.gif", 3},
                                                          {"previous.gif", 7}};
    for (const auto& [name, frames] : animations)
        for (int32_t frame = 0; frame < frames; ++frame) {
            EXPECT_EQ(ComposedDifference(LoadFrame(GifFolder.Path(name), frame),
                                         MagickComposedFrame(GifFolder.Path(name), frame)),
                      "")
                << name << frame;
        }
}

TEST_F(GifFiles, FrameParametersAndCount)
{
    const std::string file = FileContent(GifFolder.Path("three.gif"));
    const std::vector<TGiftextFrame> frames = GiftextFrames(GifFolder.Path("three.gif"));
    ASSERT_EQ(frames.size(), 3u);
    for (int32_t index = 0; index < 3; ++index) {
        const TGiftextFrame& frame = frames[index];
        params.SetImageIndex(index);
        ASSERT_TRUE(ReadWith(ReadGifImage, file)) << index;
        EXPECT_EQ(params.GifXPos, frame.X) << index;
        EXPECT_EQ(params.GifYPos, frame.Y) << index;
        EXPECT_EQ(params.GifDelayTime, frame.Delay) << index;
        EXPECT_EQ(params.GifDisposal, frame.Disposal) << index;
        EXPECT_EQ(params.GifTransparent, frame.Transparent) << index;
        EXPECT_EQ(params.ImageCount, 3);
        EXPECT_EQ(params.GifImageCount, 3);
    }
    // Past the count the reader gives no image, but a parameters read still counts.
    params.SetImageIndex(5);
    EXPECT_FALSE(ReadWith(ReadGifImage, file));
    EXPECT_TRUE(ReadWith(ReadGifImage, file, true));
    EXPECT_EQ(params.ImageCount, 3);
    // The component shows the composed last frame and answers the count.
    io.Params().GifImageIndex = 5;
    EXPECT_EQ(io.LoadGifFromFile(GifFolder.Path("three.gif")), 3);
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(io.Params().GifDisposal, 2);
    EXPECT_EQ(io.Params().GifXPos, 0);
    EXPECT_EQ(ComposedDifference(RgbBytes(*io.Bitmap(), true), MagickComposedFrame(GifFolder.Path("three.gif"), 2)),
              "");
}

TEST_F(GifFiles, DetectedByContent)
{
    EXPECT_EQ(DetectFileFormat(GifFolder.Path("magick.gif"), false), ioGIF);
    std::filesystem::copy_file(GifFolder.Path("magick.gif"), GifFolder.Path("renamed.dat"));
    io.LoadFromFileAuto(GifFolder.Path("renamed.dat"));
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(io.Params().FileType, ioGIF);
}

TEST_F(GifFiles, CommentsMatchGifsicle)
{
    LoadFrame(GifFolder.Path("comment.gif"), 0);
    const std::string info = CommandOutput("gifsicle --info " + GifFolder.Path("comment.gif"));
    ASSERT_EQ(io.Params().GifComments.Count(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_NE(info.find(io.Params().GifComments.Strings(i)), std::string::npos) << info;
}

TEST_F(GifFiles, PixelFormatByPalette)
{
    LoadFrame(GifFolder.Path("bilevel.gif"), 0);
    EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk1g);
    EXPECT_EQ(io.Bitmap()->GetWidth(), 9);
    EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), MagickRgb(GifFolder.Path("bilevel.gif"))), "");
    LoadFrame(GifFolder.Path("redblue.gif"), 0);
    EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk24RGB);
    io.SetNativePixelFormat(true);
    LoadFrame(GifFolder.Path("redblue.gif"), 0);
    EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk8p);
    EXPECT_EQ(io.Bitmap()->GetPaletteLength(), 2);
}

TEST_F(GifFiles, SavedFilesDecodeInOtherTools)
{
    for (int32_t bits = 1; bits <= 8; ++bits)
        for (bool interlaced : {false, true}) {
            const std::string name = GifFolder.Path("ours" + std::to_string(bits) + (interlaced ? "i" : "") + ".gif");
            io.LoadFromFile(GifFolder.Path(bits == 1 ? "bilevel.gif" : "magick.gif"));
            io.Params().BitsPerSample = bits;
            io.Params().GifInterlaced = interlaced;
            io.Params().GifDelayTime = 7;
            io.SaveToFile(name);
            ASSERT_FALSE(io.Aborting()) << name;
            const std::string ours = RgbBytes(*io.Bitmap());
            io.LoadFromFile(name);
            EXPECT_EQ(Difference(MagickRgb(name), RgbBytes(*io.Bitmap())), "") << name;
            if (bits == 8 || bits == 1) {
                EXPECT_EQ(Difference(MagickRgb(name), ours), "") << name;
            }
            const std::string info = CommandOutput("gifsicle --info " + name);
            EXPECT_NE(info.find("global color table [" + std::to_string(1 << bits) + "]"), std::string::npos) << info;
            EXPECT_NE(info.find("delay 0.07s"), std::string::npos) << info;
            EXPECT_EQ(info.find("interlaced") != std::string::npos, interlaced) << info;
            EXPECT_EQ(Difference(CommandOutput("gif2rgb -1 " + name), RgbBytes(*io.Bitmap())), "") << name;
        }
}

// A frame saved as GIF hides the pixels it hides saved as PNG, and no more:
// the transparent colour of the last frame composed is no colour of the
// image saved.
TEST_F(GifFiles, SavedFramesHideWhatTheirPngHides)
{
    const std::pair<const char*, int32_t> animations[] = {{"three.gif", 3},
                                                          {"optimized.gif", 3},
                                                          {"previous.gif", 7},
                                                          {"o3.gif", 3}};
    const std::string gif = GifFolder.Path("frame.gif");
    const std::string png = GifFolder.Path("frame.png");
    const auto alphas = [](const std::string& path) {
        return CommandOutput("convert " + path + " -alpha extract gray:-");
    };
    for (const auto& [name, frames] : animations)
        for (int32_t frame = 0; frame < frames; ++frame) {
            LoadFrame(GifFolder.Path(name), frame);
            io.SaveToFile(gif);
            io.SaveToFile(png);
            EXPECT_EQ(Difference(alphas(gif), alphas(png)), "") << name << frame;
        }
}

// An image at an offset on its screen is saved lying within the screen saved,
// so that other tools show all of it.
TEST_F(GifFiles, AnImageAtAnOffsetIsSavedWhole)
{
    const std::string saved = GifFolder.Path("offset-saved.gif");
    const std::string image = LoadFrame(GifFolder.Path("at.gif"), 0);
    io.SaveToFile(saved);
    EXPECT_EQ(Difference(MagickFrame(saved, 0), image), "");
    EXPECT_EQ(Difference(PillowRgba(saved), image), "");
    EXPECT_EQ(Difference(image, MagickFrame(GifFolder.Path("at.gif"), 0)), "");
}

TEST_F(GifFiles, AlphaTakesTheLastEntry)
{
    io.LoadFromFile(GifFolder.Path("transparent.gif"));
    ASSERT_TRUE(io.Bitmap()->HasAlphaChannel());
    const std::string expected = RgbBytes(*io.Bitmap(), true);
    for (int32_t bits : {1, 8}) {
        io.LoadFromFile(GifFolder.Path("transparent.gif"));
        io.Params().BitsPerSample = bits;
        io.Params().GifTranspColor = {10, 20, 30};
        io.SaveToFile(GifFolder.Path("alpha.gif"));
        const std::string info = CommandOutput("gifsicle --info " + GifFolder.Path("alpha.gif"));
        const int32_t entries = bits == 1 ? 4 : 256;
        EXPECT_NE(info.find("global color table [" + std::to_string(entries) + "]"), std::string::npos) << info;
        EXPECT_NE(info.find("transparent " + std::to_string(bits == 1 ? 2 : 255)), std::string::npos) << info;
        const std::string magick = MagickFrame(GifFolder.Path("alpha.gif"), 0);
        // Transparent pixels' colour differs by tool; compare alpha, and
        // at 8 bits the colour where opaque (1 bit makes red white).
        ASSERT_EQ(magick.size(), expected.size());
        for (size_t at = 0; at < magick.size(); at += 4) {
            EXPECT_EQ(magick[at + 3], expected[at + 3]) << at;
            if (bits == 8 && expected[at + 3] == char(255)) {
                EXPECT_EQ(magick.substr(at, 3), expected.substr(at, 3)) << at;
            }
        }
    }
}

// The transparent entry takes one bit more than the depth asked for when the
// colours that show fill that depth, so that every one of them stays.
TEST_F(GifFiles, TheTransparentEntryWidensAFullTable)
{
    const struct {
        const char* Source;
        int32_t Bits;
        int32_t Entries;
    } cases[] = {
        {"half-clear2.png", 1, 4},   {"half-clear4.png", 2, 8},     {"half-clear15.png", 4, 16},
        {"half-clear16.png", 4, 32}, {"half-clear255.png", 8, 256}, {"half-clear16.ico", 4, 32},
        {"half-clear16.cur", 4, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        const std::string source = GifFolder.Path(c.Source);
        io.LoadFromFile(source);
        ASSERT_FALSE(io.Aborting());
        // The icon and the cursor are saved at the depth they load at.
        if (std::string(c.Source).ends_with(".png"))
            io.Params().BitsPerSample = c.Bits;
        else
            EXPECT_EQ(io.Params().BitsPerSample, c.Bits);
        const std::string saved = GifFolder.Path("half-clear.gif");
        io.SaveToFile(saved);
        ASSERT_FALSE(io.Aborting());
        const std::string info = CommandOutput("gifsicle --info " + saved);
        EXPECT_NE(info.find("global color table [" + std::to_string(c.Entries) + "]"), std::string::npos) << info;
        EXPECT_TRUE(SameVisiblePixels(MagickFrame(saved, 0), MagickFrame(source, 0)));
    }
}

TEST_F(GifFiles, CommentsAreWrittenWhole)
{
    io.LoadFromFile(GifFolder.Path("magick.gif"));
    const std::string plain = [&] {
        TMemoryStream stream;
        io.SaveToStream(stream, ioGIF);
        return std::string(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    }();
    EXPECT_EQ(plain.substr(plain.size() - 4), Bytes({0x21, 0xFE, 0x00, 0x3B}));
    const std::string longComment(600, 'w');
    io.Params().GifComments.Add(longComment);
    io.SaveToFile(GifFolder.Path("long-comment.gif"));
    const std::string info = CommandOutput("gifsicle --info " + GifFolder.Path("long-comment.gif"));
    EXPECT_NE(info.find(longComment), std::string::npos) << info;
    io.LoadFromFile(GifFolder.Path("long-comment.gif"));
    ASSERT_EQ(io.Params().GifComments.Count(), 1);
    EXPECT_EQ(io.Params().GifComments.Strings(0), longComment);
}

namespace {

// A 2 x 2 GIF whose table and LZW data are given.
std::string SmallGif(bool globalTable, int32_t tableBits, std::vector<uint8_t> data)
{
    std::string gif = Bytes({'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0});
    gif.push_back(globalTable ? char(0x80 | (tableBits - 1)) : 0);
    gif += Bytes({0, 0});
    if (globalTable)
        for (int32_t i = 0; i < (1 << tableBits); ++i)
            gif += Bytes({i * 40, 0, 0});
    gif += Bytes({0x21, 0xF9, 4, 1, 0, 0, 3, 0}); // transparent index 3, unused below
    gif += Bytes({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0});
    gif.append(data.begin(), data.end());
    return gif + ";";
}

// The LZW data of the indexes 1, 0 / 2, 1.
std::vector<uint8_t> EncodedIndexes()
{
    TMemoryStream stream;
    const std::vector<uint8_t> indexes{1, 0, 2, 1};
    GifLzwEncode(stream, 2, 2, false, indexes, 2);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return {bytes, bytes + stream.Size()};
}
const std::vector<uint8_t> IndexData = EncodedIndexes();

} // namespace

class GifReader : public FilterTest {};

TEST_F(GifReader, IndexesBeyondTheTableReadBlack)
{
    // One-entry tables are not possible; a 2-entry table leaves index 2 black.
    ASSERT_TRUE(ReadWith(ReadGifImage, SmallGif(true, 1, IndexData)));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(bitmap.GetPixel24(0, 1).r, 0);
    EXPECT_EQ(bitmap.GetPixel24(1, 0).r, 0);
    EXPECT_EQ(bitmap.GetPixel24(0, 0).r, 40);
    // No table at all: black pixels, no palette, never bilevel.
    ASSERT_TRUE(ReadWith(ReadGifImage, SmallGif(false, 1, IndexData)));
    EXPECT_EQ(params.ColorMapCount, 0);
    EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(bitmap.GetPixel24(0, 0).r, 0);
}

TEST_F(GifReader, AnUnusedTransparentIndexGivesNoMask)
{
    TMemoryStream stream;
    FillStream(stream, SmallGif(true, 2, IndexData));
    TQkReadRequest request(stream, bitmap, params, progress);
    progress.Aborting = &aborting;
    ReadGifImage(request);
    EXPECT_FALSE(aborting);
    EXPECT_TRUE(params.GifTransparent);
    EXPECT_EQ(request.AlphaMask, nullptr);
}

TEST_F(GifReader, DamagedFilesFailCleanly)
{
    const std::string good = SmallGif(true, 2, IndexData);
    const struct {
        const char* Name;
        std::string Bytes;
        bool Fails;
    } cases[] = {
        {"not a GIF", "GIX89a" + good.substr(6), true},
        {"header only", good.substr(0, 13), true},
        {"data cut in its sub-block", good.substr(0, good.size() - 4), false},
        {"bad minimum code size", SmallGif(true, 2, {0x0A, 0x01, 0x00, 0x00}), true},
        {"huge size, no data",
         Bytes({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0}),
         true},
        {"zero width",
         Bytes({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 1, 0, 0}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!ReadWith(ReadGifImage, c.Bytes), c.Fails) << c.Name;
}

// The parameters' codec is the one used: with the library-wide codecs still
// installed, clearing it in the parameters makes the codec unavailable.
TEST_F(GifReader, NoCodecMeansNoImage)
{
    ASSERT_TRUE(GifLzwDecoderHook && GifLzwEncoderHook);
    params.GifLzwDecompress = nullptr;
    EXPECT_FALSE(ReadWith(ReadGifImage, SmallGif(true, 2, IndexData)));
    bitmap.Allocate(2, 2, qk24RGB);
    params.GifLzwCompress = nullptr;
    EXPECT_TRUE(WriteWith(WriteGifImage).empty());
    EXPECT_TRUE(aborting);
}

// Image data must stand for at least a sixteenth of the image's pixels
// before the image is allocated: a cut file keeps what it has, black
// beyond, and a few bytes announcing a large image are refused, while a
// parameters read still reports its size.
TEST_F(GifReader, DataMustStandForAFairShareOfThePixels)
{
    const struct {
        const char* Name;
        int32_t Side;
        int32_t CodedRows;
        bool Loads;
    } cases[] = {
        {"a quarter", 64, 16, true},
        {"a sixteenth", 64, 4, true},
        {"less than a sixteenth", 64, 3, false},
        {"one row of a huge image", 16383, 1, false},
    };
    for (const auto& c : cases) {
        TMemoryStream data;
        const std::vector<uint8_t> white(size_t(c.Side) * c.CodedRows, 1);
        GifLzwEncode(data, c.CodedRows, c.Side, false, white, 1);
        const auto* bytes = static_cast<const uint8_t*>(data.Memory());
        const std::vector<uint8_t> gif = BuildGif(c.Side, c.Side, 1, false, {bytes, bytes + data.Size()});
        const std::string file(gif.begin(), gif.end());
        EXPECT_EQ(ReadWith(ReadGifImage, file), c.Loads) << c.Name;
        if (c.Loads) {
            EXPECT_EQ(bitmap.GetPixelRGB(c.Side - 1, c.CodedRows - 1).r, 255) << c.Name;
            EXPECT_EQ(bitmap.GetPixelRGB(0, c.CodedRows).r, 0) << c.Name;
        }
        ASSERT_TRUE(ReadWith(ReadGifImage, file, true)) << c.Name;
        EXPECT_EQ(params.Width, c.Side) << c.Name;
    }
}
