#pragma once
// The converter's test media, ffprobe's view of a converted file, and batches
// run through the conversion encoder with its notices pumped in this thread.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>

#include "app/SourceProbe.h"
#include "app/tests/ClipRow.h"
#include "engine/FFEncode.h"
#include "engine/binding/FFLoad.h"
#include "engine/decode/FFDecode.h"
#include "platform/core/MainThread.h"
#include "testing/Commands.h"
#include "testing/Files.h"
#include "testing/MediaOracle.h"

namespace conversion_test {

inline const std::string MediaFolder = std::string(TEST_BINARY_DIR) + "/conversion-media/";
// 640 x 480, 25 fps, stereo 44.1 kHz MP3 at 128 kbit/s, 1 s.
inline const std::string Clip = MediaFolder + "clip.avi";
// The same for 20 s: long enough to be stopped half-way.
inline const std::string LongClip = MediaFolder + "long.avi";

using media_oracle::Generate;
using media_oracle::HeldSeconds;

inline std::string ClipArguments(int seconds)
{
    const std::string duration = std::to_string(seconds);
    return "-f lavfi -i testsrc=size=640x480:rate=25:duration=" + duration +
        " -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=" + duration +
        "\" -ac 2 -c:v mpeg4 -q:v 3 -c:a libmp3lame -b:a 128k";
}

inline void GenerateClip() { Generate(Clip, ClipArguments(1)); }

inline void GenerateLongClip() { Generate(LongClip, ClipArguments(20)); }

// `file` made of the first `size` bytes of `source`, all of them by default; its path.
inline std::string CopyOf(const std::string& source, const std::string& file, size_t size = std::string::npos)
{
    WriteFileContent(file, FileContent(source).substr(0, size));
    return file;
}

inline void LoadEngineLibraries() { ASSERT_TRUE(FFLoader.LoadLibraries(AllLibraries)) << FFLoader.LastErrorText(); }

// ffprobe's "key=value" lines for one stream ("v:0", "a:0"); empty when the
// file has no such stream.
inline std::map<std::string, std::string> Probe(const std::string& file, const std::string& stream)
{
    return media_oracle::ProbeValues(file,
                                     "-select_streams " + stream +
                                         " -show_entries stream=codec_name,width,height,channels,sample_rate"
                                         " -of default=nw=1");
}

// The first picture of a file as the ffmpeg tool decodes it, in RGB.
class TFirstPicture {
public:
    // Empty unless the picture is `width` x `height`.
    TFirstPicture(const std::string& file, int width, int height) : width_(width)
    {
        pixels_ = ShellOutput("ffmpeg -nostdin -v error -i \"" + file +
                              "\" -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
        if (pixels_.size() != static_cast<size_t>(width) * height * 3)
            pixels_.clear();
    }

    // The average RGB of the 8 x 8 block at (x, y); black outside the picture.
    std::array<int, 3> BlockColour(int x, int y) const
    {
        std::array<int, 3> sum{};
        const int height = pixels_.empty() ? 0 : static_cast<int>(pixels_.size() / 3) / width_;
        if (x < 0 || y < 0 || x + 8 > width_ || y + 8 > height)
            return sum;
        for (int row = y; row < y + 8; ++row)
            for (int column = x; column < x + 8; ++column)
                for (int channel = 0; channel < 3; ++channel)
                    sum[channel] +=
                        static_cast<unsigned char>(pixels_[(static_cast<size_t>(row) * width_ + column) * 3 + channel]);
        for (int& channel : sum)
            channel /= 64;
        return sum;
    }

private:
    std::string pixels_;
    int width_;
};

// The watermark the tests lay over the clip: 48 x 48 of green, as a PNG and as
// a JPEG.
inline const std::string GreenMarkPng = MediaFolder + "green-mark.png";
inline const std::string GreenMarkJpeg = MediaFolder + "green-mark.jpg";

inline void GenerateGreenMarks()
{
    for (const std::string& mark : {GreenMarkPng, GreenMarkJpeg})
        Generate(mark, "-f lavfi -i color=c=0x00FF00:size=48x48 -frames:v 1");
}

// The green of the watermark pictures the tests make, through a lossy encoder.
inline bool IsMarkGreen(const std::array<int, 3>& colour)
{
    return colour[0] < 40 && colour[1] > 215 && colour[2] < 40;
}

// The row a user gets on adding the source, with everything automatic.
inline TCusOutputOptions ProbedRow(const std::string& source, const std::string& folder)
{
    TFFDecoder decoder(nullptr);
    EXPECT_EQ(OpenSourceKind(decoder, source), skVideo) << source;
    TCusOutputOptions settings = ClipRow(source, folder, 0);
    ReadSourceProperties(decoder, decoder.FirstVideoStreamIndex(), decoder.FirstAudioStreamIndex(), settings);
    return settings;
}

// Starts the encoder's tasks and pumps the notices until the all-done one.
inline void RunToEnd(VIDArarozo& encoder)
{
    bool allDone = false;
    const TTerminateEvent previous = encoder.OnTerminate;
    encoder.OnTerminate = [&](TObject* sender, const TTerminateInfo& info) {
        if (previous)
            previous(sender, info);
        if (info.TaskIndex < 0)
            allDone = true;
    };
    encoder.StartTask(1);
    while (!allDone)
        CheckSynchronize(20);
    encoder.OnTerminate = previous;
}

} // namespace conversion_test
