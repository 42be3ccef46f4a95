// Stream selection against an input with one video and two audio streams
// (mono, stereo), and the per-stream lookups.

#include "engine/tests/OptionTestSupport.h"

namespace option_tests {

namespace {

// Fixture that opens AvFile before every test: stream 0 is video, stream 1 is mono audio and
// stream 2 is stereo audio.
class StreamOptionTest : public OptionTest {
protected:
    void SetUp() override
    {
        OptionTest::SetUp();
        job.OpenInput(AvFile);
    }

    // "file:stream>syncfile:syncstream" per map, "!" for a disabled one.
    std::string Maps() const
    {
        // Builds "file:stream>syncfile:syncstream" for each map in order, separated by blanks.
        std::string text;
        for (const TStreamMap& m : ctx.StreamMaps) {
            text += (text.empty() ? "" : " ") + std::string(m.Disabled ? "!" : "") + std::to_string(m.FileIndex) + ":" +
                std::to_string(m.StreamIndex) + ">" + std::to_string(m.SyncFileIndex) + ":" +
                std::to_string(m.SyncStreamIndex);
        }
        return text;
    }

    // Returns the thrown message, and checks that LastErrorText holds the same text. A parse that
    // does not throw gives "no exception", whatever code it returns.
    std::string FailureOf(const std::string& options)
    {
        try {
            Parse(options);
        } catch (const FFmpegException& e) {
            EXPECT_EQ(job.LastErrorText, e.Message());
            return e.Message();
        }
        return "no exception";
    }
};

// "0:v,0:a" syncs video to the first audio stream, so 0:0>0:1. A negative map marks the earlier
// matches disabled instead of removing them. "0:a:1" is the second audio stream, which is stream
// 2, and maps keep option order.
TEST_F(StreamOptionTest, MapSelectsStreams)
{
    const struct {
        const char* Options;
        const char* Maps;
    } cases[] = {
        {"-map 0", "0:0>0:0 0:1>0:1 0:2>0:2"},
        {"-map 0:a", "0:1>0:1 0:2>0:2"},
        {"-map 0:v,0:a", "0:0>0:1"},
        {"-map 0 -map -0:a", "0:0>0:0 !0:1>0:1 !0:2>0:2"},
        {"-map 0:a:1 -map 0:v", "0:2>0:2 0:0>0:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        ASSERT_EQ(Parse(c.Options), 0);
        EXPECT_EQ(Maps(), c.Maps);
    }
}

TEST_F(StreamOptionTest, MapToOutputLabel)
{
    // The output label is stored without its brackets.
    ASSERT_EQ(Parse("-map [scaled]"), 0);
    ASSERT_EQ(ctx.StreamMaps.size(), 1u);
    EXPECT_EQ(ctx.StreamMaps[0].LinkLabel, "scaled");
}

TEST_F(StreamOptionTest, MapFailures)
{
    EXPECT_EQ(FailureOf("-map 1"), "Invalid input file index: 1.");
    EXPECT_EQ(FailureOf("-map 0:s"), "Stream map \"0:s\" matches no streams.");
    // A negative map with no earlier map to disable fails, and the message quotes the specifier
    // without its dash.
    EXPECT_EQ(FailureOf("-map -0:a"), "Stream map \"0:a\" matches no streams.");
    EXPECT_EQ(FailureOf("-map 0:v,2:a"), "Invalid sync file index: 2.");
    EXPECT_EQ(FailureOf("-map 0:v,0:s"), "Sync stream specification in map 0:v,0:s does not match any streams.");
    EXPECT_EQ(FailureOf("-map []"), "Invalid output link label: [].");
}

TEST_F(StreamOptionTest, AudioChannelMaps)
{
    // "-1" gives all -1. "0.2.1" is file 0, stream 2, channel 1, with no output. ":0.1" sets the
    // output file and stream. "-1:0.2" is a muted channel sent to output 0.2.
    ASSERT_EQ(Parse("-map_channel -1 -map_channel 0.2.1 -map_channel 0.1.0:0.1 -map_channel -1:0.2"), 0);
    ASSERT_EQ(ctx.AudioChannelMaps.size(), 4u);
    const TAudioChannelMap expected[] = {{-1, -1, -1, -1, -1}, {0, 2, 1, -1, -1}, {0, 1, 0, 0, 1}, {-1, -1, -1, 0, 2}};
    for (int32_t i = 0; i < 4; ++i) {
        const TAudioChannelMap& m = ctx.AudioChannelMaps[i];
        // Comparing as vectors prints all five fields when a map differs, and << i names the
        // entry.
        EXPECT_EQ(
            (std::vector<int32_t>{m.FileIndex, m.StreamIndex, m.ChannelIndex, m.OutputFileIndex, m.OutputStreamIndex}),
            (std::vector<int32_t>{expected[i].FileIndex, expected[i].StreamIndex, expected[i].ChannelIndex,
                                  expected[i].OutputFileIndex, expected[i].OutputStreamIndex}))
            << i;
    }
}

TEST_F(StreamOptionTest, AudioChannelMapFailures)
{
    EXPECT_EQ(FailureOf("-map_channel 0.1"),
              "Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]");
    EXPECT_EQ(FailureOf("-map_channel 1.1.0"), "mapchan: invalid input file index: 1");
    // Stream index 3 is out of range because the input has streams 0 to 2.
    EXPECT_EQ(FailureOf("-map_channel 0.3.0"), "mapchan: invalid input file stream index #0.3");
    // Stream 0 is the video stream.
    EXPECT_EQ(FailureOf("-map_channel 0.0.0"), "mapchan: stream #0.0 is not an audio stream.");
    // Stream 1 is mono, so channel 1 does not exist there, while 0.2.1 above works on the stereo
    // stream.
    EXPECT_EQ(FailureOf("-map_channel 0.1.1"), "mapchan: invalid audio channel #0.1.1");
}

TEST_F(StreamOptionTest, LastMatchingEntryWinsTheLookup)
{
    // The last entry that matches the stream wins. Stream 0: only "-c copy" matches. Stream 1:
    // "-c:a" comes after "-c". Stream 2: "-c:a:1" matches the second audio stream. "-ar 8000"
    // follows "-ar:a", so 8000.
    ASSERT_EQ(Parse("-c copy -c:a pcm_s16le -c:a:1 mp2 -ar:a 22050 -ar 8000 -q:v 3"), 0);
    AVFormatContext* input = job.InputFiles[0]->Ctx.get();
    const char* names[3] = {"none", "none", "none"};
    for (int32_t i = 0; i < 3; ++i)
        job.MatchStreamOption(ctx.CodecNames, input, job.Stream(0, i), names[i]);
    EXPECT_STREQ(names[0], "copy");
    EXPECT_STREQ(names[1], "pcm_s16le");
    EXPECT_STREQ(names[2], "mp2");
    int32_t rate = 0;
    job.MatchStreamOption(ctx.AudioSampleRates, input, job.Stream(0, 1), rate);
    EXPECT_EQ(rate, 8000);
    double quality = -1;
    job.MatchStreamOption(ctx.Qscales, input, job.Stream(0, 1), quality);
    // "-q:v" does not match the audio stream, so quality keeps its starting value.
    EXPECT_EQ(quality, -1);
    job.MatchStreamOption(ctx.Qscales, input, job.Stream(0, 0), quality);
    EXPECT_EQ(quality, 3);
    const char* forced = "none";
    // Looks up the codec by the type letter "a" instead of by a stream, and finds pcm_s16le.
    TCustomFFmpegOpt::MatchTypeCodecName(&ctx, input, "a", forced);
    EXPECT_STREQ(forced, "pcm_s16le");
}

TEST_F(StreamOptionTest, BadSpecifierInLookupIsFatal)
{
    // Parsing accepts the bad specifier "x"; only the lookup checks it, then throws and sets a
    // LastErrorText starting with "check_stream_specifier: ".
    ASSERT_EQ(Parse("-c:x copy"), 0);
    const char* name = nullptr;
    EXPECT_THROW(job.MatchStreamOption(ctx.CodecNames, job.InputFiles[0]->Ctx.get(), job.Stream(0, 0), name),
                 FFmpegException);
    EXPECT_EQ(job.LastErrorText.rfind("check_stream_specifier: ", 0), 0u) << job.LastErrorText;
}

TEST_F(StreamOptionTest, CodecOptionsReachOnlyTheirStreams)
{
    // Per stream: "threads:a" reaches only the audio streams, "astrict" arrives there as "strict",
    // "b:s" matches no stream, and "flags:v" reaches only the video stream with its specifier
    // removed.
    ASSERT_EQ(Parse("-threads:a 3 -astrict experimental -b:s 1k -flags:v +bitexact"), 0);
    AVFormatContext* input = job.InputFiles[0]->Ctx.get();
    AVDictionary** perStream = FindStreamInfoOptions(input, ctx.Group->CodecOpts.get());
    ASSERT_NE(perStream, nullptr);
    EXPECT_EQ(DictValue(perStream[0], "threads"), "<none>");
    EXPECT_EQ(DictValue(perStream[0], "flags"), "+bitexact");
    EXPECT_EQ(DictValue(perStream[0], "strict"), "<none>");
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(DictValue(perStream[i], "threads"), "3");
        EXPECT_EQ(DictValue(perStream[i], "strict"), "experimental");
        EXPECT_EQ(DictValue(perStream[i], "b"), "<none>");
    }
    // The caller owns the returned array and every dictionary in it, so each is freed.
    for (int32_t i = 0; i < 3; ++i)
        av::av_dict_free(&perStream[i]);
    av::av_freep(&perStream);
}

} // namespace

} // namespace option_tests
