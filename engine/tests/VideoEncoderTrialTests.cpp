#include "engine/VideoEncoderTrial.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "engine/binding/FFLoad.h"

namespace {

class VideoEncoderTrialTest : public LogCapturingTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader.LoadLibraries(AllLibraries)) << FFLoader.LastErrorText(); }
};

// Facts of Debian 12's FFmpeg 5.1, as the ffmpeg tool shows them on 4:2:0
// sources: H.264 and Xvid refuse an odd side, the Windows Media encoders an
// odd width, the MPEG encoders take any.
TEST_F(VideoEncoderTrialTest, OddSidesAsTheEncoderOpens)
{
    CaptureLog(llDebug);
    const struct {
        TVideoTrial Trial;
        bool Accepted;
    } cases[] = {
        {{"libx264", 641, 361}, false}, {{"libx264", 640, 360}, true},    {{"libxvid", 641, 361}, false},
        {{"libxvid", 640, 360}, true},  {{"wmv2", 641, 360}, false},      {{"wmv1", 640, 361}, true},
        {{"wmv2", 640, 360}, true},     {{"mpeg1video", 641, 361}, true}, {{"mpeg2video", 1919, 1081}, true},
        {{"mpeg4", 3, 5}, true},        {{"flv", 641, 361}, true},        {{"no-such-encoder", 641, 361}, true},
        {{"ac3", 641, 361}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Trial.Codec + " " + std::to_string(c.Trial.Width) + "x" + std::to_string(c.Trial.Height));
        EXPECT_EQ(VideoEncoderAccepts(c.Trial), c.Accepted);
    }
    for (const TLogLine& line : logLines)
        EXPECT_GT(line.Level, llWarning) << line.Text;
}

// MPEG-1 lists 15 and below but holds only its eight standard rates unless
// the task allows unofficial ones; MPEG-2 holds the rates the profiles offer;
// the others take any rate.
TEST_F(VideoEncoderTrialTest, NearestRateTheEncoderOpensWith)
{
    CaptureLog(llDebug);
    const AVRational film{24000, 1001};
    const struct {
        const char* Codec;
        AVRational Asked;
        const char* Strictness;
        AVRational Given;
    } cases[] = {
        {"mpeg1video", {15, 1}, "", film},
        {"mpeg1video", {10, 1}, "", film},
        {"mpeg1video", {20, 1}, "", film},
        {"mpeg1video", {25, 1}, "", {25, 1}},
        {"mpeg1video", {30, 1}, "", {30, 1}},
        {"mpeg1video", {1000, 1}, "", {60, 1}},
        {"mpeg1video", {15, 1}, "unofficial", {15, 1}},
        {"mpeg2video", {15, 1}, "", {15, 1}},
        {"mpeg2video", {12, 1}, "", {12, 1}},
        {"libx264", {15, 1}, "", {15, 1}},
        {"no-such-encoder", {15, 1}, "", {15, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Codec) + " " + std::to_string(c.Asked.num) + " " + c.Strictness);
        const AVRational given = NearestRateEncoderTakes({c.Codec, 320, 240}, c.Asked, c.Strictness);
        EXPECT_EQ(given.num, c.Given.num);
        EXPECT_EQ(given.den, c.Given.den);
    }
    for (const TLogLine& line : logLines)
        EXPECT_GT(line.Level, llWarning) << line.Text;
}

} // namespace
