#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/gif/GifTestFiles.h"

namespace {

const std::array<uint8_t, 3> background{10, 20, 30};

TRGBPixel Colour(const std::array<uint8_t, 3>& rgb) { return {rgb[2], rgb[1], rgb[0]}; }

// A memory stream that counts the bytes read from it.
class TCountingStream : public TMemoryStream {
public:
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t got = TMemoryStream::Read(buffer, count);
        BytesRead += got;
        return got;
    }
    int64_t BytesRead = 0;
};

class GifComposition : public FormatsTest {
protected:
    void SetUp() override
    {
        FormatsTest::SetUp();
        io.Params().SetDefaultParams();
        // Ten 2 x 2 frames side by side on a 20 x 4 screen; the second one
        // asks to be restored to the background.
        for (int i = 0; i < 10; ++i)
            frames.push_back({2 * i, 1, 2, 2, {200, uint8_t(100 + i), uint8_t(i)}, uint8_t(i == 1 ? 2 : 1)});
    }

    int32_t Load(int32_t index)
    {
        io.Params().GifImageIndex = index;
        const std::vector<uint8_t> gif = BuildGifAnimation(screenWidth, screenHeight, background, frames);
        stream.Clear();
        stream.Write(gif.data(), int64_t(gif.size()));
        stream.SetPosition(0);
        return io.LoadGifFromStream(stream);
    }

    void ExpectPixel(int32_t x, int32_t y, const std::array<uint8_t, 3>& rgb, uint8_t alpha)
    {
        const TRGBPixel pixel = io.Bitmap()->GetPixelRGB(x, y);
        const TRGBPixel expected = Colour(rgb);
        EXPECT_EQ(pixel.r, expected.r) << x << "," << y;
        EXPECT_EQ(pixel.g, expected.g) << x << "," << y;
        EXPECT_EQ(pixel.b, expected.b) << x << "," << y;
        EXPECT_EQ(io.Bitmap()->GetAlpha(x, y), alpha) << x << "," << y;
    }

    TBrelvixIO io{nullptr};
    TCountingStream stream;
    std::vector<TGifTestFrame> frames;
    int32_t screenWidth = 20;
    int32_t screenHeight = 4;
};

TEST_F(GifComposition, RequestedFrameShowsTheEarlierFramesWithTheirDisposal)
{
    EXPECT_EQ(Load(3), 10);
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(io.Bitmap()->GetWidth(), 20);
    EXPECT_EQ(io.Bitmap()->GetHeight(), 4);
    ExpectPixel(0, 1, frames[0].Rgb, 255);
    ExpectPixel(2, 1, background, 0);
    ExpectPixel(3, 2, background, 0);
    ExpectPixel(4, 1, frames[2].Rgb, 255);
    ExpectPixel(7, 2, frames[3].Rgb, 255);
    ExpectPixel(8, 1, background, 0);
    ExpectPixel(0, 0, background, 0);
    EXPECT_EQ(io.Params().GifDisposal, 2);
    EXPECT_EQ(io.Params().GifXPos, 0);
    EXPECT_EQ(io.Params().GifYPos, 0);
    EXPECT_EQ(io.Params().GifImageIndex, 3);
    EXPECT_EQ(io.Params().FileType, ioGIF);
}

// A frame to be restored to the previous image leaves the canvas as it
// found it, whatever the disposal before it; the requested frame itself
// shows.
TEST_F(GifComposition, RestoreToPreviousBringsBackWhatLayBelow)
{
    const std::array<uint8_t, 3> a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
    struct TCase {
        const char* Name;
        std::vector<TGifTestFrame> Frames;
        int32_t X, Y;
        std::array<uint8_t, 3> Rgb;
        uint8_t Alpha;
    };
    const TCase cases[] = {
        {"over a frame", {{0, 0, 20, 4, a, 1}, {2, 1, 2, 2, b, 3}, {6, 1, 2, 2, c, 1}}, 2, 1, a, 255},
        {"shown while requested", {{0, 0, 20, 4, a, 1}, {2, 1, 2, 2, b, 3}}, 3, 2, b, 255},
        {"the first frame", {{2, 1, 2, 2, a, 3}, {6, 1, 2, 2, b, 1}}, 2, 1, background, 0},
        {"after a clear",
         {{0, 0, 20, 4, a, 1}, {2, 1, 2, 2, b, 2}, {1, 1, 2, 2, c, 3}, {6, 1, 2, 2, a, 1}},
         1,
         1,
         a,
         255},
        {"after a clear, its area",
         {{0, 0, 20, 4, a, 1}, {2, 1, 2, 2, b, 2}, {2, 1, 2, 2, c, 3}, {6, 1, 2, 2, a, 1}},
         3,
         2,
         background,
         0},
        {"one after another",
         {{0, 0, 20, 4, a, 1}, {2, 1, 2, 2, b, 3}, {3, 1, 2, 2, c, 3}, {6, 1, 2, 2, b, 1}},
         3,
         1,
         a,
         255},
        // Only what lies within the screen is kept.
        {"past the screen", {{0, 0, 20, 4, a, 1}, {18, 2, 4, 4, b, 3}, {0, 0, 2, 2, c, 1}}, 19, 3, a, 255},
    };
    for (const TCase& test : cases) {
        frames = test.Frames;
        EXPECT_EQ(Load(int32_t(frames.size()) - 1), int32_t(frames.size())) << test.Name;
        EXPECT_FALSE(io.Aborting()) << test.Name;
        SCOPED_TRACE(test.Name);
        ExpectPixel(test.X, test.Y, test.Rgb, test.Alpha);
    }
}

// A frame that starts past the screen's right or bottom edge leaves every
// pixel of it as it was.
TEST_F(GifComposition, FramesPastTheScreenDrawNothing)
{
    for (const TGifTestFrame& outside :
         {TGifTestFrame{20, 0, 2, 2, {4, 5, 6}, 1}, TGifTestFrame{0, 4, 2, 2, {4, 5, 6}, 1}}) {
        frames = {{0, 0, 2, 2, {1, 2, 3}, 1}, outside};
        EXPECT_EQ(Load(1), 2);
        EXPECT_FALSE(io.Aborting());
        ExpectPixel(19, 0, background, 0);
        ExpectPixel(0, 3, background, 0);
        ExpectPixel(0, 0, frames[0].Rgb, 255);
    }
}

// The last frame's table describes the composed image while it holds every
// colour the image shows. Frames with tables of their own (here each holds
// its colour and black) can leave more: a palette of those colours, or true
// colour past 256 of them.
TEST_F(GifComposition, ParametersDescribeTheComposedImage)
{
    std::vector<TGifTestFrame> manyColours;
    for (int32_t i = 0; i < 300; ++i)
        manyColours.push_back({i, 0, 1, 1, {uint8_t(i), uint8_t(i >> 8), 7}, 1});
    struct TCase {
        const char* Name;
        std::vector<TGifTestFrame> Frames;
        int32_t ScreenWidth;
        int32_t Requested;
        int32_t BitsPerSample;
        int32_t SamplesPerPixel;
        int32_t ColorMapCount;
        TQkPixelFormat NativeFormat;
    };
    const TCase cases[] = {
        // The background, frames 0, 2 and 3; frame 1 went back to the background.
        {"four colours", frames, 20, 3, 8, 1, 4, qk8p},
        {"the last table's", {{0, 0, 20, 4, {9, 9, 9}, 1}, {2, 1, 2, 2, {9, 9, 9}, 1}}, 20, 1, 1, 1, 2, qk8p},
        {"past a palette", manyColours, 300, 299, 8, 3, 0, qk24RGB},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        frames = test.Frames;
        screenWidth = test.ScreenWidth;
        screenHeight = 4;
        for (const bool native : {false, true}) {
            io.SetNativePixelFormat(native);
            Load(test.Requested);
            EXPECT_EQ(io.Params().BitsPerSample, test.BitsPerSample);
            EXPECT_EQ(io.Params().SamplesPerPixel, test.SamplesPerPixel);
            EXPECT_EQ(io.Params().ColorMapCount, test.ColorMapCount);
            EXPECT_EQ(io.Bitmap()->GetPixelFormat(), native ? test.NativeFormat : qk24RGB);
        }
    }
    // The palette holds the colours the image shows.
    io.SetNativePixelFormat(false);
    frames = cases[0].Frames;
    screenWidth = 20;
    Load(3);
    const std::vector<TRGBPixel>& map = io.Params().ColorMap;
    for (const auto& rgb : {background, frames[0].Rgb, frames[2].Rgb, frames[3].Rgb})
        EXPECT_TRUE(std::ranges::any_of(map, [&](const TRGBPixel& entry) { return SameRGBPixel(entry, Colour(rgb)); }));
}

TEST_F(GifComposition, FramePastTheEndGivesTheComposedLastFrame)
{
    EXPECT_EQ(Load(20), 10);
    EXPECT_FALSE(io.Aborting());
    ExpectPixel(18, 2, frames[9].Rgb, 255);
    ExpectPixel(0, 1, frames[0].Rgb, 255);
    ExpectPixel(2, 1, background, 0);
    EXPECT_EQ(io.Params().GifImageIndex, 20);
}

// The frames are composed as the one reading of the file meets them, so the
// last of many costs no more reading than the first.
TEST_F(GifComposition, EveryFrameComesFromOneReadingOfTheFile)
{
    frames.assign(300, {0, 0, 1, 1, {1, 2, 3}, 1});
    frames.back().Rgb = {4, 5, 6};
    screenWidth = 1;
    screenHeight = 1;
    EXPECT_EQ(Load(299), 300);
    EXPECT_FALSE(io.Aborting());
    ExpectPixel(0, 0, frames.back().Rgb, 255);
    EXPECT_EQ(stream.BytesRead, stream.Size());
}

// Opaque pixels replace what lies below exactly, whatever the frame's own
// pixel format.
TEST_F(GifComposition, TransparentFramePixelsShowWhatLiesBelow)
{
    frames[1] = {0, 1, 2, 2, {0, 0, 9}, 1, 1};
    for (const bool native : {false, true}) {
        io.SetNativePixelFormat(native);
        Load(1);
        ExpectPixel(0, 1, frames[1].Rgb, 255);
        ExpectPixel(1, 1, frames[0].Rgb, 255);
    }
}

// What a save of the loaded image writes, loaded again, and what a
// parameters read of it gives.
class TSavedAgain {
public:
    explicit TSavedAgain(TBrelvixIO& io)
    {
        io.SaveGifToStream(file_);
        file_.SetPosition(0);
        Io.ParamsFromStream(file_);
        Params.Assign(Io.Params());
        file_.SetPosition(0);
        Io.LoadGifFromStream(file_);
    }

    TBrelvixIO Io{nullptr};
    TIOParamsVals Params{nullptr};

private:
    TMemoryStream file_;
};

// The alpha bytes, 255 each without a channel.
std::string Alphas(TQkBitmap& bitmap)
{
    std::string alphas;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            alphas.push_back(char(bitmap.HasAlphaChannel() ? bitmap.GetAlpha(x, y) : 255));
    return alphas;
}

// A composed image has a transparent colour only for pixels no frame covers:
// the last frame's (black, here nearest the first frame's colour) would make
// a save hide shown pixels.
TEST_F(GifComposition, ASavedComposedImageHidesOnlyItsHiddenPixels)
{
    const TGifTestFrame withAHole{2, 1, 2, 2, {200, 100, 0}, 1, 1};
    struct TCase {
        const char* Name;
        int32_t FirstWidth;
        bool Transparent;
    };
    for (const TCase& test : {TCase{"screen covered", 20, false}, TCase{"screen half covered", 10, true}}) {
        SCOPED_TRACE(test.Name);
        frames = {{0, 0, test.FirstWidth, 4, {1, 2, 3}, 1}, withAHole};
        Load(1);
        EXPECT_EQ(io.Params().GifTransparent, test.Transparent);
        TSavedAgain saved(io);
        ASSERT_FALSE(saved.Io.Aborting());
        EXPECT_EQ(saved.Params.GifTransparent, test.Transparent);
        EXPECT_EQ(Alphas(*saved.Io.Bitmap()), Alphas(*io.Bitmap()));
    }
}

// A single image placed on a larger screen is delivered alone, so it is saved
// at the corner of a screen of its own size.
TEST_F(GifComposition, AnImageAtAnOffsetIsSavedWithinItsScreen)
{
    frames = {{6, 4, 16, 12, {1, 2, 3}, 1, 5}};
    screenWidth = 30;
    screenHeight = 25;
    EXPECT_EQ(Load(0), 1);
    EXPECT_EQ(io.Params().GifXPos, 0);
    EXPECT_EQ(io.Params().GifYPos, 0);
    TSavedAgain saved(io);
    ASSERT_FALSE(saved.Io.Aborting());
    EXPECT_EQ(saved.Params.GifXPos, 0);
    EXPECT_EQ(saved.Params.GifYPos, 0);
    EXPECT_EQ(saved.Params.GifScreenWidth, 16);
    EXPECT_EQ(saved.Params.GifScreenHeight, 12);
    EXPECT_EQ(RgbBytes(*saved.Io.Bitmap(), true), RgbBytes(*io.Bitmap(), true));
}

TEST_F(GifComposition, SingleFrameKeepsItsOwnSizeAndFormat)
{
    frames.resize(1);
    frames[0].Width = 3;
    io.SetNativePixelFormat(true);
    EXPECT_EQ(Load(0), 1);
    EXPECT_EQ(io.Bitmap()->GetWidth(), 3);
    EXPECT_EQ(io.Bitmap()->GetHeight(), 2);
    EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk8p);
}

TEST_F(GifComposition, FirstFrameOfAnAnimationIsComposed)
{
    io.SetNativePixelFormat(true);
    for (const int32_t index : {0, 2}) {
        Load(index);
        EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk8p) << index;
        EXPECT_EQ(io.Bitmap()->GetWidth(), 20) << index;
    }
}

TEST_F(GifComposition, CanvasGrowsForAFrameLargerThanTheScreen)
{
    screenWidth = 4;
    screenHeight = 2;
    frames = {{0, 0, 4, 2, {1, 2, 3}, 1}, {0, 0, 6, 1, {4, 5, 6}, 1}};
    Load(1);
    EXPECT_EQ(io.Bitmap()->GetWidth(), 6);
    EXPECT_EQ(io.Bitmap()->GetHeight(), 2);
    ExpectPixel(5, 0, frames[1].Rgb, 255);
    ExpectPixel(3, 1, frames[0].Rgb, 255);
    ExpectPixel(5, 1, background, 255);
}

// A screen past the decode limit, or a large one that the frames up to the
// one asked for could not begin to fill, is refused before the canvas is
// made; small frames on an ordinary screen compose as they always did.
TEST_F(GifComposition, ScreenTheFramesCannotFillAborts)
{
    struct TCase {
        int32_t ScreenWidth;
        int32_t ScreenHeight;
        std::vector<TGifTestFrame> Frames;
        bool Refused;
    };
    const auto dot = [](int32_t x, int32_t y) { return TGifTestFrame{x, y, 1, 1, {1, 2, 3}, 1}; };
    // 4096 x 2048 takes a sixteenth of its 8 Mi pixels, 1024 x 512.
    const auto band = [](int32_t height) { return TGifTestFrame{0, 0, 1024, height, {4, 5, 6}, 1}; };
    const TCase cases[] = {
        {65535, 65535, {dot(0, 0), dot(1, 1)}, true},
        {16383, 16383, {dot(0, 0), dot(1, 1)}, true},
        {640, 480, {{0, 0, 32, 32, {1, 2, 3}, 1}, {600, 440, 32, 32, {4, 5, 6}, 1}}, false},
        {4096, 2048, {band(256), band(256)}, false},
        {4096, 2048, {band(255), band(256)}, true},
        // A frame past the screen's edge counts only within it.
        {4096, 2048, {band(256), {3584, 0, 1024, 256, {4, 5, 6}, 1}}, true},
        // A frame taller than a wide screen grows the canvas past what its
        // own pixels could fill.
        {16383, 1, {dot(0, 0), {0, 0, 1, 16383, {4, 5, 6}, 1}}, true},
    };
    for (const TCase& test : cases) {
        screenWidth = test.ScreenWidth;
        screenHeight = test.ScreenHeight;
        frames = test.Frames;
        EXPECT_EQ(Load(1), 2) << screenWidth << " x " << screenHeight;
        EXPECT_EQ(io.Aborting(), test.Refused) << screenWidth << " x " << screenHeight;
        if (!test.Refused) {
            EXPECT_EQ(io.Bitmap()->GetWidth(), screenWidth);
            ExpectPixel(0, 0, test.Frames[0].Rgb, 255);
        }
    }
}

} // namespace
