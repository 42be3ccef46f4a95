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
// refuses, it refuses at the open of the encoder.
TEST_F(AudioEncoderTrialTest, JudgesAsTheEncoderOpens)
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

} // namespace
