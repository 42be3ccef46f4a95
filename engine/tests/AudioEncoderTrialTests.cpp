#include "engine/AudioEncoderTrial.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "engine/binding/FFLoad.h"

namespace {

class AudioEncoderTrialTest : public LogCapturingTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader.LoadLibraries(AllLibraries)) << FFLoader.LastErrorText(); }
};

// Facts of Debian 12's FFmpeg 5.1, checked beside the ffmpeg tool: what it
// refuses, it refuses at the open of the encoder, but for AC-3, which opens
// at bit rates it cannot carry and fails on sharp sound.
TEST_F(AudioEncoderTrialTest, JudgesAsTheEncoderOpensAndEncodes)
{
    CaptureLog(llDebug);
    const struct {
        TAudioTrial Trial;
        bool Accepted;
    } cases[] = {
        // Matroska's own audio is libvorbis, whose bit-rate range grows with the channels.
        {{"", "", "out.mkv", 2, 48000, 64000}, true},
        {{"", "", "out.mkv", 6, 48000, 64000}, false},
        {{"", "", "out.mkv", 6, 48000, 96000}, true},
        {{"", "", "out.mkv", 8, 48000, 224000}, false},
        {{"", "", "out.mkv", 8, 48000, 256000}, true},
        {{"", "", "out.mkv", 1, 48000, 768000}, false},
        {{"", "", "out.mkv", 2, 96000, 128000}, false},
        // mp2 takes its table's bit rates; the filter graph downmixes 5.1 to the stereo it lists.
        {{"", "", "out.mpg", 6, 48000, 64000}, true},
        {{"", "", "out.mpg", 2, 48000, 100000}, false},
        {{"", "", "out.mpg", 2, 96000, 128000}, false},
        // wmav2 lists no layouts and takes two channels at most.
        {{"", "", "out.wmv", 6, 48000, 64000}, false},
        {{"", "", "out.wma", 2, 48000, 64000}, true},
        // A named encoder wins over the container's; AC-3 gets 5.1 of 7.1.
        {{"ac3", "", "out.avi", 8, 48000, 448000}, true},
        {{"ac3", "", "out.avi", 2, 96000, 192000}, false},
        {{"", "psp", "out.mp4", 8, 48000, 128000}, true},
        // AC-3's 5.1 frames run short of bits at 64k on sharp sound (the tool
        // fails on burst noise within a second); with the trial's headroom 5.1
        // takes 96k, stereo 64k.
        {{"ac3", "", "out.ac3", 6, 48000, 64000}, false},
        {{"ac3", "", "out.ac3", 6, 44100, 80000}, false},
        {{"ac3", "", "out.ac3", 6, 48000, 96000}, true},
        {{"ac3", "", "out.ac3", 8, 48000, 448000}, true},
        {{"ac3", "", "out.ac3", 2, 48000, 64000}, true},
        // Nothing to judge: the conversion reports what is wrong.
        {{"no-such-encoder", "", "out.mkv", 2, 48000, 64000}, true},
        {{"", "", "out.no-such-container", 2, 48000, 64000}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Trial.Codec + " " + c.Trial.Format + " " + c.Trial.FileName + " " +
                     std::to_string(c.Trial.Channels) + " ch " + std::to_string(c.Trial.SampleRate) + " Hz " +
                     std::to_string(c.Trial.BitRate) + " bit/s");
        EXPECT_EQ(AudioEncoderAccepts(c.Trial), c.Accepted);
    }
    // The refusals were expected: none of them reaches the log.
    for (const TLogLine& line : logLines)
        EXPECT_GT(line.Level, llWarning) << line.Text;
}

// What the tool writes when given no bit rate; 0 where the encoder sets none
// (a quality mode) or refuses the channels.
TEST_F(AudioEncoderTrialTest, TheEncodersOwnBitRate)
{
    CaptureLog(llDebug);
    const struct {
        TAudioTrial Trial;
        int64_t BitRate;
    } cases[] = {
        {{"ac3", "", "out.ac3", 6, 48000}, 448000}, {{"ac3", "", "out.ac3", 8, 48000}, 448000},
        {{"ac3", "", "out.ac3", 4, 48000}, 384000}, {{"ac3", "", "out.ac3", 2, 44100}, 192000},
        {{"", "", "out.mpg", 6, 48000}, 384000},    {{"", "", "out.wma", 2, 44100}, 128000},
        {{"", "", "out.wma", 6, 44100}, 0},         {{"", "", "out.mkv", 6, 48000}, 0},
        {{"", "", "out.mp3", 2, 44100}, 0},         {{"no-such-encoder", "", "out.mkv", 2, 48000}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Trial.Codec + " " + c.Trial.FileName + " " + std::to_string(c.Trial.Channels) + " ch");
        EXPECT_EQ(AudioEncoderDefaultBitRate(c.Trial), c.BitRate);
    }
    for (const TLogLine& line : logLines)
        EXPECT_GT(line.Level, llWarning) << line.Text;
}

} // namespace
