// Decoding, stepping, seeking and the picture copy, against ffprobe and the
// ffmpeg tool.

#include <cstring>
#include <utility>

#include "engine/binding/SwScaleStubs.h"
#include "engine/decode/FFDecode.h"
#include "engine/tests/decode/DecoderTestMedia.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace decoder_tests {
namespace {

class DecoderSteppingTest : public DecoderTest {
protected:
    // Decodes from the start up to picture `index` (0-based).
    void DecodeTo(size_t index)
    {
        ASSERT_TRUE(decoder.Seek(0, 0)) << decoder.LastErrorText();
        for (size_t i = 0; i <= index; ++i)
            ASSERT_TRUE(decoder.Decode()) << "picture " << i << ": " << decoder.LastErrorText();
    }

    TFFDecoder decoder{nullptr};
};

TEST_F(DecoderSteppingTest, FrameByFrameGivesEveryPresentationTime)
{
    for (const std::string& file : {BFramesFile, IntraFile, TaggedFile}) {
        SCOPED_TRACE(file);
        const std::vector<TProbedFrame> expected = ProbeFrames(file);
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
        std::vector<int64_t> times;
        std::vector<bool> keys;
        while (decoder.Decode()) {
            times.push_back(decoder.CurrentPTS());
            keys.push_back(decoder.KeyFrame());
        }
        ASSERT_EQ(times.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(times[i], expected[i].TimeUs) << "picture " << i;
            EXPECT_EQ(keys[i], expected[i].Key) << "picture " << i;
        }
        EXPECT_TRUE(decoder.EndOfStream());
        EXPECT_EQ(decoder.LastErrorText(), "TFFDecoder.Decode() for video: stream eof reached.");
        // The end stays the end until a seek.
        EXPECT_FALSE(decoder.Decode());
        ASSERT_TRUE(decoder.Seek(0, 0));
        ASSERT_TRUE(decoder.Decode());
        EXPECT_EQ(decoder.CurrentPTS(), 0);
    }
}

// The picture for a time is the first at or after it, as decoding from the
// start gives it, also where the container indexes decode times and B-frames
// come out after their packets: between key frames and in the last group of
// pictures of a transport stream, the ffmpeg tool's own input seek loses the
// pictures before the next key frame. A stream whose only key frame is its
// first picture is decoded from there, however far off.
TEST_F(DecoderSteppingTest, DecodeAtShowsThePictureDecodedFromTheStart)
{
    const std::vector<double> groupTimes = {0.0, 0.3, 0.44, 0.5, 1.0, 1.5, 1.64, 1.96};
    const std::pair<std::string, std::vector<double>> cases[] = {
        {TransportFile, groupTimes},
        {H264TransportFile, groupTimes},
        {BFramesFile, groupTimes},
        {OneKeyTransportFile, {0.5, 30.0, 47.3, 93.0, 94.9}},
    };
    for (const auto& [file, times] : cases) {
        SCOPED_TRACE(file);
        const std::vector<TProbedFrame> frames = ProbeFrames(file);
        const std::string pictures =
            ShellOutput(SingleThreadFfmpeg + " -i \"" + file + "\" -map 0:v:0 -vsync passthrough -f rawvideo -");
        ASSERT_FALSE(frames.empty());
        const size_t size = pictures.size() / frames.size();
        ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
        for (const double seconds : times) {
            const auto time = static_cast<int64_t>(seconds * 1e6);
            size_t shown = 0;
            while (shown + 1 < frames.size() && frames[shown].TimeUs < time)
                ++shown;
            ASSERT_TRUE(decoder.DecodeAt(time)) << seconds << ": " << decoder.LastErrorText();
            EXPECT_EQ(decoder.CurrentPTS(), frames[shown].TimeUs) << seconds;
            EXPECT_TRUE(HeldPicture(decoder) == pictures.substr(shown * size, size)) << seconds;
        }
    }
}

TEST_F(DecoderSteppingTest, KeyFrameSteppingForwardAndBackward)
{
    const std::vector<TProbedFrame> frames = ProbeFrames(BFramesFile);
    std::vector<int64_t> keyTimes;
    for (const TProbedFrame& frame : frames)
        if (frame.Key)
            keyTimes.push_back(frame.TimeUs);
    ASSERT_GE(keyTimes.size(), 3u);
    ASSERT_TRUE(decoder.LoadFile(BFramesFile));
    ASSERT_TRUE(decoder.Decode());

    for (size_t k = 1; k < keyTimes.size(); ++k) {
        ASSERT_TRUE(decoder.DecodeNextKeyFrame()) << decoder.LastErrorText();
        EXPECT_EQ(decoder.CurrentPTS(), keyTimes[k]);
        EXPECT_TRUE(decoder.KeyFrame());
    }
    for (size_t k = keyTimes.size() - 1; k-- > 0;) {
        ASSERT_TRUE(decoder.DecodePreviousKeyFrame()) << decoder.LastErrorText();
        EXPECT_EQ(decoder.CurrentPTS(), keyTimes[k]);
    }
    // The first picture has nothing before it and is its own answer.
    ASSERT_TRUE(decoder.DecodePreviousKeyFrame());
    EXPECT_EQ(decoder.CurrentPTS(), 0);

    // Inside a group of pictures the group's key frame comes back.
    DecodeTo(13);
    ASSERT_TRUE(decoder.DecodePreviousKeyFrame());
    EXPECT_EQ(decoder.CurrentPTS(), keyTimes[1]);
}

// From the last picture, as the preview's End shows it, each step back goes
// to the key frame before the picture shown, in every container: transport
// streams land on any packet, past the last key frame too, and a program
// stream's key frames mostly carry their decode time alone. The first
// picture has nothing before it and stays.
TEST_F(DecoderSteppingTest, PreviousKeyFrameMeetsEveryKeyFrameFromTheEnd)
{
    for (const std::string& file :
         {H264TransportFile, TransportFile, M2tsFile, VobFile, BFramesFile, MatroskaFile, OneKeyTransportFile}) {
        SCOPED_TRACE(file);
        const std::vector<TProbedFrame> frames = ProbeFrames(file);
        ASSERT_FALSE(frames.empty());
        std::vector<int64_t> keyTimes;
        for (const TProbedFrame& frame : frames)
            if (frame.Key && frame.TimeUs < frames.back().TimeUs)
                keyTimes.push_back(frame.TimeUs);
        ASSERT_FALSE(keyTimes.empty());
        ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
        TFileStreamInfo info;
        decoder.GetFileStreamInfo(info);
        ASSERT_TRUE(decoder.DecodeAt(info.Duration)) << decoder.LastErrorText();
        // The program stream's last picture has no time of its own, and
        // ffprobe lists none for it.
        EXPECT_GE(decoder.CurrentPTS(), frames.back().TimeUs);

        for (size_t k = keyTimes.size(); k-- > 0;) {
            ASSERT_TRUE(decoder.DecodePreviousKeyFrame()) << keyTimes[k] << ": " << decoder.LastErrorText();
            EXPECT_EQ(decoder.CurrentPTS(), keyTimes[k]);
            EXPECT_TRUE(decoder.KeyFrame()) << keyTimes[k];
        }
        ASSERT_TRUE(decoder.DecodePreviousKeyFrame());
        EXPECT_EQ(decoder.CurrentPTS(), keyTimes.front());

        // From a key frame that a seek showed, and from a picture between it
        // and the next one.
        if (keyTimes.size() < 3)
            continue;
        ASSERT_TRUE(decoder.DecodeAt(keyTimes[2]));
        ASSERT_TRUE(decoder.DecodePreviousKeyFrame());
        EXPECT_EQ(decoder.CurrentPTS(), keyTimes[1]);
        ASSERT_TRUE(decoder.DecodeAt(keyTimes[1] + 1));
        ASSERT_TRUE(decoder.DecodePreviousKeyFrame());
        EXPECT_EQ(decoder.CurrentPTS(), keyTimes[1]);
    }
}

// A picture without a time of its own, as a program stream's last one,
// follows the picture before it by a frame, also where it is the first
// decoded after the key frame a step landed on: the time kept from before
// the step tells nothing of the step between pictures.
TEST_F(DecoderSteppingTest, PictureWithoutTimeFollowsThePictureBeforeIt)
{
    const std::vector<TProbedFrame> timed = ProbeFrames(ProgramStreamEndFile);
    const std::string pictures = ShellOutput(SingleThreadFfmpeg + " -i \"" + ProgramStreamEndFile +
                                             "\" -map 0:v:0 -vsync passthrough -f rawvideo -");
    // ffprobe lists the last picture without a time, after the last key frame.
    ASSERT_TRUE(!timed.empty() && timed.back().Key);
    const size_t size = pictures.size() / (timed.size() + 1);
    ASSERT_EQ(pictures.size(), size * (timed.size() + 1));
    const std::string lastPicture = pictures.substr(timed.size() * size);
    const int64_t lastKeyFrame = timed.back().TimeUs;
    ASSERT_TRUE(decoder.LoadFile(ProgramStreamEndFile)) << decoder.LastErrorText();
    ASSERT_TRUE(decoder.Decode());
    while (decoder.CurrentPTS() < lastKeyFrame)
        ASSERT_TRUE(decoder.DecodeNextKeyFrame()) << decoder.LastErrorText();
    EXPECT_FALSE(decoder.DecodeNextKeyFrame());

    for (const char* step : {"next frame after the last key frame", "next frame after the previous key frame"}) {
        SCOPED_TRACE(step);
        ASSERT_EQ(decoder.CurrentPTS(), lastKeyFrame);
        ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
        EXPECT_EQ(decoder.CurrentPTS(), lastKeyFrame + 40000);
        EXPECT_TRUE(HeldPicture(decoder) == lastPicture);
        ASSERT_TRUE(decoder.DecodePreviousKeyFrame()) << decoder.LastErrorText();
    }
}

// Pictures without time stamps tell nothing of where the key frames after
// them are shown, nor which picture comes before: the steps forward by key
// frame and back by a frame stay on the picture, and next frame goes on from
// it.
TEST_F(DecoderSteppingTest, StepsByTimeStayOnAPictureWithoutTime)
{
    const std::string pictures =
        ShellOutput(SingleThreadFfmpeg + " -i \"" + UntimedFile + "\" -vsync passthrough -f rawvideo -");
    const size_t size = 64 * 48 * 3 / 2;
    ASSERT_EQ(pictures.size(), 25 * size);
    ASSERT_TRUE(decoder.LoadFile(UntimedFile)) << decoder.LastErrorText();
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
    EXPECT_EQ(decoder.CurrentPTS(), AV_NOPTS_VALUE);

    EXPECT_FALSE(decoder.DecodeNextKeyFrame());
    EXPECT_EQ(decoder.LastErrorText(), "Could not seek to the next key-frame. The picture shown has no time.");
    EXPECT_TRUE(HeldPicture(decoder) == pictures.substr(2 * size, size));
    ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
    EXPECT_TRUE(HeldPicture(decoder) == pictures.substr(3 * size, size));

    EXPECT_FALSE(decoder.DecodePreviousFrame());
    EXPECT_EQ(decoder.LastErrorText(), "Could not seek to the previous frame. The picture shown has no time.");
    EXPECT_TRUE(HeldPicture(decoder) == pictures.substr(3 * size, size));
    ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
    EXPECT_TRUE(HeldPicture(decoder) == pictures.substr(4 * size, size));
}

TEST_F(DecoderSteppingTest, PreviousFrameStepsBackOnePicture)
{
    const std::vector<TProbedFrame> frames = ProbeFrames(BFramesFile);
    ASSERT_TRUE(decoder.LoadFile(BFramesFile));
    // After a key frame, inside a group, across a group and the last picture
    // (a B-frame that only draining delivers).
    for (size_t index : {size_t(1), size_t(6), size_t(10), size_t(21), frames.size() - 1}) {
        DecodeTo(index);
        ASSERT_TRUE(decoder.DecodePreviousFrame()) << index << ": " << decoder.LastErrorText();
        EXPECT_EQ(decoder.CurrentPTS(), frames[index - 1].TimeUs) << "from picture " << index;
    }
}

TEST_F(DecoderSteppingTest, SeekingToATimeGivesTheFirstPictureAtOrAfterIt)
{
    struct TCase {
        std::string File;
        int64_t Target;
        int64_t Expected;
    };
    // Every picture of the intra file is a key frame; the other file's key
    // frames are 400 ms apart.
    const TCase cases[] = {
        {IntraFile, 0, 0},
        {IntraFile, 10000, 40000},
        {IntraFile, 40000, 40000},
        {IntraFile, 500001, 520000},
        {IntraFile, 960000, 960000},
        {BFramesFile, 0, 0},
        {BFramesFile, 100000, 400000},
        {BFramesFile, 800000, 800000},
        {BFramesFile, 1300000, 1600000},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(decoder.LoadFile(c.File));
        ASSERT_TRUE(decoder.Decode());
        ASSERT_TRUE(decoder.Seek(0, c.Target)) << decoder.LastErrorText();
        EXPECT_FALSE(decoder.PictureReady());
        ASSERT_TRUE(decoder.Decode());
        EXPECT_EQ(decoder.CurrentPTS(), c.Expected) << c.File << " at " << c.Target;
    }
}

// A decoder whose seeks report success but leave the reader where it was.
class TSeeklessDecoder : public TFFDecoder {
public:
    using TFFDecoder::TFFDecoder;
    bool Seek(uint8_t, int64_t) override { return true; }
};

TEST_F(DecoderSteppingTest, PreviousKeyFrameSearchGivesUpWhenSeekingHasNoEffect)
{
    TSeeklessDecoder seekless(nullptr);
    ASSERT_TRUE(seekless.LoadFile(BFramesFile));
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(seekless.Decode());
    const int64_t reference = seekless.CurrentPTS();

    seekless.Decode(5); // leaves "stream #5 ..." as the last error
    EXPECT_FALSE(seekless.DecodePreviousKeyFrame());
    EXPECT_EQ(seekless.LastErrorText(), "Could not seek to the previous key-frame. stream index #5 is invalid.");
    // The search stopped once it had gone back to the start of the file,
    // long before reading reached the end of the file.
    ASSERT_TRUE(seekless.Decode());
    EXPECT_LT(seekless.CurrentPTS(), 3 * reference);
}

TEST_F(DecoderSteppingTest, ImageSequencesKeepTheirPicture)
{
    ASSERT_TRUE(decoder.LoadFile(SequencePattern)) << decoder.LastErrorText();
    EXPECT_EQ(decoder.GetInputFormatName(), "image2");
    ASSERT_TRUE(decoder.Decode());
    const int64_t first = decoder.CurrentPTS();
    EXPECT_FALSE(decoder.Seek(0, 0));
    EXPECT_EQ(decoder.LastErrorText(), "\"image2\" format cannot to be seeked.");
    ASSERT_TRUE(decoder.Decode());
    EXPECT_EQ(decoder.CurrentPTS(), first);

    TBitmap bitmap;
    ASSERT_TRUE(decoder.CopyToBitmap(bitmap));
    EXPECT_EQ(bitmap.Width(), 33);
    EXPECT_EQ(bitmap.Height(), 17);
}

TEST_F(DecoderSteppingTest, CopiesPicturesIntoBitmapsOfEveryDepth)
{
    TBitmap bitmap;
    ASSERT_TRUE(decoder.LoadFile(BFramesFile));
    EXPECT_FALSE(decoder.CopyToBitmap(bitmap));
    EXPECT_EQ(decoder.LastErrorText(), "picture not ready, please decode first");
    ASSERT_TRUE(decoder.Decode());

    struct TCase {
        int32_t Bits;
        const char* PixelFormat;
        TPixelFormat BitmapFormat;
        int32_t BytesPerPixel;
    };
    const TCase cases[] = {
        {8, "bgr8", pf8bit, 1},   {16, "rgb565le", pf16bit, 2}, {24, "bgr24", pf24bit, 3},
        {32, "bgra", pf32bit, 4}, {15, "rgb555le", pf15bit, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bits);
        const std::string expected = FirstPictureAs(BFramesFile, c.PixelFormat);
        const int32_t rowBytes = 160 * c.BytesPerPixel;
        ASSERT_EQ(expected.size(), static_cast<size_t>(rowBytes) * 120);
        decoder.Converter().SetBitsPixel(c.Bits);
        ASSERT_TRUE(decoder.CopyToBitmap(bitmap)) << decoder.LastErrorText();
        ASSERT_EQ(bitmap.PixelFormat(), c.BitmapFormat);
        ASSERT_EQ(bitmap.Width(), 160);
        ASSERT_EQ(bitmap.Height(), 120);
        int32_t differentRows = 0;
        for (int32_t y = 0; y < 120; ++y)
            differentRows += std::memcmp(bitmap.ScanLine(y), expected.data() + static_cast<size_t>(y) * rowBytes,
                                         static_cast<size_t>(rowBytes)) != 0;
        EXPECT_EQ(differentRows, 0);
    }
}

// A picture whose width is no multiple of 8 (854 x 480, the wide size of
// DVD-era video) reaches the bitmap whole, at every depth, as the ffmpeg tool
// converts it: the last pixels of each row, up to 7, stayed black.
TEST_F(DecoderSteppingTest, PicturesOfAnyWidthReachTheBitmapWithTheirRightEdge)
{
    struct TDepth {
        int32_t Bits;
        const char* PixelFormat;
        int32_t BytesPerPixel;
    };
    const TDepth depths[] = {{32, "bgra", 4}, {24, "bgr24", 3}};
    for (const int32_t width : {854, 165}) {
        SCOPED_TRACE(width);
        constexpr int32_t height = 48;
        const std::string file = MediaFolder + "width-" + std::to_string(width) + ".nut";
        Generate(file,
                 "-f lavfi -i testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) +
                     ":rate=25 -frames:v 1 -c:v rawvideo -pix_fmt yuv420p");
        ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
        ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
        for (const TDepth& depth : depths) {
            SCOPED_TRACE(depth.Bits);
            const std::string expected = FirstPictureAs(file, depth.PixelFormat);
            const size_t rowBytes = static_cast<size_t>(width) * depth.BytesPerPixel;
            ASSERT_EQ(expected.size(), rowBytes * height);
            decoder.Converter().SetBitsPixel(depth.Bits);
            TBitmap bitmap;
            ASSERT_TRUE(decoder.CopyToBitmap(bitmap)) << decoder.LastErrorText();
            ASSERT_EQ(bitmap.Width(), width);
            int32_t differentRows = 0;
            for (int32_t y = 0; y < height; ++y)
                differentRows += std::memcmp(bitmap.ScanLine(y), expected.data() + y * rowBytes, rowBytes) != 0;
            EXPECT_EQ(differentRows, 0);
        }
    }
}

// The options' scaler flags reach the converter; flags that name two scalers
// leave a black bitmap of the picture's size.
TEST_F(DecoderSteppingTest, ScalerFlagsComeFromTheOptions)
{
    decoder.Options().InitContexts();
    ASSERT_GE(av::av_opt_set(decoder.Options().SwsOpts, "sws_flags", "neighbor", 0), 0);
    ASSERT_TRUE(decoder.LoadFile(BFramesFile));
    EXPECT_EQ(decoder.Converter().SwsFlags, static_cast<uint32_t>(SWS_POINT));

    decoder.Converter().SwsFlags = SWS_BILINEAR | SWS_BICUBIC;
    ASSERT_TRUE(decoder.Decode());
    TBitmap bitmap(4, 4, pf24bit);
    EXPECT_FALSE(decoder.CopyToBitmap(bitmap));
    EXPECT_EQ(decoder.LastErrorText(), "Cannot initialize the toRGB conversion context");
    ASSERT_EQ(bitmap.Width(), 160);
    ASSERT_EQ(bitmap.Height(), 120);
    EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), clBlack);
    EXPECT_EQ(bitmap.Canvas()->Pixels(159, 119), clBlack);
}

} // namespace
} // namespace decoder_tests
