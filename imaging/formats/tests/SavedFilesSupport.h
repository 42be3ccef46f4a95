#pragma once
// Files the peer tools made, loaded and saved through the writers, and the
// saved files as the peer tools read them back.

#include <gtest/gtest.h>

#include <string>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"

// The image of a file, by its name or extension, that ImageMagick is asked
// for: the first, but of a Photoshop document the last layer, which of one
// of ours is the whole image. ImageMagick takes the merged image's colours
// as blended with white, as Photoshop stores those of a document with
// transparency.
inline std::string MagickFrame(const std::string& file) { return file.ends_with("psd") ? "[-1]" : "[0]"; }

// Red, green and blue bytes, with `withAlpha` alpha bytes too, of a saved
// file. ImageMagick shows a one-bit PCX file's black as white and its white
// as black, where netpbm and the PCX format agree with the file, and reads
// no one-bit Targa file, which pillow does.
inline std::string SavedPixels(const std::string& path, bool withAlpha = false)
{
    const std::string layout = withAlpha ? "rgba" : "rgb";
    if (path.ends_with(".pcx"))
        return CommandOutput("pcxtoppm '" + path + "' | convert - -depth 8 " + layout + ":-");
    if (path.ends_with(".tga"))
        return CommandOutput("/usr/bin/python3 -c 'import sys; from PIL import Image; "
                             "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"" +
                             std::string(withAlpha ? "RGBA" : "RGB") + "\").tobytes())' '" + path + "'");
    return CommandOutput("convert '" + path + MagickFrame(path) + "' -depth 8 " + layout + ":-");
}

// What a format keeps of an image's alpha.
enum class TAlphaKept {
    None,
    Whole,
    // One transparent index: a pixel shows when at least half opaque.
    Index,
    // An icon's mask: a pixel shows only when opaque.
    Mask,
};

// Whether a pixel of `alpha` shows in a file that keeps what `kept` says.
inline bool Shows(uint8_t alpha, TAlphaKept kept)
{
    switch (kept) {
    case TAlphaKept::Mask: return alpha == 255;
    case TAlphaKept::Index: return alpha >= 128;
    default: return alpha > 0;
    }
}

// The alpha a pixel of `alpha` has in a file that keeps what `kept` says.
inline uint8_t KeptAlpha(uint8_t alpha, TAlphaKept kept)
{
    switch (kept) {
    case TAlphaKept::None: return 255;
    case TAlphaKept::Whole: return alpha;
    default: return Shows(alpha, kept) ? 255 : 0;
    }
}

// Loads the files of one folder and saves them in the writers' formats.
class SavedFilesTest : public FormatsTest {
protected:
    explicit SavedFilesTest(const TSuiteFolder& folder) : folder_(folder) {}

    void SetUp() override
    {
        FormatsTest::SetUp();
        io.Params().SetDefaultParams();
    }

    void Load(const std::string& name, int32_t index = 0)
    {
        io.Params().SetImageIndex(index);
        io.LoadFromFile(folder_.Path(name));
        ASSERT_FALSE(io.Aborting()) << name;
    }

    // Saves in the format of `extension` as `name` in the folder; the path
    // of the file. An icon holds the image at its own size and the
    // parameters' depth, as the other formats do.
    std::string Save(const std::string& extension, const std::string& name = "saved")
    {
        if (extension == "ico") {
            TIOParamsVals& params = io.Params();
            params.IcoSizes.fill(TQkIcoSize{});
            params.IcoSizes[0] = TQkIcoSize{io.Bitmap()->GetWidth(), io.Bitmap()->GetHeight()};
            params.IcoBitCount[0] = 0;
        }
        const std::string path = folder_.Path(name + "." + extension);
        io.SaveToFile(path);
        EXPECT_FALSE(io.Aborting()) << extension;
        return path;
    }

    // What the file says of its depth and palette.
    void ReadParams(const std::string& path)
    {
        written.ParamsFromFile(path);
        ASSERT_FALSE(written.Aborting()) << path;
    }

    TBrelvixIO io{nullptr};
    TBrelvixIO written{nullptr};

private:
    const TSuiteFolder& folder_;
};
