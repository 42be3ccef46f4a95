/*
 * Loads icons and cursors made by ImageMagick, icotool and netpbm through TBrelvixIO and compares
 * their pixels with what icotool extracts or ImageMagick decodes, so every test needs those tools
 * on the path. RequireTool runs each shell command and fails the test when it exits non-zero.
 * IcotoolRgba and ExpectIcotoolPixels pair the reader's image index, counted from 0, with
 * icotool's, counted from 1. Further tests check the parameters a read fills (sizes, depths, image
 * counts, hot spots), PNG entries, colour tables shorter than a depth's full count, and saves of a
 * loaded cursor to other formats.
 */
#include <gtest/gtest.h>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/SavedFilesSupport.h"
#include "imaging/formats/tests/bmp/BmpTestFiles.h"
#include "platform/core/ByteReader.h"
#include "testing/Commands.h"
#include "testing/Files.h"
#include "testing/TestFolders.h"

namespace {

using IconFiles = FormatsTest;

// The command's output stays where it sends it: some write files through a pipe.
void RequireTool(const std::string& command)
{
    // Appending 2>/dev/null hides only the tool's diagnostics. std::system returns the shell's
    // status, so anything but 0 fails with the command shown, and that includes the status a
    // missing tool gives.
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
}

// ImageMagick's "rgba:" bytes of the index-th image (from 1) that icotool
// extracts.
std::string IcotoolRgba(const TestFolder& folder, const std::string& file, int32_t index, bool cursor = false)
{
    const std::string png = folder.File("extracted.png");
    // Every call overwrites the same extracted.png, so its bytes are read before the next
    // extraction. --cursor makes icotool treat the file as a cursor.
    RequireTool("icotool -x " + std::string(cursor ? "--cursor " : "") + "-i " + std::to_string(index) + " -o " + png +
                " " + file);
    // -depth 8 rgba:- writes four bytes a pixel, red, green, blue and alpha, to standard output.
    // That is the form RgbaBytes builds from the loaded bitmap.
    return CommandOutput("convert " + png + " -depth 8 rgba:-");
}

void ExpectIcotoolPixels(TBrelvixIO& io, const TestFolder& folder, const std::string& file, int32_t count,
                         bool cursor = false)
{
    // index counts from 0 for the reader's parameters and goes to icotool as index + 1.
    for (int32_t index = 0; index < count; ++index) {
        if (cursor)
            io.Params().CurImageIndex = index;
        else
            io.Params().IcoImageIndex = index;
        // The format is named rather than detected, so a cursor is read as ioCUR and takes its
        // index from CurImageIndex.
        io.LoadFromFileFormat(file, cursor ? ioCUR : ioICO);
        ASSERT_FALSE(io.Aborting()) << file << " " << index;
        EXPECT_TRUE(SameVisiblePixels(RgbaBytes(*io.Bitmap(), AlphaBytes(*io.Bitmap())),
                                      IcotoolRgba(folder, file, index + 1, cursor)))
            << file << " " << index;
    }
}

} // namespace

TEST_F(IconFiles, ToolFilesLoadWithIcotoolsPixels)
{
    TestFolder folder;
    const std::string f = folder.File("");
    // -fx 'i/w' sets each pixel's alpha to its column over the width, a ramp from transparent at
    // the left. The 32- and 16-pixel copies are resized from it, so the ramp carries over.
    RequireTool("convert -seed 7 -size 48x48 plasma: -alpha set -channel A -fx 'i/w' " + f + "p48.png");
    RequireTool("convert " + f + "p48.png -resize 32x32 " + f + "p32.png");
    RequireTool("convert " + f + "p48.png -resize 16x16 " + f + "p16.png");
    RequireTool("convert -seed 8 -size 256x256 plasma: " + f + "p256.png");
    // 200, 12 and 2 colours give icotool 8-, 4- and 1-bit entries, the depths checked on
    // IcoBitCount below.
    RequireTool("convert -seed 9 -size 20x20 plasma: -colors 200 +dither -type palette " + f + "c8.png");
    RequireTool("convert -seed 9 -size 20x20 plasma: -colors 12 +dither -type palette " + f + "c4.png");
    RequireTool("convert -size 20x20 pattern:checkerboard -monochrome " + f + "c1.png");
    RequireTool("icotool -c -o " + f + "multi.ico " + f + "p16.png " + f + "p32.png " + f + "p48.png");
    RequireTool("icotool -c -o " + f + "big.ico " + f + "p256.png " + f + "c8.png " + f + "c4.png " + f + "c1.png");
    // auto-resize writes one entry each for 16, 32 and 48 pixels, hence the three images expected
    // from magick.ico.
    RequireTool("convert " + f + "p48.png -define icon:auto-resize=16,32,48 " + f + "magick.ico");
    // pamtowinicon reads the PAM with alpha from standard input, and the shell redirection writes
    // the icon.
    RequireTool("pngtopam -alphapam " + f + "p32.png | pamtowinicon > " + f + "netpbm.ico");
    RequireTool("icotool -c --cursor --hotspot-x=3 --hotspot-y=5 -o " + f + "hot.cur " + f + "p32.png");
    TBrelvixIO io(nullptr);
    ExpectIcotoolPixels(io, folder, f + "multi.ico", 3);
    ExpectIcotoolPixels(io, folder, f + "big.ico", 4);
    ExpectIcotoolPixels(io, folder, f + "magick.ico", 3);
    ExpectIcotoolPixels(io, folder, f + "netpbm.ico", 1);
    ExpectIcotoolPixels(io, folder, SdlImages + "sample.ico", 1);
    // The hot spot is checked right after hot.cur, before the next cursor load replaces it.
    ExpectIcotoolPixels(io, folder, f + "hot.cur", 1, true);
    EXPECT_EQ(io.Params().CurXHotSpot, 3);
    EXPECT_EQ(io.Params().CurYHotSpot, 5);
    ExpectIcotoolPixels(io, folder, SdlImages + "sample.cur", 1, true);
    // The 256-pixel entry is listed at its size, and the depths as stored.
    io.ParamsFromFile(f + "big.ico");
    const TIOParamsVals& params = io.Params();
    // Entries follow icotool's argument order, p256, c8, c4 and c1, so slot 3 is the 20 x 20
    // checkerboard.
    EXPECT_EQ(params.IcoSizes[0].Width, 256);
    EXPECT_EQ(params.IcoSizes[3].Height, 20);
    EXPECT_EQ(params.IcoBitCount[1], 8);
    EXPECT_EQ(params.IcoBitCount[2], 4);
    EXPECT_EQ(params.IcoBitCount[3], 1);
    // A parameters-only read counts an image an entry, as ImageMagick does.
    const struct {
        std::string File;
        int32_t Images;
    } counts[] = {{f + "multi.ico", 3}, {f + "big.ico", 4}, {f + "hot.cur", 1}};
    for (const auto& count : counts) {
        // Each parameters-only read refreshes ImageCount for that file.
        io.ParamsFromFile(count.File);
        EXPECT_EQ(io.Params().ImageCount, count.Images) << count.File;
        // identify prints one line per image, so wc -l gives ImageMagick's count, followed by a
        // newline.
        EXPECT_EQ(CommandOutput("identify " + count.File + " | wc -l"), std::to_string(count.Images) + "\n");
    }
}

TEST_F(IconFiles, PngEntriesOfIconsAndCursorsLoadThroughThePngFilter)
{
    TestFolder folder;
    const std::string f = folder.File("");
    RequireTool("convert -seed 8 -size 256x256 plasma: -depth 8 " + f + "p256.png");
    RequireTool("convert -seed 8 -size 16x16 plasma: " + f + "p16.png");
    // -r stores the file after it as raw PNG bytes, so entry 1 of each file is a PNG and entry 0 a
    // bitmap.
    RequireTool("icotool -c -o " + f + "png.ico " + f + "p16.png -r " + f + "p256.png");
    RequireTool("convert -seed 7 -size 40x40 plasma: -alpha set -channel A -fx 'i/w' -depth 8 " + f + "p40.png");
    RequireTool("icotool -c --cursor --hotspot-x=3 --hotspot-y=5 -o " + f + "png.cur " + f + "p16.png -r " + f +
                "p40.png");
    TBrelvixIO io(nullptr);
    io.Params().IcoImageIndex = 1;
    // LoadFromFile detects the format here. Index 1 picks the PNG entry, which is compared with
    // the source's RGB.
    io.LoadFromFile(f + "png.ico");
    ASSERT_FALSE(io.Aborting());
    EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), MagickRgb(f + "p256.png")), "");
    // The PNG entry counts the file's images, not its own one.
    EXPECT_EQ(io.Params().ImageCount, 2);

    io.Params().CurImageIndex = 1;
    io.LoadFromFile(f + "png.cur");
    ASSERT_FALSE(io.Aborting());
    // The file type stays ioCUR even though PNG data supplied the pixels, and the hot spot is
    // still set from the cursor.
    EXPECT_EQ(io.Params().FileType, ioCUR);
    EXPECT_EQ(io.Params().CurXHotSpot, 3);
    EXPECT_EQ(io.Params().CurYHotSpot, 5);
    EXPECT_EQ(io.Params().ImageCount, 2);
    EXPECT_EQ(Difference(RgbaBytes(*io.Bitmap(), AlphaBytes(*io.Bitmap())),
                         CommandOutput("convert " + f + "p40.png -depth 8 rgba:-")),
              "");
}

// The colour table is as long as the bitmap header counts it, all of a
// depth's colours where it says 0, whatever the directory entry says: icons
// and cursors of 4 bits whose entries count 12 colours, before a table of
// 16 and of 12, read as ImageMagick reads them.
TEST_F(IconFiles, TheColourTableIsAsLongAsTheBitmapHeaderCountsIt)
{
    TestFolder folder;
    const std::string f = folder.File("");
    RequireTool("convert -seed 9 -size 20x20 plasma: -colors 12 +dither -type palette " + f + "c4.png");
    RequireTool("icotool -c -o " + f + "made.ico " + f + "c4.png");
    RequireTool("icotool -c --cursor -o " + f + "made.cur " + f + "c4.png");
    // The one entry's colour count, the image's byte count, then the
    // header's colours-used count and the table after the header.
    constexpr size_t entryColours = 6 + 2;
    constexpr size_t entryBytes = 6 + 8;
    constexpr size_t coloursUsed = 22 + 32;
    constexpr size_t table = 22 + 40;
    TBrelvixIO io(nullptr);
    for (const char* made : {"made.ico", "made.cur"}) {
        // Colours used 0 keeps the full 16-entry table, while 12 shortens it.
        for (const uint8_t used : {0, 12}) {
            SCOPED_TRACE(std::string(made) + ", colours used " + std::to_string(used));
            std::vector<uint8_t> bytes = FileBytes(f + made);
            // The erase below assumes icotool wrote a 16-entry table.
            ASSERT_EQ(bytes[coloursUsed], 16);
            bytes[entryColours] = 12;
            bytes[coloursUsed] = used;
            if (used != 0) {
                // With used = 12 this removes entries 12 to 15, bytes 110 to 125, and lowers the
                // entry's byte count by 16. The image's offset lies before the table, so it needs
                // no change.
                bytes.erase(bytes.begin() + table + 4 * used, bytes.begin() + table + 4 * 16);
                StoreLe32(&bytes[entryBytes], LoadLe32(&bytes[entryBytes]) - 4 * (16 - used));
            }
            // substr(4) keeps the extension, so the patched files are patched.ico and patched.cur.
            const std::string path = f + "patched" + std::string(made).substr(4);
            WriteFileBytes(path, bytes);
            io.LoadFromFile(path);
            ASSERT_FALSE(io.Aborting());
            EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), MagickRgb(path)), "");
        }
    }
}

// A true-colour cursor with soft alpha, made by icotool, keeps its colours
// and alpha through PNG, a BMP save with alpha and TIFF, as ImageMagick reads
// them; a GIF keeps the colours of one of few colours, and shows the pixels
// at least half opaque.
TEST_F(IconFiles, TrueColourCursorsKeepTheirPixelsThroughSaves)
{
    TestFolder folder;
    const std::string f = folder.File("");
    const std::string softAlpha = " -alpha set -channel A -fx 'i/w' -depth 8 ";
    RequireTool("convert -seed 7 -size 32x32 plasma:" + softAlpha + f + "many.png");
    // +dither with 40 colours leaves few enough colours for a GIF's 256-entry palette.
    RequireTool("convert -seed 7 -size 32x32 plasma: +dither -colors 40" + softAlpha + f + "few.png");
    RequireTool("icotool -c --cursor -o " + f + "many.cur " + f + "many.png");
    RequireTool("icotool -c --cursor -o " + f + "few.cur " + f + "few.png");
    const struct {
        const char* Cursor;
        const char* Extension;
        TAlphaKept Kept;
    } cases[] = {{"many", "png", TAlphaKept::Whole},
                 {"many", "bmp", TAlphaKept::Whole},
                 {"many", "tif", TAlphaKept::Whole},
                 {"few", "gif", TAlphaKept::Index}};
    TBrelvixIO io(nullptr);
    // BmpAlpha makes the BMP save keep the alpha channel, which the Whole case for bmp expects.
    io.Params().BmpAlpha = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Cursor) + " as " + c.Extension);
        io.LoadFromFile(f + c.Cursor + ".cur");
        ASSERT_FALSE(io.Aborting());
        // The alpha is copied out so that it can be changed below for the saved comparison, while
        // loaded keeps the values as read.
        std::string alpha = AlphaBytes(*io.Bitmap());
        const std::string loaded = RgbaBytes(*io.Bitmap(), alpha);
        ASSERT_TRUE(SameVisiblePixels(loaded, CommandOutput("convert " + f + c.Cursor + ".png -depth 8 rgba:-")));
        const std::string saved = f + "saved." + c.Extension;
        io.SaveToFile(saved);
        ASSERT_FALSE(io.Aborting());
        // Each alpha value is mapped through KeptAlpha for the case's mode before the comparison
        // with ImageMagick's read of the saved file. The colours compared are still the loaded
        // bitmap's.
        for (char& value : alpha)
            value = char(KeptAlpha(uint8_t(value), c.Kept));
        EXPECT_TRUE(
            SameVisiblePixels(RgbaBytes(*io.Bitmap(), alpha), CommandOutput("convert " + saved + " -depth 8 rgba:-")));
    }
}
