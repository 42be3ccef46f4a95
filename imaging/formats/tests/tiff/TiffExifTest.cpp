/*
 * Tests how EXIF data is built, parsed, written into TIFF pages and JPEGs, and read back, and how
 * TIFF-like headers are probed. Most tests fill one fixture-owned TIOParamsVals with FillExif and
 * write it through SaveExifToBuffer, WriteTiffImage, TBrelvixIO or CopyExifIntoTiffPage. They then
 * check the result by reloading it and calling ExpectFilled, or by asking exiftool, tiffinfo, vips
 * and ImageMagick what they read. Files go in one suite folder that is created before the first
 * test and removed after the last, so a file one test leaves stays visible to later tests. The
 * probe test instead builds its TIFF bytes by hand in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <unistd.h>

#include "imaging/core/metadata/QkExifParams.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tiff/QkTiff.h"
#include "imaging/formats/tiff/QkTiffWriter.h"
#include "platform/core/Streams.h"
#include "testing/Files.h"

namespace {

// Shared by every TiffExif test. The count of 'copy-' files checked near the end relies on no
// other test using that prefix.
const TSuiteFolder ExifFolder("tiff-exif");

// Eight-byte UserComment code prefixes, padded with NULs. The explicit length keeps the embedded
// NULs, which the const char* constructor would cut off at the first one.
const std::string AsciiCode("ASCII\0\0\0", 8);
const std::string UnicodeCode("UNICODE\0", 8);

// Byte x of row y becomes (3x + 7y) truncated to 8 bits, so row 1, byte 100 holds 307 mod 256 =
// 51. Each row is width * 3 bytes of 24-bit RGB.
void MakeColourRamp(TQkBitmap& bitmap, int32_t width, int32_t height)
{
    bitmap.Allocate(width, height, qk24RGB);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width * 3; ++x)
            bitmap.GetScanline(y)[x] = uint8_t(x * 3 + y * 7);
}

// A spread of fields of every kind the block carries.
void FillExif(TIOParamsVals& params)
{
    params.ExifHasExifData = true;
    params.ExifImageDescription = "A lake at dawn";
    params.ExifMake = "Brelvix";
    params.ExifModel = "QK-1";
    params.ExifSoftware = "Look@Molli v1.1";
    params.ExifArtist = "Ann";
    params.ExifDateTime = "2024:05:06 07:08:09";
    params.ExifRightsNotice = "(c) Ann";
    params.SetExifXResolution(300);
    params.SetExifYResolution(300);
    params.SetExifOrientation(1);
    params.ExifXPRating = 4;
    // Non-ASCII UTF-16 text. exiftool later has to print it back as the UTF-8 bytes for the same
    // letters.
    params.ExifXPTitle = u"Lake \u00e9t\u00e9";
    params.ExifXPKeywords = u"water;dawn";
    params.ExifWhitePoint = {0.3127, 0.329};
    params.ExifYCbCrPositioning = 2;
    params.SetExifExposureTime(0.004);
    params.SetExifFNumber(5.6);
    params.SetExifExposureProgram(2);
    params.SetExifFlash(16);
    params.SetExifExposureBiasValue(-0.5);
    params.SetExifPixelXDimension(640);
    params.SetExifFileSource(3);
    // Only the first rating is checked after a round trip; the 0 beside it is not.
    params.ExifISOSpeedRatings = {200, 0};
    params.ExifExifVersion = "0230";
    params.ExifFlashPixVersion = "0100";
    params.ExifDateTimeOriginal = "2024:05:06 07:08:09";
    params.ExifSubsecTime = "25";
    params.ExifImageUniqueID = "0123456789abcdef";
    params.ExifInteropIndex = "R98";
    params.ExifInteropVersion = "0100";
    params.ExifWhiteBalance = 1;
    params.ExifDigitalZoomRatio = 1.5;
    // A character outside Latin-1, paired with the Unicode code, so the comment has to be stored
    // as wide text.
    params.ExifUserComment = u"Hello \u263a";
    params.ExifUserCommentCode = UnicodeCode;
    // Dotted text here, but the writer stores it as four BYTE values, as the GPS test further down
    // checks byte for byte.
    params.ExifGPSVersionID = "2.2.0.0";
    params.ExifGPSLatitudeRef = "N";
    params.ExifGPSLatitudeDegrees = 48;
    params.ExifGPSLatitudeMinutes = 51;
    // With -n, exiftool reads this as 48 + 51/60 + 29.5/3600 = 48.8581944..., the value
    // ExiftoolReadsTheFieldsWeWrite expects. The longitude works the same way: 2 + 17/60 +
    // 40.25/3600 = 2.2945138....
    params.ExifGPSLatitudeSeconds = 29.5;
    params.ExifGPSLongitudeRef = "E";
    params.ExifGPSLongitudeDegrees = 2;
    params.ExifGPSLongitudeMinutes = 17;
    params.ExifGPSLongitudeSeconds = 40.25;
    // A reference of 1 means below sea level in EXIF, so exiftool's -n output gives the altitude
    // as -12.5.
    params.ExifGPSAltitudeRef = "1";
    params.ExifGPSAltitude = 12.5;
    params.ExifGPSMapDatum = "WGS-84";
    params.ExifGPSDateStamp = "2024:05:06";
}

// Checks a subset of FillExif's values. The near comparisons allow a decimal such as 5.6 to come
// back slightly off after being stored, while 300, 1.5 and the GPS seconds are expected exactly.
void ExpectFilled(const TIOParamsVals& params)
{
    EXPECT_TRUE(params.ExifHasExifData);
    EXPECT_EQ(params.ExifImageDescription, "A lake at dawn");
    EXPECT_EQ(params.ExifMake, "Brelvix");
    EXPECT_EQ(params.ExifModel, "QK-1");
    EXPECT_EQ(params.ExifSoftware, "Look@Molli v1.1");
    EXPECT_EQ(params.ExifArtist, "Ann");
    EXPECT_EQ(params.ExifDateTime, "2024:05:06 07:08:09");
    EXPECT_EQ(params.ExifRightsNotice, "(c) Ann");
    EXPECT_DOUBLE_EQ(params.ExifXResolution, 300);
    EXPECT_EQ(params.ExifXPRating, 4);
    EXPECT_EQ(params.ExifXPTitle, u"Lake \u00e9t\u00e9");
    EXPECT_EQ(params.ExifXPKeywords, u"water;dawn");
    EXPECT_NEAR(params.ExifWhitePoint[0], 0.3127, 1e-7);
    EXPECT_EQ(params.ExifYCbCrPositioning, 2);
    EXPECT_NEAR(params.ExifExposureTime, 0.004, 1e-9);
    EXPECT_NEAR(params.ExifFNumber, 5.6, 1e-8);
    EXPECT_EQ(params.ExifExposureProgram, 2);
    EXPECT_EQ(params.ExifFlash, 16);
    EXPECT_NEAR(params.ExifExposureBiasValue, -0.5, 1e-9);
    EXPECT_EQ(params.ExifPixelXDimension, 640);
    EXPECT_EQ(params.ExifFileSource, 3);
    EXPECT_EQ(params.ExifISOSpeedRatings[0], 200);
    EXPECT_EQ(params.ExifExifVersion, "0230");
    EXPECT_EQ(params.ExifFlashPixVersion, "0100");
    EXPECT_EQ(params.ExifDateTimeOriginal, "2024:05:06 07:08:09");
    EXPECT_EQ(params.ExifSubsecTime, "25");
    EXPECT_EQ(params.ExifImageUniqueID, "0123456789abcdef");
    EXPECT_EQ(params.ExifInteropIndex, "R98");
    EXPECT_EQ(params.ExifInteropVersion, "0100");
    EXPECT_EQ(params.ExifWhiteBalance, 1);
    EXPECT_DOUBLE_EQ(params.ExifDigitalZoomRatio, 1.5);
    EXPECT_EQ(params.ExifUserComment, u"Hello \u263a");
    EXPECT_EQ(params.ExifUserCommentCode, UnicodeCode);
    EXPECT_EQ(params.ExifGPSVersionID, "2.2.0.0");
    EXPECT_EQ(params.ExifGPSLatitudeRef, "N");
    EXPECT_DOUBLE_EQ(params.ExifGPSLatitudeSeconds, 29.5);
    EXPECT_EQ(params.ExifGPSLongitudeRef, "E");
    EXPECT_DOUBLE_EQ(params.ExifGPSLongitudeSeconds, 40.25);
    EXPECT_EQ(params.ExifGPSAltitudeRef, "1");
    EXPECT_DOUBLE_EQ(params.ExifGPSAltitude, 12.5);
    EXPECT_EQ(params.ExifGPSMapDatum, "WGS-84");
    EXPECT_EQ(params.ExifGPSDateStamp, "2024:05:06");
}

} // namespace

class TiffExif : public FormatsTest {
protected:
    // Only the folder is made here; each test creates the files it needs.
    static void SetUpTestSuite() { std::filesystem::create_directories(ExifFolder.Name); }
    static void TearDownTestSuite() { std::filesystem::remove_all(ExifFolder.Name); }

    // A page of `bitmap` with the parameters' EXIF, saved as `name`.
    void WritePage(TQkBitmap& bitmap, const std::string& name)
    {
        // The page is built in memory and written to disk only once the writer has succeeded.
        TMemoryStream stream;
        // The writer is handed an abort flag that stays false, so the write is never cut short.
        std::atomic<bool> aborting = false;
        TQkFilterProgress progress;
        progress.Aborting = &aborting;
        // A lone first page returns 1. ThumbnailOfACameraFileIsTheSmallerPage shows that appending
        // a second page returns 2.
        ASSERT_EQ(WriteTiffImage(stream, false, &bitmap, progress, params), 1);
        stream.SaveToFile(ExifFolder.Path(name));
    }

    // gtest builds a new fixture for each test, so every test starts from empty parameters.
    TIOParamsVals params{nullptr};
};

namespace {

// Returns whatever exiftool prints, so a test compares values one per line in the order it asked
// for them.
std::string Exiftool(const std::string& arguments) { return CommandOutput("exiftool " + arguments); }

} // namespace

TEST_F(TiffExif, ABlockRoundTripsEveryKindOfField)
{
    FillExif(params);
    // The thumbnail is owned by the parameters and is saved inside the same block.
    params.ExifThumbnail = std::make_unique<TQkBitmap>();
    MakeColourRamp(*params.ExifThumbnail, 32, 24);
    std::vector<uint8_t> block;
    // With true, the block starts with the six-byte "Exif\0\0" header that LoadExifFromBuffer
    // needs. The user-comment test passes false and inserts that header itself before loading.
    ASSERT_TRUE(SaveExifToBuffer(params, block, true));
    ASSERT_GT(block.size(), 6u);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 6), std::string("Exif\0\0", 6));

    TIOParamsVals loaded(nullptr);
    ASSERT_TRUE(LoadExifFromBuffer(block.data(), int64_t(block.size()), loaded));
    ExpectFilled(loaded);
    ASSERT_TRUE(loaded.ExifThumbnail);
    EXPECT_EQ(loaded.ExifThumbnail->GetWidth(), 32);
    EXPECT_EQ(loaded.ExifThumbnail->GetHeight(), 24);

    // Starting one byte late drops the header, so loading must refuse.
    EXPECT_FALSE(LoadExifFromBuffer(block.data() + 1, int64_t(block.size() - 1), loaded));
    // Twenty bytes hold the header and the TIFF header but cut the directory off, and this too
    // must fail rather than read past the end.
    block.resize(20);
    EXPECT_FALSE(LoadExifFromBuffer(block.data(), int64_t(block.size()), loaded));
}

TEST_F(TiffExif, ExiftoolReadsTheFieldsWeWrite)
{
    FillExif(params);
    TQkBitmap bitmap;
    MakeColourRamp(bitmap, 16, 8);
    WritePage(bitmap, "ours.tif");
    // -s -s -s prints bare values and -n prints numbers instead of descriptions, so the expected
    // text has one raw value per line in the order asked.
    const std::string values = Exiftool("-s -s -s -n -Make -Model -Software -XPTitle -UserComment -ExposureTime "
                                        "-FNumber -ISO -GPSVersionID -GPSLatitude -GPSLongitude -GPSAltitude "
                                        "-GPSMapDatum -Rating -ExifVersion -ExposureCompensation -SubSecTime " +
                                        ExifFolder.Path("ours.tif"));
    EXPECT_EQ(values,
              "Brelvix\nQK-1\nLook@Molli v1.1\nLake \xc3\xa9t\xc3\xa9\nHello \xe2\x98\xba\n0.004\n5.6\n200\n"
              "2 2 0 0\n48.8581944444444\n2.29451388888889\n-12.5\nWGS-84\n4\n0230\n-0.5\n25\n");
    // exiftool's own validation must report no line containing "Error".
    EXPECT_EQ(Exiftool("-validate -warning -error -a -s -s -s " + ExifFolder.Path("ours.tif")).find("Error"),
              std::string::npos);
}

TEST_F(TiffExif, FieldsExiftoolWroteReadIntoTheParameters)
{
    const std::string path = ExifFolder.Path("theirs.tif");
    // A 20-byte MakerNote is written along with the other tags; only the other fields are checked
    // afterwards.
    MakeFiles(ExifFolder.Name,
              {"convert -size 8x8 xc:gray -compress none " + path,
               "exiftool -q -overwrite_original -Make=Brelvix -Model=QK-1 -XPTitle='Lake' "
               "-UserComment='Hello' -ExposureTime=0.004 -FNumber=5.6 -ISO=200 -GPSVersionID='2 2 0 0' "
               "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSAltitude=12.5 -GPSAltitudeRef#=1 -EXIF:Rating=3 "
               "-ExposureCompensation=-0.5 -MakerNote=" +
                   std::string(20, 'x') + " " + path});
    TBrelvixIO io(nullptr);
    io.LoadFromFile(path);
    const TIOParamsVals& read = io.Params();
    EXPECT_TRUE(read.ExifHasExifData);
    EXPECT_EQ(read.ExifMake, "Brelvix");
    EXPECT_EQ(read.ExifModel, "QK-1");
    EXPECT_EQ(read.ExifXPTitle, u"Lake");
    EXPECT_EQ(read.ExifUserComment, u"Hello");
    EXPECT_NEAR(read.ExifExposureTime, 0.004, 1e-9);
    EXPECT_NEAR(read.ExifFNumber, 5.6, 1e-8);
    EXPECT_EQ(read.ExifISOSpeedRatings[0], 200);
    EXPECT_EQ(read.ExifGPSVersionID, "2.2.0.0");
    // exiftool may split 48.5 between degrees and minutes, for example 48 and 30. The sum of
    // degrees and minutes/60 is 48.5 either way, provided the seconds are zero.
    EXPECT_DOUBLE_EQ(read.ExifGPSLatitudeDegrees + read.ExifGPSLatitudeMinutes / 60, 48.5);
    EXPECT_EQ(read.ExifGPSLatitudeRef, "N");
    EXPECT_EQ(read.ExifGPSAltitudeRef, "1");
    EXPECT_DOUBLE_EQ(read.ExifGPSAltitude, 12.5);
    // exiftool's EXIF:Rating is read into the XP rating field.
    EXPECT_EQ(read.ExifXPRating, 3);
    EXPECT_DOUBLE_EQ(read.ExifExposureBiasValue, -0.5);
}

TEST_F(TiffExif, UserCommentsAndGpsTextsFollowTheirCodes)
{
    struct TCase {
        std::string Code;
        std::u16string Text;
        // The comment's bytes as written, or empty for none.
        std::string Written;
    };
    const TCase cases[] = {
        {AsciiCode, u"abc", AsciiCode + std::string("abc\0", 4)},
        {"", u"ab", UnicodeCode + std::string("a\0b\0\0\0", 6)},
        {std::string("JIS\0\0\0\0\0", 8), u"ab", ""},
    };
    for (const TCase& c : cases) {
        TIOParamsVals written(nullptr);
        written.ExifUserComment = c.Text;
        written.ExifUserCommentCode = c.Code;
        // -1 asks for no YCbCrPositioning entry. The test then looks for its tag bytes, low byte
        // first, and must not find them.
        written.ExifYCbCrPositioning = -1;
        std::vector<uint8_t> block;
        ASSERT_TRUE(SaveExifToBuffer(written, block, false));
        const std::string bytes(block.begin(), block.end());
        EXPECT_EQ(bytes.find(std::string("\x13\x02", 2)), std::string::npos) << "no YCbCrPositioning";
        if (c.Written.empty()) {
            // The UserComment tag's bytes, low byte first, must be absent when no comment is
            // written.
            EXPECT_EQ(bytes.find(std::string("\x86\x92", 2)), std::string::npos);
            continue;
        }
        EXPECT_NE(bytes.find(c.Written), std::string::npos);
        // A block saved with false has no "Exif\0\0" header, and loading needs one.
        block.insert(block.begin(), {'E', 'x', 'i', 'f', 0, 0});
        TIOParamsVals read(nullptr);
        ASSERT_TRUE(LoadExifFromBuffer(block.data(), int64_t(block.size()), read));
        EXPECT_EQ(read.ExifUserComment, c.Text);
        EXPECT_EQ(read.ExifUserCommentCode, c.Code.empty() ? UnicodeCode : c.Code);
    }
    // Only the version and a latitude reference are set. The two entries are then found by their
    // raw 12-byte directory form.
    TIOParamsVals gps(nullptr);
    gps.ExifGPSVersionID = "2.2.0.0";
    gps.ExifGPSLatitudeRef = "S";
    std::vector<uint8_t> block;
    ASSERT_TRUE(SaveExifToBuffer(gps, block, false));
    const std::string bytes(block.begin(), block.end());
    // GPSVersionID: tag 0, BYTE, count 4, the numbers in the value field.
    EXPECT_NE(bytes.find(std::string("\0\0\1\0\4\0\0\0\2\2\0\0", 12)), std::string::npos);
    // GPSLatitudeRef: ASCII with its NUL counted.
    EXPECT_NE(bytes.find(std::string("\1\0\2\0\2\0\0\0S\0", 10)), std::string::npos);
}

namespace {

// A little-endian TIFF whose only directory holds the given entries
// (tag, type, count, value), sorted by the caller.
std::string HandBuilt(std::initializer_list<std::array<uint32_t, 4>> entries, char order = 'I')
{
    std::string bytes = Bytes({order, order, 42, 0, 8, 0, 0, 0});
    bytes += Bytes({int(entries.size()), 0});
    for (const auto& e : entries) {
        bytes += Bytes({int(e[0] & 0xFF), int(e[0] >> 8), int(e[1]), 0});
        for (uint32_t v : {e[2], e[3]})
            bytes += Bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
    }
    // A next-directory offset of 0 ends the chain, and the bytes are handed to Padded with a
    // length 64 past the entries.
    return Padded(bytes + Bytes({0, 0, 0, 0}), bytes.size() + 64);
}

// The data starts two bytes into the stream with the position set there. The probe must therefore
// read from the current position, not offset 0, and must leave the position where it found it.
bool Probed(bool (*probe)(TStream&), const std::string& bytes)
{
    TMemoryStream stream;
    stream.Write("xx", 2);
    stream.Write(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(2);
    const bool answer = probe(stream);
    EXPECT_EQ(stream.Position(), 2);
    return answer;
}

} // namespace

TEST(TiffProbes, AnswerOnHandBuiltDirectories)
{
    const std::string plain = HandBuilt({{{256, 4, 1, 300}}, {{257, 4, 1, 300}}});
    EXPECT_TRUE(Probed(IsTiffStream, plain));
    EXPECT_FALSE(Probed(IsCameraRawTiff, plain));
    // A directory holding only the width is not taken as a TIFF.
    EXPECT_FALSE(Probed(IsTiffStream, HandBuilt({{{256, 4, 1, 300}}})));

    // The directory starts at 10, after two bytes that only the marker test reads.
    std::string bigEndian = Padded(Bytes({'M', 'M', 0, 42, 0, 0,    0, 10, 0, 0, 0, 2, 1, 0, 0, 4, 0, 0,
                                          0,   1,   0, 0,  1, 0x2C, 1, 1,  0, 4, 0, 0, 0, 1, 0, 0, 1, 0x2C}),
                                   64);
    EXPECT_TRUE(Probed(IsTiffStream, bigEndian));
    // Changing the first of the two filler bytes turns the answer to no, even though the directory
    // itself is unchanged.
    bigEndian[8] = char(0xBA);
    EXPECT_FALSE(Probed(IsTiffStream, bigEndian));

    // The value 0x00000401 puts the bytes 1, 4, 0, 0 into the value field, low byte first. With a
    // count of 3 instead of 4, the same entry is refused.
    EXPECT_TRUE(Probed(IsCameraRawTiff, HandBuilt({{{256, 4, 1, 300}}, {{50706, 1, 4, 0x00000401}}})));
    EXPECT_FALSE(Probed(IsCameraRawTiff, HandBuilt({{{256, 4, 1, 300}}, {{50706, 1, 3, 0x00000401}}})));
    EXPECT_TRUE(Probed(IsCameraRawTiff, HandBuilt({{{262, 3, 1, 32803}}})));
    EXPECT_TRUE(Probed(IsCameraRawTiff, HandBuilt({{{262, 3, 1, 34892}}})));
    EXPECT_TRUE(Probed(IsCameraRawTiff,
                       HandBuilt({{{256, 4, 1, 160}}, {{257, 4, 1, 120}}, {{330, 4, 1, 8}}, {{37398, 1, 4, 1}}})));
    // The same entries with a width of 4000 instead of 160 are refused, so the width takes part in
    // the answer.
    EXPECT_FALSE(Probed(IsCameraRawTiff,
                        HandBuilt({{{256, 4, 1, 4000}}, {{257, 4, 1, 120}}, {{330, 4, 1, 8}}, {{37398, 1, 4, 1}}})));

    const std::string hdPhoto = HandBuilt(
        {{{48129, 1, 16, 0}}, {{48256, 4, 1, 8}}, {{48257, 4, 1, 8}}, {{48320, 4, 1, 0}}, {{48321, 4, 1, 0}}});
    EXPECT_TRUE(Probed(IsHdPhotoStream, hdPhoto));
    EXPECT_FALSE(Probed(IsHdPhotoStream, HandBuilt({{{48129, 1, 16, 0}}, {{48256, 4, 1, 8}}})));
    // The same five entries under a big-endian marker are refused, because the probe then reads
    // every field with the wrong byte order.
    EXPECT_FALSE(Probed(
        IsHdPhotoStream,
        HandBuilt({{{48129, 1, 16, 0}}, {{48256, 4, 1, 8}}, {{48257, 4, 1, 8}}, {{48320, 4, 1, 0}}, {{48321, 4, 1, 0}}},
                  'M')));
}

TEST_F(TiffExif, ThumbnailOfACameraFileIsTheSmallerPage)
{
    TMemoryStream stream;
    stream.Write("pad", 3);
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    TQkBitmap large;
    MakeColourRamp(large, 40, 30);
    TQkBitmap small;
    MakeColourRamp(small, 8, 6);
    params.ExifMake = "Brelvix";
    params.ExifHasExifData = true;
    // Orientation 6 on the first page should turn the 8 x 6 thumbnail to 6 x 8 when it is read.
    params.SetExifOrientation(6);
    TMemoryStream file;
    ASSERT_EQ(WriteTiffImage(file, false, &large, progress, params), 1);
    TIOParamsVals second(nullptr);
    // The second page gets its own parameters with index 1, and it is appended (true), which makes
    // the writer return 2.
    second.TiffImageIndex = 1;
    ASSERT_EQ(WriteTiffImage(file, true, &small, progress, second), 2);
    file.SetPosition(0);
    TIOParamsVals read(nullptr);
    ASSERT_TRUE(LoadExifAndThumbnailFromTiff(file, read));
    // Both loaders must leave the stream where they started, so the caller can decode the file
    // afterwards.
    EXPECT_EQ(file.Position(), 0);
    EXPECT_EQ(read.ExifMake, "Brelvix");
    ASSERT_TRUE(read.ExifThumbnail);
    // Turned upright, as the first page's orientation has it.
    EXPECT_EQ(read.ExifThumbnail->GetWidth(), 6);
    EXPECT_EQ(read.ExifThumbnail->GetHeight(), 8);

    file.SetPosition(0);
    TIOParamsVals direct(nullptr);
    ASSERT_TRUE(LoadExifFromTiffStream(file, direct));
    EXPECT_EQ(file.Position(), 0);
    EXPECT_EQ(direct.ExifMake, "Brelvix");
    // This loader fills in the EXIF but gives the thumbnail only as an empty bitmap, not a decoded
    // page.
    EXPECT_TRUE(direct.ExifThumbnail && direct.ExifThumbnail->IsEmpty());
}

// A page past 400 pixels either way is no thumbnail, and is not decoded to
// find out: a small camera file may describe a page at the pixel limit.
TEST_F(TiffExif, ACameraFilesThumbnailIsAPageOfAThumbnailsSize)
{
    // A size of 400 is still a thumbnail, and 401 in either direction is not, so the limit is
    // inclusive. The parameters carry no EXIF here, yet the load still succeeds.
    for (const auto& [width, height, thumbnail] : {std::tuple{400, 3, true}, {401, 3, false}, {3, 401, false}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::atomic<bool> aborting = false;
        TQkFilterProgress progress;
        progress.Aborting = &aborting;
        TQkBitmap page;
        MakeColourRamp(page, width, height);
        TMemoryStream file;
        ASSERT_EQ(WriteTiffImage(file, false, &page, progress, params), 1);
        file.SetPosition(0);
        TIOParamsVals read(nullptr);
        ASSERT_TRUE(LoadExifAndThumbnailFromTiff(file, read));
        ASSERT_TRUE(read.ExifThumbnail);
        EXPECT_EQ(read.ExifThumbnail->IsEmpty(), !thumbnail);
    }
}

TEST_F(TiffExif, AJpegCarriesTheBlockAndItsThumbnailForExiftool)
{
    TBrelvixIO io(nullptr);
    MakeColourRamp(*io.Bitmap(), 64, 48);
    FillExif(io.Params());
    io.Params().ExifThumbnail = std::make_unique<TQkBitmap>();
    MakeColourRamp(*io.Params().ExifThumbnail, 32, 24);
    const std::string path = ExifFolder.Path("exif.jpg");
    io.SaveToFile(path);
    // Without -n, exiftool prints the latitude reference as the word "North".
    EXPECT_EQ(Exiftool("-s -s -s -Make -GPSLatitudeRef -XPTitle " + path), "Brelvix\nNorth\nLake \xc3\xa9t\xc3\xa9\n");
    // The thumbnail is stored as a JPEG and keeps its 32 x 24 size.
    EXPECT_EQ(CommandOutput("exiftool -b -ThumbnailImage " + path + " | identify -format '%m %wx%h' -"), "JPEG 32x24");

    TBrelvixIO back(nullptr);
    back.LoadFromFile(path);
    ExpectFilled(back.Params());
    // The DPI read back is the 300 that FillExif gave the resolution fields.
    EXPECT_EQ(back.Params().DpiX, 300);
}

// exiftool and pillow give a JPEG's EXIF only the image directory's tags; a
// save holds no EXIF directory then, since one of no entries makes libtiff
// warn and ImageMagick fail, in a file or in a page the block is copied into.
TEST_F(TiffExif, ABlockOfOnlyImageTagsWritesNoEmptyExifDirectory)
{
    const std::string source = ExifFolder.Path("image-tags.jpg");
    const std::string page = ExifFolder.Path("image-tags-page.tif");
    MakeFiles(ExifFolder.Name,
              {"convert -size 24x16 gradient:red-blue " + source,
               "exiftool -q -overwrite_original -Make=Brelvix -Model=QK-1 -Orientation#=6 " + source,
               "convert -size 9x5 xc:red -compress none " + page});
    TBrelvixIO io(nullptr);
    io.LoadFromFile(source);
    ASSERT_TRUE(io.Params().ExifHasExifData);
    for (const std::string& saved : {ExifFolder.Path("image-tags.tif"), ExifFolder.Path("image-tags-out.jpg")}) {
        io.SaveToFile(saved);
        // ExifOffset prints nothing, so only three lines come back: the save wrote no pointer to
        // an EXIF directory.
        EXPECT_EQ(Exiftool("-s -s -s -n -Make -Model -Orientation -ExifOffset " + saved), "Brelvix\nQK-1\n6\n")
            << saved;
        // identify must accept each saved file.
        EXPECT_TRUE(RunTool("identify " + saved)) << saved;
    }
    // With null streams, the page is read from the path and written back to the same path.
    ASSERT_TRUE(CopyExifIntoTiffPage(nullptr, nullptr, page, io.Params(), 0, page));
    for (const std::string& tiff : {ExifFolder.Path("image-tags.tif"), page}) {
        // tiffinfo must print nothing to stderr, meaning no warnings.
        EXPECT_EQ(ShellOutput("tiffinfo " + tiff + " 2>&1 >/dev/null"), "") << tiff;
        EXPECT_TRUE(RunTool("convert " + tiff + " " + tiff + ".png")) << tiff;
    }
    EXPECT_EQ(Exiftool("-s -s -s -Make -ExifOffset " + page), "Brelvix\n");
}

namespace {

// The GPS directory's entries as exiftool lists them: name and value, then
// tag, size, type and count.
std::string GpsEntries(const std::string& path)
{
    // -v2 lists every directory. sed keeps everything from the GPS directory on, and grep keeps
    // the numbered GPS lines and the detail lines for tags 0x0000 to 0x001f. Comparing the whole
    // text therefore catches added tags as well as changed counts or types.
    return CommandOutput("exiftool -v2 " + path +
                         " | sed -n '/GPS directory/,$p' | grep -oE '[0-9]+\\)  GPS.*|Tag 0x00[01][0-9a-f] .*'");
}

} // namespace

// A GPS block keeps the tags it had, with their counts and values, and gains
// none: no longitude 0 beside a latitude, no empty references. A midnight time
// stamp and an altitude at sea level are values the block had.
TEST_F(TiffExif, GpsBlocksKeepTheirTagsAndGainNone)
{
    // The cases grow from only a version, to a latitude with no reference or longitude, to a full
    // set that includes a zero altitude and a midnight time.
    const std::string tags[] = {
        "-GPSVersionID=2.2.0.0",
        "-GPSVersionID=2.2.0.0 -GPSLatitude=48.1",
        "-GPSVersionID=2.2.0.0 -GPSLatitude=48.1 -GPSLatitudeRef=N -GPSLongitude=11.5 -GPSLongitudeRef=W "
        "-GPSAltitude=0 -GPSAltitudeRef#=0 -GPSTimeStamp=00:00:00 -GPSDateStamp=2024:05:06",
    };
    for (size_t i = 0; i < std::size(tags); ++i) {
        const std::string source = ExifFolder.Path("gps-" + std::to_string(i) + ".jpg");
        MakeFiles(ExifFolder.Name,
                  {"convert -size 24x16 gradient:red-blue " + source,
                   "exiftool -q -overwrite_original " + tags[i] + " " + source});
        const std::string entries = GpsEntries(source);
        // This confirms exiftool wrote the block before it is used as the reference.
        ASSERT_NE(entries.find("GPSVersionID = 2 2 0 0"), std::string::npos);
        TBrelvixIO io(nullptr);
        io.LoadFromFile(source);
        // Both saves come from one load, so the second save must not depend on the first.
        for (const std::string extension : {".tif", ".jpg"}) {
            const std::string saved = source + extension;
            io.SaveToFile(saved);
            EXPECT_EQ(GpsEntries(saved), entries) << saved;
        }
    }
}

// A TIFF's orientation and artist stand in its image directory, with no EXIF
// directory; a JPEG's in its EXIF block. Either way a save keeps them, as
// TIFF and as JPEG, so the picture shows the way up it did.
TEST_F(TiffExif, OrientationAndArtistAreKeptFromTiffAndJpegSources)
{
    std::vector<std::string> make = {"convert -size 6x4 gradient:red-blue " + ExifFolder.Path("base.tif"),
                                     "convert -size 6x4 gradient:red-blue " + ExifFolder.Path("base.jpg")};
    std::string tag = "exiftool";
    // The sources alternate .tif and .jpg for orientations 1 to 8, so entry i has orientation i/2
    // + 1. For example, entry 10 is turned-6.tif.
    std::vector<std::string> sources;
    for (int orientation = 1; orientation <= 8; ++orientation)
        for (const std::string extension : {".tif", ".jpg"}) {
            sources.push_back(ExifFolder.Path("turned-" + std::to_string(orientation) + extension));
            make.push_back("cp " + ExifFolder.Path("base" + extension) + " " + sources.back());
            // A single exiftool run: -execute separates the per-file commands, and -common_args
            // adds the quiet, in-place and artist options to each of them.
            tag += (sources.size() > 1 ? " -execute" : "") + std::string(" -Orientation#=") +
                std::to_string(orientation) + " " + sources.back();
        }
    make.push_back(tag + " -common_args -q -overwrite_original -Artist=Ann");
    MakeFiles(ExifFolder.Name, make);
    // exiftool puts both into a TIFF's image directory.
    ASSERT_EQ(Exiftool("-s -s -s -ExifOffset " + sources[10]), "");
    // Last, a file of neither, loaded into the same component: the one
    // before it leaves it no orientation.
    sources.push_back(ExifFolder.Path("base.jpg"));
    std::string saved;
    std::string expected;
    // One component loads every source in turn, so values from one load must not carry into the
    // next.
    TBrelvixIO io(nullptr);
    for (size_t i = 0; i < sources.size(); ++i) {
        io.LoadFromFile(sources[i]);
        for (const std::string extension : {".tif", ".jpg"}) {
            io.SaveToFile(sources[i] + extension);
            saved += " " + sources[i] + extension;
            // Each source is saved twice, giving two lines. Entry 5 (turned-3.jpg) expects
            // "3\tAnn" twice, and the final base.jpg expects "1\t1" because it has neither tag.
            expected += i + 1 < sources.size() ? std::to_string(i / 2 + 1) + "\tAnn\n" : "1\t1\n";
        }
    }
    // A missing tag reads 1: an orientation upright, an artist there is none of.
    EXPECT_EQ(Exiftool("-T -n -api MissingTagValue=1 -Orientation -Artist" + saved), expected);
}

// exiftool's thumbnail directory, like a camera's, gives no size: the
// thumbnail's JPEG has it.
TEST_F(TiffExif, AThumbnailWithoutItsSizeTakesTheJpegs)
{
    const std::string thumbnail = ExifFolder.Path("thumbnail.jpg");
    const std::string path = ExifFolder.Path("with-thumbnail.jpg");
    MakeFiles(ExifFolder.Name,
              {"convert -size 16x12 xc:'rgb(200,100,50)' " + thumbnail, "convert -size 64x48 gradient:red-blue " + path,
               "exiftool -q -overwrite_original '-ThumbnailImage<=" + thumbnail + "' " + path});
    // The empty output confirms the thumbnail directory gives no width, so the size can only come
    // from the JPEG.
    ASSERT_EQ(Exiftool("-s -s -s -IFD1:ImageWidth " + path), "");
    TBrelvixIO io(nullptr);
    io.LoadFromFile(path);
    ASSERT_TRUE(io.Params().ExifThumbnail);
    EXPECT_EQ(io.Params().ExifThumbnail->GetWidth(), 16);
    EXPECT_EQ(io.Params().ExifThumbnail->GetHeight(), 12);
}

TEST_F(TiffExif, HdPhotoFilesAreDetectedAsTheirOwnFormat)
{
    const std::string bmp = ExifFolder.Path("hd.bmp");
    const std::string jxr = ExifFolder.Path("hd.jxr");
    MakeFiles(ExifFolder.Name,
              {"convert -size 16x8 gradient:red-blue -type truecolor BMP3:" + bmp,
               "JxrEncApp -i " + bmp + " -o " + jxr + " >/dev/null"});
    // A JPEG XR file is not reported as TIFF, and the BMP it was made from keeps its own format.
    EXPECT_EQ(DetectFileFormat(jxr, false), ioHDP);
    EXPECT_EQ(DetectFileFormat(bmp, false), ioBMP);
}

TEST_F(TiffExif, CopiesTheFieldsIntoOnePageOfAFile)
{
    const std::string path = ExifFolder.Path("two-pages.tif");
    MakeFiles(ExifFolder.Name, {"convert -size 9x5 xc:red -size 7x3 xc:blue -compress lzw " + path});
    FillExif(params);
    // The copy has to work both when it writes over its input stream and when it writes to a
    // separate one.
    for (const bool sameStream : {true, false}) {
        TMemoryStream input;
        input.LoadFromFile(path);
        // A longer tail than the file written back, which must not stay.
        input.Seek(0, soEnd);
        input.Write(std::string(4096, 'x').data(), 4096);
        input.SetPosition(0);
        TMemoryStream separate;
        TStream* output = sameStream ? static_cast<TStream*>(&input) : &separate;
        // Page 1 is the second page. The exiftool check below finds Make in IFD1 and nothing in
        // IFD0, so only that page gains the fields.
        ASSERT_TRUE(CopyExifIntoTiffPage(&input, output, "", params, 1, ""));
        const std::string copied = ExifFolder.Path(sameStream ? "same.tif" : "separate.tif");
        static_cast<TMemoryStream*>(output)->SaveToFile(copied);
        EXPECT_EQ(CommandOutput("tiffinfo " + copied + " 2>&1 | grep -c 'Image Width'"), "2\n");
        // The block's Interop directory, which libtiff knows in no TIFF, stays out.
        EXPECT_EQ(ShellOutput("tiffinfo " + copied + " 2>&1 >/dev/null").find("0xa005"), std::string::npos);
        EXPECT_EQ(Exiftool("-s -s -s -IFD1:Make -IFD0:Make -GPSLatitudeRef -UserComment " + copied),
                  "Brelvix\nNorth\nHello \xe2\x98\xba\n");
        // The second page's first pixel is still pure blue, so copying the fields leaves the
        // pixels alone.
        EXPECT_EQ(CommandOutput("convert " + copied + "[1] -depth 8 rgb:- | head -c 3 | od -An -tu1"),
                  "   0   0 255\n");
    }
    TMemoryStream input;
    input.LoadFromFile(path);
    // A two-page file has no page 2, so the copy reports failure.
    EXPECT_FALSE(CopyExifIntoTiffPage(&input, &input, "", params, 2, ""));
}

namespace {

// The file with page 0's link to the next page pointing past its end.
void BreakTheChain(const std::string& path)
{
    // This reads the file as little-endian, which is what the convert-made source uses.
    std::vector<uint8_t> bytes = FileBytes(path);
    // Builds the value from size bytes at offset at, low byte first. bytes.at throws rather than
    // reading past the end.
    const auto load = [&bytes](size_t at, int size) {
        uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | bytes.at(at + size_t(i));
        return value;
    };
    const uint32_t directory = load(4, 4);
    // The next-page link follows the 2-byte entry count and 12 bytes per entry. For example, a
    // directory at 8 with 10 entries puts the link at 8 + 2 + 120 = 130.
    const size_t link = directory + 2 + 12 * size_t(load(directory, 2));
    // 0x7F7F7F7F points far past the end of a small file.
    for (size_t i = 0; i < 4; ++i)
        bytes.at(link + i) = 0x7F;
    WriteFileBytes(path, bytes);
}

} // namespace

// What the page writer refuses, the copy refuses too, with the file as it was:
// a BigTIFF, a big-endian file, a page chain that leaves the file.
TEST_F(TiffExif, CopyIntoAFileItCannotWriteBackWholeLeavesItUntouched)
{
    const std::string source = ExifFolder.Path("copy-source.tif");
    const std::string bigTiff = ExifFolder.Path("copy-bigtiff.tif");
    const std::string bigEndian = ExifFolder.Path("copy-big-endian.tif");
    const std::string broken = ExifFolder.Path("copy-broken-chain.tif");
    MakeFiles(ExifFolder.Name,
              {"convert -size 9x5 xc:red -size 7x3 xc:blue -compress none " + source,
               "tiffcp -8 " + source + " " + bigTiff, "tiffcp -B " + source + " " + bigEndian,
               "cp " + source + " " + broken});
    BreakTheChain(broken);
    FillExif(params);
    for (const std::string& path : {bigTiff, bigEndian, broken}) {
        const std::string before = FileContent(path);
        // The copy reads from the path and writes back to it. When it refuses, the bytes must be
        // exactly what they were.
        EXPECT_FALSE(CopyExifIntoTiffPage(nullptr, nullptr, path, params, 0, path)) << path;
        EXPECT_EQ(FileContent(path), before) << path;
    }
    // Exactly the four files made here remain, so a refused copy leaves no extra file behind in
    // the folder.
    EXPECT_EQ(CommandOutput("ls " + ExifFolder.Name + " | grep -c '^copy-'"), "4\n");
}

// A libvips pyramid keeps the reduced resolutions that hang from its page,
// and parameters without an EXIF version write no version entry.
TEST_F(TiffExif, CopyIntoAPyramidKeepsItsReducedResolutions)
{
    const std::string source = ExifFolder.Path("pyramid-source.png");
    const std::string pyramid = ExifFolder.Path("pyramid.tif");
    MakeFiles(
        ExifFolder.Name,
        {"convert -size 300x200 -depth 8 gradient:red-blue " + source,
         "vips tiffsave " + source + " " + pyramid + " --tile --tile-width 64 --tile-height 64 --pyramid --subifd"});
    // The digest of each image's raw RGB, taken through vips and ImageMagick, lets the page and
    // every reduced resolution be compared before and after the copy.
    const auto pixels = [&pyramid](const std::string& image) {
        const std::string ppm = pyramid + "-" + image + ".ppm";
        return CommandOutput("vips copy '" + pyramid + image + "' " + ppm + " && convert " + ppm + " rgb:- | md5sum");
    };
    const std::vector<std::string> images = {"[page=0]", "[subifd=0]", "[subifd=1]", "[subifd=2]"};
    std::vector<std::string> before;
    for (const std::string& image : images)
        before.push_back(pixels(image));
    FillExif(params);
    // With no version set, ExifVersion prints nothing, so the exiftool check below gets only two
    // lines.
    params.ExifExifVersion.clear();
    ASSERT_TRUE(CopyExifIntoTiffPage(nullptr, nullptr, pyramid, params, 0, pyramid));
    for (size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(pixels(images[i]), before[i]) << images[i];
    // All three reduced resolutions are still listed after the copy.
    EXPECT_EQ(CommandOutput("tiffinfo " + pyramid + " 2>&1 | grep -c 'SubIFD 0 of chain'"), "3\n");
    EXPECT_EQ(Exiftool("-s -s -s -Make -ExifVersion -GPSLatitudeRef " + pyramid), "Brelvix\nNorth\n");
    EXPECT_EQ(Exiftool("-validate -warning -error -a -s -s -s " + pyramid).find("Error"), std::string::npos);
}
