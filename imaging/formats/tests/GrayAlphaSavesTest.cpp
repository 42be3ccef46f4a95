// Gray pictures with transparency and a gray profile, as image editors
// export them, saved and read back by ImageMagick through the profile the
// saved file carries.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/metadata/QkICC.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace gray_alpha_saves {

const TSuiteFolder Folder("gray-alpha-saves");

constexpr int32_t Width = 256;
constexpr int32_t Height = 3;

// A gray profile of D50 white over `curve`, as bytes; the curve is freed.
std::string GrayProfile(cmsToneCurve* curve)
{
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

std::string GammaProfile(double gamma) { return GrayProfile(cmsBuildGamma(nullptr, gamma)); }

// sRGB's curve: what a file without a profile is shown through.
std::string SGrayProfile()
{
    const cmsFloat64Number srgb[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return GrayProfile(cmsBuildParametricToneCurve(nullptr, 4, srgb));
}

struct TCurve {
    const char* Name;
    std::function<std::string()> Profile;
};

const TCurve Curves[] = {
    {"L*", [] { return FileContent("/usr/share/color/icc/Gray-CIE_L.icc"); }},
    {"gamma 1.8", [] { return GammaProfile(1.8); }},
    {"gamma 2.6", [] { return GammaProfile(2.6); }},
    {"linear", [] { return GammaProfile(1.0); }},
    {"sGray", SGrayProfile},
};

// 16-bit gray levels through a gray profile, as 8-bit sRGB.
std::string InSrgb(const std::string& profile, const std::vector<uint16_t>& levels)
{
    cmsHPROFILE gray = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    std::string rgb(levels.size() * 3, '\0');
    cmsHTRANSFORM transform =
        gray ? cmsCreateTransform(gray, TYPE_GRAY_16, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0) : nullptr;
    if (transform) {
        cmsDoTransform(transform, levels.data(), rgb.data(), cmsUInt32Number(levels.size()));
        cmsDeleteTransform(transform);
    } else {
        ADD_FAILURE() << "LittleCMS opens no gray profile of " << profile.size() << " bytes";
    }
    cmsCloseProfile(srgb);
    if (gray)
        cmsCloseProfile(gray);
    return rgb;
}

// Every level of 8 bits across, at 16 bits spread over the 16 or between
// them; the alpha opaque, then rising across, then clear.
uint16_t LevelAt(int32_t x, bool wide) { return uint16_t(x * 257 - (wide ? x % 128 : 0)); }
uint8_t AlphaAt(int32_t x, int32_t y) { return y == 0 ? 255 : y == 1 ? uint8_t(x) : 0; }

// A saved file, and what it has to show.
struct TSaved {
    std::string Path;
    std::string Profile;
    // The source's levels through its profile, as 8-bit sRGB.
    std::string Tones;
    std::string Alpha;
};

// The gray levels and alpha ImageMagick reads in each file, with the
// profile it finds there; one process reads them all.
void ExpectShown(const std::vector<TSaved>& saves)
{
    std::string frames;
    for (const TSaved& saved : saves)
        frames += " '" + saved.Path + "[0]'";
    CommandOutput("convert" + frames + " -depth 16 -endian MSB +adjoin graya:'" + Folder.Path("read-%d") + "'");
    // A file without a profile makes ImageMagick write none and fail.
    ShellOutput("convert" + frames + " +adjoin icc:'" + Folder.Path("read-%d.icc") + "' 2>/dev/null");
    for (size_t i = 0; i < saves.size(); ++i) {
        const TSaved& saved = saves[i];
        SCOPED_TRACE(saved.Path);
        const std::string samples = FileContent(Folder.Path("read-" + std::to_string(i)));
        std::vector<uint16_t> levels;
        std::string alpha;
        for (size_t at = 0; at + 3 < samples.size(); at += 4) {
            levels.push_back(uint16_t(uint8_t(samples[at]) << 8 | uint8_t(samples[at + 1])));
            alpha.push_back(samples[at + 2]);
        }
        const std::string profile = FileContent(Folder.Path("read-" + std::to_string(i) + ".icc"));
        EXPECT_EQ(profile.size(), saved.Profile.size());
        EXPECT_LE(LargestDifference(InSrgb(profile.empty() ? SGrayProfile() : profile, levels), saved.Tones), 2);
        EXPECT_EQ(Difference(alpha, saved.Alpha), "");
    }
}

} // namespace gray_alpha_saves

class GrayAlphaSaves : public FormatsTest {
protected:
    static void SetUpTestSuite() { std::filesystem::create_directories(gray_alpha_saves::Folder.Name); }
    static void TearDownTestSuite() { std::filesystem::remove_all(gray_alpha_saves::Folder.Name); }
};

// Written as colour, PNG and Photoshop files dropped the gray profile, and
// the tones were shown through sRGB's curve instead, levels off with each of
// these curves. PNG, Photoshop and TIFF files, of 8 bits and of 16, keep the
// gray, the alpha (of 8 bits, spread over 16 in a file of 16) and the
// profile, so that the file shows the source's tones.
TEST_F(GrayAlphaSaves, KeepTheirTonesAndAlphaThroughTheirProfile)
{
    using namespace gray_alpha_saves;
    std::vector<TSaved> saves;
    for (const TCurve& curve : Curves) {
        const std::string profile = curve.Profile();
        for (const bool wide : {false, true}) {
            TBrelvixIO io(nullptr);
            TQkBitmap& bitmap = *io.Bitmap();
            bitmap.Allocate(Width, Height, wide ? qk16g : qk8g);
            std::vector<uint16_t> levels;
            std::string alpha;
            for (int32_t y = 0; y < Height; ++y)
                for (int32_t x = 0; x < Width; ++x) {
                    levels.push_back(LevelAt(x, wide));
                    alpha.push_back(char(AlphaAt(x, y)));
                    if (wide)
                        reinterpret_cast<uint16_t*>(bitmap.GetScanline(y))[x] = levels.back();
                    else
                        bitmap.GetScanline(y)[x] = uint8_t(levels.back() >> 8);
                    bitmap.GetAlphaChannel()->GetScanline(y)[x] = AlphaAt(x, y);
                }
            io.Params().SamplesPerPixel = 2;
            io.Params().BitsPerSample = wide ? 16 : 8;
            io.Params().InputICCProfile = std::make_unique<TQkICC>();
            io.Params().InputICCProfile->LoadFromBuffer(profile.data(), int32_t(profile.size()));
            for (const std::string extension : {"png", "psd", "tif"}) {
                TSaved saved{Folder.Path(std::string(curve.Name) + (wide ? "-16." : "-8.") + extension), profile,
                             InSrgb(profile, levels), alpha};
                io.SaveToFile(saved.Path);
                ASSERT_FALSE(io.Aborting()) << saved.Path;
                saves.push_back(saved);
            }
        }
    }
    ExpectShown(saves);
}
