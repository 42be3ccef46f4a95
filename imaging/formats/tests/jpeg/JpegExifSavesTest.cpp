// What a JPEG save makes of the metadata a photo brings: its turned thumbnail, its exposure, its
// XMP and IPTC beside a long history or comment, a comment a big-endian camera wrote; checked
// with the tools other programs read them with.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace jpeg_exif_saves {

const TSuiteFolder Folder("jpeg-exif-saves");

std::string Exiftool(const std::string& arguments) { return CommandOutput("exiftool " + arguments); }

// 'R', 'G', 'B' or 'W' for a pixel clearly of that colour, else '?'.
char ColourOf(const uint8_t* pixel)
{
    const int colour = (pixel[2] > 128 ? 4 : 0) | (pixel[1] > 128 ? 2 : 0) | (pixel[0] > 128 ? 1 : 0);
    return "?BG?R??W"[colour];
}

// The colour of each quarter of the bitmap, by its middle: top left, top right, bottom left,
// bottom right.
std::string Quarters(TQkBitmap& bitmap)
{
    std::string colours;
    for (const int32_t y : {bitmap.GetHeight() / 4, bitmap.GetHeight() * 3 / 4})
        for (const int32_t x : {bitmap.GetWidth() / 4, bitmap.GetWidth() * 3 / 4})
            colours += ColourOf(bitmap.GetScanline(y) + x * 3);
    return colours;
}

} // namespace jpeg_exif_saves

class JpegExifSaves : public FormatsTest {
protected:
    static void SetUpTestSuite() { std::filesystem::create_directories(jpeg_exif_saves::Folder.Name); }
    static void TearDownTestSuite() { std::filesystem::remove_all(jpeg_exif_saves::Folder.Name); }
};

// A camera stores a portrait photo lying, with an orientation that turns it, and its thumbnail
// lying too. A save keeps both as they were stored: a thumbnail stored upright would be turned
// once more by every reader that applies the orientation.
TEST_F(JpegExifSaves, ATurnedPhotosThumbnailIsStoredAsItsPixelsAre)
{
    using namespace jpeg_exif_saves;
    const std::string base = Folder.Path("quarters.jpg");
    const std::string thumbnail = Folder.Path("quarters-thumbnail.jpg");
    std::vector<std::string> make = {
        "convert -size 32x24 xc:red xc:lime +append \\( -size 32x24 xc:blue xc:white +append \\) -append " + base,
        "convert " + base + " -resize 16x12 " + thumbnail};
    std::string tag = "exiftool";
    std::string saved;
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const std::string source = Folder.Path("turned-" + std::to_string(orientation) + ".jpg");
        make.push_back("cp " + base + " " + source);
        tag += (orientation > 2 ? " -execute" : "") + std::string(" -Orientation#=") + std::to_string(orientation) +
            " " + source;
        saved += " " + source + ".saved.jpg";
    }
    make.push_back(tag + " -common_args -q -overwrite_original '-ThumbnailImage<=" + thumbnail + "'");
    MakeFiles(Folder.Name, make);
    TBrelvixIO io(nullptr);
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const std::string source = Folder.Path("turned-" + std::to_string(orientation) + ".jpg");
        io.LoadFromFile(source);
        ASSERT_EQ(Quarters(*io.Bitmap()), "RGBW") << orientation;
        io.SaveToFile(source + ".saved.jpg");
    }
    Exiftool("-q -b -ThumbnailImage -w %d%f-thumbnail.jpg" + saved);
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const std::string written = Folder.Path("turned-" + std::to_string(orientation) + ".jpg.saved");
        EXPECT_EQ(Exiftool("-s -s -s -n -Orientation " + written + ".jpg"), std::to_string(orientation) + "\n");
        io.LoadFromFile(written + "-thumbnail.jpg");
        EXPECT_EQ(io.Bitmap()->GetWidth(), 16) << orientation;
        EXPECT_EQ(io.Bitmap()->GetHeight(), 12) << orientation;
        EXPECT_EQ(Quarters(*io.Bitmap()), "RGBW") << orientation;
    }
}

// The shutter speed is an APEX value, negative for exposures over a second: 4 s is -2, 2 s is -1
// (which the parameters otherwise take for no value), 1/32 s is 5. libtiff drops a shutter speed
// of the wrong type with a warning.
TEST_F(JpegExifSaves, ALongExposuresShutterSpeedReadsBackSigned)
{
    using namespace jpeg_exif_saves;
    const struct {
        const char* Seconds;
        double Apex;
    } exposures[] = {{"4", -2}, {"2", -1}, {"0.03125", 5}};
    std::vector<std::string> make;
    for (const auto& exposure : exposures) {
        const std::string source = Folder.Path(std::string("exposure-") + exposure.Seconds + ".jpg");
        make.push_back("convert -size 8x8 xc:gray " + source +
                       " && exiftool -q -overwrite_original -ShutterSpeedValue=" + exposure.Seconds + " " + source);
    }
    MakeFiles(Folder.Name, make);
    for (const auto& exposure : exposures) {
        const std::string source = Folder.Path(std::string("exposure-") + exposure.Seconds + ".jpg");
        TBrelvixIO io(nullptr);
        io.LoadFromFile(source);
        EXPECT_DOUBLE_EQ(io.Params().ExifShutterSpeedValue, exposure.Apex) << exposure.Seconds;
        io.SaveToFile(source + ".jpg");
        io.SaveToFile(source + ".tif");
        const std::string seconds = std::string(exposure.Seconds) + "\n";
        EXPECT_EQ(Exiftool("-T -n -ShutterSpeedValue " + source + ".jpg " + source + ".tif"), seconds + seconds);
        EXPECT_EQ(ShellOutput("tiffinfo " + source + ".tif 2>&1 >/dev/null"), "") << exposure.Seconds;
    }
}

// XMP and IPTC travel in segments of their own. An image editor's history makes an XMP packet
// larger than a segment, and a long comment an EXIF block larger than one: what does not fit is
// left out, and the orientation and the artist stay.
TEST_F(JpegExifSaves, AXmpPacketOrCommentTooLargeLeavesTheOrientation)
{
    using namespace jpeg_exif_saves;
    const std::string large = Folder.Path("large.txt");
    const struct {
        const char* Name;
        std::string Tags;
        // What exiftool reads back of the XMP description and the image description.
        std::string Texts;
    } sources[] = {
        {"small-xmp", "-XMP-dc:Description=history -IPTC:Keywords=lake", "history\tlake\t-\n"},
        {"large-xmp", "'-XMP-dc:Description<=" + large + "' -IPTC:Keywords=lake", "-\tlake\t-\n"},
        {"long-comment", "'-IFD0:ImageDescription<=" + large + "'", "-\t-\t-\n"},
    };
    std::vector<std::string> make = {"head -c 100000 /dev/zero | tr '\\0' x > " + large};
    for (const auto& source : sources)
        make.push_back("convert -size 24x16 gradient:red-blue " + Folder.Path(std::string(source.Name) + ".tif") +
                       " && exiftool -q -overwrite_original -Orientation#=6 -Artist=Ann " + source.Tags + " " +
                       Folder.Path(std::string(source.Name) + ".tif"));
    MakeFiles(Folder.Name, make);
    for (const auto& source : sources) {
        const std::string path = Folder.Path(std::string(source.Name) + ".tif");
        TBrelvixIO io(nullptr);
        io.LoadFromFile(path);
        io.SaveToFile(path + ".jpg");
        EXPECT_EQ(Exiftool("-s -s -s -n -Orientation -Artist " + path + ".jpg"), "6\nAnn\n") << source.Name;
        EXPECT_EQ(Exiftool("-T -XMP-dc:Description -IPTC:Keywords -IFD0:ImageDescription " + path + ".jpg"),
                  source.Texts)
            << source.Name;
        // exiftool warns of an XMP packet or IPTC records inside the EXIF directory.
        EXPECT_EQ(Exiftool("-s -s -s -Warning " + path + ".jpg"), "") << source.Name;
    }
}

// iPhones, Nikons and exiftool write the EXIF big-endian, and a UNICODE comment in its byte
// order; a save writes the characters in the order of the block it writes.
TEST_F(JpegExifSaves, ABigEndianUnicodeCommentReadsBackInExiv2)
{
    using namespace jpeg_exif_saves;
    const std::string source = Folder.Path("big-endian.jpg");
    MakeFiles(Folder.Name,
              {"convert -size 8x8 xc:gray " + source,
               "exiftool -q -overwrite_original -ExifByteOrder=Big-endian "
               "'-UserComment=Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac' " +
                   source});
    TBrelvixIO io(nullptr);
    io.LoadFromFile(source);
    EXPECT_EQ(io.Params().ExifUserComment, u"Z\u00fcrich \u6771\u4eac");
    for (const std::string extension : {".jpg", ".tif"}) {
        io.SaveToFile(source + extension);
        // exiv2 shows the comment's closing NUL too.
        const std::string comment = CommandOutput("exiv2 -q -g Exif.Photo.UserComment -Pv " + source + extension);
        EXPECT_EQ(std::string(comment.c_str()), "charset=Unicode Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac") << extension;
        EXPECT_EQ(Exiftool("-s -s -s -Warning " + source + extension), "") << extension;
    }
}
