#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/pcx/QkPcx.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "platform/core/Streams.h"
#include "testing/FileSizeLimit.h"
#include "testing/Files.h"

namespace {

// PCX and DCX files written by netpbm and ImageMagick into the build tree.
const TSuiteFolder PcxFolder("pcx-files");
const std::string SdlPcxSample = "/usr/libexec/installed-tests/SDL2_image/sample.pcx";

std::string PcxtoppmRgb(const std::string& path)
{
    return CommandOutput("pcxtoppm " + path + " 2>/dev/null | convert ppm:- -depth 8 rgb:-");
}

} // namespace

class PcxFiles : public FormatsTest {
protected:
    static void SetUpTestSuite()
    {
        const std::string f = PcxFolder.Name + "/";
        MakeFiles(PcxFolder.Name,
                  {
                      "convert -size 37x23 gradient:red-blue -swirl 90 " + f + "colour.ppm",
                      "convert " + f + "colour.ppm -colors 200 " + f + "palette.ppm",
                      "convert " + f + "colour.ppm -colors 16 " + f + "few16.ppm",
                      "convert " + f + "colour.ppm -colors 4 " + f + "few4.ppm",
                      "convert " + f + "colour.ppm -colorspace gray -threshold 50% -type bilevel " + f + "bits.pbm",
                      "ppmtopcx -8bit " + f + "palette.ppm > " + f + "netpbm8.pcx 2>/dev/null",
                      "ppmtopcx -24bit " + f + "colour.ppm > " + f + "netpbm24.pcx 2>/dev/null",
                      "ppmtopcx -planes 4 " + f + "few16.ppm > " + f + "netpbm-planes4.pcx 2>/dev/null",
                      "ppmtopcx -packed " + f + "few16.ppm > " + f + "netpbm-packed4.pcx 2>/dev/null",
                      "ppmtopcx -packed " + f + "few4.ppm > " + f + "netpbm-packed2.pcx 2>/dev/null",
                      "ppmtopcx " + f + "bits.pbm > " + f + "netpbm1.pcx 2>/dev/null",
                      "convert " + f + "palette.ppm -type palette " + f + "magick8.pcx",
                      "convert " + f + "colour.ppm " + f + "magick24.pcx",
                      "convert " + f +
                          "colour.ppm \\( -size 37x23 gradient: \\) -alpha off -compose copy_opacity -composite " + f +
                          "magick-rgba.pcx",
                      "convert " + f + "colour.ppm " + f + "palette.ppm " + f + "few4.ppm " + f + "three.dcx",
                  });
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(PcxFolder.Name); }
};

// ImageMagick reads a 1-bit PCX with the bits inverted (1 as black), so the
// 1-bit file is compared with pcxtoppm and the bitmap it was made from.
TEST_F(PcxFiles, PixelsEqualTheReferenceReaders)
{
    const char* netpbmFiles[] = {"netpbm8.pcx", "netpbm24.pcx", "netpbm-planes4.pcx", "netpbm-packed4.pcx",
                                 "netpbm-packed2.pcx"};
    TBrelvixIO io(nullptr);
    for (const char* name : netpbmFiles) {
        io.LoadFromFile(PcxFolder.Path(name));
        ASSERT_FALSE(io.Aborting()) << name;
        const std::string ours = RgbBytes(*io.Bitmap());
        EXPECT_EQ(ours, MagickRgb(PcxFolder.Path(name))) << name;
        EXPECT_EQ(ours, PcxtoppmRgb(PcxFolder.Path(name))) << name;
    }
    io.LoadFromFile(PcxFolder.Path("netpbm1.pcx"));
    EXPECT_EQ(RgbBytes(*io.Bitmap()), PcxtoppmRgb(PcxFolder.Path("netpbm1.pcx")));
    EXPECT_EQ(RgbBytes(*io.Bitmap()), MagickRgb(PcxFolder.Path("bits.pbm")));
    for (const char* name : {"magick8.pcx", "magick24.pcx"}) {
        io.LoadFromFile(PcxFolder.Path(name));
        ASSERT_FALSE(io.Aborting()) << name;
        EXPECT_EQ(RgbBytes(*io.Bitmap()), MagickRgb(PcxFolder.Path(name))) << name;
    }
    io.LoadFromFile(PcxFolder.Path("magick-rgba.pcx"));
    ASSERT_TRUE(io.Bitmap()->HasAlphaChannel());
    EXPECT_EQ(RgbBytes(*io.Bitmap(), true),
              CommandOutput("convert " + PcxFolder.Path("magick-rgba.pcx") + " -depth 8 rgba:-"));
    io.LoadFromFile(SdlPcxSample);
    ASSERT_FALSE(io.Aborting());
    EXPECT_EQ(RgbBytes(*io.Bitmap()), MagickRgb(SdlPcxSample));
}

TEST_F(PcxFiles, EveryPageOfImageMagicksDcx)
{
    TMemoryStream stream;
    FillStream(stream, FileContent(PcxFolder.Path("three.dcx")));
    EXPECT_EQ(DetectStreamFormat(stream), ioDCX);
    TBrelvixIO io(nullptr);
    for (int page = 0; page < 3; ++page) {
        io.Params().DcxImageIndex = page;
        io.LoadFromFile(PcxFolder.Path("three.dcx"));
        ASSERT_FALSE(io.Aborting()) << page;
        EXPECT_EQ(io.Params().ImageCount, 3);
        EXPECT_EQ(RgbBytes(*io.Bitmap()), MagickRgb(PcxFolder.Path("three.dcx") + "[" + std::to_string(page) + "]"))
            << page;
    }
}

namespace dcx_insert {

// A 24-bit page of `width` x `height` that run-length coding cannot shrink.
void MakeNoisePage(TQkBitmap& page, int32_t width, int32_t height)
{
    page.Allocate(width, height, qk24RGB);
    const std::string noise = NoiseBytes(size_t(width) * 3 * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(noise.data() + size_t(y) * size_t(width) * 3, width * 3, page.GetScanline(y));
}

// Inserts the page into the file before page `index`, through the file's
// own stream; the reason for a failure, "" for none.
std::string InsertPage(const std::string& path, TQkBitmap& page, int32_t index)
{
    TIOParamsVals params(nullptr);
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    params.DcxImageIndex = index;
    std::atomic<bool> aborting = false;
    std::string reason;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    progress.FailureReason = &reason;
    TFileStream file(path, fmOpenReadWrite);
    TQkWriteRequest request{file, page, params, progress};
    WriteDcxImage(request);
    EXPECT_EQ(aborting.load(), !reason.empty()) << reason;
    return reason;
}

} // namespace dcx_insert

// A file-size limit stands in for a full disk. An insert the disk has no
// room for leaves the file byte-identical, first page or last, and says
// why; one that shrinks ImageMagick's file (its page table is larger than
// ours) needs no room and goes through.
TEST_F(PcxFiles, AnInsertOnAFullDiskLeavesTheFileAsItWas)
{
    using namespace dcx_insert;
    const std::string path = PcxFolder.Path("full-disk.dcx");
    std::filesystem::copy_file(PcxFolder.Path("three.dcx"), path, std::filesystem::copy_options::overwrite_existing);
    const std::string before = FileContent(path);
    TQkBitmap large;
    MakeNoisePage(large, 120, 90);
    TQkBitmap small;
    MakeNoisePage(small, 4, 3);
    {
        const TFileSizeLimit fullDisk(before.size());
        for (const int32_t index : {0, 9}) {
            EXPECT_EQ(InsertPage(path, large, index),
                      "The DCX file has no room for its new page (File too large); it is left as it was")
                << index;
            EXPECT_EQ(Difference(FileContent(path), before), "") << index;
        }
        EXPECT_EQ(InsertPage(path, small, 1), "");
    }
    EXPECT_LT(FileContent(path).size(), before.size());
    EXPECT_EQ(CommandOutput("identify " + path + " | wc -l"), "4\n");
    for (const auto& [page, source] : {std::pair{0, 0}, {2, 1}, {3, 2}})
        EXPECT_EQ(MagickRgb(path + "[" + std::to_string(page) + "]"),
                  MagickRgb(PcxFolder.Path("three.dcx") + "[" + std::to_string(source) + "]"))
            << page;
    EXPECT_EQ(MagickRgb(path + "[1]"), RgbBytes(small));

    // Saved by name, the page makes a new file that takes the old one's
    // place only when whole, and the disk's reason names it.
    const std::string four = FileContent(path);
    TBrelvixIO io(nullptr);
    MakeNoisePage(*io.Bitmap(), 120, 90);
    {
        const TFileSizeLimit fullDisk(four.size());
        io.SaveToFile(path);
    }
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.SaveLastError(), "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(Difference(FileContent(path), four), "");
}

// Each depth the writer makes is read by ImageMagick, pcxtoppm and our
// reader alike; at 24 bits and at 8 bits of 200 colours the image is kept.
TEST_F(PcxFiles, WrittenFilesReadAlikeEverywhere)
{
    const struct {
        const char* Source;
        int32_t Bits;
        int32_t Samples;
        bool Compressed;
        bool Exact;
    } cases[] = {
        {"bits.pbm", 1, 1, true, true},   {"few16.ppm", 4, 1, true, true},   {"palette.ppm", 8, 1, true, true},
        {"colour.ppm", 8, 3, true, true}, {"colour.ppm", 8, 3, false, true}, {"colour.ppm", 4, 1, true, false},
    };
    TBrelvixIO io(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Source) + " at " + std::to_string(c.Bits * c.Samples));
        io.LoadFromFile(PcxFolder.Path(c.Source));
        io.Params().BitsPerSample = c.Bits;
        io.Params().SamplesPerPixel = c.Samples;
        io.Params().PcxCompression = c.Compressed;
        const std::string target = PcxFolder.Path("ours.pcx");
        io.SaveToFile(target);
        ASSERT_FALSE(io.Aborting());
        io.LoadFromFile(target);
        ASSERT_FALSE(io.Aborting());
        const std::string ours = RgbBytes(*io.Bitmap());
        if (c.Exact) {
            EXPECT_EQ(ours, MagickRgb(PcxFolder.Path(c.Source)));
        }
        if (c.Compressed) { // pcxtoppm reads run-length files only
            EXPECT_EQ(ours, PcxtoppmRgb(target));
        }
        if (c.Bits > 1) {
            EXPECT_EQ(ours, MagickRgb(target));
        }
    }
}

TEST_F(PcxFiles, CutAndGarbledFilesFailCleanly)
{
    TBrelvixIO io(nullptr);
    for (const char* name : {"netpbm8.pcx", "netpbm24.pcx", "magick-rgba.pcx", "three.dcx"}) {
        const std::string file = FileContent(PcxFolder.Path(name));
        const int32_t fileType = std::string(name).ends_with("dcx") ? ioDCX : ioPCX;
        for (const size_t keep : {size_t(0), size_t(100), size_t(200), file.size() / 2}) {
            io.LoadFromBuffer(file.data(), int64_t(keep), fileType);
            // Cut run-length data loads with what it has.
            if (keep > 900 && fileType == ioPCX && std::string(name) != "netpbm8.pcx") {
                EXPECT_FALSE(io.Aborting()) << name << " cut to " << keep;
            }
        }
        std::string garbled = file;
        for (size_t i = 130; i < garbled.size(); i += 7)
            garbled[i] = char(0xC0 | (i & 0x3F));
        io.LoadFromBuffer(garbled.data(), int64_t(garbled.size()), fileType);
    }
}

// 16 and 4 colours, and two that are not black and white, are written as
// four planes of one bit whose lines keep their odd length, which
// ImageMagick, pillow, pcxtoppm and our reader all read exactly, as PCX
// and as a DCX page. The widths put odd and even line lengths in the
// header.
TEST_F(PcxFiles, FewColoursAsBitPlanesReadExactlyEverywhere)
{
    const std::string f = PcxFolder.Path("");
    ASSERT_TRUE(RunTool("cd " + f +
                        " && /usr/bin/python3 -c 'from PIL import Image\n"
                        "palettes = {16: sum([[i * 16, 255 - i * 16, i * 80 % 256] for i in range(16)], []),\n"
                        "    4: [255, 0, 0, 0, 160, 0, 0, 0, 255, 250, 220, 20], 2: [200, 30, 60, 20, 90, 220]}\n"
                        "for colours, palette in palettes.items():\n"
                        "    for width in (3, 9, 17):\n"
                        "        image = Image.new(\"P\", (width, 4)); image.putpalette(palette)\n"
                        "        image.putdata([i * 7 % colours for i in range(width * 4)])\n"
                        "        image.save(f\"planes{colours}-{width}.png\")'"));
    TBrelvixIO io(nullptr);
    for (const int32_t colours : {16, 4, 2})
        for (const int32_t width : {3, 9, 17})
            for (const char* extension : {"pcx", "dcx"}) {
                const std::string name = "planes" + std::to_string(colours) + "-" + std::to_string(width);
                SCOPED_TRACE(name + "." + extension);
                io.LoadFromFile(f + name + ".png");
                ASSERT_FALSE(io.Aborting());
                const std::string source = RgbBytes(*io.Bitmap());
                const std::string saved = f + name + "." + extension;
                io.SaveToFile(saved);
                ASSERT_FALSE(io.Aborting());
                const std::string header = FileContent(saved).substr(extension == std::string("pcx") ? 0 : 12, 128);
                EXPECT_EQ(header.substr(3, 1), Bytes({1}));
                EXPECT_EQ(header.substr(65, 3), Bytes({4, (width + 7) / 8, 0}));
                EXPECT_EQ(Difference(MagickRgb(saved + "[0]"), source), "");
                EXPECT_EQ(Difference(PillowRgba(saved), RgbBytes(*io.Bitmap(), true)), "");
                if (extension == std::string("pcx")) {
                    EXPECT_EQ(Difference(PcxtoppmRgb(saved), source), "");
                }
                io.LoadFromFile(saved);
                ASSERT_FALSE(io.Aborting());
                EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), source), "");
            }
}
