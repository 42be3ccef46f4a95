/*
 * Checks the JPEG writer by encoding a bitmap loaded from a PPM and holding the result against
 * cjpeg, ImageMagick and byte-level walks of the file. LoadPpm fills a 24-bit bitmap from Netpbm
 * samples. Decoded and MarkerWalk inspect what was written, and TEncodeCase rows map cjpeg options
 * onto the writer's parameters. Each test sets params fields and the bitmap before calling Write,
 * which returns the encoded bytes. Failures show up as the fixture's aborting flag or as an
 * exception.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/jpeg/JpegFilesTest.h"

namespace {

// The bitmap of a PPM file, through the library's own decoding of it.
void LoadPpm(const std::string& path, TQkBitmap& bitmap)
{
    int width = 0, height = 0;
    const std::string file(reinterpret_cast<const char*>(FileBytes(path).data()), FileBytes(path).size());
    const std::vector<uint8_t> samples = NetpbmSamples(file, width, height);
    bitmap.Allocate(width, height, qk24RGB);
    // Samples come in red, green, blue order, while each row stores them blue first, so channel c
    // takes sample 2 - c.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = samples[size_t(y * width + x) * 3 + size_t(2 - c)];
    }
}

std::string Decoded(const std::vector<uint8_t>& jpeg)
{
    const std::string path = JpegFolder() + "/decode.jpg";
    WriteFileBytes(path, jpeg);
    // Returns djpeg's whole PNM output, header included, so two files compare equal only when
    // their sizes and every decoded sample match.
    return CommandOutput("djpeg -pnm " + path);
}

// The marker types of a file, up to its first scan.
std::vector<uint8_t> MarkerWalk(const std::vector<uint8_t>& jpeg)
{
    std::vector<uint8_t> types;
    // Starts after start-of-image and hops by each segment's length. It stops at the scan header,
    // at a byte that is not a marker start, or when fewer than four bytes remain.
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA;
         at += 2 + size_t(jpeg[at + 2] << 8 | jpeg[at + 3]))
        types.push_back(jpeg[at + 1]);
    return types;
}

// The table pairs colour space 2 with cjpeg's default, 1 with -grayscale and 0 with -rgb. It pairs
// subsampling 1 with 2x2, 0 with 2x1 and 2 with 1x1.
struct TEncodeCase {
    const char* Options;
    uint8_t ColorSpace;
    int32_t Quality;
    uint8_t DctMethod;
    bool Optimize;
    int32_t Smoothing;
    uint8_t Subsampling;
    bool Progressive;
};

} // namespace

class JpegWriterTest : public FilterTest {
protected:
    std::vector<uint8_t> Write()
    {
        // The fixture's writer output comes back as a string and is turned into a byte vector.
        const std::string bytes = WriteWith(WriteJpegFile);
        return {bytes.begin(), bytes.end()};
    }
};

namespace {

TEST_F(JpegWriterTest, EncodesAsTheLibrarysOwnToolWithTheSameSettings)
{
    const TEncodeCase cases[] = {
        {"-quality 80 -sample 2x2", 2, 80, 0, false, 0, 1, false},
        {"-quality 90 -sample 2x1", 2, 90, 0, false, 0, 0, false},
        {"-quality 60 -sample 1x1 -dct fast", 2, 60, 1, false, 0, 2, false},
        {"-quality 75 -sample 2x2 -dct float -optimize", 2, 75, 2, true, 0, 1, false},
        {"-quality 85 -sample 2x2 -smooth 30", 2, 85, 0, false, 30, 1, false},
        {"-quality 70 -sample 2x2 -progressive", 2, 70, 0, false, 0, 1, true},
        {"-quality 80 -grayscale", 1, 80, 0, false, 0, 1, false},
        {"-quality 80 -rgb", 0, 80, 0, false, 0, 1, false},
    };
    const std::string source = SourcePpm();
    for (const TEncodeCase& test : cases) {
        SCOPED_TRACE(test.Options);
        // The bitmap is reloaded and every setting assigned in each case, because params carries
        // over from the case before.
        LoadPpm(source, bitmap);
        params.JpegColorSpace = test.ColorSpace;
        params.JpegQuality = test.Quality;
        params.JpegDCTMethod = test.DctMethod;
        params.JpegOptimalHuffman = test.Optimize;
        params.JpegSmooth = test.Smoothing;
        params.JpegChromaSubsampling = test.Subsampling;
        params.JpegProgressive = test.Progressive;
        const std::vector<uint8_t> ours = Write();
        ASSERT_FALSE(aborting);
        // Only the decoded images are compared, so headers and marker order may differ, but the
        // coded image may not.
        EXPECT_TRUE(Decoded(ours) == Decoded(Cjpeg(test.Options, source)));
    }
}

// cjpeg takes no CMYK input, so the ink files are held against ImageMagick:
// it encodes the inks the library's own conversion gives the source (inverted,
// as Adobe files store them) at the same quality, in the same colour space and
// sampling (the library halves YCCK's two colour-difference channels), and both
// files must decode to the same samples, within the encoders' rounding.
TEST_F(JpegWriterTest, InkFilesDecodeAsImageMagicksOwn)
{
    LoadPpm(SourcePpm(), bitmap);
    const int32_t width = bitmap.GetWidth();
    std::string inverted(size_t(width) * bitmap.GetHeight() * 4, '\0');
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        ConvertColorRow(bitmap.GetScanline(y), ckBGR, &inverted[size_t(y) * width * 4], &params, width, ckCMYK);
    for (char& ink : inverted)
        ink = char(255 - uint8_t(ink));
    const std::string inks = JpegFolder() + "/inks.cmyk";
    WriteFileBytes(inks, std::vector<uint8_t>(inverted.begin(), inverted.end()));
    // Both encoders use quality 100, and their decodings may then differ by at most 4 in any
    // sample.
    params.JpegQuality = 100;
    const std::string ours = JpegFolder() + "/ours-inks.jpg", theirs = JpegFolder() + "/magick-inks.jpg";
    const std::string size = std::to_string(width) + "x" + std::to_string(bitmap.GetHeight());
    for (const auto& [space, define] :
         {std::pair{uint8_t(3), ""},
          std::pair{uint8_t(4), "-define jpeg:colorspace=11 -sampling-factor 2x2,1x1,1x1,2x2"}}) {
        SCOPED_TRACE(int(space));
        params.JpegColorSpace = space;
        WriteFileBytes(ours, Write());
        ASSERT_FALSE(aborting);
        CommandOutput("convert -size " + size + " -depth 8 cmyk:" + inks + " -quality 100 " + define + " " + theirs);
        const std::string decoded = CommandOutput("convert " + ours + " -depth 8 cmyk:-");
        const std::string expected = CommandOutput("convert " + theirs + " -depth 8 cmyk:-");
        EXPECT_LE(LargestDifference(decoded, expected), 4);
    }
}

TEST_F(JpegWriterTest, DescribesItselfToImageMagick)
{
    LoadPpm(SourcePpm(), bitmap);
    // A zero horizontal density is written as DefaultDpiX, and the vertical 150 is kept, in pixels
    // per inch. Subsampling 0 shows as 2x1 on the first channel.
    params.DpiX = 0;
    params.DpiY = 150;
    params.JpegChromaSubsampling = 0;
    const std::string path = JpegFolder() + "/ours.jpg";
    WriteFileBytes(path, Write());
    EXPECT_EQ(CommandOutput("identify -format '%[colorspace] %[jpeg:sampling-factor] %x %y %U' " + path),
              "sRGB 2x1,1x1,1x1 " + std::to_string(DefaultDpiX) + " 150 PixelsPerInch");
    // With colour space 3 and everything else unchanged, ImageMagick reports the file as CMYK.
    params.JpegColorSpace = 3;
    WriteFileBytes(path, Write());
    EXPECT_EQ(CommandOutput("identify -format '%[colorspace]' " + path), "CMYK");
}

TEST_F(JpegWriterTest, WritesListedMarkersInOrderButApp14)
{
    LoadPpm(SourcePpm(), bitmap);
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    // The list gets an XMP marker first, its length counting the terminating zero, then an EXIF
    // marker, then an Adobe APP14.
    params.JpegMarkerList.AddMarker(0xE1, reinterpret_cast<const uint8_t*>(xmp.c_str()), uint16_t(xmp.size() + 1));
    const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M'};
    params.JpegMarkerList.AddMarker(0xE1, exif, sizeof exif);
    const uint8_t adobe[] = {'A', 'd', 'o', 'b', 'e'};
    params.JpegMarkerList.AddMarker(0xEE, adobe, sizeof adobe);
    params.JpegColorSpace = 3;
    const std::vector<uint8_t> jpeg = Write();
    const std::vector<uint8_t> types = MarkerWalk(jpeg);
    // JFIF, the library's Adobe marker, EXIF, XMP, then the tables.
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types[0], 0xE0);
    EXPECT_EQ(types[1], 0xEE);
    EXPECT_EQ(types[2], 0xE1);
    EXPECT_EQ(types[3], 0xE1);
    // Only one APP14 is written, the one placed right after JFIF, so the listed one is not
    // written.
    EXPECT_EQ(std::count(types.begin(), types.end(), 0xEE), 1);
    // Two bytes of start-of-image, an 18-byte JFIF segment and a 16-byte Adobe segment put the
    // third segment at 36. Its first payload byte must be the E of Exif, so EXIF comes before XMP,
    // though it was listed second.
    const size_t exifAt = 2 + 18 + 16;
    EXPECT_EQ(jpeg[exifAt + 4], 'E');
}

TEST_F(JpegWriterTest, RefusesAnOverlongMarkerBeforeWritingAnything)
{
    LoadPpm(SourcePpm(), bitmap);
    // 65534 payload bytes plus two length bytes make 65536, one more than a segment's 16-bit
    // length can hold.
    const std::vector<uint8_t> big(65534, 'x');
    params.JpegMarkerList.AddMarker(0xE5, big.data(), uint16_t(big.size()));
    TMemoryStream stream;
    aborting = false;
    progress.Aborting = &aborting;
    try {
        WriteJpegImage(stream, bitmap, params, progress);
        FAIL() << "no exception";
    } catch (const EQkJpegException& error) {
        EXPECT_STREQ(error.what(), "Bogus marker length");
    }
    // The library's message comes with the exception, aborting is set, and the stream stays empty.
    EXPECT_TRUE(aborting);
    EXPECT_EQ(stream.Size(), 0);
}

TEST_F(JpegWriterTest, EmptyBitmapAndShortWriteSetAborting)
{
    // No bitmap has been loaded yet, so writing the empty one must set aborting.
    Write();
    EXPECT_TRUE(aborting);

    LoadPpm(SourcePpm(300, 300), bitmap);
    // Writes to /dev/full fail for lack of space. The writer must report that through aborting,
    // since no exception is caught here.
    TFileStream full("/dev/full", fmOpenWrite);
    aborting = false;
    progress.Aborting = &aborting;
    WriteJpegImage(full, bitmap, params, progress);
    EXPECT_TRUE(aborting);
}

} // namespace
