// The preview of a recording cut inside a group of pictures, whose decoder is
// handed the parameter sets the probe found further on.

#include "engine/tests/decode/DecoderTestMedia.h"

#include <cctype>

#include "testing/Files.h"
#include "testing/TransportStreamCuts.h"

namespace decoder_tests {
namespace {

class DecoderCutRecordingTest : public DecoderTest {};

// How many of the file's pictures are shown from its first key picture on,
// as ffprobe reads its packets.
int PicturesFromFirstKeyPicture(const std::string& file)
{
    std::istringstream packets(ShellOutput("ffprobe -v error -select_streams v -show_entries packet=pts,flags -of "
                                           "csv=p=0 \"" +
                                           file + "\" 2>/dev/null"));
    std::vector<std::pair<long long, bool>> pictures;
    for (std::string line; std::getline(packets, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front())))
            pictures.emplace_back(std::stoll(line), line.find(",K") != std::string::npos);
    const auto key = std::find_if(pictures.begin(), pictures.end(), [](const auto& picture) { return picture.second; });
    if (key == pictures.end())
        return 0;
    return static_cast<int>(std::count_if(pictures.begin(), pictures.end(),
                                          [&](const auto& picture) { return picture.first >= key->first; }));
}

// HEVC and MPEG-4 decoders give the pictures before the first key picture
// from references they never had: the preview starts at the key picture,
// where it stepped through seconds of grey smear.
TEST_F(DecoderCutRecordingTest, ThePreviewStartsAtTheFirstKeyPicture)
{
    struct TCutRecording {
        const char* Name;
        const char* Video;
    };
    const TCutRecording recordings[] = {
        {"hevc", "-c:v libx265 -x265-params keyint=25:min-keyint=25:scenecut=0:repeat-headers=1:log-level=error"},
        {"mpeg4", "-c:v mpeg4 -g 25 -bf 2"},
    };
    for (const TCutRecording& recording : recordings) {
        SCOPED_TRACE(recording.Name);
        const std::string whole = MediaFolder + "whole-" + recording.Name + ".ts";
        Generate(whole, std::string("-f lavfi -i testsrc=size=64x48:rate=25:duration=2 ") + recording.Video);
        std::string bytes = FileContent(whole);
        ASSERT_TRUE(StartAtPicture(bytes, 5));
        const std::string cut = MediaFolder + "cut-" + recording.Name + ".ts";
        WriteFileContent(cut, bytes);

        TFFDecoder decoder(nullptr);
        ASSERT_TRUE(decoder.LoadFile(cut)) << decoder.LastErrorText();
        ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
        EXPECT_TRUE(decoder.KeyFrame());
        int pictures = 1;
        while (decoder.Decode())
            ++pictures;
        EXPECT_EQ(pictures, PicturesFromFirstKeyPicture(cut));
    }
}

} // namespace
} // namespace decoder_tests
