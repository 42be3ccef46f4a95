/*
 * Tests the JPEG 2000 writer and the component's saving. The suite setup first makes source images
 * with ImageMagick, pillow and netpbm in the per-process folder. Each test loads a source through
 * `io`, or writes the fixture's bitmap with `WriteJpeg2000Image` via `WriteWith`. It then judges
 * the file with `opj_dump`, `opj_decompress`, pillow and the library's own reader. The folder
 * lives for the whole suite and is removed at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/j2k/QkJpeg2000.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/j2k/J2kFilesTest.h"

class J2kWriter : public FilterTest {
protected:
    static void SetUpTestSuite()
    {
        // The opening quote is left open; each builder appends its statements and closes it.
        const std::string python = "/usr/bin/python3 -c 'from PIL import Image; ";
        // Palette images of `bits` a pixel whose colours lie off that depth's
        // levels.
        const auto palette = [&python](const std::string& name, int bits, const std::string& colours) {
            // Indexes are (x * 3 + y) modulo 2^bits, so every pixel's index fits the saved depth;
            // for example, bits 1 alternates indexes 0 and 1 along a row.
            return python + "image = Image.new(\"P\", (11, 5)); image.putpalette([" + colours +
                "]); image.putdata([(x * 3 + y) % " + std::to_string(1 << bits) +
                " for y in range(5) for x in range(11)]); image.save(\"" + J2kPath(name) +
                "\", bits=" + std::to_string(bits) + ")'";
        };
        // Alpha rises from 0 at the first column to full at the last, so both edges and partial
        // values are present.
        const std::string softAlpha = " -alpha set -channel A -fx 'i/(w-1)' +channel -depth 8 ";
        const auto pillowSave = [&python](const std::string& from, const std::string& mode, const std::string& to) {
            return python + "Image.open(\"" + J2kPath(from) + "\").convert(\"" + mode + "\").save(\"" + J2kPath(to) +
                "\")'";
        };
        MakeFiles(
            J2kPath(""),
            {
                "convert -seed 3 -size 37x23 plasma:fractal -depth 8 " + J2kPath("colour.ppm"),
                "convert " + J2kPath("colour.ppm") + " -colorspace gray " + J2kPath("gray.pgm"),
                "convert " + J2kPath("colour.ppm") + " -threshold 50% " + J2kPath("bits.pbm"),
                "convert -seed 3 -size 256x256 plasma:fractal -depth 8 " + J2kPath("large.ppm"),
                palette("pal1.png", 1, "200, 30, 90, 20, 140, 250"),
                palette("pal2.png", 2, "200, 30, 90, 20, 140, 250, 90, 91, 92, 1, 2, 254"),
                palette("pal4.png", 4, "*sum([[i * 37 % 256, i * 91 % 256, 255 - i * 13] for i in range(16)], [])"),
                palette("graypal.png", 2, "10, 10, 10, 50, 50, 50, 200, 200, 200, 240, 240, 240"),
                python +
                    "image = Image.new(\"P\", (20, 10)); image.putpalette([i * 7 % 256 for i in "
                    "range(600)]); image.putdata(range(200)); image.save(\"" +
                    J2kPath("colours200.gif") + "\")'",
                "pgmramp -lr 12 3 | pamdepth 3 | pnmtopng > " + J2kPath("gray2.png"),
                // Soft alpha from transparent at the left edge to opaque at
                // the right, in RGBA and gray with alpha, as PNG and as
                // TIFF from ImageMagick and from pillow.
                "convert " + J2kPath("colour.ppm") + softAlpha + J2kPath("soft.png"),
                "convert " + J2kPath("soft.png") + " " + J2kPath("soft-im.tif"),
                "convert " + J2kPath("soft.png") + " -depth 16 " + J2kPath("soft16-im.tif"),
                pillowSave("soft.png", "RGBA", "soft-pil.tif"),
                "convert " + J2kPath("gray.pgm") + softAlpha + J2kPath("softgray.png"),
                "convert " + J2kPath("softgray.png") + " " + J2kPath("softgray-im.tif"),
                pillowSave("softgray.png", "LA", "softgray-pil.tif"),
            });
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(J2kPath("")); }

    void SetUp() override
    {
        FilterTest::SetUp();
        // Each test starts from the component's default parameters.
        io.Params().SetDefaultParams();
    }

    void Load(const std::string& name)
    {
        io.LoadFromFile(J2kPath(name));
        ASSERT_FALSE(io.Aborting()) << name;
        // The copy becomes the bitmap that `WriteFile` encodes.
        bitmap.Assign(io.Bitmap());
    }

    // The file the writer makes of `bitmap`, kept in the folder.
    std::string WriteFile(const std::string& name, TJ2kContainer container)
    {
        // `WriteWith` encodes the fixture's `bitmap` and `params` and sets `aborting` on failure.
        const std::string bytes = WriteWith([container](TQkWriteRequest& r) { WriteJpeg2000Image(r, container); });
        EXPECT_FALSE(aborting) << name;
        // The bytes are saved even after an abort, so later tools see whatever was produced.
        WriteFileBytes(J2kPath(name), {bytes.begin(), bytes.end()});
        return J2kPath(name);
    }

    std::string OpjDecompressed(const std::string& path, const std::string& extension)
    {
        const std::string out = path + "." + extension;
        // `opj_decompress` picks the output format from the extension.
        CommandOutput("opj_decompress -i " + path + " -o " + out + " >/dev/null");
        return out;
    }

    // The source loaded and saved by the component as JPEG 2000 in
    // `colourSpace`.
    std::string SavedByComponent(const std::string& source, uint8_t colourSpace)
    {
        io.LoadFromFile(J2kPath(source));
        EXPECT_FALSE(io.Aborting()) << source;
        // The colour space is set after the load, so it is the one this save uses.
        io.Params().J2000ColorSpace = colourSpace;
        // The colour space is part of the name, so one source saved in two spaces keeps both
        // files.
        const std::string path = J2kPath(source + "." + std::to_string(colourSpace) + ".jp2");
        io.SaveToFile(path);
        EXPECT_FALSE(io.Aborting()) << source;
        return path;
    }

    // What opj_decompress, pillow and our reader make of a saved file:
    // empty when each gives `expected`, red, green, blue and alpha bytes.
    // Pillow reads 8-bit samples only: it shifts fewer bits up rather than
    // spread them over 0-255, and rounds 16 bits to 8 with a carry that
    // turns 65535 into 0.
    std::string ReadersDiffer(const std::string& path, const std::string& expected)
    {
        std::vector<std::pair<std::string, std::string>> readings{
            {"opj_decompress", MagickRgba(OpjDecompressed(path, "png"))}};
        // Only the first component's precision decides whether pillow is asked.
        if (FirstPrecision(path) == "8")
            readings.emplace_back("pillow",
                                  CommandOutput("/usr/bin/python3 -c 'import sys; from PIL import Image; "
                                                "sys.stdout.buffer.write(Image.open(sys.argv[1])"
                                                ".convert(\"RGBA\").tobytes())' " +
                                                path));
        io.LoadFromFile(path);
        // A failed load gives empty bytes, so it differs from any expected image instead of
        // comparing a stale bitmap.
        readings.emplace_back("ours", io.Aborting() ? std::string() : RgbBytes(*io.Bitmap(), true));
        // The first reader that disagrees is named along with its difference.
        for (const auto& [reader, bytes] : readings)
            if (const std::string difference = Difference(bytes, expected); !difference.empty())
                return reader + ": " + difference;
        return {};
    }

    static std::string MagickRgba(const std::string& path)
    {
        return CommandOutput("convert " + path + " -depth 8 rgba:-");
    }

    static std::string FirstPrecision(const std::string& path)
    {
        const std::string dump = CommandOutput("opj_dump -i " + path + " 2>/dev/null");
        const size_t at = dump.find("prec=");
        // This takes the text after the first "prec=" up to the line end: "prec=8" gives "8". It
        // is empty when no precision is printed.
        return at == std::string::npos ? std::string() : dump.substr(at + 5, dump.find('\n', at) - at - 5);
    }

    // One component instance serves every helper within a test.
    TBrelvixIO io{nullptr};
};

TEST_F(J2kWriter, LosslessFilesDecodeToTheInput)
{
    struct TCase {
        const char* Source;
        const char* Name;
        TJ2kContainer Container;
        uint8_t ColourSpace;
        const char* Decoded;
    };
    const TCase cases[] = {
        {"colour.ppm", "ours.jp2", TJ2kContainer::Jp2, 1, "ppm"},
        {"colour.ppm", "ours.j2k", TJ2kContainer::CodeStream, 2, "ppm"},
        {"gray.pgm", "oursgray.jp2", TJ2kContainer::Jp2, 0, "pgm"},
        {"bits.pbm", "oursbits.j2k", TJ2kContainer::CodeStream, 1, "pgm"},
    };
    for (const TCase& test : cases) {
        Load(test.Source);
        const std::string expected = RgbBytes(bitmap);
        params.J2000ColorSpace = test.ColourSpace;
        const std::string path = WriteFile(test.Name, test.Container);
        const std::string dump = CommandOutput("opj_dump -i " + path + " 2>/dev/null");
        const bool gray = test.Decoded == std::string("pgm");
        EXPECT_NE(dump.find(gray ? "numcomps=1" : "numcomps=3"), std::string::npos) << test.Name;
        // The trailing newline makes the precision match exactly rather than as a prefix.
        EXPECT_NE(dump.find(std::string("prec=") + (test.Source == std::string("bits.pbm") ? "1\n" : "8\n")),
                  std::string::npos)
            << test.Name;
        // 1-bit samples are 0 and 1: stretched to white for the comparison.
        const std::string stretch = test.Source == std::string("bits.pbm") ? " -auto-level" : "";
        EXPECT_EQ(
            Difference(CommandOutput("convert " + OpjDecompressed(path, test.Decoded) + stretch + " -depth 8 rgb:-"),
                       expected),
            "")
            << test.Name;
        ASSERT_TRUE(ReadWith(ReadJpeg2000Image, FileContent(path))) << test.Name;
        // One-bit input reads back in the one-bit gray format; everything else reads as 24-bit
        // RGB.
        EXPECT_EQ(bitmap.GetPixelFormat(), test.Source == std::string("bits.pbm") ? qk1g : qk24RGB);
        EXPECT_EQ(Difference(RgbBytes(bitmap), expected), "") << test.Name;
    }
}

TEST_F(J2kWriter, OptionsTextCarriesRateAndOrder)
{
    struct TCase {
        double Rate;
        uint8_t Order;
        const char* Text;
    };
    for (const TCase& test :
         {TCase{1.0, 0, "rate=1 prg=lrcp"}, TCase{0.5, 1, "rate=0.5 prg=rlcp"}, TCase{0.125, 7, "rate=0.125"}}) {
        params.J2000Rate = test.Rate;
        params.J2000Progression = test.Order;
        EXPECT_EQ(Jpeg2000EncoderOptions(params), test.Text);
    }
}

TEST_F(J2kWriter, RateAndOrderReachTheCodeStream)
{
    Load("large.ppm");
    params.J2000Rate = 0.1;
    params.J2000Progression = 1;
    const std::string path = WriteFile("rate.j2k", TJ2kContainer::CodeStream);
    // The bound is 12% of the raw 8-bit RGB size: 256 * 256 * 3 * 12 / 100 = 23592 bytes, which
    // leaves room above rate 0.1.
    EXPECT_LE(std::filesystem::file_size(path), 256u * 256u * 3u * 12u / 100u);
    const std::string dump = CommandOutput("opj_dump -i " + path + " 2>/dev/null");
    EXPECT_NE(dump.find("prg=0x1"), std::string::npos);
    // A multiple-component transform is expected on this three-component RGB source.
    EXPECT_NE(dump.find("mct=1"), std::string::npos);
    // The default keeps every bit, in layer order.
    params.J2000Rate = 1;
    params.J2000Progression = 0;
    const std::string lossless = WriteFile("lossless.j2k", TJ2kContainer::CodeStream);
    EXPECT_NE(CommandOutput("opj_dump -i " + lossless + " 2>/dev/null").find("prg=0\n"), std::string::npos);
    // Rate 1 must round-trip exactly to the source pixels.
    EXPECT_EQ(Difference(MagickRgb(OpjDecompressed(lossless, "ppm")), MagickRgb(J2kPath("large.ppm"))), "");
}

// The alpha channel's pixels decide, whatever its flag says: rows written
// in place leave it marked opaque. Gray and one-bit images get a second,
// opacity component, at 8 bits.
TEST_F(J2kWriter, PartialOpacityBecomesAnAlphaComponent)
{
    const struct {
        const char* Source;
        uint8_t ColourSpace;
        const char* Components;
    } cases[] = {{"colour.ppm", 1, "numcomps=4"}, {"gray.pgm", 0, "numcomps=2"}, {"bits.pbm", 1, "numcomps=2"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.Source) + " " + std::to_string(test.ColourSpace));
        Load(test.Source);
        TQkBitmap* alpha = bitmap.GetAlphaChannel();
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
                alpha->GetScanline(y)[x] = uint8_t(x * 7 + y);
        ASSERT_TRUE(alpha->Full());
        params.J2000ColorSpace = test.ColourSpace;
        // The expected RGBA is taken before writing, from the pixels just set.
        const std::string expected = RgbBytes(bitmap, true);
        const std::string path = WriteFile("alpha.jp2", TJ2kContainer::Jp2);
        EXPECT_NE(CommandOutput("opj_dump -i " + path + " 2>/dev/null").find(test.Components), std::string::npos);
        // The first component is 8-bit in every case, including the one-bit source.
        EXPECT_EQ(FirstPrecision(path), "8");
        EXPECT_EQ(ReadersDiffer(path, expected), "");
    }
}

// A palette's colours need 8 bits a component whatever the depth of its
// indexes, and so do its grays; grays of a low depth keep it.
TEST_F(J2kWriter, PaletteColoursAreWrittenAtEightBits)
{
    const struct {
        const char* Source;
        uint8_t ColourSpace;
        const char* Precision;
    } cases[] = {
        {"pal1.png", 1, "8"},    {"pal2.png", 1, "8"},    {"pal4.png", 1, "8"},  {"colours200.gif", 1, "8"},
        {"graypal.png", 0, "8"}, {"graypal.png", 1, "8"}, {"gray2.png", 0, "2"}, {"gray2.png", 1, "2"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.Source) + " " + std::to_string(test.ColourSpace));
        const std::string path = SavedByComponent(test.Source, test.ColourSpace);
        EXPECT_EQ(FirstPrecision(path), test.Precision);
        // ImageMagick's reading of the source is the reference for every reader.
        EXPECT_EQ(ReadersDiffer(path, MagickRgba(J2kPath(test.Source))), "");
    }
}

// RGBA and gray with alpha, from PNG and from the TIFFs of ImageMagick and
// pillow, keep their colours and their alpha, transparent and opaque edges
// too, as colour and as gray.
TEST_F(J2kWriter, LoadedAlphaBecomesAnOpacityComponent)
{
    for (const char* source : {"soft.png", "soft-im.tif", "soft16-im.tif", "soft-pil.tif", "softgray.png",
                               "softgray-im.tif", "softgray-pil.tif"}) {
        // Only the gray sources are also saved with colour space 0.
        const bool gray = std::string(source).starts_with("softgray");
        for (const uint8_t colourSpace : {uint8_t(1), uint8_t(0)}) {
            if (colourSpace == 0 && !gray)
                continue;
            SCOPED_TRACE(std::string(source) + " " + std::to_string(colourSpace));
            const std::string path = SavedByComponent(source, colourSpace);
            EXPECT_NE(CommandOutput("opj_dump -i " + path + " 2>/dev/null")
                          .find(colourSpace == 0 ? "numcomps=2" : "numcomps=4"),
                      std::string::npos);
            EXPECT_EQ(ReadersDiffer(path, MagickRgba(J2kPath(source))), "");
        }
    }
}

TEST_F(J2kWriter, EmptyBitmapsAndShortWritesAbort)
{
    // The fixture's bitmap is still empty here, so the write must abort.
    WriteWith([](TQkWriteRequest& r) { WriteJpeg2000Image(r, TJ2kContainer::Jp2); });
    EXPECT_TRUE(aborting);

    Load("large.ppm");
    // Every write to `/dev/full` fails for lack of space, so the encoder's output is cut short.
    TFileStream full("/dev/full", fmOpenWrite);
    aborting = false;
    // The writer is called directly rather than through `WriteWith`, so the abort flag is reset
    // and hooked up by hand.
    progress.Aborting = &aborting;
    TQkWriteRequest request{full, bitmap, params, progress};
    WriteJpeg2000Image(request, TJ2kContainer::Jp2);
    EXPECT_TRUE(aborting);
}

TEST_F(J2kWriter, TheComponentSavesLoadsAndDetectsBothContainers)
{
    for (const auto& [name, id] : {std::pair{"component.jp2", ioJP2}, std::pair{"component.j2k", ioJ2K}}) {
        io.LoadFromFile(J2kPath("colour.ppm"));
        const std::string expected = RgbBytes(*io.Bitmap());
        // The test expects the extension alone to choose the container, which detection then
        // reports.
        io.SaveToFile(J2kPath(name));
        ASSERT_FALSE(io.Aborting()) << name;
        EXPECT_EQ(DetectFileFormat(J2kPath(name), true), id) << name;
        io.LoadFromFile(J2kPath(name));
        ASSERT_FALSE(io.Aborting()) << name;
        EXPECT_EQ(Difference(RgbBytes(*io.Bitmap()), expected), "") << name;
    }
}
