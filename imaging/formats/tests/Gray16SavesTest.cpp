#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace gray16_saves {

const TSuiteFolder Gray16Folder("gray16-saves");

// A ramp of 364 levels, each one of 16 bits.
constexpr int RampWidth = 364;

} // namespace gray16_saves

using namespace gray16_saves;

class Gray16Saves : public FormatsTest {
protected:
    static void SetUpTestSuite() { std::filesystem::create_directories(Gray16Folder.Name); }
    static void TearDownTestSuite() { std::filesystem::remove_all(Gray16Folder.Name); }
};

// 16-bit gray keeps its 16 through a PNG or TIFF save when the load asks for
// the file's own pixel format; otherwise it is read at 8 bits, and the 16-bit
// file saved from it holds 8-bit levels only (as the README says).
TEST_F(Gray16Saves, KeepTheirLevelsWhenLoadedInTheirOwnPixelFormat)
{
    const std::string ramp = "convert -size " + std::to_string(RampWidth) +
        "x1 gradient:black-white -colorspace Gray -type Grayscale -depth 16 ";
    std::vector<std::string> sources;
    std::vector<std::string> make;
    for (const std::string extension : {".png", ".tif", ".pgm", ".psd"}) {
        sources.push_back(Gray16Folder.Path("ramp" + extension));
        make.push_back(ramp + sources.back());
    }
    MakeFiles(Gray16Folder.Name, make);
    for (const std::string& source : sources) {
        ASSERT_EQ(CommandOutput("identify -format '%z %k' " + source + "[0]"), "16 364") << source;
        for (const bool native : {true, false}) {
            TBrelvixIO io(nullptr);
            io.SetNativePixelFormat(native);
            io.LoadFromFile(source);
            for (const std::string extension : {".png", ".tif"}) {
                const std::string saved = source + (native ? "-native" : "") + extension;
                io.SaveToFile(saved);
                // Levels of 8 bits stand at multiples of 257 in 16.
                const std::string levels = native ? "364" : "256";
                EXPECT_EQ(CommandOutput("identify -format '%z %k' " + saved), "16 " + levels) << saved;
            }
        }
    }
}
