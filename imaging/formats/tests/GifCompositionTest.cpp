/*
 * Checks how a GIF load composes the requested frame over the frames before it on a screen-sized
 * canvas. The fixture replaces the GIF row's reader with ReadFrame, which serves the FakeFrame
 * chosen by GifImageIndex and reports the screen, background, position and disposal through the
 * parameters. The count of reads shows how many frames a composition asked for.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FormatsTestSupport.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"

struct FakeFrame {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 2;
    int32_t height = 2;
    TRGBPixel colour;
    // 1 leaves the frame on the canvas; 2, which SetUp gives frame 1, makes its area read as
    // transparent background afterwards.
    uint8_t disposal = 1;
    // A pixel the frame leaves transparent, or none.
    int32_t clearX = -1;
};

namespace {

const TRGBPixel background{30, 20, 10};

} // namespace

// A GIF row whose reader yields the frames of a fixed animation.
class GifComposition : public FormatsTest {
protected:
    void SetUp() override
    {
        FormatsTest::SetUp();
        FormatRow(ioGIF).Read = [this](TQkReadRequest& request) { ReadFrame(request); };
        // Ten 2 x 2 frames side by side on a 20 x 4 screen; the second one
        // asks to be restored to the background.
        for (int i = 0; i < 10; ++i)
            frames.push_back({2 * i, 1, 2, 2, {uint8_t(i), uint8_t(100 + i), 200}, uint8_t(i == 1 ? 2 : 1)});
    }

    void ReadFrame(TQkReadRequest& request)
    {
        TIOParamsVals& params = request.Params;
        const FakeFrame& frame = frames.at(size_t(params.GifImageIndex));
        params.GifScreenWidth = screenWidth;
        params.GifScreenHeight = screenHeight;
        params.GifBackground = background;
        params.GifXPos = frame.x;
        params.GifYPos = frame.y;
        params.GifDisposal = frame.disposal;
        request.Bitmap.Allocate(frame.width, frame.height, frameFormat);
        request.Bitmap.Fill(RGBPixelToColor(frame.colour));
        if (frame.clearX >= 0) {
            request.AlphaMask = std::make_unique<TQkMask>();
            request.AlphaMask->AllocateBits(frame.width, frame.height, 8);
            request.AlphaMask->Fill(255);
            request.AlphaMask->SetPixel(frame.clearX, 0, 0);
        }
        // Every read reports the whole animation's count, which Load's result is compared with.
        request.ImageCount = int32_t(frames.size());
        ++reads;
    }

    int32_t Load(int32_t index)
    {
        io.Params().GifImageIndex = index;
        TStringStream stream("GIF89a");
        return io.LoadGifFromStream(stream);
    }

    void ExpectPixel(int32_t x, int32_t y, TRGBPixel colour, uint8_t alpha)
    {
        const TRGBPixel pixel = io.Bitmap()->GetPixelRGB(x, y);
        EXPECT_EQ(pixel.r, colour.r) << x << "," << y;
        EXPECT_EQ(pixel.g, colour.g) << x << "," << y;
        EXPECT_EQ(pixel.b, colour.b) << x << "," << y;
        EXPECT_EQ(io.Bitmap()->GetAlpha(x, y), alpha) << x << "," << y;
    }

    TBrelvixIO io{nullptr};
    std::vector<FakeFrame> frames;
    int32_t screenWidth = 20;
    int32_t screenHeight = 4;
    TQkPixelFormat frameFormat = qk24RGB;
    int reads = 0;
};

namespace {

TEST_F(GifComposition, RequestedFrameShowsTheEarlierFramesWithTheirDisposal)
{
    EXPECT_EQ(Load(3), 10);
    // Frames 0 to 3 are each read once to compose frame 3.
    EXPECT_EQ(reads, 4);
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(io.Bitmap()->GetWidth(), 20);
    EXPECT_EQ(io.Bitmap()->GetHeight(), 4);
    ExpectPixel(0, 1, frames[0].colour, 255);
    // Frame 1's disposal of 2 sent columns 2 and 3 back to transparent background before frame 2
    // was drawn.
    ExpectPixel(2, 1, background, 0);
    ExpectPixel(3, 2, background, 0);
    ExpectPixel(4, 1, frames[2].colour, 255);
    ExpectPixel(7, 2, frames[3].colour, 255);
    // No frame drew column 8 or row 0, so they keep the transparent background.
    ExpectPixel(8, 1, background, 0);
    ExpectPixel(0, 0, background, 0);
    // The composed image reports position 0, 0 and disposal 2, not frame 3's own position and its
    // disposal of 1.
    EXPECT_EQ(io.Params().GifDisposal, 2);
    EXPECT_EQ(io.Params().GifXPos, 0);
    EXPECT_EQ(io.Params().GifYPos, 0);
    EXPECT_EQ(io.Params().GifImageIndex, 3);
    EXPECT_EQ(io.Params().FileType, ioGIF);
}

TEST_F(GifComposition, FramePastTheEndGivesTheComposedLastFrame)
{
    EXPECT_EQ(Load(20), 10);
    // Index 20 is past the last of ten frames: all ten are read, and the index asked for is kept.
    EXPECT_EQ(reads, 10);
    ExpectPixel(18, 2, frames[9].colour, 255);
    ExpectPixel(0, 1, frames[0].colour, 255);
    ExpectPixel(2, 1, background, 0);
    EXPECT_EQ(io.Params().GifImageIndex, 20);
}

TEST_F(GifComposition, TransparentFramePixelsShowWhatLiesBelow)
{
    // Frame 1 now lies over frame 0 with disposal 1 and a transparent pixel at x = 1.
    frames[1] = {0, 1, 2, 2, {0, 0, 0}, 1, 1};
    Load(1);
    ExpectPixel(0, 1, frames[1].colour, 255);
    ExpectPixel(1, 1, frames[0].colour, 255);
}

TEST_F(GifComposition, SingleFrameKeepsItsOwnSizeAndFormat)
{
    frames.resize(1);
    frames[0].width = 3;
    frameFormat = qk8g;
    EXPECT_EQ(Load(0), 1);
    // With a single frame there is nothing to compose: the bitmap is the 3 x 2 frame, not the 20 x
    // 4 screen.
    EXPECT_EQ(io.Bitmap()->GetWidth(), 3);
    EXPECT_EQ(io.Bitmap()->GetHeight(), 2);
    EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk8g);
}

TEST_F(GifComposition, ComposedFrameTakesTheFramesPixelFormat)
{
    frameFormat = qk8g;
    Load(2);
    EXPECT_EQ(io.Bitmap()->GetPixelFormat(), qk8g);
    EXPECT_EQ(io.Bitmap()->GetWidth(), 20);
}

TEST_F(GifComposition, CanvasGrowsForAFrameLargerThanTheScreen)
{
    screenWidth = 4;
    screenHeight = 2;
    frames[0] = {0, 0, 4, 2, {1, 2, 3}, 1};
    frames[1] = {0, 0, 6, 1, {4, 5, 6}, 1};
    Load(1);
    // Frame 1 is 6 wide on a 4-wide screen, so the canvas grows to 6 x 2, and (5, 1), which
    // neither frame covers, is opaque background.
    EXPECT_EQ(io.Bitmap()->GetWidth(), 6);
    EXPECT_EQ(io.Bitmap()->GetHeight(), 2);
    ExpectPixel(5, 0, frames[1].colour, 255);
    ExpectPixel(3, 1, frames[0].colour, 255);
    ExpectPixel(5, 1, background, 255);
}

TEST_F(GifComposition, ScreenPastTheDecodeLimitAborts)
{
    // A canvas of 65535 x 65535, over four billion pixels, makes the load abort after the first
    // frame is read.
    screenWidth = 65535;
    screenHeight = 65535;
    Load(1);
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(reads, 1);
}

} // namespace
