// The builder's automatic audio choices against the loaded FFmpeg's encoders:
// what converts stays as it is, what an encoder would refuse moves to what
// it takes.

#include <gtest/gtest.h>

#include <sstream>

#include "ClipRow.h"
#include "ConversionTestSupport.h"
#include "app/JobBuilder.h"

namespace {

// The source's audio as the probe reports it.
struct TSourceAudio {
    int32_t Channels;
    int32_t BitRate; // bit/s, 0 when the container keeps none (Matroska)
    int32_t SampleRate;
};

// The audio options of the output option string, in their order.
std::string AudioOptions(const TCusOutputOptions& settings)
{
    TJobEnvironment environment;
    environment.AudioAccepted = AudioEncoderAccepts;
    environment.AudioDefaultBitRate = AudioEncoderDefaultBitRate;
    std::istringstream words(BuildOutputOptions(settings, environment).Options);
    std::string audio;
    for (std::string word; words >> word;)
        if (word == "-b:a" || word == "-ac" || word == "-ar" || word == "-c:a") {
            std::string value;
            words >> value;
            audio += (audio.empty() ? "" : " ") + word + " " + value;
        }
    return audio;
}

TCusOutputOptions Source(int32_t row, const TSourceAudio& audio)
{
    TCusOutputOptions settings = ClipRow("/src/film.mkv", "/out/", row);
    settings.SourceChannels = audio.Channels;
    settings.SourceAudioBitRate = audio.BitRate;
    settings.SourceSampleRate = audio.SampleRate;
    return settings;
}

constexpr int32_t Avi = 1, Mkv = 3, Mpg = 12, Wmv = 13, Aac = 14, Ac3 = 15, Wma = 18;

class JobBuilderAudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { conversion_test::LoadEngineLibraries(); }
};

TEST_F(JobBuilderAudioTest, AutomaticChoicesAreOnesTheEncoderTakes)
{
    const struct {
        int32_t Row;
        TSourceAudio Audio;
        const char* Expected;
        const char* Encoder = ""; // the user's pick of the list, "" automatic
    } cases[] = {
        // libvorbis: 64k only up to stereo; a PCM source's rate is past any
        // channel count's top; nothing above 48 kHz.
        {Mkv, {2, 0, 48000}, "-b:a 64k -ar 48000"},
        {Mkv, {6, 0, 48000}, "-b:a 96k -ar 48000"},
        {Mkv, {8, 0, 48000}, "-b:a 256k -ar 48000"},
        {Mkv, {6, 174383, 48000}, "-b:a 174k -ar 48000"},
        {Mkv, {1, 768000, 48000}, "-b:a 224k -ar 48000"},
        {Mkv, {1, 0, 8000}, "-b:a 40k -ar 8000"},
        {Mkv, {2, 128000, 96000}, "-b:a 128k -ar 48000"},
        // mp2 takes its table's bit rates and rates; 5.1 reaches it as stereo.
        {Mpg, {6, 0, 48000}, "-b:a 64k -ar 48000"},
        {Mpg, {6, 448000, 48000}, "-b:a 384k -ar 48000"},
        {Mpg, {1, 70441, 48000}, "-b:a 64k -ar 48000"},
        {Mpg, {2, 128000, 8000}, "-b:a 128k -ar 16000"},
        // wmav2 takes two channels at most and lists no layouts to downmix to.
        {Wmv, {6, 0, 48000}, "-b:a 64k -ac 2 -ar 48000"},
        {Wma, {8, 178926, 48000}, "-b:a 178k -ac 2 -ar 48000"},
        {Wma, {2, 128000, 44100}, "-b:a 128k -ar 44100"},
        // Encoders that take the first choice keep it.
        {Avi, {6, 448000, 48000}, "-b:a 448k -ar 48000"},
        {Ac3, {8, 6144000, 48000}, "-b:a 6144k -ar 48000"},
        {Ac3, {2, 128000, 8000}, "-b:a 128k -ar 32000"},
        {Ac3, {2, 0, 48000}, "-b:a 64k -ar 48000"},
        {Ac3, {3, 0, 44100}, "-b:a 64k -ar 44100"},
        {Aac, {6, 0, 48000}, "-b:a 64k -ar 48000"},
        // AC-3 opens at 64k for more channels, then fails on sharp sound. A
        // stated bit rate moves to the nearest it carries; the guess for a
        // source without one (Opus and FLAC in Matroska) to its own.
        {Ac3, {6, 64000, 48000}, "-b:a 96k -ar 48000"},
        {Ac3, {6, 0, 48000}, "-b:a 448k -ar 48000"},
        {Ac3, {8, 0, 44100}, "-b:a 448k -ar 44100"},
        {Ac3, {4, 0, 48000}, "-b:a 384k -ar 48000"},
        {Avi, {6, 0, 48000}, "-b:a 448k -ar 48000 -c:a ac3", "AC3"},
        {Mpg, {6, 0, 48000}, "-b:a 448k -ar 48000 -c:a ac3", "AC3"},
        {Mkv, {6, 0, 48000}, "-b:a 448k -ar 48000 -c:a ac3", "AC3"},
        // 3GP's audio is the profile's own; a source without audio has nothing to try.
        {0, {6, 0, 48000}, "-b:a 12.2k -ac 1 -ar 8000 -c:a aac"},
        {Wmv, {0, 0, 0}, "-b:a 64k -ar 44100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Row) + ": " + std::to_string(c.Audio.Channels) + " ch, " +
                     std::to_string(c.Audio.BitRate) + " bit/s, " + std::to_string(c.Audio.SampleRate) + " Hz");
        TCusOutputOptions settings = Source(c.Row, c.Audio);
        settings.AudioEncoder = c.Encoder;
        EXPECT_EQ(AudioOptions(settings), c.Expected);
    }
}

// The user's choices stay; the automatic ones around them give way, and
// where nothing helps the refused settings go to the task, which names them.
TEST_F(JobBuilderAudioTest, TheUsersChoicesStay)
{
    TCusOutputOptions mono = Source(Wmv, {6, 0, 48000});
    mono.Channels = 1;
    EXPECT_EQ(AudioOptions(mono), "-b:a 64k -ac 1 -ar 48000");

    TCusOutputOptions lowRate = Source(Mkv, {6, 0, 48000});
    lowRate.AudioBitRate = "64";
    EXPECT_EQ(AudioOptions(lowRate), "-b:a 64k -ac 2 -ar 48000");

    TCusOutputOptions chosenEncoder = Source(Mkv, {6, 0, 48000});
    chosenEncoder.AudioEncoder = "MP3";
    EXPECT_EQ(AudioOptions(chosenEncoder), "-b:a 64k -ar 48000 -c:a libmp3lame");

    TCusOutputOptions refused = Source(Mpg, {2, 128000, 48000});
    refused.SampleRate = "8000";
    EXPECT_EQ(AudioOptions(refused), "-b:a 128k -ar 8000");
}

} // namespace
