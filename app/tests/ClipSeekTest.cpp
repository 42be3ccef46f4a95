// A clip starts with the picture at its start mark and holds every picture up
// to its end, with the sound from the mark, whatever the container: the
// options the builder writes for the clip, run through the conversion
// encoder, give the pictures and the sound the ffmpeg tool gives for the same
// options when it decodes from the start. Its own input seek ("-ss" before
// the input) loses the pictures before the next key frame in transport and
// program streams whose video has B-frames, and in Ogg gives the pictures and
// sound from the key frame before the mark when that lies more than 10 s
// before it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "ConversionTestSupport.h"
#include "app/ClipTiming.h"
#include "app/ConversionTask.h"
#include "app/FormatTable.h"
#include "app/JobBuilder.h"

using namespace conversion_test;

namespace {

constexpr int32_t Mp4Row = 5;
constexpr int32_t ShortSource = 75; // pictures
constexpr int32_t LongSource = 950; // at 10 a second, more than a minute and a half

// Picture n of the sources holds two bright bars 8 pixels wide on a dark
// ground: in the top half at x = 2 (n mod 75), in the bottom half at
// x = 8 (n div 75). Where their middles lie names the picture, through any
// encoder. The sound is a tone whose pitch wobbles fast and rises slowly, so
// that no stretch of it sounds like another a few milliseconds away or
// anywhere else in the file.
std::string NumberedPictures(int32_t rate, int32_t pictures)
{
    const std::string seconds = std::to_string(pictures / rate);
    return "-f lavfi -i color=black:size=160x120:rate=" + std::to_string(rate) + ":duration=" + seconds +
        " -f lavfi -i \"aevalsrc='0.5*sin(2*PI*(500*t+2*t*t)+40*sin(2*PI*7.3*t)+25*sin(2*PI*3.1*t))':d=" + seconds +
        "\" -vf \"format=yuv420p,geq=lum='if(lt(Y,60),between(X,2*mod(N,75),2*mod(N,75)+7),"
        "between(X,8*floor(N/75),8*floor(N/75)+7))*219+16':cb=128:cr=128";
}

struct TMark {
    const char* Name;
    int32_t First; // picture
    int32_t Pictures; // to the end of the source when 0
};

// At a key frame, one picture after it, half-way to the next, and inside the
// last group of pictures.
std::vector<TMark> MarksFor(int32_t keyInterval)
{
    const int32_t lastKey = (ShortSource - 1) / keyInterval * keyInterval;
    return {{"at a key frame", 2 * keyInterval, 10},
            {"after a key frame", 2 * keyInterval + 1, 10},
            {"between key frames", 2 * keyInterval + keyInterval / 2, 10},
            {"in the last group", lastKey + 1, 0}};
}

struct TClipSource {
    const char* Name;
    int32_t Rate; // pictures per second
    int32_t Pictures;
    const char* Filters; // after the numbering
    const char* Codec;
    std::vector<TMark> Marks;
};

const char* const H264 = "-c:v libx264 -bf 2 -x264-params b-adapt=0:scenecut=0";

// Near the start, in the middle and near the end of a stream whose key frames
// lie further apart than a seek reads ahead.
const std::vector<TMark> FarKeyMarks = {{"near the start", 5, 20},
                                        {"in the middle", 470, 20},
                                        {"near the end", 930, 0}};

// The program stream's pictures are large enough for each to start a pack of
// its own, and so to carry its time.
const TClipSource ClipSources[] = {
    {"bframes-h264.ts", 25, ShortSource, "", "-g 10 -c:a mp2", MarksFor(10)},
    {"bframes-mpeg2.mpg", 25, ShortSource, "",
     "-c:v mpeg2video -bf 2 -g 12 -b:v 3M -minrate 3M -maxrate 3M -bufsize 1M -c:a mp2", MarksFor(12)},
    {"bframes-h264.mp4", 25, ShortSource, "", "-g 10 -c:a aac", MarksFor(10)},
    {"bframes-h264.mkv", 25, ShortSource, "", "-g 10 -c:a aac", MarksFor(10)},
    // The sound starts half a second before the pictures.
    {"late-video.ts", 25, ShortSource, ",setpts=PTS+0.5/TB", "-g 10 -c:a mp2", MarksFor(10)},
    // Twelve seconds from the only key frame, further than a time stamp may
    // jump before the transcoder takes it for a discontinuity.
    {"long-group.ts", 5, ShortSource, "", "-g 75 -c:a mp2", {{"twelve seconds past the key frame", 60, 5}}},
    // The only key frame is the first picture.
    {"one-key.ts", 10, LongSource, "", "-g 1000 -c:a mp2 -b:a 32k", FarKeyMarks},
    {"one-key.mp4", 10, LongSource, "", "-g 1000 -c:a aac -b:a 32k", FarKeyMarks},
    // A key frame every 30 seconds: one picture after the second, the last
    // second before the third, and near the end.
    {"thirty-second-groups.ts",
     10,
     LongSource,
     "",
     "-g 300 -c:a mp2 -b:a 32k",
     {{"after a key frame", 301, 20}, {"before a key frame", 590, 10}, {"near the end", 930, 0}}},
    // Ogg seeks to the key frame before the mark, however far back it lies.
    {"one-key-theora-vorbis.ogg", 10, LongSource, "", "-c:v libtheora -q:v 5 -g 1000 -c:a libvorbis -b:a 32k",
     FarKeyMarks},
    {"thirty-second-groups-theora-opus.ogg", 10, LongSource, "", "-c:v libtheora -q:v 5 -g 300 -c:a libopus -b:a 24k",
     FarKeyMarks},
};

// Where a picture's bars' middles lie, in pixels from the left: the top
// bar's, then the bottom bar's.
using TBarPlace = std::pair<double, double>;

// Where the bars' middles lie in every picture of a file's first video
// stream.
std::vector<TBarPlace> BarPlaces(const std::string& file)
{
    const std::string grey =
        ShellOutput("ffmpeg -nostdin -v error -i \"" + file +
                    "\" -map 0:v:0 -vsync passthrough -vf scale=160:120,format=gray -f rawvideo - 2>/dev/null");
    constexpr size_t width = 160, height = 120, size = width * height;
    std::vector<TBarPlace> places;
    for (size_t at = 0; at + size <= grey.size(); at += size) {
        double weight[2] = {}, moment[2] = {};
        for (size_t i = 0; i < size; ++i) {
            const double light = std::max(0, static_cast<unsigned char>(grey[at + i]) - 64);
            const size_t half = i / width < height / 2 ? 0 : 1;
            weight[half] += light;
            moment[half] += light * static_cast<double>(i % width);
        }
        places.emplace_back(weight[0] > 0 ? moment[0] / weight[0] : -1, weight[1] > 0 ? moment[1] / weight[1] : -1);
    }
    return places;
}

// Which picture of the source each picture of `file` shows.
std::vector<int32_t> SourcePictures(const std::string& file, const std::vector<TBarPlace>& source)
{
    const auto distance = [](const TBarPlace& a, const TBarPlace& b) {
        return std::fabs(a.first - b.first) + std::fabs(a.second - b.second);
    };
    std::vector<int32_t> pictures;
    for (const TBarPlace& place : BarPlaces(file)) {
        int32_t nearest = 0;
        for (size_t i = 1; i < source.size(); ++i)
            if (distance(source[i], place) < distance(source[nearest], place))
                nearest = static_cast<int32_t>(i);
        pictures.push_back(nearest);
    }
    return pictures;
}

// The first audio stream of `file`, mixed to one channel of 8,000 samples a
// second.
std::vector<int16_t> Sound(const std::string& file)
{
    const std::string bytes =
        ShellOutput("ffmpeg -nostdin -v error -i \"" + file + "\" -map 0:a:0 -ac 1 -ar 8000 -f s16le - 2>/dev/null");
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

struct TSoundLag {
    double Seconds; // how much later `theirs` plays the same sound
    double Likeness; // the normalised correlation there, 1 for the same sound
};

// Where `theirs` plays the first half second of `ours`, looked for up to a
// tenth of a second either way. A lag at which less than half of that sound
// meets theirs does not count: a few samples are alike anywhere.
TSoundLag SoundLag(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs)
{
    constexpr int64_t rate = 8000, span = rate / 2, reach = rate / 10;
    const int64_t length = std::min<int64_t>(span, static_cast<int64_t>(ours.size()));
    TSoundLag best{0, -1};
    for (int64_t lag = -reach; lag <= reach; ++lag) {
        const int64_t from = std::max<int64_t>(0, -lag);
        const int64_t to = std::min(length, static_cast<int64_t>(theirs.size()) - lag);
        if (2 * (to - from) < length)
            continue;
        double product = 0, ourEnergy = 0, theirEnergy = 0;
        for (int64_t i = from; i < to; ++i) {
            const double a = ours[i], b = theirs[i + lag];
            product += a * b;
            ourEnergy += a * a;
            theirEnergy += b * b;
        }
        const double likeness = ourEnergy > 0 && theirEnergy > 0 ? product / std::sqrt(ourEnergy * theirEnergy) : 0;
        if (likeness > best.Likeness)
            best = {static_cast<double>(lag) / rate, likeness};
    }
    return best;
}

std::string Listed(const std::vector<int32_t>& pictures)
{
    std::string text;
    for (const int32_t picture : pictures)
        text += " " + std::to_string(picture);
    return text;
}

// The row of a clip of `source`, converted by profile `row`, from the
// picture `first` to the picture `end` of pictures `frameUs` long, marked as
// the preview marks them.
TCusOutputOptions MarkedRow(const std::string& source, const std::string& folder, int32_t row, int64_t frameUs,
                            int32_t first, int32_t end)
{
    TCusOutputOptions settings = ProbedRow(source, folder);
    settings.FormatIndex = row;
    settings.CutEnabled = settings.CutChecked = true;
    settings.ClipStart = first * frameUs;
    settings.ClipEnd = end * frameUs;
    settings.SeekOffset = SeekOffset(0, settings.ClipStart, settings.SourceVideoDelay);
    return settings;
}

// Runs the encoder's tasks to the end: each one's termination notice.
std::vector<TTerminateInfo> RunTasks(VIDArarozo& encoder)
{
    std::vector<TTerminateInfo> ends(static_cast<size_t>(encoder.GetTaskCount()));
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0)
            ends.at(info.TaskIndex) = info;
    };
    RunToEnd(encoder);
    return ends;
}

class ClipSeekTest : public ::testing::TestWithParam<TClipSource> {
protected:
    static void SetUpTestSuite() { LoadEngineLibraries(); }
};

TEST_P(ClipSeekTest, ClipsHoldThePicturesFromTheirStartMark)
{
    const TClipSource& clip = GetParam();
    const std::string source = MediaFolder + "clip-seek/" + clip.Name;
    const std::string codec = std::string(clip.Codec).find("-c:v") == std::string::npos ? H264 : "";
    Generate(source, NumberedPictures(clip.Rate, clip.Pictures) + clip.Filters + "\" " + codec + " " + clip.Codec);
    const std::vector<TBarPlace> sourcePlaces = BarPlaces(source);
    ASSERT_EQ(sourcePlaces.size(), static_cast<size_t>(clip.Pictures));
    const std::string folder = MediaFolder + "clip-seek/clips-" + clip.Name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    VIDArarozo encoder(nullptr);
    const TJobEnvironment environment = MachineJobEnvironment(encoder);
    const std::vector<TMark>& marks = clip.Marks;
    const int64_t frameUs = 1000000 / clip.Rate;
    std::vector<TCusOutputOptions> rows;
    for (const TMark& mark : marks) {
        const TCusOutputOptions settings = MarkedRow(source, folder, Mp4Row, frameUs, mark.First,
                                                     mark.Pictures ? mark.First + mark.Pictures : clip.Pictures);
        ASSERT_EQ(AddConversionTask(encoder, settings, environment), "") << mark.Name;
        rows.push_back(settings);
    }
    const std::vector<TTerminateInfo> ends = RunTasks(encoder);

    for (size_t task = 0; task < marks.size(); ++task) {
        SCOPED_TRACE(marks[task].Name);
        EXPECT_TRUE(ends[task].Finished && !ends[task].Exception) << ends[task].ExceptionMessage;
        TOutputOptions output;
        encoder.GetOutputOptions(static_cast<int32_t>(task), 0, output);
        const std::string tool = folder + "tool-" + std::to_string(task) + ".mp4";
        const std::string command = "ffmpeg -nostdin -v error -y -i \"" + source + "\"" +
            BuildInputOptions(rows[task]).Options + output.Options + " \"" + tool + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        const std::vector<int32_t> ours = SourcePictures(output.FileName, sourcePlaces);
        const std::vector<int32_t> theirs = SourcePictures(tool, sourcePlaces);
        ASSERT_FALSE(ours.empty()) << "no video stream";
        EXPECT_EQ(ours.front(), marks[task].First) << Listed(ours);
        EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(theirs.size()), 1.0);
        const size_t common = std::min(ours.size(), theirs.size());
        EXPECT_EQ(Listed({ours.begin(), ours.begin() + common}), Listed({theirs.begin(), theirs.begin() + common}));

        // A clip past the end of the sound has none.
        const std::vector<int16_t> ourSound = Sound(output.FileName);
        const std::vector<int16_t> theirSound = Sound(tool);
        ASSERT_EQ(ourSound.empty(), theirSound.empty());
        if (theirSound.empty())
            continue;
        const TSoundLag lag = SoundLag(ourSound, theirSound);
        EXPECT_GT(lag.Likeness, 0.8);
        EXPECT_LE(std::fabs(lag.Seconds), 0.04) << "likeness " << lag.Likeness;
    }
}

// A source's file name as a test's name.
std::string ClipTestName(std::string fileName)
{
    for (char& c : fileName)
        if (c == '.' || c == '-')
            c = '_';
    return fileName;
}

INSTANTIATE_TEST_SUITE_P(Sources, ClipSeekTest, ::testing::ValuesIn(ClipSources),
                         [](const ::testing::TestParamInfo<TClipSource>& clip) {
                             return ClipTestName(clip.param.Name);
                         });

// H.264 with periodic intra refresh, as cameras and streaming encoders write
// it: one key picture at the start, then a recovery point each refresh
// period (30 pictures), from which a decoder gives no picture until the
// refresh is complete. Clipped by three profiles from marks a few pictures
// past a recovery point, in three containers, each clip starts with the
// marked picture and goes on picture by picture; clips used to begin with a
// later picture, repeated to fill their start or simply late.
struct TRefreshSource {
    const char* Name;
    const char* Audio;
};

const TRefreshSource RefreshSources[] = {
    {"intra-refresh.ts", "-c:a mp2"},
    {"intra-refresh.flv", "-c:a aac"},
    {"intra-refresh.mp4", "-c:a aac"},
};

class IntraRefreshClipTest : public ::testing::TestWithParam<TRefreshSource> {
protected:
    static void SetUpTestSuite() { LoadEngineLibraries(); }
};

TEST_P(IntraRefreshClipTest, ClipsStartWithTheMarkedPicture)
{
    constexpr int32_t rate = 25;
    constexpr int32_t pictures = 8;
    constexpr int32_t marks[] = {34, 65};
    constexpr int32_t profiles[] = {Mp4Row, 1, 3}; // MP4, AVI, MKV
    const std::string name = GetParam().Name;
    const std::string source = MediaFolder + "clip-seek/" + name;
    Generate(source,
             NumberedPictures(rate, ShortSource) + "\" -c:v libx264 -x264-params intra-refresh=1:keyint=30 " +
                 GetParam().Audio);
    const std::vector<TBarPlace> sourcePlaces = BarPlaces(source);
    ASSERT_EQ(sourcePlaces.size(), static_cast<size_t>(ShortSource));
    const std::string folder = MediaFolder + "clip-seek/clips-" + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    VIDArarozo encoder(nullptr);
    const TJobEnvironment environment = MachineJobEnvironment(encoder);
    std::vector<std::pair<int32_t, int32_t>> tasks; // profile row, mark
    for (const int32_t row : profiles)
        for (const int32_t mark : marks) {
            const TCusOutputOptions settings = MarkedRow(source, folder, row, 1000000 / rate, mark, mark + pictures);
            ASSERT_EQ(AddConversionTask(encoder, settings, environment), "") << row << " " << mark;
            tasks.emplace_back(row, mark);
        }
    const std::vector<TTerminateInfo> ends = RunTasks(encoder);

    for (size_t task = 0; task < tasks.size(); ++task) {
        const auto& [row, mark] = tasks[task];
        SCOPED_TRACE(FormatTableEntry(row, ftDisplay) + ", from picture " + std::to_string(mark));
        EXPECT_TRUE(ends[task].Finished && !ends[task].Exception) << ends[task].ExceptionMessage;
        TOutputOptions output;
        encoder.GetOutputOptions(static_cast<int32_t>(task), 0, output);
        std::vector<int32_t> expected(pictures);
        std::iota(expected.begin(), expected.end(), mark);
        std::vector<int32_t> ours = SourcePictures(output.FileName, sourcePlaces);
        ours.resize(std::min<size_t>(ours.size(), pictures));
        EXPECT_EQ(Listed(ours), Listed(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, IntraRefreshClipTest, ::testing::ValuesIn(RefreshSources),
                         [](const ::testing::TestParamInfo<TRefreshSource>& source) {
                             return ClipTestName(source.param.Name);
                         });

} // namespace
