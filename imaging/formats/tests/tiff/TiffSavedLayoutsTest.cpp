// Images of every layout the peer tools make, loaded as a user loads them
// and in their own pixel formats, saved as TIFF under each compression and
// read back by our reader, libtiff, ImageMagick and pillow: every file opens
// everywhere, what was lossless stays exact, edge pixels and alpha included.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/SavedFilesSupport.h"
#include "testing/Files.h"

namespace {

const TSuiteFolder LayoutsFolder("tiff-layouts");

const char* const Sources[] = {
    // Palettes of 1, 2, 4 and 8 bits, with a transparent entry and without.
    "palette1.png",
    "palette1-alpha.png",
    "palette2.png",
    "palette2-alpha.png",
    "palette4.png",
    "palette4-alpha.png",
    "palette8.png",
    "palette8-alpha.png",
    "bilevel.pbm",
    "bilevel-alpha.png",
    // Grays of 1 to 16 bits, transparent by a gray value or by an alpha
    // sample.
    "gray1.png",
    "gray2.png",
    "gray2-alpha.png",
    "gray4.png",
    "gray8.png",
    "gray16.png",
    "gray16-transparent.png",
    "gray-alpha.png",
    "gray-alpha.tif",
    "gray16-alpha.png",
    "gray16-alpha.tif",
    "rgb.png",
    "rgba.png",
    "rgb16.png",
    "rgba16.png",
    "rgba16.tif",
    "cmyk.tif",
    "cmyk-alpha.tif",
};

struct TCompression {
    uint8_t Setting;
    const char* Name;
};

// The compressions that store samples (the fax codes take bits).
const TCompression Compressions[] = {{0, "none"}, {5, "lzw"}, {7, "jpeg"}, {8, "packbits"}, {9, "deflate"}};

// The inks of a CMYK bitmap, 0 for none, as peers print them.
std::string Inks(TQkBitmap& bitmap)
{
    std::string inks;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t i = 0; i < bitmap.GetWidth() * 4; ++i)
            inks.push_back(char(255 - bitmap.GetScanline(y)[i]));
    return inks;
}

// What a reader of the saved file should see of the bitmap: its inks when
// it is CMYK, else red, green, blue and alpha.
std::string Expected(TQkBitmap& bitmap)
{
    if (bitmap.GetPixelFormat() == qkCMYK && !bitmap.HasAlphaChannel())
        return Inks(bitmap);
    TQkBitmap copy;
    copy.Assign(&bitmap);
    const TQkPixelFormat format = copy.GetPixelFormat();
    if (format != qk1g && format != qk8p && format != qk24RGB) {
        EXPECT_TRUE(copy.ConvertToPixelFormat(qk24RGB));
    }
    return RgbBytes(copy, true);
}

// Peak signal to noise ratio of 8-bit samples, in dB; 0 when the sizes
// differ, 99 when the samples are equal.
double Psnr(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double difference = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        squares += difference * difference;
    }
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

struct TSaved {
    std::string Name;
    std::string Expected;
    bool Inks = false;
    // The image holds 16 bits a sample, which every lossless save keeps.
    // ImageMagick rounds them to 8 bits where we cut them.
    bool Sixteen = false;
};

} // namespace

class TiffLayouts : public SavedFilesTest {
protected:
    TiffLayouts() : SavedFilesTest(LayoutsFolder) {}

    static void SetUpTestSuite()
    {
        const std::string f = LayoutsFolder.Name + "/";
        const std::string ramp = "pgmramp -diag 37 23 | pamdepth ";
        MakeFiles(LayoutsFolder.Name,
                  {
                      "/usr/bin/python3 " + std::string(TEST_SOURCE_DIR) + "/tiff/make_layouts.py " + f,
                      ramp + "1 | pnmtopng > " + f + "gray1.png",
                      ramp + "3 | pnmtopng > " + f + "gray2.png",
                      ramp + "3 | pnmtopng -transparent '=#555555' > " + f + "gray2-alpha.png",
                      ramp + "15 | pnmtopng > " + f + "gray4.png",
                      ramp + "255 | pnmtopng > " + f + "gray8.png",
                      "pbmmake -gray 37 23 > " + f + "bilevel.pbm",
                      "pbmmake -gray 37 23 | pnmtopng -transparent black > " + f + "bilevel-alpha.png",
                      "convert -size 37x23 gradient: -depth 16 " + f + "gray16.png",
                      "convert " + f + "gray-alpha.png -depth 16 -define png:bit-depth=16 " + f + "gray16-alpha.png",
                      "convert -size 37x23 gradient: -depth 16 pgm:- | pnmtopng -transparent black > " + f +
                          "gray16-transparent.png",
                      "convert -size 37x23 gradient:red-blue -depth 16 " + f + "rgb16.png",
                      "convert " + f +
                          "rgb16.png \\( -size 37x23 gradient:white-black \\) -alpha off -compose "
                          "CopyOpacity -composite -depth 16 " +
                          f + "rgba16.png",
                      "convert " + f + "rgba.png -colorspace cmyk " + f + "cmyk-alpha.tif",
                      "convert " + f + "gray16-alpha.png " + f + "gray16-alpha.tif",
                      "convert " + f + "rgba16.png " + f + "rgba16.tif",
                  });
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(LayoutsFolder.Name); }

    // Every source under every compression, loaded in its own pixel format
    // when `native`.
    std::vector<TSaved> SaveEveryLayout(bool native)
    {
        std::vector<TSaved> saved;
        for (const char* source : Sources)
            for (const TCompression& compression : Compressions) {
                io.SetNativePixelFormat(native);
                Load(source);
                if (HasFailure())
                    return saved;
                TSaved file;
                file.Name =
                    LayoutsFolder.Path(std::string(source) + (native ? "-native-" : "-") + compression.Name + ".tif");
                file.Expected = Expected(*io.Bitmap());
                const TQkPixelFormat format = io.Bitmap()->GetPixelFormat();
                file.Inks = format == qkCMYK && !io.Bitmap()->HasAlphaChannel();
                file.Sixteen = format == qk16g || format == qkRGB48;
                io.Params().TiffCompression = compression.Setting;
                io.SaveToFile(file.Name);
                EXPECT_FALSE(io.Aborting()) << file.Name;
                saved.push_back(file);
            }
        return saved;
    }

    // The peers' readings beside each file.
    static void ReadWithPeers(const std::vector<TSaved>& saved)
    {
        std::string names;
        for (const TSaved& file : saved)
            names += " '" + file.Name + "'";
        ShellOutput("/usr/bin/python3 " + std::string(TEST_SOURCE_DIR) + "/tiff/pillow_pixels.py" + names);
        ShellOutput("for f in" + names + "; do tiffinfo -D \"$f\" >/dev/null 2>\"$f.tiffinfo\"; done");
        // One ImageMagick run a layout: its start costs more than a file.
        for (const char* layout : {"rgba", "cmyk"})
            ShellOutput("mogrify -path " + LayoutsFolder.Name + " -format " + layout + " -depth 8" + names +
                        " 2>/dev/null");
    }

    void ExpectEveryReaderSeesTheImage(bool native)
    {
        const std::vector<TSaved> saved = SaveEveryLayout(native);
        ReadWithPeers(saved);
        for (const TSaved& file : saved) {
            SCOPED_TRACE(file.Name);
            EXPECT_EQ(FileContent(file.Name + ".tiffinfo"), "");
            written.SetNativePixelFormat(native);
            written.LoadFromFile(file.Name);
            if (written.Aborting()) {
                ADD_FAILURE() << "our reader refuses it";
                continue;
            }
            const bool inks = written.Params().TiffPhotometric == 5;
            const std::string pillow = FileContent(file.Name + ".pillow");
            const std::string magick =
                FileContent(file.Name.substr(0, file.Name.size() - 3) + (inks ? "cmyk" : "rgba"));
            const std::string ours = Expected(*written.Bitmap());
            if (inks != file.Inks) {
                // Colours written as inks or inks as colours: the peers read
                // the same samples, which the conversion made.
                EXPECT_EQ(pillow.size(), file.Expected.size()) << "pillow";
                EXPECT_LE(LargestDifference(pillow, magick), 3) << "pillow and magick";
            } else if (written.Params().TiffCompression == 7) {
                // Quality 80 on pictures of sharp edges.
                EXPECT_GE(Psnr(ours, file.Expected), 20) << "ours";
                EXPECT_GE(Psnr(pillow, file.Expected), 20) << "pillow";
                EXPECT_GE(Psnr(magick, file.Expected), 20) << "magick";
            } else {
                EXPECT_EQ(Difference(ours, file.Expected), "") << "ours";
                EXPECT_EQ(Difference(pillow, file.Expected), "") << "pillow";
                EXPECT_LE(LargestDifference(magick, file.Expected), file.Sixteen ? 1 : 0) << "magick";
                if (file.Sixteen) {
                    EXPECT_EQ(written.Params().BitsPerSample, 16) << "depth";
                }
            }
        }
    }
};

TEST_F(TiffLayouts, EveryLayoutLoadedAsUsualReadsBackEverywhere) { ExpectEveryReaderSeesTheImage(false); }

TEST_F(TiffLayouts, EveryLayoutInItsOwnPixelFormatReadsBackEverywhere) { ExpectEveryReaderSeesTheImage(true); }
