/*
 * Checks ApplyEXIFOrientation against ImageMagick. A small patterned bitmap, optionally with
 * alpha, is saved as a PAM file. ImageMagick tags it with each orientation 1 to 8 in a TIFF and
 * turns it upright with -auto-orient. The read-back result must equal the bitmap turned by
 * ApplyEXIFOrientation. PamOf gives both sides one comparable form: the size plus RGB or RGBA
 * samples per pixel. Values 0, 1, 9 and -6 must leave the bitmap as it was.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/metadata/QkExifOrientation.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "testing/TestFolders.h"

namespace {

// A PAM image: size and the samples, red, green, blue (and alpha) per pixel.
struct TPam {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> samples;
    // Defaulted equality compares size and every sample, so EXPECT_EQ can compare whole images.
    bool operator==(const TPam&) const = default;
};

TPam PamOf(TQkBitmap& bitmap)
{
    TPam pam{bitmap.GetWidth(), bitmap.GetHeight(), {}};
    for (int32_t y = 0; y < pam.height; ++y) {
        const uint8_t* row = bitmap.GetScanline(y);
        for (int32_t x = 0; x < pam.width; ++x) {
            // Scanlines hold blue, green, red per pixel, so the bytes are reordered into PAM's
            // red, green, blue.
            pam.samples.insert(pam.samples.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            // Alpha follows each pixel's colour samples, giving RGBA tuples.
            if (bitmap.HasAlphaChannel())
                pam.samples.push_back(bitmap.GetAlpha(x, y));
        }
    }
    return pam;
}

void WritePam(TQkBitmap& bitmap, const std::string& fileName)
{
    const TPam pam = PamOf(bitmap);
    const bool alpha = bitmap.HasAlphaChannel();
    std::ofstream out(fileName, std::ios::binary);
    // DEPTH 4 with TUPLTYPE RGB_ALPHA when the bitmap has alpha, otherwise 3 with RGB.
    out << "P7\nWIDTH " << pam.width << "\nHEIGHT " << pam.height << "\nDEPTH " << (alpha ? 4 : 3)
        << "\nMAXVAL 255\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    out.write(reinterpret_cast<const char*>(pam.samples.data()), std::streamsize(pam.samples.size()));
}

TPam ReadPam(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    TPam pam;
    // Only WIDTH and HEIGHT are kept from the header; everything after the ENDHDR line is the raw
    // sample data.
    for (std::string line; std::getline(in, line) && line != "ENDHDR";) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "WIDTH")
            words >> pam.width;
        else if (key == "HEIGHT")
            words >> pam.height;
    }
    // istreambuf_iterator copies raw bytes without skipping whitespace, which sample values may
    // contain.
    pam.samples.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return pam;
}

// The orientation names ImageMagick takes for the EXIF values 1 .. 8.
constexpr std::array<const char*, 8> orientationNames = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

// Each orientation as ImageMagick turns it upright: the image saved as a
// TIFF carrying the orientation, then read back with -auto-orient.
void ExpectOrientationsAsImageMagick(TQkBitmap& source)
{
    // The same three file names are overwritten for every orientation inside one temporary folder.
    TestFolder folder;
    WritePam(source, folder.File("source.pam"));
    for (int32_t orientation = 1; orientation <= 8; ++orientation) {
        // The names are indexed from 0, so orientation 1 maps to TopLeft.
        SCOPED_TRACE(orientationNames[size_t(orientation - 1)]);
        const std::string tiff = folder.File("oriented.tif");
        const std::string upright = folder.File("upright.pam");
        ASSERT_TRUE(RunTool("convert " + folder.File("source.pam") + " -orient " +
                            orientationNames[size_t(orientation - 1)] + " " + tiff));
        ASSERT_TRUE(RunTool("convert " + tiff + " -auto-orient " + upright));
        TQkBitmap bitmap;
        // Each orientation starts from a fresh copy of the source, not from the previous result.
        bitmap.Assign(&source);
        ApplyEXIFOrientation(bitmap, orientation);
        EXPECT_EQ(PamOf(bitmap), ReadPam(upright));
    }
}

} // namespace

TEST(ExifOrientation, EveryOrientationTurnsAsImageMagickDoes)
{
    TQkBitmap grid(3, 2, qk24RGB);
    // A 3 by 2 grid has unequal sides, so the orientations that swap axes must also change the
    // size to 2 by 3.
    FillPattern(grid);
    ExpectOrientationsAsImageMagick(grid);
}

TEST(ExifOrientation, TheAlphaChannelTurnsWithTheImage)
{
    TQkBitmap image(5, 3, qk24RGB);
    FillPattern(image);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            image.SetAlpha(x, y, static_cast<uint8_t>(40 * y + 9 * x + 1));
    ExpectOrientationsAsImageMagick(image);
}

TEST(ExifOrientation, OtherValuesLeaveTheBitmap)
{
    TQkBitmap bitmap(2, 1, qk24RGB);
    FillPattern(bitmap);
    const TPam before = PamOf(bitmap);
    for (int32_t orientation : {0, 1, 9, -6}) {
        ApplyEXIFOrientation(bitmap, orientation);
        EXPECT_EQ(PamOf(bitmap), before);
    }
    // Orientation 6 swaps the axes, turning the 2 by 1 bitmap into 1 by 2.
    ApplyEXIFOrientation(bitmap, 6);
    EXPECT_EQ(bitmap.GetWidth(), 1);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    TQkBitmap empty;
    // An empty bitmap stays empty under any orientation.
    ApplyEXIFOrientation(empty, 5);
    EXPECT_TRUE(empty.IsEmpty());
}
