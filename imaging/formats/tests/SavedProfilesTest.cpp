#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "imaging/core/QkSettings.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace saved_profiles {

// Files with a profile, made by ImageMagick: colour with Adobe RGB (JPEG,
// TIFF, PNG), gray with a gray profile, and CMYK with the printer profile
// (JPEG, Photoshop, 16-bit TIFF).
const TSuiteFolder Folder("saved-profiles");
const std::string AdobeRgb = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
const std::string GrayProfile = "/usr/share/color/icc/Gray.icc";

std::string PrinterProfile() { return std::string(TEST_BINARY_DIR) + "/CmykProfile.icc"; }

enum class TKept {
    None,
    // The source's profile, byte for byte.
    Source,
    // The sRGB the pixels were converted to.
    Srgb,
};

struct TProfileCase {
    const char* Source;
    const char* Saved;
    TKept Kept;
    bool Native = false;
    int JpegColorSpace = -1;
    int TiffPhotometric = -1;
    bool Managed = false;
};

const TProfileCase Cases[] = {
    // Colour converted from CMYK: no profile of theirs describes it.
    {"cmyk.jpg", "tif", TKept::None},
    {"cmyk.jpg", "psd", TKept::None},
    {"cmyk.psd", "tif", TKept::None},
    {"cmyk.psd", "psd", TKept::None},
    {"cmyk16.tif", "tif", TKept::None},
    {"cmyk16.tif", "psd", TKept::None},
    // A gray picture asked for as colour.
    {"gray.png", "jpg", TKept::None, false, 0},
    // Another colour space than the source's.
    {"rgb.jpg", "jpg", TKept::None, false, 1},
    {"rgb.jpg", "jpg", TKept::None, false, 3},
    {"cmyk.jpg", "jpg", TKept::None, false, 2},
    {"rgb.tif", "tif", TKept::None, false, -1, 5},
    // Pixels the library's colour management converted to sRGB.
    {"rgb.jpg", "jpg", TKept::Srgb, false, -1, -1, true},
    {"rgb.jpg", "psd", TKept::Srgb, false, -1, -1, true},
    {"rgb.jpg", "tif", TKept::Srgb, false, -1, -1, true},
    {"rgb.jpg", "png", TKept::Srgb, false, -1, -1, true},
    // The source's own colour space: the profile goes to every writer.
    {"cmyk.jpg", "jpg", TKept::Source},
    {"cmyk.jpg", "tif", TKept::Source, true},
    {"cmyk.psd", "psd", TKept::Source, true},
    {"gray.jpg", "jpg", TKept::Source},
    {"gray.jpg", "tif", TKept::Source},
    {"gray.jpg", "png", TKept::Source},
    {"gray.jpg", "psd", TKept::Source},
    // A gray picture whose file said gray goes as gray where the format
    // holds gray, from colour pixels too.
    {"gray.png", "jpg", TKept::Source},
    {"gray.png", "psd", TKept::Source},
    {"gray.png", "jpg", TKept::Source, true},
    {"gray.png", "psd", TKept::Source, true},
    {"rgb.png", "png", TKept::Source},
    {"rgb.png", "jpg", TKept::Source},
    {"rgb.png", "tif", TKept::Source},
    {"rgb.tif", "png", TKept::Source},
    {"rgb.tif", "jpg", TKept::Source},
    {"rgb.tif", "tif", TKept::Source},
    {"rgb.tif", "psd", TKept::Source},
};

std::string SourceProfile(const std::string& source)
{
    if (source.starts_with("rgb"))
        return FileContent(AdobeRgb);
    return FileContent(source.starts_with("gray") ? GrayProfile : PrinterProfile());
}

// The profile ImageMagick finds in the file; empty for none.
std::string WrittenProfile(const std::string& path) { return ShellOutput("convert " + path + "[0] icc:- 2>/dev/null"); }

// The colour space the profile's header declares, as ImageMagick names the
// pixels' ("sRGB", "Gray", "CMYK").
std::string ProfileSpace(const std::string& profile)
{
    const std::string signature = profile.size() >= 20 ? profile.substr(16, 4) : "";
    if (signature == "RGB ")
        return "sRGB";
    return signature == "GRAY" ? "Gray" : signature;
}

std::string PixelSpace(const std::string& path)
{
    return CommandOutput("identify -format '%[colorspace]' " + path + "[0]");
}

std::string CaseName(const TProfileCase& c, size_t index)
{
    return std::to_string(index) + "-" + std::string(c.Source).substr(0, std::string(c.Source).find('.')) + "." +
        c.Saved;
}

class SavedProfiles : public FormatsTest {
protected:
    static void SetUpTestSuite()
    {
        const std::string f = Folder.Name + "/";
        const std::string base = "convert -size 48x32 gradient:orange-navy -swirl 90 -depth 8 ";
        MakeFiles(Folder.Name,
                  {
                      base + "-profile " + AdobeRgb + " " + f + "rgb.jpg",
                      base + "-profile " + AdobeRgb + " -compress lzw " + f + "rgb.tif",
                      base + "-profile " + AdobeRgb + " " + f + "rgb.png",
                      base + "-colorspace gray -profile " + GrayProfile + " " + f + "gray.jpg",
                      base + "-colorspace gray -profile " + GrayProfile + " " + f + "gray.png",
                      base + "-colorspace cmyk -profile " + PrinterProfile() + " " + f + "cmyk.jpg",
                      base + "-colorspace cmyk -profile " + PrinterProfile() + " " + f + "cmyk.psd",
                      base + "-colorspace cmyk -depth 16 -profile " + PrinterProfile() + " " + f + "cmyk16.tif",
                  });
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Folder.Name); }
    void TearDown() override
    {
        ColorManagementEnabled = false;
        FormatsTest::TearDown();
    }
};

// A profile is written only where its colour space is that of the pixels
// written and it was not applied to them: peers refuse the file otherwise,
// or show wrong colours.
TEST_F(SavedProfiles, ASaveCarriesTheProfileThatDescribesItsPixels)
{
    for (size_t i = 0; i < std::size(Cases); ++i) {
        const TProfileCase& c = Cases[i];
        const std::string saved = Folder.Path(CaseName(c, i));
        ColorManagementEnabled = c.Managed;
        TBrelvixIO io(nullptr);
        io.Params().NativePixelFormat = c.Native;
        io.LoadFromFile(Folder.Path(c.Source));
        ASSERT_FALSE(io.Aborting()) << saved;
        ASSERT_EQ(io.Params().InputICCProfile && io.Params().InputICCProfile->IsValid(), true) << saved;
        if (c.JpegColorSpace >= 0)
            io.Params().JpegColorSpace = uint8_t(c.JpegColorSpace);
        if (c.TiffPhotometric >= 0)
            io.Params().TiffPhotometric = uint8_t(c.TiffPhotometric);
        io.SaveToFile(saved);
        ASSERT_FALSE(io.Aborting()) << saved;
        const std::string profile = WrittenProfile(saved);
        if (!profile.empty()) {
            EXPECT_EQ(ProfileSpace(profile), PixelSpace(saved)) << saved;
        }
        switch (c.Kept) {
        case TKept::None: EXPECT_EQ(profile.size(), 0u) << saved; break;
        case TKept::Source: EXPECT_TRUE(profile == SourceProfile(c.Source)) << saved; break;
        case TKept::Srgb:
            EXPECT_EQ(CommandOutput("identify -format '%[icc:description]' " + saved + "[0]"), "sRGB built-in")
                << saved;
            break;
        }
    }
}

// A gray picture's profile of an L* curve, far from sRGB's: LittleCMS's
// tools read the JPEG and the Photoshop document (which ImageMagick turns
// into a TIFF with its profile) to the source's tones, the JPEG within its
// coding's loss.
TEST_F(SavedProfiles, GrayPicturesKeepTheirTonesThroughJpegAndPhotoshop)
{
    const std::string source = Folder.Path("gray-l.tif");
    CommandOutput("convert -size 48x32 gradient:orange-navy -swirl 90 -depth 8 -colorspace gray -profile "
                  "/usr/share/color/icc/Gray-CIE_L.icc " +
                  source);
    TBrelvixIO io(nullptr);
    io.LoadFromFile(source);
    ASSERT_FALSE(io.Aborting());
    io.Params().JpegQuality = 100;
    const std::string jpeg = Folder.Path("gray-l.jpg");
    const std::string psd = Folder.Path("gray-l.psd");
    io.SaveToFile(jpeg);
    io.SaveToFile(psd);
    ASSERT_FALSE(io.Aborting());
    CommandOutput("convert " + psd + "[0] " + psd + ".tif");
    // The tool's sRGB of the file, into `converted`.
    const auto inSrgb = [](const std::string& tool, const std::string& path, const std::string& converted) {
        CommandOutput(tool + " " + path + " " + converted + " >/dev/null 2>&1");
        return MagickRgb(converted);
    };
    const std::string tones = inSrgb("tificc", source, Folder.Path("gray-l-srgb.tif"));
    ASSERT_EQ(tones.size(), 48u * 32 * 3);
    EXPECT_LE(LargestDifference(inSrgb("jpgicc -q 100", jpeg, Folder.Path("jpeg-srgb.jpg")), tones), 2);
    EXPECT_EQ(Difference(inSrgb("tificc", psd + ".tif", Folder.Path("psd-srgb.tif")), tones), "");
}

// The printer profile is larger than a JPEG segment: it goes in several.
TEST_F(SavedProfiles, AJpegHoldsAProfileLargerThanOneSegmentInChunks)
{
    const std::string saved = Folder.Path("chunks.jpg");
    TBrelvixIO io(nullptr);
    io.LoadFromFile(Folder.Path("cmyk.psd"));
    io.Params().JpegColorSpace = 3;
    io.SaveToFile(saved);
    ASSERT_FALSE(io.Aborting());
    ASSERT_GT(FileContent(PrinterProfile()).size(), 65533u);
    EXPECT_TRUE(WrittenProfile(saved) == FileContent(PrinterProfile()));
    TBrelvixIO back(nullptr);
    back.LoadFromFile(saved);
    ASSERT_TRUE(back.Params().InputICCProfile);
    EXPECT_TRUE(back.Params().InputICCProfile->RawData() == FileBytes(PrinterProfile()));
}

} // namespace saved_profiles
