/*
 * Checks the JPEG reader against djpeg, ImageMagick and exiftool, using files that cjpeg makes on
 * the fly or that are then altered byte by byte. Each test goes through the fixture's Read, which
 * copies the bytes into a memory stream and calls ReadJpegImage with the fixture's bitmap,
 * parameters and progress. Bitmap and parameters are fixture members, so a field set before one
 * read still holds for the next. Samples flattens a decoded bitmap into file sample order for
 * byte-by-byte comparison with djpeg's Netpbm samples. Helpers locate scan data and the frame
 * header so tests can cut a file or change its announced size.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/metadata/QkExifParams.h"
#include "imaging/core/metadata/QkICC.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/jpeg/QkJpegLibrary.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/jpeg/JpegFilesTest.h"

namespace {

// The bitmap's samples in file order: red, green, blue for colour.
std::vector<uint8_t> Samples(TQkBitmap& bitmap)
{
    std::vector<uint8_t> samples;
    const int32_t width = bitmap.GetWidth();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetScanline(y);
        // Rows of 24-bit bitmaps hold blue, green, red in memory, so each pixel's three bytes are
        // reversed to match djpeg's order. CMYK rows (four bytes a pixel) and any other format
        // (taken as one byte a pixel) are copied as they lie.
        if (bitmap.GetPixelFormat() == qk24RGB) {
            for (int32_t x = 0; x < width; ++x)
                samples.insert(samples.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
        } else {
            const size_t bytes = bitmap.GetPixelFormat() == qkCMYK ? 4 : 1;
            samples.insert(samples.end(), row, row + size_t(width) * bytes);
        }
    }
    return samples;
}

std::vector<uint8_t> Djpeg(const std::vector<uint8_t>& jpeg, const std::string& options, int& width, int& height)
{
    // One fixed path is overwritten on each call. djpeg is always asked for Netpbm output, which
    // NetpbmSamples strips to the samples; its header sets width and height.
    const std::string path = JpegFolder() + "/djpeg-input.jpg";
    WriteFileBytes(path, jpeg);
    return NetpbmSamples(CommandOutput("djpeg -pnm " + options + " " + path), width, height);
}

} // namespace

class JpegReaderTest : public FormatsTest {
protected:
    // True when the read did not abort.
    bool Read(const std::vector<uint8_t>& jpeg, TQkJpegReadOptions options = {})
    {
        TMemoryStream stream;
        WriteBytes(stream, jpeg);
        stream.SetPosition(0);
        // aborting is cleared and re-linked to the progress on every read, so an earlier failure
        // cannot leak into this result. rowsRead keeps whatever ReadJpegImage returned, also when
        // the read aborted.
        aborting = false;
        progress.Aborting = &aborting;
        rowsRead = ReadJpegImage(stream, bitmap, params, progress, options);
        return !aborting;
    }

    TQkBitmap bitmap;
    TIOParamsVals params{nullptr};
    TQkFilterProgress progress;
    std::atomic<bool> aborting = false;
    int32_t rowsRead = 0;
};

namespace {

// One row of the decode comparison: cjpeg's options, djpeg's options, and the reader's method and
// scale codes that must match them. The table pairs method 1 with -dct fast and 2 with -dct float,
// and scale 2, 3 and 4 with 1/2, 1/4 and 1/8.
struct TDecodeCase {
    const char* Encode;
    const char* Decode;
    uint8_t DctMethod;
    uint8_t Scale;
};

TEST_F(JpegReaderTest, DecodesLikeTheLibrarysOwnTool)
{
    // The gray case is decoded by djpeg with -rgb, so its output has three samples a pixel, as
    // Samples gives for a 24-bit bitmap.
    const TDecodeCase cases[] = {
        {"-quality 90", "", 0, 1},          {"-progressive", "", 0, 1},          {"-arithmetic", "", 0, 1},
        {"-restart 1", "", 0, 1},           {"-sample 2x2", "", 0, 1},           {"-sample 2x1", "", 0, 1},
        {"-sample 1x1", "", 0, 1},          {"-grayscale", "-rgb", 0, 1},        {"-rgb", "", 0, 1},
        {"-quality 95", "-dct fast", 1, 1}, {"-quality 95", "-dct float", 2, 1}, {"-progressive", "-scale 1/2", 0, 2},
        {"", "-scale 1/4", 0, 3},           {"-sample 2x2", "-scale 1/8", 0, 4},
    };
    for (const TDecodeCase& test : cases) {
        SCOPED_TRACE(std::string(test.Encode) + " / " + test.Decode);
        const std::vector<uint8_t> jpeg = Cjpeg(test.Encode);
        int width = 0, height = 0;
        const std::vector<uint8_t> expected = Djpeg(jpeg, test.Decode, width, height);
        // Both codes live in the shared params, so every case sets both. Read is called with
        // default options, so the parameters alone choose method and scale.
        params.JpegDCTMethod = test.DctMethod;
        params.JpegScale = test.Scale;
        ASSERT_TRUE(Read(jpeg));
        EXPECT_EQ(bitmap.GetWidth(), width);
        EXPECT_EQ(bitmap.GetHeight(), height);
        EXPECT_TRUE(Samples(bitmap) == expected);
        // Any warning fails the case, since all of these files are well-formed.
        EXPECT_EQ(params.JpegWarningCount, 0);
    }
}

// Every sampling from 4:1:0 to 4:4:4, progressive, CMYK, RGB, gray and a
// truncated file, as another encoder wrote them.
TEST_F(JpegReaderTest, DecodesGosTestFilesLikeTheLibrarysOwnTool)
{
    int files = 0;
    // Only .jpeg files are used. Each one except the CMYK files is decoded by djpeg with -rgb for
    // the expected samples.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/go-1.19/src/image/testdata")) {
        if (entry.path().extension() != ".jpeg")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const std::vector<uint8_t> jpeg = FileBytes(entry.path().string());
        // Files are recognised as CMYK by name only; those are read natively and every other file
        // as colour.
        const bool cmyk = entry.path().string().find("cmyk") != std::string::npos;
        int width = 0, height = 0;
        std::vector<uint8_t> expected;
        if (cmyk) {
            // djpeg converts CMYK; ImageMagick gives the inks, the file
            // holds their complements.
            const std::string inks = CommandOutput("convert " + entry.path().string() + " -depth 8 cmyk:-");
            for (char ink : inks)
                expected.push_back(uint8_t(255 - uint8_t(ink)));
            // The size is set by hand because ImageMagick's raw CMYK output has no header to take
            // it from.
            width = 150;
            height = 103;
        } else {
            expected = Djpeg(jpeg, "-rgb", width, height);
        }
        TQkJpegReadOptions native;
        native.Native = cmyk;
        // Every file, the truncated one included, is expected to read without aborting.
        EXPECT_TRUE(Read(jpeg, native));
        EXPECT_EQ(bitmap.GetWidth(), width);
        EXPECT_EQ(bitmap.GetHeight(), height);
        EXPECT_TRUE(Samples(bitmap) == expected);
    }
    // More than twenty files must have been read, so a directory with few or no JPEG files fails
    // the test.
    EXPECT_GT(files, 20);
}

TEST_F(JpegReaderTest, GrayStaysGrayNatively)
{
    const std::vector<uint8_t> jpeg = Cjpeg("-grayscale");
    int width = 0, height = 0;
    const std::vector<uint8_t> expected = Djpeg(jpeg, "", width, height);
    TQkJpegReadOptions native;
    native.Native = true;
    ASSERT_TRUE(Read(jpeg, native));
    // A native read keeps one channel: an 8-bit gray bitmap, colour space code 1 and one sample a
    // pixel, equal to djpeg's PGM samples.
    EXPECT_EQ(bitmap.GetPixelFormat(), qk8g);
    EXPECT_EQ(params.JpegColorSpace, 1);
    EXPECT_EQ(params.SamplesPerPixel, 1);
    EXPECT_TRUE(Samples(bitmap) == expected);
}

TEST_F(JpegReaderTest, FindsTheImageWithinItsSearchWindowOnly)
{
    const std::vector<uint8_t> jpeg = Cjpeg("");
    // 100 leading spaces are skipped but 150 are not, which puts the reader's search window
    // between those two counts.
    for (const auto& [junk, loads] : {std::pair{100, true}, std::pair{150, false}}) {
        std::vector<uint8_t> file(size_t(junk), 0x20);
        file.insert(file.end(), jpeg.begin(), jpeg.end());
        EXPECT_EQ(Read(file), loads) << junk;
    }
    // This value comes from the last, failing read: no row is decoded when the image is not found.
    EXPECT_EQ(rowsRead, 0);
}

TEST_F(JpegReaderTest, TakesTheResolutionOfTheJfifHeader)
{
    std::vector<uint8_t> jpeg = Cjpeg("");
    // Units, then the two densities, in the JFIF segment.
    const size_t units = 13;
    // Offset 13 comes from two bytes of start-of-image, two of marker, two of length, five of
    // identifier and two of version. Units 2 with densities of 100 means 100 dots a centimetre,
    // which the reader turns into 254 dots an inch.
    jpeg[units] = 2;
    jpeg[units + 1] = jpeg[units + 3] = 0;
    jpeg[units + 2] = jpeg[units + 4] = 100;
    // A parameters-only read is enough to fill both densities.
    ASSERT_TRUE(Read(jpeg, {.ParamsOnly = true}));
    EXPECT_EQ(params.DpiX, 254);
    EXPECT_EQ(params.DpiY, 254);
}

// The JPEG with EXIF fields that exiftool wrote.
std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg, const std::string& assignments)
{
    // exiftool rewrites the file in place at one fixed path, and the result is read back as bytes.
    const std::string path = JpegFolder() + "/exiftool.jpg";
    WriteFileBytes(path, jpeg);
    CommandOutput("exiftool -q -overwrite_original " + assignments + " " + path);
    return FileBytes(path);
}

TEST_F(JpegReaderTest, FallsBackOnTheExifResolutionWhenJfifGivesAnAspectOnly)
{
    // 300 per inch stays 300, and 100 per centimetre becomes 254 per inch. The JFIF fields are
    // rewritten to a 1:1 aspect with no unit, so only EXIF holds a real resolution.
    for (const auto& [unit, resolution, expected] : {std::tuple{"inches", 300, 300}, std::tuple{"cm", 100, 254}}) {
        const std::string exif = "-EXIF:ResolutionUnit=" + std::string(unit) +
            " -EXIF:XResolution=" + std::to_string(resolution) + " -EXIF:YResolution=" + std::to_string(resolution);
        const std::string aspectOnly = " -JFIF:ResolutionUnit=None -JFIF:XResolution=1 -JFIF:YResolution=1";
        ASSERT_TRUE(Read(WithExif(Cjpeg(""), exif + aspectOnly)));
        EXPECT_EQ(params.DpiX, expected) << unit;
        EXPECT_EQ(params.DpiY, expected) << unit;
    }
}

TEST_F(JpegReaderTest, TurnsTheImageByItsExifOrientationWhenAsked)
{
    // A 40x20 image tagged with orientation 6, set as a number through exiftool's # suffix.
    const std::vector<uint8_t> jpeg = WithExif(Cjpeg("", SourcePpm(40, 20)), "-EXIF:Orientation#=6");
    // Without JpegAutoOrient the image keeps its stored 40-pixel width, and the orientation is
    // only reported.
    ASSERT_TRUE(Read(jpeg));
    EXPECT_EQ(bitmap.GetWidth(), 40);
    EXPECT_EQ(params.ExifOrientation, 6);
    // With the flag the image comes back turned to 20x40, and the reported orientation is reset to
    // 1 because the turn has been applied. The flag stays set in params for the rest of this test.
    params.JpegAutoOrient = true;
    ASSERT_TRUE(Read(jpeg));
    EXPECT_EQ(bitmap.GetWidth(), 20);
    EXPECT_EQ(bitmap.GetHeight(), 40);
    EXPECT_EQ(params.ExifOrientation, 1);
}

TEST_F(JpegReaderTest, ScalesDownAutomaticallyWhileCoveringTheWantedSize)
{
    const std::vector<uint8_t> jpeg = Cjpeg("-grayscale", SourcePpm(4000, 3000));
    // Scale 0 lets the reader choose. An eighth of 4000x3000 would be 500x375, short of the 400
    // rows wanted, so it settles on a quarter: 1000x750 covers 500x400. StoredWidth still reports
    // the file's full width.
    params.JpegScale = 0;
    params.Width = 500;
    params.Height = 400;
    ASSERT_TRUE(Read(jpeg));
    EXPECT_EQ(params.JpegScaleUsed, 4);
    EXPECT_EQ(bitmap.GetWidth(), 1000);
    EXPECT_EQ(bitmap.GetHeight(), 750);
    EXPECT_EQ(params.StoredWidth, 4000);
}

TEST_F(JpegReaderTest, KeepsTheMarkersButTheFirstApp0)
{
    // A second APP0 and a comment are spliced after the file's first segment, its JFIF APP0.
    // Exactly these two must end up in the marker list, with the second APP0's payload intact.
    const std::vector<uint8_t> second = Segment(0xE0, {'S', 'E', 'C', 'O', 'N', 'D'});
    const std::vector<uint8_t> comment = Segment(0xFE, {'h', 'i'});
    std::vector<uint8_t> segments = second;
    segments.insert(segments.end(), comment.begin(), comment.end());
    ASSERT_TRUE(Read(Spliced(Cjpeg(""), segments, true)));
    const TQkMarkerList& markers = params.JpegMarkerList;
    ASSERT_EQ(markers.GetCount(), 2);
    EXPECT_EQ(markers.GetMarkerType(0), 0xE0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(markers.GetMarkerData(0)), 6), "SECOND");
    EXPECT_EQ(markers.GetMarkerType(1), 0xFE);
}

TEST_F(JpegReaderTest, RefusesImagesBeyondTheDecodeLimitBeforeDecoding)
{
    const std::vector<uint8_t> jpeg = Cjpeg("");
    const int64_t limit = DecodePixelLimit;
    // The limit is one pixel below the 67x45 image's 3015. The read aborts with no rows decoded,
    // yet the header was read far enough to report the width. The limit is a global, so it is
    // restored before checking that the same file loads.
    DecodePixelLimit = 67 * 45 - 1;
    EXPECT_FALSE(Read(jpeg));
    EXPECT_EQ(rowsRead, 0);
    EXPECT_EQ(params.StoredWidth, 67);
    DecodePixelLimit = limit;
    EXPECT_TRUE(Read(jpeg));
}

TEST_F(JpegReaderTest, StopsQuietlyAfterTheRowsAsked)
{
    const std::vector<uint8_t> jpeg = Cjpeg("", SourcePpm(30, 100));
    // A read limited to 10 of 100 rows ends without aborting and reports exactly 10.
    ASSERT_TRUE(Read(jpeg, {.RowsToRead = 10}));
    EXPECT_EQ(rowsRead, 10);
}

TEST_F(JpegReaderTest, EndsTruncatedDataWithAWarningAndMissingEndMarkerQuietly)
{
    const std::vector<uint8_t> jpeg = Cjpeg("");
    // Dropping only the two end-marker bytes must raise no warning. Cutting the file in half still
    // fills every row but warns. Keeping 40 bytes, too few for the headers, or nothing at all,
    // aborts.
    ASSERT_TRUE(Read({jpeg.begin(), jpeg.end() - 2}));
    EXPECT_EQ(params.JpegWarningCount, 0);
    ASSERT_TRUE(Read({jpeg.begin(), jpeg.begin() + ptrdiff_t(jpeg.size() / 2)}));
    EXPECT_EQ(rowsRead, bitmap.GetHeight());
    EXPECT_GT(params.JpegWarningCount, 0);
    EXPECT_FALSE(Read({jpeg.begin(), jpeg.begin() + 40}));
    EXPECT_FALSE(Read({}));
}

namespace {

// Where the first scan's coded data starts: after the scan header.
size_t ScanDataStart(const std::vector<uint8_t>& jpeg)
{
    // Walks segment by segment from just after start-of-image, hopping over each marker and its
    // length, and assumes every hop lands on a marker. At the scan header it returns the offset
    // just past that header. With no scan header it returns the file size.
    for (size_t at = 2; at + 4 < jpeg.size(); at += 2 + size_t(jpeg[at + 2] << 8 | jpeg[at + 3]))
        if (jpeg[at + 1] == 0xDA)
            return at + 2 + size_t(jpeg[at + 2] << 8 | jpeg[at + 3]);
    return jpeg.size();
}

// The file announcing another size in its start-of-frame marker.
std::vector<uint8_t> Announcing(std::vector<uint8_t> jpeg, int width, int height)
{
    // The frame header's big-endian height sits at offsets 5 and 6 and its width at 7 and 8, after
    // two marker bytes, two length bytes and one precision byte. The range takes the frame markers
    // and skips 0xC4 and 0xC8, which are not frame headers. Only the first match is changed.
    for (size_t at = 2; at + 9 < jpeg.size(); at += 2 + size_t(jpeg[at + 2] << 8 | jpeg[at + 3]))
        if (jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xCB && jpeg[at + 1] != 0xC4 && jpeg[at + 1] != 0xC8) {
            jpeg[at + 5] = uint8_t(height >> 8);
            jpeg[at + 6] = uint8_t(height);
            jpeg[at + 7] = uint8_t(width >> 8);
            jpeg[at + 8] = uint8_t(width);
            break;
        }
    return jpeg;
}

std::string WhitePpm(int side)
{
    // Made once per side with ppmmake and then reused, as SourcePpm does for its sources.
    const std::string path = JpegFolder() + "/white-" + std::to_string(side) + ".ppm";
    if (!std::filesystem::exists(path))
        CommandOutput("ppmmake white " + std::to_string(side) + " " + std::to_string(side) + " > " + path);
    return path;
}

} // namespace

// Huffman-coded data spends one bit at least on a block (two in a sequential
// scan): a small file announcing a large image is refused before anything
// is allocated, while a parameters read still gives its size.
TEST_F(JpegReaderTest, RefusesHuffmanDataTooShortForTheImageBeforeDecoding)
{
    for (const char* options : {"", "-progressive"}) {
        // The file announces 16383x16383 while its coded data was written for 67x45, so the data
        // is far too short for the announced number of blocks.
        const std::vector<uint8_t> jpeg = Announcing(Cjpeg(options), 16383, 16383);
        EXPECT_FALSE(Read(jpeg)) << options;
        EXPECT_TRUE(bitmap.IsEmpty()) << options;
        ASSERT_TRUE(Read(jpeg, {.ParamsOnly = true})) << options;
        EXPECT_EQ(params.StoredWidth, 16383);
    }
}

// Blank images coded as tightly as each coding allows: two bits a block
// sequential, one in a progressive file's first scan, next to nothing with
// arithmetic coding.
TEST_F(JpegReaderTest, BlankImagesCodedAsTightlyAsTheCodingAllowsLoad)
{
    for (const char* options : {"-optimize", "-progressive", "-arithmetic", "-arithmetic -progressive"}) {
        // Each coding of a white 2048x2048 image must decode all 2048 rows and keep its last pixel
        // white, so the short-data check must not refuse these legitimately small files.
        ASSERT_TRUE(Read(Cjpeg(options, WhitePpm(2048)))) << options;
        EXPECT_EQ(rowsRead, 2048) << options;
        EXPECT_EQ(bitmap.GetPixelRGB(2047, 2047).r, 255) << options;
    }
}

// Arithmetic-coded data in several scans keeps the image's coefficients
// as well as the image: together they may take what the largest image
// takes alone. With the limit at this image's size nothing is left for
// them; a sequential file needs none, and Huffman-coded data proves its
// size before it decodes.
TEST_F(JpegReaderTest, ArithmeticDataInSeveralScansKeepsItsCoefficientsWithinTheLargestImage)
{
    const int64_t limit = DecodePixelLimit;
    // The limit is set to exactly this image's pixel count; it is a global and is restored
    // afterwards. With the restored limit, the refused progressive arithmetic file loads.
    DecodePixelLimit = int64_t(2048) * 2048;
    for (const auto& [options, loads] : {std::pair{"-arithmetic -progressive", false}, std::pair{"-arithmetic", true},
                                         std::pair{"-progressive", true}}) {
        EXPECT_EQ(Read(Cjpeg(options, WhitePpm(2048))), loads) << options;
        EXPECT_EQ(rowsRead, loads ? 2048 : 0) << options;
    }
    DecodePixelLimit = limit;
    EXPECT_TRUE(Read(Cjpeg("-arithmetic -progressive", WhitePpm(2048))));
}

// Coded data that gives out before it fills a sixteenth of the rows fails
// the read rather than make up the rest: a file cut short, a scan that meets
// the end marker, arithmetic data cut short. A scan that meets a restart
// marker early takes up again after it.
TEST_F(JpegReaderTest, DataGivingOutEarlyFailsTheRead)
{
    const std::vector<uint8_t> huffman = Cjpeg("-restart 1", SourcePpm(1024, 1024));
    const std::vector<uint8_t> arithmetic = Cjpeg("-arithmetic", SourcePpm(1024, 1024));
    // cut keeps every header and 1/share of the first scan's coded data. 1/256 is well under a
    // sixteenth of the rows; 1/2 is well over it.
    const auto cut = [](const std::vector<uint8_t>& jpeg, size_t share) {
        const size_t start = ScanDataStart(jpeg);
        return std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + ptrdiff_t(start + (jpeg.size() - start) / share));
    };
    // The same 1/256 cut, followed by an end marker, so the scan meets the end of the image
    // instead of the end of the file.
    std::vector<uint8_t> ended = cut(huffman, 256);
    ended.insert(ended.end(), {0xFF, 0xD9});
    EXPECT_FALSE(Read(cut(huffman, 256)));
    EXPECT_FALSE(Read(ended));
    EXPECT_FALSE(Read(cut(arithmetic, 256)));
    // Arithmetic data cut to half its length still loads, so the refusal depends on how much data
    // is missing.
    EXPECT_TRUE(Read(cut(arithmetic, 2)));

    const size_t start = ScanDataStart(huffman);
    size_t restart = start;
    // With -restart 1, the first RST0 after the scan data start ends the first restart interval.
    // The loop assumes such a marker exists.
    while (!(huffman[restart] == 0xFF && huffman[restart + 1] == 0xD0))
        ++restart;
    std::vector<uint8_t> shortInterval = huffman;
    // The second half of the first interval's data is removed, so that interval runs into its
    // restart marker early. The reader must take up again there, decode all 1024 rows and warn.
    shortInterval.erase(shortInterval.begin() + ptrdiff_t(start + (restart - start) / 2),
                        shortInterval.begin() + ptrdiff_t(restart));
    ASSERT_TRUE(Read(shortInterval));
    EXPECT_EQ(rowsRead, 1024);
    EXPECT_GT(params.JpegWarningCount, 0);
}

// No real encoder writes more than a few dozen scans, while thousands of
// near-empty ones take minutes to decode: a file past 500 is refused,
// however valid.
TEST_F(JpegReaderTest, RefusesAFilePastTheScanLimit)
{
    // A file of exactly JpegScanLimit scans loads all 45 rows. ProgressiveOfScans reaches any
    // count by repeating cjpeg's last scan, so one more repeat crosses the limit.
    EXPECT_TRUE(Read(ProgressiveOfScans(JpegScanLimit)));
    EXPECT_EQ(rowsRead, 45);
    EXPECT_FALSE(Read(ProgressiveOfScans(JpegScanLimit + 1)));
}

TEST_F(JpegReaderTest, GivesCmykSamplesNativelyAndColourOtherwise)
{
    const std::string cmykPath = JpegFolder() + "/cmyk.jpg";
    for (const char* space : {"CMYK", "YCCK"}) {
        SCOPED_TRACE(space);
        // ImageMagick writes CMYK by default and YCCK when its JPEG colour space define is set to
        // 11.
        CommandOutput("convert " + SourcePpm() + " -colorspace CMYK " +
                      (std::string(space) == "YCCK" ? "-define jpeg:colorspace=11 " : "") + cmykPath);
        const std::vector<uint8_t> jpeg = FileBytes(cmykPath);
        // ImageMagick's raw output gives the inks, and every sample of a native read must be their
        // complement.
        const std::string inks = CommandOutput("convert " + cmykPath + " -depth 8 cmyk:-");
        TQkJpegReadOptions native;
        native.Native = true;
        ASSERT_TRUE(Read(jpeg, native));
        EXPECT_EQ(bitmap.GetPixelFormat(), qkCMYK);
        const std::vector<uint8_t> samples = Samples(bitmap);
        ASSERT_EQ(samples.size(), inks.size());
        size_t differing = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            differing += samples[i] != uint8_t(255 - uint8_t(inks[i]));
        EXPECT_EQ(differing, 0u);
        // Read without Native, the same file is converted to 24-bit colour, while SamplesPerPixel
        // still reports the file's four channels.
        ASSERT_TRUE(Read(jpeg));
        EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
        EXPECT_EQ(params.SamplesPerPixel, 4);
        // Converted through the library's CMYK conversion (its printer
        // profile), not ImageMagick's profile-free formula.
        size_t unlike = 0;
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
                // Each colour pixel must equal CmykToRgb applied to that pixel's natively read
                // samples: an exact match with the library's routine, with no tolerance.
                const uint8_t* stored = &samples[size_t(y * bitmap.GetWidth() + x) * 4];
                TRGBPixel expected;
                CmykToRgb(TCMYKPixel{stored[0], stored[1], stored[2], stored[3]}, expected);
                const TRGBPixel pixel = bitmap.GetPixel24(x, y);
                unlike += pixel.r != expected.r || pixel.g != expected.g || pixel.b != expected.b;
            }
        EXPECT_EQ(unlike, 0u);
    }
}

// A profile's bytes split into APP2 chunks: sequence, count, data.
std::vector<uint8_t> IccChunk(uint8_t sequence, uint8_t count, const std::vector<uint8_t>& data)
{
    // The identifier and its terminating zero come first, then the chunk's one-based sequence
    // number and the total chunk count, then that chunk's share of the profile.
    std::vector<uint8_t> payload{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, sequence, count};
    payload.insert(payload.end(), data.begin(), data.end());
    return Segment(0xE2, payload);
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> joined;
    for (const auto& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

std::vector<uint8_t> LoadedProfile(TIOParamsVals& params)
{
    // Gives an empty vector when no valid profile was loaded; otherwise it gives the profile as
    // SaveToStream writes it, for comparison with the file's bytes.
    if (!params.InputICCProfile || !params.InputICCProfile->IsValid())
        return {};
    TMemoryStream saved;
    params.InputICCProfile->SaveToStream(saved, true);
    return StreamBytes(saved);
}

TEST_F(JpegReaderTest, JoinsProfileChunksBySequenceAndRefusesMalformedOnes)
{
    const std::vector<uint8_t> profile = FileBytes("/usr/share/color/icc/Gray.icc");
    ASSERT_GT(profile.size(), 30u);
    // Thirds by integer division; the last piece takes the remainder, so the three pieces rejoin
    // into the whole profile.
    const size_t third = profile.size() / 3;
    const std::vector<uint8_t> one(profile.begin(), profile.begin() + ptrdiff_t(third));
    const std::vector<uint8_t> two(profile.begin() + ptrdiff_t(third), profile.begin() + ptrdiff_t(2 * third));
    const std::vector<uint8_t> three(profile.begin() + ptrdiff_t(2 * third), profile.end());
    const std::vector<uint8_t> jpeg = Cjpeg("");
    // Chunks are spliced in the order 2, 3, 1, so the reader must order them by sequence number
    // before joining them.
    ASSERT_TRUE(Read(Spliced(jpeg, Joined({IccChunk(2, 3, two), IccChunk(3, 3, three), IccChunk(1, 3, one)}))));
    EXPECT_TRUE(LoadedProfile(params) == profile);

    // A complete APP2 segment whose eight payload bytes are too few to hold the identifier,
    // sequence and count.
    const std::vector<uint8_t> shortChunk = {0xFF, 0xE2, 0, 10, 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F'};
    // The cases: sequence zero, sequence above the count, the same sequence twice, chunks
    // disagreeing on the count, a missing middle chunk, and a too-short chunk followed by a count
    // of zero. Each file must still read but load no profile.
    const std::vector<std::vector<uint8_t>> malformed = {
        Joined({IccChunk(0, 1, profile)}),
        Joined({IccChunk(2, 1, profile)}),
        Joined({IccChunk(1, 2, one), IccChunk(1, 2, two)}),
        Joined({IccChunk(1, 2, one), IccChunk(2, 3, two)}),
        Joined({IccChunk(1, 3, one), IccChunk(3, 3, three)}),
        Joined({shortChunk, IccChunk(1, 0, profile)}),
    };
    for (size_t i = 0; i < malformed.size(); ++i) {
        // params is shared across reads, so a profile left from the previous case would hide a
        // refusal; it is cleared first.
        params.InputICCProfile.reset();
        EXPECT_TRUE(Read(Spliced(jpeg, malformed[i]))) << i;
        EXPECT_TRUE(LoadedProfile(params).empty()) << i;
    }
}

TEST_F(JpegReaderTest, KeepsAnEmbeddedProfileUnchanged)
{
    const std::string path = JpegFolder() + "/profiled.jpg";
    const std::string profilePath = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    // ImageMagick embeds the profile file, and the loaded profile must equal that file byte for
    // byte.
    CommandOutput("convert " + SourcePpm() + " -profile " + profilePath + " " + path);
    ASSERT_TRUE(Read(FileBytes(path)));
    EXPECT_TRUE(LoadedProfile(params) == FileBytes(profilePath));
}

TEST_F(JpegReaderTest, MeasuresTheStreamUpToItsEndMarker)
{
    const std::vector<uint8_t> jpeg = Cjpeg("");
    TMemoryStream stream;
    // Three stray bytes after the end marker are not counted, and the stream's position is put
    // back to the start.
    WriteBytes(stream, Joined({jpeg, {1, 2, 3}}));
    stream.SetPosition(0);
    EXPECT_EQ(GetJpegStreamLength(stream), int64_t(jpeg.size()));
    EXPECT_EQ(stream.Position(), 0);
    TMemoryStream cut;
    // Without an end marker, the length is the whole stream.
    WriteBytes(cut, {jpeg.begin(), jpeg.end() - 2});
    cut.SetPosition(0);
    EXPECT_EQ(GetJpegStreamLength(cut), int64_t(jpeg.size() - 2));
}

TEST(JpegMessages, GiveTheLibrarysTextsAndCorruptedBeyond)
{
    // Codes 11 and 123 give the library's own texts; 124 and a negative code both give Corrupted.
    EXPECT_EQ(JpegMessageText(11), "Bogus marker length");
    EXPECT_EQ(JpegMessageText(123), "Application transferred too many scanlines");
    EXPECT_EQ(JpegMessageText(124), "Corrupted");
    EXPECT_EQ(JpegMessageText(-1), "Corrupted");
}

} // namespace
