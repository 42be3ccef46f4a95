// Stepping forward by key frame in every container the preview opens, walked
// as the preview's keys walk it, against ffprobe's key frames and the ffmpeg
// tool's pictures.

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/decode/FFDecode.h"
#include "engine/tests/decode/DecoderTestMedia.h"

namespace decoder_tests {
namespace {

struct TWalkSource {
    const char* Name; // the file's name and extension
    const char* Codecs; // the ffmpeg tool's output options; {g} is the group's length in pictures
    const char* Pictures = "testsrc=duration=6:size=64x48:rate=25"; // the lavfi source of the pictures
};

// Each container with the video it usually carries, B-frames wherever the
// codec has them, and sound beside it.
const TWalkSource WalkSources[] = {
    {"h264.ts", "-c:v libx264 -bf 2 -g {g} -x264-params scenecut=0 -pix_fmt yuv420p -c:a mp2 -b:a 32k"},
    {"hevc.ts",
     "-c:v libx265 -x265-params keyint={g}:min-keyint={g}:scenecut=0:log-level=error -pix_fmt yuv420p -c:a mp2 "
     "-b:a 32k"},
    {"mpeg2.ts", "-c:v mpeg2video -bf 2 -g {g} -c:a mp2 -b:a 32k"},
    {"h264.m2ts",
     "-c:v libx264 -bf 2 -g {g} -x264-params scenecut=0 -pix_fmt yuv420p -c:a mp2 -b:a 32k -f mpegts "
     "-mpegts_m2ts_mode 1"},
    {"mpeg2.vob", "-c:v mpeg2video -bf 2 -g {g} -c:a mp2 -b:a 32k -f vob"},
    {"h264.mp4", "-c:v libx264 -bf 2 -g {g} -x264-params scenecut=0 -pix_fmt yuv420p -c:a aac -b:a 32k"},
    {"h264.mkv", "-c:v libx264 -bf 2 -g {g} -x264-params scenecut=0 -pix_fmt yuv420p -c:a aac -b:a 32k"},
    {"vp9.webm", "-c:v libvpx-vp9 -deadline realtime -g {g} -b:v 100k -c:a libopus -b:a 32k"},
    {"theora.ogg", "-c:v libtheora -g {g} -q:v 5 -c:a libvorbis"},
    {"h264.flv", "-c:v libx264 -bf 2 -g {g} -x264-params scenecut=0 -pix_fmt yuv420p -c:a aac -b:a 32k"},
    {"mpeg4.avi", "-c:v mpeg4 -bf 2 -g {g} -c:a mp3 -ar 44100 -b:a 32k"},
};

// Groups of two seconds, or one key frame for the whole source.
constexpr int32_t ShortGroup = 50;
constexpr int32_t OneGroup = 1000;

// Pictures where no frame duration tells the step between them: times in
// milliseconds at 23.976 and 29.97 pictures a second, and at 30, which
// alternate steps of 33 and 34 ms; a variable rate of 30, then 60 pictures a
// second.
const TWalkSource RateSources[] = {
    {"h264_23976fps.mkv", "-c:v libx264 -bf 2 -g {g} -x264-params scenecut=0 -pix_fmt yuv420p -c:a aac -b:a 32k",
     "testsrc=duration=6:size=64x48:rate=24000/1001"},
    {"h264_2997fps.flv", "-c:v libx264 -bf 2 -g {g} -x264-params scenecut=0 -pix_fmt yuv420p -c:a aac -b:a 32k",
     "testsrc=duration=6:size=64x48:rate=30000/1001"},
    {"vp9_30fps.webm", "-c:v libvpx-vp9 -deadline realtime -g {g} -b:v 100k -c:a libopus -b:a 32k",
     "testsrc=duration=6:size=64x48:rate=30"},
    {"h264_30_60fps.mp4",
     "-vsync vfr -c:v libx264 -bf 2 -g {g} -x264-params scenecut=0 -pix_fmt yuv420p -c:a aac -b:a 32k",
     "testsrc=duration=6:size=64x48:rate=60,select='gte(t\\,3)+not(mod(n\\,2))'"},
};

// A source of 6 s with sound, made once per build tree.
std::string WalkFile(const TWalkSource& source, int32_t group)
{
    const std::string file = MediaFolder + "walk-" + std::to_string(group) + "-" + source.Name;
    std::string codecs = source.Codecs;
    for (size_t at; (at = codecs.find("{g}")) != std::string::npos;)
        codecs.replace(at, 3, std::to_string(group));
    Generate(file, "-f lavfi -i \"" + std::string(source.Pictures) + "\" -f lavfi -i sine=duration=6 " + codecs);
    return file;
}

// ffprobe's time stamps of a source's video stream in microseconds from the
// stream's start, as the decoder gives its pictures' times.
class TStreamClock {
public:
    explicit TStreamClock(const std::string& file)
    {
        const std::map<std::string, std::string> info =
            ProbeValues(file, "-select_streams v:0 -show_entries stream=time_base,start_pts -of flat");
        std::sscanf(info.at("streams.stream.0.time_base").c_str(), "%d/%d", &timeBase_.num, &timeBase_.den);
        start_ = std::atoll(info.at("streams.stream.0.start_pts").c_str());
    }

    int64_t Microseconds(long long timestamp) const
    {
        return av::av_rescale_q(timestamp - start_, timeBase_, AV_TIME_BASE_Q);
    }

private:
    AVRational timeBase_{1, 1};
    int64_t start_ = 0;
};

// What the ffmpeg tool shows of a source: its pictures in presentation
// order, each with its time and key-frame flag, and their bytes. Where
// ffprobe lists no time, as for a program stream's last picture, the ffmpeg
// tool gives the picture its predecessor's time and step again.
class TShownPictures {
public:
    explicit TShownPictures(const std::string& file)
    {
        const TStreamClock clock(file);
        std::istringstream lines(ShellOutput(SingleThreadFfprobe +
                                             " -select_streams v:0 -show_entries "
                                             "frame=key_frame,best_effort_timestamp -of csv=p=0 \"" +
                                             file + "\""));
        for (std::string line; std::getline(lines, line);) {
            // Side data sections come as empty lines.
            if (line.size() < 3 || line[1] != ',')
                continue;
            long long timestamp = 0;
            const bool timed = std::sscanf(line.c_str() + 2, "%lld", &timestamp) == 1;
            times_.push_back(timed ? clock.Microseconds(timestamp) : FollowingTime());
            keys_.push_back(line[0] == '1');
        }
        pictures_ =
            ShellOutput(SingleThreadFfmpeg + " -i \"" + file + "\" -map 0:v:0 -vsync passthrough -f rawvideo -");
    }

    size_t Count() const { return times_.size(); }
    bool Key(size_t index) const { return keys_[index]; }
    int64_t Time(size_t index) const { return times_[index]; }
    std::string Picture(size_t index) const
    {
        const size_t size = pictures_.size() / Count();
        return pictures_.substr(index * size, size);
    }
    // The picture shown at `time`: the first at or after it, else the last.
    size_t FirstAtOrAfter(int64_t time) const
    {
        size_t index = 0;
        while (index + 1 < Count() && times_[index] < time)
            ++index;
        return index;
    }
    bool Complete() const { return Count() > 1 && pictures_.size() % Count() == 0; }

private:
    int64_t FollowingTime() const
    {
        const size_t count = times_.size();
        if (count < 2 || times_[count - 1] == AV_NOPTS_VALUE || times_[count - 2] == AV_NOPTS_VALUE)
            return AV_NOPTS_VALUE;
        return 2 * times_[count - 1] - times_[count - 2];
    }

    std::vector<int64_t> times_;
    std::vector<bool> keys_;
    std::string pictures_;
};

class KeyFrameWalkTest : public testing::TestWithParam<std::tuple<TWalkSource, int32_t>> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader.LoadLibraries(DecoderLibraries)) << FFLoader.LastErrorText(); }

    // The decoder holds the source's picture `index` and its time, after the
    // step named.
    void ExpectShows(const TShownPictures& shown, size_t index, const std::string& step)
    {
        EXPECT_EQ(decoder.CurrentPTS(), shown.Time(index)) << step;
        EXPECT_TRUE(HeldPicture(decoder) == shown.Picture(index))
            << step << ": not picture " << index << ", at " << decoder.CurrentPTS() << " us";
    }

    TFFDecoder decoder{nullptr};
};

// From the first picture each step forward shows the next key frame, then
// stays on the last one, and the next frame follows it; from the last
// picture the step stays too, and stepping back goes on from there. Every
// picture is the one the ffmpeg tool decodes, never one decoded without the
// pictures it refers to.
TEST_P(KeyFrameWalkTest, NextKeyFrameMeetsEveryKeyFrameThenStays)
{
    const auto& [source, group] = GetParam();
    const std::string file = WalkFile(source, group);
    const TShownPictures shown(file);
    ASSERT_TRUE(shown.Complete()) << file;
    const size_t last = shown.Count() - 1;
    std::vector<size_t> keys;
    for (size_t i = 0; i < shown.Count(); ++i)
        if (shown.Key(i))
            keys.push_back(i);
    ASSERT_EQ(keys.front(), 0u);
    EXPECT_EQ(keys.size() == 1, group == OneGroup) << keys.size() << " key frames";
    ASSERT_LT(keys.back(), last);

    ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
    ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
    ExpectShows(shown, 0, "first picture");
    for (size_t k = 1; k < keys.size(); ++k) {
        ASSERT_TRUE(decoder.DecodeNextKeyFrame()) << k << ": " << decoder.LastErrorText();
        ExpectShows(shown, keys[k], "key frame " + std::to_string(k));
        EXPECT_TRUE(decoder.KeyFrame());
    }
    EXPECT_FALSE(decoder.DecodeNextKeyFrame());
    EXPECT_EQ(decoder.LastErrorText().rfind("Could not seek to the next key-frame. ", 0), 0u)
        << decoder.LastErrorText();
    ExpectShows(shown, keys.back(), "after the last key frame");
    ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
    ExpectShows(shown, keys.back() + 1, "next frame after staying");

    TFileStreamInfo info;
    decoder.GetFileStreamInfo(info);
    ASSERT_TRUE(decoder.DecodeAt(info.Duration + 1000000)) << decoder.LastErrorText();
    ExpectShows(shown, last, "last picture");
    EXPECT_FALSE(decoder.DecodeNextKeyFrame());
    ExpectShows(shown, last, "after the last picture");
    EXPECT_FALSE(decoder.Decode());
    ASSERT_TRUE(decoder.DecodePreviousFrame()) << decoder.LastErrorText();
    ExpectShows(shown, last - 1, "previous frame");
    ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
    ExpectShows(shown, last, "next frame");
    EXPECT_FALSE(decoder.DecodeNextKeyFrame());
    ASSERT_TRUE(decoder.DecodePreviousKeyFrame()) << decoder.LastErrorText();
    ExpectShows(shown, keys.back(), "previous key frame");
}

class LastPictureTest : public KeyFrameWalkTest {};

// The last picture, and its time, however it is asked for: the file's
// duration is no picture's time, and a program stream's falls short of its
// last picture, which comes out of the codec without a time. From the first
// picture, from the last and from the middle, as the preview's End, the
// track bar's end and a time past the end ask for it.
TEST_P(LastPictureTest, EveryWayToTheEndShowsTheLastPictureWithItsTime)
{
    const auto& [source, group] = GetParam();
    const std::string file = WalkFile(source, group);
    const TShownPictures shown(file);
    ASSERT_TRUE(shown.Complete()) << file;
    const size_t last = shown.Count() - 1;
    ASSERT_NE(shown.Time(last), AV_NOPTS_VALUE);

    ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
    ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
    ASSERT_TRUE(decoder.DecodeLastPicture()) << decoder.LastErrorText();
    ExpectShows(shown, last, "last picture");
    ASSERT_TRUE(decoder.DecodeLastPicture()) << decoder.LastErrorText();
    ExpectShows(shown, last, "last picture again");
    TFileStreamInfo info;
    decoder.GetFileStreamInfo(info);
    for (const int64_t time : {info.Duration, info.Duration + 1000000, int64_t{99000000}}) {
        ASSERT_TRUE(decoder.DecodeAt(shown.Time(last / 2))) << decoder.LastErrorText();
        ASSERT_TRUE(decoder.DecodeAt(time)) << time << ": " << decoder.LastErrorText();
        ExpectShows(shown, shown.FirstAtOrAfter(time), "at " + std::to_string(time) + " us");
    }
}

class PreviousFrameWalkTest : public KeyFrameWalkTest {};

// From the last picture, as the preview's End shows it, each step back shows
// the picture before, however far apart the pictures' times lie, down to the
// first, which has nothing before it: the step stays there and says so, and
// the next frame follows it. From each key frame that the step forward by key
// frame shows, the step back shows the picture before it, decoded from the
// key frame before. Every picture is the one the ffmpeg tool decodes.
TEST_P(PreviousFrameWalkTest, StepsBackThroughEveryPicture)
{
    const auto& [source, group] = GetParam();
    const std::string file = WalkFile(source, group);
    const TShownPictures shown(file);
    ASSERT_TRUE(shown.Complete()) << file;
    ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
    ASSERT_TRUE(decoder.DecodeLastPicture()) << decoder.LastErrorText();
    for (size_t i = shown.Count() - 1; i-- > 0 && !HasFailure();) {
        ASSERT_TRUE(decoder.DecodePreviousFrame()) << i << ": " << decoder.LastErrorText();
        ExpectShows(shown, i, "back to picture " + std::to_string(i));
    }
    EXPECT_FALSE(decoder.DecodePreviousFrame());
    EXPECT_EQ(decoder.LastErrorText().rfind("Could not seek to the previous frame. No picture is shown before ", 0), 0u)
        << decoder.LastErrorText();
    ExpectShows(shown, 0, "before the first picture");
    ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
    ExpectShows(shown, 1, "next frame after staying");

    for (size_t k = 2; k < shown.Count(); ++k) {
        if (!shown.Key(k))
            continue;
        ASSERT_TRUE(decoder.DecodeNextKeyFrame()) << k << ": " << decoder.LastErrorText();
        ExpectShows(shown, k, "key frame");
        ASSERT_TRUE(decoder.DecodePreviousFrame()) << k << ": " << decoder.LastErrorText();
        ExpectShows(shown, k - 1, "before key frame " + std::to_string(k));
        ASSERT_TRUE(decoder.DecodeNextKeyFrame()) << k << ": " << decoder.LastErrorText();
    }
}

std::string WalkName(const testing::TestParamInfo<std::tuple<TWalkSource, int32_t>>& info)
{
    std::string name = std::get<0>(info.param).Name;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name + (std::get<1>(info.param) == OneGroup ? "_OneKeyFrame" : "_Groups");
}

INSTANTIATE_TEST_SUITE_P(Containers, KeyFrameWalkTest,
                         testing::Combine(testing::ValuesIn(WalkSources), testing::Values(ShortGroup, OneGroup)),
                         WalkName);
INSTANTIATE_TEST_SUITE_P(Containers, PreviousFrameWalkTest,
                         testing::Combine(testing::ValuesIn(WalkSources), testing::Values(ShortGroup, OneGroup)),
                         WalkName);
INSTANTIATE_TEST_SUITE_P(Rates, PreviousFrameWalkTest,
                         testing::Combine(testing::ValuesIn(RateSources), testing::Values(ShortGroup)), WalkName);
INSTANTIATE_TEST_SUITE_P(Containers, LastPictureTest,
                         testing::Combine(testing::ValuesIn(WalkSources), testing::Values(ShortGroup, OneGroup)),
                         WalkName);

// Program streams of key frames alone: a landing near the end holds the last
// picture alone.
const TWalkSource IntraSources[] = {
    {"mpeg2.vob", "-c:v mpeg2video -g {g} -c:a mp2 -b:a 32k -f vob"},
    {"mpeg2.mpg", "-c:v mpeg2video -g {g} -c:a mp2 -b:a 32k -f mpeg"},
};

INSTANTIATE_TEST_SUITE_P(KeyFramesAlone, LastPictureTest,
                         testing::Combine(testing::ValuesIn(IntraSources), testing::Values(1)), WalkName);

// H.264 refreshed a stripe at a time (periodic intra refresh), as
// low-latency encoders and some cameras write it: one key picture at the
// start, then a recovery point every period, which each container flags as a
// key frame and the decoder does not. The pictures end a while after the
// last recovery point: where its refresh does not complete before the end,
// the decoder gives the last pictures only when decoding from further back.
const char* const RefreshPictures = "testsrc=duration=5:size=64x48:rate=25";
const TWalkSource RefreshSources[] = {
    {"h264_refresh.mp4", "-c:v libx264 -x264-params keyint={g}:intra-refresh=1 -pix_fmt yuv420p -c:a aac -b:a 32k",
     RefreshPictures},
    {"h264_refresh.mkv", "-c:v libx264 -x264-params keyint={g}:intra-refresh=1 -pix_fmt yuv420p -c:a aac -b:a 32k",
     RefreshPictures},
    {"h264_refresh.ts", "-c:v libx264 -x264-params keyint={g}:intra-refresh=1 -pix_fmt yuv420p -c:a mp2 -b:a 32k",
     RefreshPictures},
};

// Pictures from one recovery point to the next.
constexpr int32_t RefreshPeriod = 25;

INSTANTIATE_TEST_SUITE_P(Refresh, PreviousFrameWalkTest,
                         testing::Combine(testing::ValuesIn(RefreshSources), testing::Values(RefreshPeriod)), WalkName);

// The times of the video packets that the container flags as key frames.
std::vector<int64_t> KeyPacketTimes(const std::string& file)
{
    const TStreamClock clock(file);
    std::istringstream lines(ShellOutput(
        "ffprobe -v error -select_streams v:0 -show_entries packet=pts,flags -of csv=p=0 \"" + file + "\""));
    std::vector<int64_t> times;
    for (std::string line; std::getline(lines, line);) {
        long long timestamp = 0;
        char key = 0;
        if (std::sscanf(line.c_str(), "%lld,%c", &timestamp, &key) == 2 && key == 'K')
            times.push_back(clock.Microseconds(timestamp));
    }
    std::sort(times.begin(), times.end());
    return times;
}

class RecoveryPointTest : public KeyFrameWalkTest {
protected:
    void TearDown() override
    {
        Logger()->SetOnLog(nullptr);
        Logger()->SetLogLevel(llInfo);
    }

    // Counts the pictures the decoder stores from here on.
    void CountDecodedPictures()
    {
        Logger()->SetTriggerEventInMainThread(false);
        Logger()->SetLogLevel(llDebug);
        Logger()->SetOnLog([this](TObject*, int32_t, TLogLevel, const std::string& text) {
            decoded += text.rfind("pkt.st_idx=", 0) == 0;
        });
    }

    int32_t decoded = 0;
};

// The key-frame steps go to the recovery points, each shown as the ffmpeg
// tool decodes it from the start, though only the first picture decodes as a
// key frame: forward from the first picture to the last recovery point,
// where the step stays, and back from the last picture to each recovery point
// and the first picture.
TEST_P(RecoveryPointTest, KeyFrameStepsMeetEveryRecoveryPoint)
{
    const auto& [source, period] = GetParam();
    const std::string file = WalkFile(source, period);
    const TShownPictures shown(file);
    ASSERT_TRUE(shown.Complete()) << file;
    const std::vector<int64_t> keys = KeyPacketTimes(file);
    ASSERT_GT(keys.size(), 3u);
    ASSERT_EQ(keys.front(), shown.Time(0));
    for (size_t i = 1; i < shown.Count(); ++i)
        ASSERT_FALSE(shown.Key(i)) << i;

    ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
    ASSERT_TRUE(decoder.Decode()) << decoder.LastErrorText();
    for (size_t k = 1; k < keys.size(); ++k) {
        ASSERT_TRUE(decoder.DecodeNextKeyFrame()) << k << ": " << decoder.LastErrorText();
        ExpectShows(shown, shown.FirstAtOrAfter(keys[k]), "recovery point " + std::to_string(k));
        EXPECT_EQ(decoder.CurrentPTS(), keys[k]);
    }
    EXPECT_FALSE(decoder.DecodeNextKeyFrame());
    ExpectShows(shown, shown.FirstAtOrAfter(keys.back()), "after the last recovery point");

    ASSERT_TRUE(decoder.DecodeLastPicture()) << decoder.LastErrorText();
    for (size_t k = keys.size(); k-- > 0 && !HasFailure();) {
        ASSERT_TRUE(decoder.DecodePreviousKeyFrame()) << k << ": " << decoder.LastErrorText();
        ExpectShows(shown, shown.FirstAtOrAfter(keys[k]), "back to recovery point " + std::to_string(k));
    }
}

// A step back decodes from a recovery point two or three before the
// picture, so that the picture comes out of two complete refreshes: never
// more pictures than four periods hold, wherever in a period the step starts.
// It used to decode to the end of the file once for every recovery point
// before the picture.
TEST_P(RecoveryPointTest, AStepBackDecodesFromARecoveryPointNearby)
{
    const auto& [source, period] = GetParam();
    const std::string file = WalkFile(source, period);
    const TShownPictures shown(file);
    ASSERT_TRUE(shown.Complete()) << file;
    ASSERT_TRUE(decoder.LoadFile(file)) << decoder.LastErrorText();
    ASSERT_TRUE(decoder.DecodeLastPicture()) << decoder.LastErrorText();
    CountDecodedPictures();
    for (size_t i = shown.Count() - 1; i-- > shown.Count() - 2 * period - 1 && !HasFailure();) {
        decoded = 0;
        ASSERT_TRUE(decoder.DecodePreviousFrame()) << i << ": " << decoder.LastErrorText();
        ExpectShows(shown, i, "back to picture " + std::to_string(i));
        EXPECT_LE(decoded, 4 * period) << "back to picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Refresh, RecoveryPointTest,
                         testing::Combine(testing::ValuesIn(RefreshSources), testing::Values(RefreshPeriod)), WalkName);

} // namespace
} // namespace decoder_tests
