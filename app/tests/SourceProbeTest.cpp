// What a source tells the converter through the decoder, on real media: its
// kind, its time line and the properties the automatic choices read.

#include <gtest/gtest.h>

#include "PreviewMedia.h"
#include "app/OutputNames.h"
#include "app/SourceProbe.h"
#include "app/WatermarkPicture.h"
#include "controls/png/pngimage.h"
#include "engine/decode/FFDecode.h"
#include "platform/gfx/Picture.h"
#include "testing/Files.h"
#include "testing/TransportStreamCuts.h"

using namespace preview_test;

namespace {

class SourceProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        conversion_test::LoadEngineLibraries();
        GeneratePreviewMedia();
        conversion_test::GenerateClip();
    }

    // The record of a video source as the row added for it holds it.
    TCusOutputOptions PropertiesOfVideo(const std::string& source)
    {
        TCusOutputOptions record;
        EXPECT_EQ(OpenSourceKind(decoder, source), skVideo);
        ReadSourceProperties(decoder, decoder.FirstVideoStreamIndex(), decoder.FirstAudioStreamIndex(), record);
        return record;
    }

    TFFDecoder decoder{nullptr};
};

TEST_F(SourceProbeTest, KindsOfSources)
{
    const std::pair<std::string, TSourceKind> rows[] = {
        {conversion_test::Clip, skVideo},
        {VideoClip, skVideo},
        {MarkerClip, skVideo},
        {AudioFile, skAudio},
        {PictureSequence, skPictures},
        {BogusVideo, skFailed},
        {MediaFolder + "missing.avi", skFailed},
        {MediaFolder, skFailed},
    };
    for (const auto& [path, kind] : rows) {
        EXPECT_EQ(OpenSourceKind(decoder, path), kind) << path;
        decoder.CloseFile();
    }
}

TEST_F(SourceProbeTest, TimingFollowsTheDuration)
{
    ASSERT_EQ(OpenSourceKind(decoder, VideoClip), skVideo);
    EXPECT_TRUE(SourceHasTiming(decoder));
    decoder.CloseFile();
    ASSERT_EQ(OpenSourceKind(decoder, PictureSequence), skPictures);
    EXPECT_FALSE(SourceHasTiming(decoder));
}

TEST_F(SourceProbeTest, PropertiesOfTheFirstStreams)
{
    ASSERT_EQ(OpenSourceKind(decoder, conversion_test::Clip), skVideo);
    TCusOutputOptions record;
    ReadSourceProperties(decoder, decoder.FirstVideoStreamIndex(), decoder.FirstAudioStreamIndex(), record);
    EXPECT_EQ(record.SourceWidth, 640);
    EXPECT_EQ(record.SourceHeight, 480);
    EXPECT_DOUBLE_EQ(record.SourceFrameRate, 25.0);
    EXPECT_EQ(record.SourceAudioBitRate, 128000);
    EXPECT_EQ(record.SourceSampleRate, 44100);
    EXPECT_EQ(record.SourceChannels, 2);

    // No audio stream: its values stay 0 rather than the decoder's -1.
    decoder.CloseFile();
    ASSERT_EQ(OpenSourceKind(decoder, MarkerClip), skVideo);
    TCusOutputOptions silent;
    ReadSourceProperties(decoder, decoder.FirstVideoStreamIndex(), decoder.FirstAudioStreamIndex(), silent);
    EXPECT_EQ(silent.SourceWidth, 640);
    EXPECT_EQ(silent.SourceAudioBitRate, 0);
    EXPECT_EQ(silent.SourceSampleRate, 0);
    EXPECT_EQ(silent.SourceChannels, 0);
}

// The encoder must accept the channels of the track the conversion takes,
// the widest one, not those of the first track the preview shows.
TEST_F(SourceProbeTest, ChannelsAreTheConvertedTracks)
{
    const std::string source = MediaFolder + "stereo-then-5.1.mkv";
    Generate(source,
             "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.2 -f lavfi -i "
             "sine=sample_rate=48000:duration=0.2 -filter_complex "
             "\"[1]asplit[a][b];[a]aformat=channel_layouts=stereo[s];[b]aformat=channel_layouts=5.1[w]\" "
             "-map 0 -map [s] -map [w] -c:v libx264 -preset ultrafast -c:a aac");
    const TCusOutputOptions record = PropertiesOfVideo(source);
    EXPECT_EQ(record.SourceChannels, 6);
}

// A recording that starts inside a group of pictures longer than the probe
// reads, its first parameter sets past the probe's window: the record holds
// the picture size, which the output's frame size and bit rate follow. It
// held 0 x 0, which asked the encoder for a bit rate of 0.
TEST_F(SourceProbeTest, PictureSizePastTheProbesWindow)
{
    const std::string whole = MediaFolder + "ten-second-groups.ts";
    Generate(whole,
             "-f lavfi -i testsrc=size=64x48:rate=25:duration=12 -f lavfi -i sine=duration=12 -c:v libx264 "
             "-preset ultrafast -x264-params keyint=250:min-keyint=250:scenecut=0 -c:a mp2 -b:a 32k");
    std::string bytes = FileContent(whole);
    ASSERT_TRUE(StartAtPicture(bytes, 5));
    const std::string source = MediaFolder + "inside-a-group.ts";
    WriteFileContent(source, bytes);
    const TCusOutputOptions record = PropertiesOfVideo(source);
    EXPECT_EQ(record.SourceWidth, 64);
    EXPECT_EQ(record.SourceHeight, 48);
}

// A recording whose video starts seconds after its sound, past the probe's
// window: the record holds the picture size and rate. It held 0 x 0 at a
// rate of 90000, and the row converted to sound alone.
TEST_F(SourceProbeTest, VideoThatStartsLate)
{
    const std::string source = MediaFolder + "late-video.ts";
    Generate(source,
             "-f lavfi -i sine=duration=12 -itsoffset 9 -f lavfi -i testsrc=size=64x48:rate=25:duration=2 "
             "-map 0 -map 1 -c:a mp2 -c:v libx264 -preset ultrafast");
    const TCusOutputOptions record = PropertiesOfVideo(source);
    EXPECT_EQ(record.SourceWidth, 64);
    EXPECT_EQ(record.SourceHeight, 48);
    EXPECT_DOUBLE_EQ(record.SourceFrameRate, 25.0);
}

TEST(WatermarkPictureTest, OnlyPngFilesThatDecodeAreLoaded)
{
    GeneratePreviewMedia();
    RegisterPngPictureFormat();
    TPicture picture;
    EXPECT_TRUE(LoadWatermarkPicture(picture, WatermarkPng));
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Height(), 50);
    // A failure leaves the picture as it was.
    for (const std::string& path : {BogusPng, MediaFolder + "missing.png", VideoClip}) {
        EXPECT_FALSE(LoadWatermarkPicture(picture, path)) << path;
        EXPECT_EQ(picture.Width(), 100) << path;
    }
}

TEST(OutputFolderTest, EndsWithOneSlashUnlessEmpty)
{
    EXPECT_EQ(OutputFolderOf(""), "");
    EXPECT_EQ(OutputFolderOf("/videos"), "/videos/");
    EXPECT_EQ(OutputFolderOf("/videos/"), "/videos/");
}

} // namespace
