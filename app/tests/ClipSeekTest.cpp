// A clip starts with the picture at its start mark and holds every picture up
// to its end, whatever the container: the options the builder writes for the
// clip, run through the conversion encoder, give the pictures the ffmpeg tool
// gives for the same options when it decodes from the start. Its own input
// seek ("-ss" before the input) loses the pictures before the next key frame
// in transport and program streams whose video has B-frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "app/ClipTiming.h"
#include "app/ConversionTask.h"
#include "app/FormatTable.h"
#include "app/JobBuilder.h"

using namespace conversion_test;

namespace {

constexpr int32_t Mp4Row = 5;
constexpr int32_t SourceFrames = 75;

// Picture n of the sources holds a bright bar 8 pixels wide at x = 2n on a
// dark ground: where its middle lies names the picture, through any encoder.
std::string NumberedPictures(int32_t rate)
{
    const std::string seconds = std::to_string(SourceFrames / rate);
    return "-f lavfi -i color=black:size=160x120:rate=" + std::to_string(rate) + ":duration=" + seconds +
        " -f lavfi -i sine=duration=" + seconds +
        " -vf \"format=yuv420p,geq=lum='if(between(X,2*N,2*N+7),235,16)':cb=128:cr=128";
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
    const int32_t lastKey = (SourceFrames - 1) / keyInterval * keyInterval;
    return {{"at a key frame", 2 * keyInterval, 10},
            {"after a key frame", 2 * keyInterval + 1, 10},
            {"between key frames", 2 * keyInterval + keyInterval / 2, 10},
            {"in the last group", lastKey + 1, 0}};
}

struct TClipSource {
    const char* Name;
    int32_t Rate; // pictures per second
    const char* Filters; // after the numbering
    const char* Codec;
    std::vector<TMark> Marks;
};

const char* const H264 = "-c:v libx264 -bf 2 -x264-params b-adapt=0:scenecut=0";

// The program stream's pictures are large enough for each to start a pack of
// its own, and so to carry its time.
const TClipSource ClipSources[] = {
    {"bframes-h264.ts", 25, "", "-g 10 -c:a mp2", MarksFor(10)},
    {"bframes-mpeg2.mpg", 25, "", "-c:v mpeg2video -bf 2 -g 12 -b:v 3M -minrate 3M -maxrate 3M -bufsize 1M -c:a mp2",
     MarksFor(12)},
    {"bframes-h264.mp4", 25, "", "-g 10 -c:a aac", MarksFor(10)},
    {"bframes-h264.mkv", 25, "", "-g 10 -c:a aac", MarksFor(10)},
    // The sound starts half a second before the pictures.
    {"late-video.ts", 25, ",setpts=PTS+0.5/TB", "-g 10 -c:a mp2", MarksFor(10)},
    // Twelve seconds from the only key frame, further than a time stamp may
    // jump before the transcoder takes it for a discontinuity.
    {"long-group.ts", 5, "", "-g 75 -c:a mp2", {{"twelve seconds past the key frame", 60, 5}}},
};

// Where the bar's middle lies in every picture of a file's first video
// stream, in pixels from the left.
std::vector<double> BarPlaces(const std::string& file)
{
    const std::string grey =
        ShellOutput("ffmpeg -nostdin -v error -i \"" + file +
                    "\" -map 0:v:0 -vsync passthrough -vf scale=160:120,format=gray -f rawvideo - 2>/dev/null");
    constexpr size_t width = 160, size = width * 120;
    std::vector<double> places;
    for (size_t at = 0; at + size <= grey.size(); at += size) {
        double weight = 0, moment = 0;
        for (size_t i = 0; i < size; ++i) {
            const double light = std::max(0, static_cast<unsigned char>(grey[at + i]) - 64);
            weight += light;
            moment += light * static_cast<double>(i % width);
        }
        places.push_back(weight > 0 ? moment / weight : -1);
    }
    return places;
}

// Which picture of the source each picture of `file` shows.
std::vector<int32_t> SourcePictures(const std::string& file, const std::vector<double>& source)
{
    std::vector<int32_t> pictures;
    for (const double place : BarPlaces(file)) {
        int32_t nearest = 0;
        for (size_t i = 1; i < source.size(); ++i)
            if (std::fabs(source[i] - place) < std::fabs(source[nearest] - place))
                nearest = static_cast<int32_t>(i);
        pictures.push_back(nearest);
    }
    return pictures;
}

std::string Listed(const std::vector<int32_t>& pictures)
{
    std::string text;
    for (const int32_t picture : pictures)
        text += " " + std::to_string(picture);
    return text;
}

class ClipSeekTest : public ::testing::TestWithParam<TClipSource> {
protected:
    static void SetUpTestSuite() { LoadEngineLibraries(); }
};

TEST_P(ClipSeekTest, ClipsHoldThePicturesFromTheirStartMark)
{
    const TClipSource& clip = GetParam();
    const std::string source = MediaFolder + clip.Name;
    const std::string codec = std::string(clip.Codec).find("-c:v") == std::string::npos ? H264 : "";
    Generate(source, NumberedPictures(clip.Rate) + clip.Filters + "\" " + codec + " " + clip.Codec);
    const std::vector<double> sourcePlaces = BarPlaces(source);
    ASSERT_EQ(sourcePlaces.size(), static_cast<size_t>(SourceFrames));
    const std::string folder = MediaFolder + "clips-" + clip.Name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    VIDArarozo encoder(nullptr);
    const TJobEnvironment environment = MachineJobEnvironment(encoder);
    const std::vector<TMark>& marks = clip.Marks;
    const int64_t frameUs = 1000000 / clip.Rate;
    std::vector<TCusOutputOptions> rows;
    for (const TMark& mark : marks) {
        TCusOutputOptions settings = ProbedRow(source, folder);
        settings.FormatIndex = Mp4Row;
        settings.CutEnabled = settings.CutChecked = true;
        settings.ClipStart = mark.First * frameUs;
        settings.ClipEnd = (mark.Pictures ? mark.First + mark.Pictures : SourceFrames) * frameUs;
        settings.SeekOffset = SeekOffset(0, settings.ClipStart, settings.SourceVideoDelay);
        ASSERT_EQ(AddConversionTask(encoder, settings, environment), "") << mark.Name;
        rows.push_back(settings);
    }
    std::vector<TTerminateInfo> ends(marks.size());
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0)
            ends.at(info.TaskIndex) = info;
    };
    RunToEnd(encoder);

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
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ClipSeekTest, ::testing::ValuesIn(ClipSources),
                         [](const ::testing::TestParamInfo<TClipSource>& clip) {
                             std::string name = clip.param.Name;
                             for (char& c : name)
                                 if (c == '.' || c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
