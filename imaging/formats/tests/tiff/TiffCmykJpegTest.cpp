#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace tiff_cmyk_jpeg {

// CMYK pages whose samples JPEG codes, written by pillow (its libtiff), by
// tiffcp in strips and in tiles and by libvips in tiles, all from one page of
// inks that pillow made.
const TSuiteFolder Folder("tiff-cmyk-jpeg");
const char* const PeerPages[] = {"pillow.tif", "tiffcp.tif", "tiffcp-tiles.tif", "vips-tiles.tif"};

std::string PrinterProfile() { return std::string(TEST_BINARY_DIR) + "/CmykProfile.icc"; }

// LittleCMS's own conversion of the inks libtiff decodes through the
// printer profile to sRGB, relative colorimetric as the library's, as 8-bit
// RGB. tificc is given them uncompressed: it converts the right-hand partial
// tiles of a JPEG page wrong (libtiff, libvips and pillow agree on them).
std::string LittleCmsRgb(const std::string& path)
{
    const std::string inks = path + ".inks.tif";
    const std::string converted = path + ".srgb.tif";
    return CommandOutput("tiffcp -c none " + path + " " + inks + " && tificc -t1 -i" + PrinterProfile() +
                         " -o'*sRGB' " + inks + " " + converted + " > /dev/null && convert " + converted +
                         " -depth 8 rgb:- && rm -f " + inks + " " + converted);
}

// The inks of the page as libtiff gives them (0 = no ink), through ImageMagick.
std::string PeerInks(const std::string& path) { return CommandOutput("convert " + path + " -depth 8 cmyk:-"); }

double MeanDifference(const std::string& ours, const std::string& theirs)
{
    if (ours.size() != theirs.size() || ours.empty())
        return 256;
    double sum = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        sum += std::abs(int(uint8_t(ours[i])) - int(uint8_t(theirs[i])));
    return sum / double(ours.size());
}

class TiffCmykJpeg : public FormatsTest {
protected:
    static void SetUpTestSuite()
    {
        const std::string f = Folder.Name + "/";
        MakeFiles(Folder.Name,
                  {"convert -size 45x37 gradient:orange-navy -swirl 120 -depth 8 -compress none " + f + "rgb.tif",
                   "/usr/bin/python3 -c 'import sys; from PIL import Image; im = "
                   "Image.open(sys.argv[1]).convert(\"CMYK\"); im.save(sys.argv[2]); "
                   "im.save(sys.argv[3], compression=\"jpeg\")' " +
                       f + "rgb.tif " + f + "inks.tif " + f + "pillow.tif",
                   "tiffcp -c jpeg " + f + "inks.tif " + f + "tiffcp.tif",
                   "tiffcp -c jpeg -t -w 16 -l 16 " + f + "inks.tif " + f + "tiffcp-tiles.tif",
                   "vips tiffsave " + f + "inks.tif " + f +
                       "vips-tiles.tif --compression jpeg --tile --tile-width 16 --tile-height 16"});
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Folder.Name); }
};

// The decoded inks were once taken for the library's complemented samples:
// paper came out near black.
TEST_F(TiffCmykJpeg, PeersPagesLoadAsLittleCmsConvertsThem)
{
    for (const char* page : PeerPages) {
        const std::string path = Folder.Path(page);
        TBrelvixIO io(nullptr);
        io.LoadFromFile(path);
        ASSERT_FALSE(io.Aborting()) << page;
        const std::string ours = RgbBytes(*io.Bitmap());
        const std::string theirs = LittleCmsRgb(path);
        EXPECT_LE(MeanDifference(ours, theirs), 1.0) << page;
        EXPECT_LE(LargestDifference(ours, theirs), 3) << page;
    }
}

// The library's own save holds inks as TIFF has them, from CMYK pixels and
// from colour alike, and reads back as it was saved.
TEST_F(TiffCmykJpeg, SavesHoldInksThatPeersRead)
{
    const std::string inks = PeerInks(Folder.Path("inks.tif"));
    const std::string converted = LittleCmsRgb(Folder.Path("inks.tif"));
    for (const bool native : {true, false}) {
        TBrelvixIO io(nullptr);
        io.Params().NativePixelFormat = native;
        io.LoadFromFile(Folder.Path("inks.tif"));
        ASSERT_EQ(io.Bitmap()->GetPixelFormat(), native ? qkCMYK : qk24RGB);
        io.Params().TiffCompression = 7;
        io.Params().TiffJpegColorSpace = 3;
        io.Params().TiffJpegQuality = 95;
        const std::string saved = Folder.Path(native ? "saved-inks.tif" : "saved-colour.tif");
        io.SaveToFile(saved);
        ASSERT_FALSE(io.Aborting()) << saved;
        EXPECT_EQ(CommandOutput("tiffinfo " + saved + " | grep -c 'Photometric Interpretation: separated'"), "1\n");
        // Colour goes back to inks through the printer profile, not to the
        // inks it came from.
        if (native) {
            EXPECT_LE(MeanDifference(PeerInks(saved), inks), 1.5) << saved;
        }
        EXPECT_LE(MeanDifference(LittleCmsRgb(saved), converted), 2.0) << saved;
        TBrelvixIO back(nullptr);
        back.LoadFromFile(saved);
        ASSERT_FALSE(back.Aborting()) << saved;
        EXPECT_LE(MeanDifference(RgbBytes(*back.Bitmap()), converted), 2.0) << saved;
    }
}

} // namespace tiff_cmyk_jpeg
