#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/QkFormatErrors.h"
#include "imaging/formats/cameraraw/QkCameraRaw.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/cameraraw/RawFileBuilder.h"
#include "imaging/formats/tests/cameraraw/RawTestEncoding.h"

namespace {

constexpr uint16_t RedSite = 40000, OtherSite = 10000;

// A Leaf back's TIFF: an 8 x 6 sensor of 16-bit samples at 4096, red
// sites bright; with a JPEG, a second directory holds it as thumbnail,
// without its size as cameras write it.
std::string LeafFile(const std::string& thumbnail = {})
{
    TRawBytes b(0, true);
    std::vector<std::vector<TBuiltTiffEntry>> ifds = {
        {{256, 4, 1, 8, {}}, {257, 4, 1, 6, {}}, {262, 3, 1, 32803, {}}, {324, 4, 1, 4096, {}}, {325, 4, 1, 96, {}}}};
    if (!thumbnail.empty())
        ifds.push_back({{259, 3, 1, 6, {}}, {513, 4, 1, 0, thumbnail}, {514, 4, 1, uint32_t(thumbnail.size()), {}}});
    WriteTiff(b, 0, ifds);
    for (uint32_t row = 0; row < 6; ++row)
        for (uint32_t col = 0; col < 8; ++col)
            b.Put16(4096 + 2 * (row * 8 + col), (row % 2 == 0 && col % 2 == 0) ? RedSite : OtherSite);
    return b.data;
}

} // namespace

class CameraRawReader : public FilterTest {
protected:
    // A JPEG of one colour, blue, green, red as the bitmap stores them.
    static std::string Jpeg(int32_t width, int32_t height, std::array<uint8_t, 3> bgr = {})
    {
        TQkBitmap picture;
        picture.Allocate(width, height, qk24RGB);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                std::copy(bgr.begin(), bgr.end(), picture.GetScanline(y) + 3 * x);
        return JpegOf(picture);
    }
    // A Canon EOS 10D heap: compressed sensor data this build cannot decode,
    // two JPEG thumbnails (the second smaller), texts and a maker-note record.
    std::string CompressedCanon()
    {
        TRawBytes size;
        size.Put16(2, 3152);
        size.Put16(4, 2068);
        // The description comes first and long, as detection looks for JPEG
        // data near the start before it asks the camera probe.
        std::string description = NulText("holiday");
        description.resize(200, '\0');
        return HeapFile({{0x0805, description},
                         {0x080A, NulText("Canon") + NulText("Canon EOS 10D")},
                         {0x102A, std::string("\x01\x00\x02\x00", 4)},
                         {0x2007, Jpeg(32, 16)},
                         {0x3004, HeapBlock({{0x1031, size.data}, {0x2008, Jpeg(16, 8)}})}});
    }
};

TEST_F(CameraRawReader, ParametersOnlyKeepTheBorderRule)
{
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile(), true));
    EXPECT_EQ(params.Width, 6);
    EXPECT_EQ(params.Height, 4);
    EXPECT_EQ(params.RawCamera, "Leaf  ");
    EXPECT_TRUE(bitmap.IsEmpty());
}

// 24-bit pixels are stored blue first, 48-bit ones red first; the trimmed
// border never reaches the bitmap.
TEST_F(CameraRawReader, DecodesInBothDepths)
{
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile()));
    ASSERT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(bitmap.GetWidth(), 6);
    EXPECT_EQ(bitmap.GetHeight(), 4);
    EXPECT_EQ(params.Width, 6);
    const uint8_t* pixel = bitmap.GetScanline(1) + 3;
    EXPECT_GT(pixel[2], pixel[0]);

    params.NativePixelFormat = true;
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile()));
    ASSERT_EQ(bitmap.GetPixelFormat(), qkRGB48);
    EXPECT_EQ(params.BitsPerSample, 16);
    const auto* words = reinterpret_cast<const uint16_t*>(bitmap.GetScanline(1)) + 3;
    EXPECT_GT(words[0], words[2]);
}

// Half size takes a pixel from each 2 x 2 cell and trims nothing; the
// parameters follow the bitmap.
TEST_F(CameraRawReader, HalfSize)
{
    params.RawHalfSize = true;
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile()));
    EXPECT_EQ(bitmap.GetWidth(), 4);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    EXPECT_EQ(params.Width, 4);
    EXPECT_EQ(params.Height, 3);
}

// A sensor whose data covers less than a sixteenth of it is refused, and
// takes memory only for the rows the data reached: near the pixel limit, a
// Leaf back's 16-bit samples give out after 67 rows of 16383, and a
// Rollei's units of ten bytes for eight pixels are counted before any. Data
// for an eighth of a sensor loads, blank beyond.
TEST_F(CameraRawReader, SensorDataForLessThanASixteenthIsRefused)
{
    const auto leaf = [](uint32_t side, size_t dataBytes) {
        TRawBytes file(0, true);
        WriteTiff(file, 0,
                  {{{256, 4, 1, side, {}},
                    {257, 4, 1, side, {}},
                    {262, 3, 1, 32803, {}},
                    {324, 4, 1, 4096, {}},
                    {325, 4, 1, uint32_t(dataBytes), {}}}});
        file.Text(4096, NoiseBytes(dataBytes));
        return file.data;
    };
    const std::string rollei =
        Padded("DSC-Image\nHDR=128\nX  =16383\nY  =16383\nTX =0\nTY =0\nEOHD\n", 128) + NoiseBytes(2'200'000);
    const struct {
        const char* Name;
        std::string File;
        bool Loads;
    } cases[] = {
        {"Leaf, 16383 square", leaf(16383, 2'200'000), false},
        {"Rollei, 16383 square", rollei, false},
        {"Leaf, a 32nd of 1024 rows", leaf(1024, 1024 * 2 * 32), false},
        {"Leaf, an eighth of 1024 rows", leaf(1024, 1024 * 2 * 128), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLargestPixelBlock blocks;
        EXPECT_EQ(ReadWith(ReadCameraRaw, c.File), c.Loads);
        if (!c.Loads) {
            EXPECT_LT(blocks.TouchedBytes(), size_t(16) << 20);
        }
    }
}

// A camera's frame may be far larger than the sensor its file describes: a
// D1X's is 4,024 columns whatever the sensor's, its rows doubled, and a
// sensor of one column costs 12 bits a row. The image is held to the data
// as the sensor is, and refused past the pixel limit however much data the
// file holds (the doubled rows of 66,000 passed it, and the bitmap that
// could not be had was written).
TEST_F(CameraRawReader, TheImageIsHeldToTheDataAndTheLimit)
{
    const auto d1x = [](uint32_t rows, size_t dataBytes) {
        // The sensor's directory follows the first one's and its texts, the
        // data follows the sensor's directory.
        constexpr uint32_t sensor = 8 + 2 + 3 * 12 + 4 + 18 + 10;
        constexpr uint32_t data = sensor + 2 + 3 * 12 + 4;
        TRawBytes file;
        WriteTiff(file, 0,
                  {{{271, 2, 18, 0, NulText("NIKON CORPORATION")},
                    {272, 2, 10, 0, NulText("NIKON D1X")},
                    {330, 4, 1, sensor, {}}},
                   {{256, 4, 1, 1, {}}, {257, 4, 1, rows, {}}, {273, 4, 1, data, {}}}});
        file.Grow(data + dataBytes);
        return file.data;
    };
    const struct {
        const char* Name;
        std::string File;
        bool Loads;
    } cases[] = {
        {"16,000 rows in 2 KB", d1x(16000, 2048), false},
        {"66,000 rows in 4.2 MB", d1x(66000, 4'200'000), false},
        {"64 rows in 8 KB", d1x(64, 8192), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLargestPixelBlock blocks;
        EXPECT_EQ(ReadWith(ReadCameraRaw, c.File), c.Loads);
        if (c.Loads) {
            EXPECT_EQ(bitmap.GetWidth(), 4022);
            EXPECT_EQ(bitmap.GetHeight(), 2 * 62);
        } else {
            EXPECT_LT(blocks.TouchedBytes(), size_t(16) << 20);
        }
    }
}

TEST_F(CameraRawReader, ProbeKeepsThePosition)
{
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(64, '\0');
    const std::string jpeg = Jpeg(8, 8);
    for (const auto& [bytes, expected] : {std::pair<std::string, bool>{png, false},
                                          {jpeg, false},
                                          {"", false},
                                          {LeafFile(), true},
                                          {CompressedCanon(), true}}) {
        TMemoryStream stream;
        FillStream(stream, bytes);
        const int64_t position = bytes.empty() ? 0 : 3;
        stream.SetPosition(position);
        if (position) {
            EXPECT_FALSE(IsCameraRaw(stream));
            EXPECT_EQ(stream.Position(), position);
        }
        stream.SetPosition(0);
        EXPECT_EQ(IsCameraRaw(stream), expected);
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST_F(CameraRawReader, DetectionRoutesCameraFiles)
{
    for (const std::string& bytes : {LeafFile(), CompressedCanon()}) {
        TMemoryStream stream;
        FillStream(stream, bytes);
        EXPECT_EQ(DetectStreamFormat(stream), ioRAW);
    }
}

// The EOS 10D's compressed data need tables this build lacks: the camera is
// still known, its metadata read, and a full read names it.
TEST_F(CameraRawReader, CompressedCanonIsIdentifiedButNotDecoded)
{
    ASSERT_TRUE(ReadWith(ReadCameraRaw, CompressedCanon(), true));
    EXPECT_EQ(params.RawCamera, "Canon EOS 10D ");
    EXPECT_EQ(params.Width, 3086);
    EXPECT_EQ(params.ExifMake, "Canon");
    EXPECT_EQ(params.ExifModel, "Canon EOS 10D");
    EXPECT_EQ(params.ExifImageDescription, "holiday");
    ASSERT_EQ(params.ExifMakerNote.Entries().size(), 1u);
    EXPECT_EQ(params.ExifMakerNote.Entries()[0].Tag, 4);
    ASSERT_TRUE(params.ExifThumbnail);
    EXPECT_EQ(params.ExifThumbnail->GetWidth(), 16);

    try {
        ReadWith(ReadCameraRaw, CompressedCanon());
        FAIL() << "no error";
    } catch (const EQkFormatNotSupported& error) {
        EXPECT_EQ(error.Message(), "Camera RAW: Canon EOS 10D compressed data is not supported in this build");
    }
    EXPECT_TRUE(aborting);

    params.RawReadThumbnail = true;
    ASSERT_TRUE(ReadWith(ReadCameraRaw, CompressedCanon()));
    EXPECT_EQ(bitmap.GetWidth(), 16);
    EXPECT_EQ(bitmap.GetHeight(), 8);
    EXPECT_TRUE(params.RawReadThumbnail);
}

// Without a thumbnail the switch falls back to decoding.
TEST_F(CameraRawReader, ThumbnailSwitchWithoutThumbnailDecodes)
{
    params.RawReadThumbnail = true;
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile()));
    EXPECT_EQ(bitmap.GetWidth(), 6);
}

TEST_F(CameraRawReader, UnknownFilesAbort)
{
    EXPECT_FALSE(ReadWith(ReadCameraRaw, std::string(5000, '\x07')));
    EXPECT_TRUE(bitmap.IsEmpty());
}

// exiftool rewrites the file around its new fields and moves the sensor data
// and the thumbnail; both are found where the directories now point.
TEST_F(CameraRawReader, FieldsAndThumbnailOfAFileExiftoolRewrote)
{
    const std::string folder = std::string(TEST_BINARY_DIR) + "/cameraraw-exif-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/leaf.tif";
    const std::string original = LeafFile(Jpeg(16, 12, {50, 100, 200}));
    {
        TMemoryStream file;
        FillStream(file, original);
        file.SaveToFile(path);
    }
    CommandOutput("exiftool -q -m -overwrite_original -Artist=Brelvix -ExposureTime=0.004 -FNumber=5.6 -ISO=200 "
                  "'-DateTimeOriginal=2020:01:02 03:04:05' " +
                  path);
    const std::string rewritten = FileContent(path);
    std::filesystem::remove_all(folder);
    ASSERT_NE(rewritten, original);

    ASSERT_TRUE(ReadWith(ReadCameraRaw, original));
    const std::string expected = RgbBytes(bitmap);
    ASSERT_TRUE(ReadWith(ReadCameraRaw, rewritten));
    EXPECT_EQ(RgbBytes(bitmap), expected);
    EXPECT_EQ(params.RawCamera, "Leaf  ");
    EXPECT_EQ(params.ExifArtist, "Brelvix");
    EXPECT_NEAR(params.ExifExposureTime, 0.004, 1e-9);
    EXPECT_NEAR(params.ExifFNumber, 5.6, 1e-8);
    EXPECT_EQ(params.ExifISOSpeedRatings[0], 200);
    EXPECT_EQ(params.ExifDateTimeOriginal, "2020:01:02 03:04:05");
    ASSERT_TRUE(params.ExifThumbnail);
    EXPECT_EQ(params.ExifThumbnail->GetWidth(), 16);
    EXPECT_EQ(params.ExifThumbnail->GetHeight(), 12);
    EXPECT_NEAR(params.ExifThumbnail->GetScanline(5)[3 * 7 + 2], 200, 3);
}

// Adjusting matches each channel to the thumbnail's histogram, so a frame
// with a one-colour thumbnail comes out in that colour; without a
// thumbnail the switch changes nothing.
TEST_F(CameraRawReader, AutoAdjustColorsFollowsTheThumbnail)
{
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile()));
    const std::string plain = RgbBytes(bitmap);
    params.RawAutoAdjustColors = true;
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile()));
    EXPECT_EQ(RgbBytes(bitmap), plain);

    params.RawAutoAdjustColors = false;
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile(Jpeg(16, 12, {50, 100, 200}))));
    EXPECT_EQ(RgbBytes(bitmap), plain);
    params.RawAutoAdjustColors = true;
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile(Jpeg(16, 12, {50, 100, 200}))));
    ASSERT_TRUE(params.ExifThumbnail);
    const uint8_t* thumbnail = params.ExifThumbnail->GetScanline(0);
    const std::string colour{char(thumbnail[2]), char(thumbnail[1]), char(thumbnail[0])};
    std::string uniform;
    for (int32_t i = 0; i < bitmap.GetWidth() * bitmap.GetHeight(); ++i)
        uniform += colour;
    EXPECT_NE(plain, uniform);
    EXPECT_EQ(RgbBytes(bitmap), uniform);

    // 48-bit pixels run red first: each channel still meets its own.
    params.NativePixelFormat = true;
    ASSERT_TRUE(ReadWith(ReadCameraRaw, LeafFile(Jpeg(16, 12, {50, 100, 200}))));
    ASSERT_EQ(bitmap.GetPixelFormat(), qkRGB48);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            for (int32_t c = 0; c < 3; ++c)
                ASSERT_EQ(reinterpret_cast<const uint16_t*>(bitmap.GetScanline(y))[3 * x + c],
                          uint8_t(colour[size_t(c)]) * 257)
                    << x << "," << y << "," << c;
}
