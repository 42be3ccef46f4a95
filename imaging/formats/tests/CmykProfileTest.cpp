/*
 * Compares the library's CMYK conversions through a printer profile with the transicc tool given
 * the same profile. It also checks that the formula paths take over when the profile file is
 * missing or conversion is switched off, and that two concurrent first conversions agree with a
 * later single load. The tests change the shared CmykProfileConversion, CmykProfileFileName and
 * loaded-profile state, and call FreeCmykProfiles wherever a case needs the next conversion to be
 * the first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <latch>
#include <sstream>
#include <thread>

#include "FormatsTestSupport.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkIOSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "testing/Commands.h"

namespace {

using CmykProfileConversions = FormatsTest;

// transicc (relative colorimetric, like the library's transforms) on one
// colour; its unbounded results are clamped as an 8-bit transform does.
std::vector<int> Transicc(const std::string& arguments, const std::string& values)
{
    // tail -1 keeps only the last output line and stderr is dropped, so only the converted values
    // are parsed.
    const std::string command = "echo '" + values + "' | transicc -t1 -n " + arguments + " 2>/dev/null | tail -1";
    std::istringstream numbers(ShellOutput(command));
    std::vector<int> result;
    // Each number is rounded and then clamped, e.g. 255.6 gives 256 and then 255, and -0.4 gives
    // 0; output with no numbers gives an empty vector, which the callers' size checks catch.
    for (double value = 0; numbers >> value;)
        result.push_back(std::clamp(int(std::lround(value)), 0, 255));
    return result;
}

// The colours of a CMYK JPEG as a load gives them.
std::string LoadedColours(const std::string& jpeg)
{
    TBrelvixIO io(nullptr);
    io.LoadFromBuffer(jpeg.data(), int64_t(jpeg.size()), ioJPEG);
    // An aborted load gives an empty string instead of reading the bitmap.
    return io.Aborting() ? std::string() : RgbBytes(*io.Bitmap());
}

TRGBPixel CmykToRgbOf(std::array<uint8_t, 4> stored)
{
    TRGBPixel rgb;
    CmykToRgb(TCMYKPixel{stored[0], stored[1], stored[2], stored[3]}, rgb);
    return rgb;
}

} // namespace

TEST_F(CmykProfileConversions, ThePrimariesAndWhiteMatchTransiccWithTheSameProfile)
{
    ASSERT_TRUE(LoadCmykProfile()) << CmykProfileFileName;
    const std::string profile = "-i " + CmykProfileFileName + " -o '*sRGB'";
    // Ink percentages and the stored (inverted) pixel.
    const std::pair<const char*, std::array<uint8_t, 4>> inks[] = {
        {"100 0 0 0", {0, 255, 255, 255}}, {"0 100 0 0", {255, 0, 255, 255}}, {"0 0 100 0", {255, 255, 0, 255}},
        {"0 0 0 100", {255, 255, 255, 0}}, {"0 0 0 0", {255, 255, 255, 255}},
    };
    for (const auto& [percent, stored] : inks) {
        const std::vector<int> expected = Transicc(profile, percent);
        ASSERT_EQ(expected.size(), 3u) << percent;
        const TRGBPixel rgb = CmykToRgbOf(stored);
        EXPECT_NEAR(rgb.r, expected[0], 1) << percent;
        EXPECT_NEAR(rgb.g, expected[1], 1) << percent;
        EXPECT_NEAR(rgb.b, expected[2], 1) << percent;
    }
    // The other direction: red as inks, stored inverted.
    const std::vector<int> ink = Transicc("-i '*sRGB' -o " + CmykProfileFileName, "255 0 0");
    ASSERT_EQ(ink.size(), 4u);
    const TCMYKPixel red = RgbToCmyk(0xFF0000);
    EXPECT_NEAR(255 - red.c, std::lround(ink[0] * 2.55), 2);
    EXPECT_NEAR(255 - red.m, std::lround(ink[1] * 2.55), 2);
    EXPECT_NEAR(255 - red.y, std::lround(ink[2] * 2.55), 2);
    EXPECT_NEAR(255 - red.k, std::lround(ink[3] * 2.55), 2);
}

TEST_F(CmykProfileConversions, FormulasWhenTheProfileIsMissingOrOff)
{
    for (const bool missing : {true, false}) {
        FreeCmykProfiles();
        if (missing)
            CmykProfileFileName = std::string(TEST_BINARY_DIR) + "/no-such-profile.icc";
        else
            CmykProfileConversion = false;
        // A second call checks that conversions after the failed profile lookup still give the
        // formula results.
        for (int call = 0; call < 2; ++call) {
            const TRGBPixel red = CmykToRgbOf({255, 0, 0, 255});
            EXPECT_EQ(red.r, 255);
            EXPECT_EQ(red.g, 0);
            const TRGBPixel black = CmykToRgbOf({10, 20, 30, 0});
            EXPECT_EQ(black.r + black.g + black.b, 0);
            const TCMYKPixel cmyk = RgbToCmyk(0);
            EXPECT_EQ(cmyk.c + cmyk.m + cmyk.y, 0);
            EXPECT_EQ(cmyk.k, 1);
        }
        EXPECT_FALSE(CmykProfile);
    }
}

// Two loads that make the process's first CMYK conversion at the same
// moment share one printer profile, made once.
TEST_F(CmykProfileConversions, TwoThreadsMakingTheFirstConversionAtOnceShareTheProfile)
{
    const std::string jpeg = CommandOutput("convert -size 64x48 gradient:orange-navy -colorspace cmyk jpg:-");
    // The formula colours are taken first, so the threaded results can be shown to differ from
    // them; dropping the profile afterwards makes the threads' loads the first profile conversion.
    CmykProfileConversion = false;
    const std::string formula = LoadedColours(jpeg);
    CmykProfileConversion = true;
    FreeCmykProfiles();
    std::array<std::string, 2> loaded;
    // The latch releases both threads only once each has arrived, so their first conversions
    // overlap.
    std::latch start(int(loaded.size()));
    std::vector<std::thread> threads;
    for (std::string& colours : loaded)
        threads.emplace_back([&start, &colours, &jpeg] {
            start.arrive_and_wait();
            colours = LoadedColours(jpeg);
        });
    for (std::thread& thread : threads)
        thread.join();
    // The reference load runs after the profile exists; it must be non-empty and must differ from
    // the formula colours, so the threads are compared against profile colours.
    const std::string expected = LoadedColours(jpeg);
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(expected, formula);
    for (const std::string& colours : loaded)
        EXPECT_EQ(Difference(colours, expected), "");
}
