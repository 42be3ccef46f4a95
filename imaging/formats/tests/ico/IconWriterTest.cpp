#include <gtest/gtest.h>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/ico/QkIco.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/bmp/BmpTestFiles.h"
#include "testing/Commands.h"
#include "testing/TestFolders.h"

class IconWriting : public FilterTest {
protected:
    // A 24-bit picture whose alpha runs from 0 at the left to 255 at the
    // right, loaded from ImageMagick's plasma.
    void LoadPicture(const TestFolder& folder, int32_t side)
    {
        const std::string ppm = folder.File("picture.ppm");
        ASSERT_EQ(std::system(
                      ("convert -seed 3 -size " + std::to_string(side) + "x" + std::to_string(side) + " plasma: " + ppm)
                          .c_str()),
                  0);
        TBrelvixIO io(nullptr);
        io.LoadFromFile(ppm);
        bitmap.Assign(io.Bitmap());
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                bitmap.SetAlpha(x, y, uint8_t(x * 255 / (side - 1)));
    }
    void Request(std::initializer_list<std::pair<int32_t, int32_t>> sizesAndBits)
    {
        params.IcoSizes.fill(TQkIcoSize{});
        size_t i = 0;
        for (const auto& [side, bits] : sizesAndBits) {
            params.IcoSizes[i] = TQkIcoSize{side, side};
            params.IcoBitCount[i++] = bits;
        }
    }
    void Save(const std::string& path, const std::string& bytes) { WriteFileBytes(path, {bytes.begin(), bytes.end()}); }
};

namespace {

std::string Icotool(const std::string& arguments) { return CommandOutput("icotool " + arguments + " 2>&1"); }

} // namespace

TEST_F(IconWriting, SizesAndDepthsReadBackByIcotoolAndOurReader)
{
    TestFolder folder;
    LoadPicture(folder, 64);
    Request({{16, 4}, {32, 8}, {48, 32}, {256, 24}});
    const std::string icon = WriteWith(WriteIconImage);
    ASSERT_FALSE(aborting);
    const std::string path = folder.File("ours.ico");
    Save(path, icon);
    EXPECT_EQ(Icotool("-l " + path),
              "--icon --index=1 --width=16 --height=16 --bit-depth=4 --palette-size=16\n"
              "--icon --index=2 --width=32 --height=32 --bit-depth=8 --palette-size=256\n"
              "--icon --index=3 --width=48 --height=48 --bit-depth=32 --palette-size=0\n"
              "--icon --index=4 --width=256 --height=256 --bit-depth=24 --palette-size=0\n");
    // The 256-pixel entry's directory bytes are 0.
    EXPECT_EQ(icon.substr(6 + 48, 2), Bytes({0, 0}));
    const int32_t sides[] = {16, 32, 48, 256};
    for (int32_t index = 0; index < 4; ++index) {
        params.IcoImageIndex = index;
        TMemoryStream stream;
        FillStream(stream, icon);
        TQkReadRequest request(stream, bitmap, params, progress);
        ReadIconImage(request);
        ASSERT_FALSE(aborting) << index;
        EXPECT_EQ(bitmap.GetWidth(), sides[index]);
        const std::string png = folder.File("x.png");
        Icotool("-x -i " + std::to_string(index + 1) + " -o " + png + " " + path);
        const std::string theirs = CommandOutput("convert " + png + " -depth 8 rgba:-");
        const std::string magick =
            CommandOutput("convert 'ico:" + path + "[" + std::to_string(index) + "]' -depth 8 rgba:-");
        const std::string ours =
            RgbaBytes(bitmap, AlphaBytes(request.AlphaMask.get(), bitmap.GetWidth(), bitmap.GetHeight()));
        EXPECT_TRUE(SameVisiblePixels(ours, theirs)) << index;
        EXPECT_TRUE(SameVisiblePixels(ours, magick)) << index;
        const uint8_t secondAlpha = uint8_t(ours[7]);
        // Only the 32-bit image keeps degrees of alpha; the others mark
        // pixels less than half opaque transparent.
        EXPECT_EQ(secondAlpha != 0 && secondAlpha != 255, index == 2) << index;
    }
}

TEST_F(IconWriting, DefaultsAndBilevelImages)
{
    TestFolder folder;
    LoadPicture(folder, 20);
    bitmap.RemoveAlphaChannel(false, clWhite);
    // One 64 x 64 image of 8 bits: 255 colours after the transparent black.
    const std::string icon = WriteWith(WriteIconImage);
    Save(folder.File("default.ico"), icon);
    EXPECT_EQ(Icotool("-l " + folder.File("default.ico")),
              "--icon --index=1 --width=64 --height=64 --bit-depth=8 --palette-size=256\n");
    EXPECT_EQ(params.ColorMapCount, 256);
    // Without alpha the AND rows are all clear.
    EXPECT_EQ(icon.substr(icon.size() - 64 * 8), std::string(64 * 8, '\0'));
    EXPECT_TRUE(bitmap.SetPixelFormat(qk1g));
    Request({{20, 0}});
    const std::string bilevel = WriteWith(WriteIconImage);
    EXPECT_EQ(bilevel[6 + 16 + 14], 1);
    EXPECT_EQ(bilevel.substr(6 + 16 + 40, 8), Bytes({0, 0, 0, 0, 255, 255, 255, 0}));
    ASSERT_TRUE(ReadWith(ReadIconImage, bilevel));
    EXPECT_EQ(bitmap.GetPixelFormat(), qk1g);
}

namespace {

// ImageMagick's "rgba:" bytes of a file with the alpha an icon of `bits`
// keeps: all of it at 32 bits, else shown (at least half opaque) or hidden.
std::string AlphaKeptByIcon(const std::string& path, int32_t bits)
{
    std::string rgba = CommandOutput("convert " + path + " -depth 8 rgba:-");
    for (size_t at = 3; bits != 32 && at < rgba.size(); at += 4)
        rgba[at] = uint8_t(rgba[at]) >= 128 ? char(255) : char(0);
    return rgba;
}

} // namespace

// A picture at 80 % opacity, and one of soft edges, saved as an icon with the
// default settings (one 64 x 64 image at 8 bits) show the pixels at least
// half opaque in ImageMagick; at every other depth as well, and at 32 bits
// with their alpha.
TEST_F(IconWriting, SoftAlphaShowsThePixelsAtLeastHalfOpaque)
{
    TestFolder folder;
    const std::string faded = folder.File("faded.png");
    const std::string soft = folder.File("soft.png");
    ASSERT_TRUE(
        RunTool("convert -size 1x64 gradient:red-blue -scale 64x64! -alpha set -channel A -evaluate set 80% -depth 8 " +
                faded));
    ASSERT_TRUE(RunTool(
        "convert -size 64x64 xc:none -fill orange -draw 'circle 32,32 32,10' -channel A -blur 0x4 -depth 8 " + soft));
    TBrelvixIO io(nullptr);
    const std::string icon = folder.File("saved.ico");
    for (const std::string& source : {faded, soft}) {
        SCOPED_TRACE(source);
        io.Params().SetDefaultParams();
        io.LoadFromFile(source);
        ASSERT_FALSE(io.Aborting());
        io.SaveToFile(icon);
        ASSERT_FALSE(io.Aborting());
        const std::string bytes = FileContent(icon);
        EXPECT_EQ(bytes.substr(6, 2), Bytes({64, 64}));
        EXPECT_EQ(bytes[6 + 16 + 14], 8);
        EXPECT_TRUE(SameVisiblePixels(AlphaKeptByIcon(icon, 8), AlphaKeptByIcon(source, 8)));
    }
    for (const int32_t bits : {1, 4, 24, 32}) {
        SCOPED_TRACE(bits);
        io.LoadFromFile(soft);
        io.Params().IcoBitCount[0] = bits;
        io.SaveToFile(icon);
        EXPECT_TRUE(SameVisiblePixels(AlphaKeptByIcon(icon, bits), AlphaKeptByIcon(soft, bits)));
    }
}

TEST_F(IconWriting, ImageSizesCountPaddingAndAnAbortKeepsWhatWasWritten)
{
    TestFolder folder;
    LoadPicture(folder, 20);
    Request({{20, 4}, {20, 24}});
    // Stop when the second image is about to start.
    progress.OnProgress = [this](TObject*, int32_t percent) {
        if (percent >= 50)
            aborting = true;
    };
    const std::string icon = WriteWith(WriteIconImage);
    EXPECT_EQ(icon.substr(4, 2), Bytes({1, 0}));
    // 20 rows of 12 colour bytes and 4 AND bytes.
    const size_t image = 6 + 2 * 16;
    EXPECT_EQ(uint8_t(icon[image + 20]) | uint8_t(icon[image + 21]) << 8, 20 * (12 + 4));
    // icotool notes the unused directory slot and lists the one image.
    Save(folder.File("cut.ico"), icon);
    const std::string listed = Icotool("-l " + folder.File("cut.ico"));
    EXPECT_NE(listed.find("--icon --index=1 --width=20 --height=20 --bit-depth=4 --palette-size=16\n"),
              std::string::npos);
    EXPECT_EQ(listed.find("--index=2"), std::string::npos);
}

TEST_F(IconWriting, AfterOtherDataOffsetsStayRelative)
{
    TestFolder folder;
    LoadPicture(folder, 32);
    Request({{16, 32}, {32, 4}});
    TMemoryStream stream;
    stream.Write(std::string(100, 'x').data(), 100);
    progress.Aborting = &aborting;
    TQkWriteRequest request{stream, bitmap, params, progress};
    WriteIconImage(request);
    const std::string all(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    Save(folder.File("cut.ico"), all.substr(100));
    EXPECT_EQ(Icotool("-l " + folder.File("cut.ico")),
              "--icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0\n"
              "--icon --index=2 --width=32 --height=32 --bit-depth=4 --palette-size=16\n");
}

TEST_F(IconWriting, SizesOutsideTheFormatAreRefused)
{
    bitmap.Allocate(8, 8, qk24RGB);
    for (const int32_t side : {257, 1000}) {
        Request({{16, 8}, {side, 8}});
        EXPECT_EQ(WriteWith(WriteIconImage), "");
        EXPECT_TRUE(aborting);
    }
    params.IcoSizes[0] = TQkIcoSize{16, 0};
    EXPECT_EQ(WriteWith(WriteIconImage), "");
}

namespace {

// ImageMagick's and pillow's "rgba:" bytes must show the source's pixels
// that show as they are, and hidden ones as transparent black: the colour a
// hidden pixel keeps under the AND mask is what the screen is XORed with.
std::string ShownOrTransparentBlack(std::string rgba)
{
    for (size_t at = 0; at < rgba.size(); at += 4)
        if (rgba[at + 3] == 0)
            rgba.replace(at, 3, 3, '\0');
    return rgba;
}

} // namespace

// Icons with a hole punched through the mask by icotool's layout, saved at a
// depth: the depth holds every colour that shows and a black entry for the
// hole, one of those colours or one of its own, and icotool lists the file
// without a warning.
TEST_F(IconWriting, HolesTakeABlackEntryAndEveryColourStays)
{
    TestFolder folder;
    const std::string f = folder.File("");
    const std::string pillow = "cd " + f + " && /usr/bin/python3 -c 'from PIL import Image; ";
    const std::string hole = " && /usr/bin/python3 " + std::string(TEST_SOURCE_DIR) + "/ico/punch_hole.py ";
    // 16 colours without black; 16 with black; two without; two with.
    ASSERT_TRUE(RunTool(pillow +
                        "image = Image.new(\"RGB\", (9, 6)); "
                        "image.putdata([(i % 16 * 16, 255 - i % 16 * 16, i % 16 * 80 % 256) for i in range(54)]); "
                        "image.save(\"c16.png\"); "
                        "image.putdata([(i % 16 * 17, i % 16 * 3, 0) for i in range(54)]); image.save(\"k16.png\"); "
                        "image = Image.new(\"P\", (13, 5)); image.putdata([i % 3 % 2 for i in range(65)]); "
                        "image.putpalette([200, 30, 60, 20, 90, 220]); image.save(\"c2.png\"); "
                        "image.putpalette([0, 0, 0, 250, 220, 20]); image.save(\"k2.png\")'"));
    for (const char* name : {"c16", "k16", "c2", "k2"}) {
        const std::string bits = name[1] == '2' ? "1" : "4";
        ASSERT_TRUE(RunTool("icotool -c -b " + bits + " -o " + f + name + ".ico " + f + name + ".png" + hole + f +
                            name + ".ico 2 1 5 2"));
    }
    const struct {
        const char* Source;
        int32_t BitCount;
        int32_t Written;
    } cases[] = {{"c16", 0, 8}, {"c16", 24, 24}, {"k16", 4, 4}, {"c2", 0, 4}, {"k2", 1, 1}};
    TBrelvixIO io(nullptr);
    const std::string saved = f + "saved.ico";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Source) + " at " + std::to_string(c.BitCount));
        const std::string source = f + c.Source + ".ico";
        io.LoadFromFile(source);
        ASSERT_FALSE(io.Aborting());
        TIOParamsVals& saving = io.Params();
        saving.IcoSizes.fill(TQkIcoSize{});
        saving.IcoSizes[0] = TQkIcoSize{io.Bitmap()->GetWidth(), io.Bitmap()->GetHeight()};
        saving.IcoBitCount[0] = c.BitCount;
        saving.DpiX = saving.DpiY = 96;
        io.SaveToFile(saved);
        ASSERT_FALSE(io.Aborting());
        const std::string expected = ShownOrTransparentBlack(PillowRgba(source));
        EXPECT_EQ(Difference(CommandOutput("convert " + saved + " -depth 8 rgba:-"), expected), "");
        EXPECT_EQ(Difference(PillowRgba(saved), expected), "");
        const std::string palette = c.Written > 8 ? "0" : std::to_string(1 << c.Written);
        EXPECT_EQ(Icotool("-l " + saved),
                  "--icon --index=1 --width=" + std::to_string(io.Bitmap()->GetWidth()) +
                      " --height=" + std::to_string(io.Bitmap()->GetHeight()) +
                      " --bit-depth=" + std::to_string(c.Written) + " --palette-size=" + palette + "\n");
    }
}
