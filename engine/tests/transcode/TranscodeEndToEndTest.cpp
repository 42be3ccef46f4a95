// Conversions through the encoder component as the converter application
// drives it, checked with ffprobe and the ffmpeg tool as oracles.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/FFEncode.h"
#include "engine/FFLog.h"
#include "engine/FFUtils.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFilterStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/FFLoad.h"
#include "engine/tests/transcode/DamagedMedia.h"
#include "platform/core/Files.h"
#include "platform/core/MainThread.h"
#include "platform/core/Strings.h"
#include "testing/Commands.h"
#include "testing/FileSizeLimit.h"
#include "testing/Files.h"
#include "testing/MediaOracle.h"
#include "testing/ProcessEnd.h"
#include "testing/TransportStreamCuts.h"

namespace {

using media_oracle::DecodedFrames;
using media_oracle::Generate;
using media_oracle::HeldSeconds;
using media_oracle::PacketPlaces;
using media_oracle::ProbeValues;
using media_oracle::TPacketPlace;

const std::string MediaFolder = std::string(TEST_BINARY_DIR) + "/transcode-media/";
const std::string Clip = MediaFolder + "clip.avi"; // 640x480, 25 fps, stereo 44.1 kHz, 2 s
const std::string LongClip = MediaFolder + "long.avi"; // the same, 20 s
const std::string Watermark = MediaFolder + "mark.png"; // 32x32 pure red
const std::string Segments[] = {MediaFolder + "segment-1.avi", MediaFolder + "segment-2.avi",
                                MediaFolder + "segment-3.avi"}; // 1 s each, 640x480, 25 fps, stereo
const std::string Subtitled = MediaFolder + "subtitled.mkv"; // the clip with two SubRip cues
const std::string H264Mp4 = MediaFolder + "h264.mp4"; // 2 s of H.264 at 25 fps in a fine time base
const std::string StereoMp3 = MediaFolder + "stereo.mp3"; // the same tone on both channels, 2 s
const std::string Steps = MediaFolder + "steps.mp4"; // 6 s, mono; second n sounds at 300 + 100 n Hz
const std::string Phone = MediaFolder + "phone.mp4"; // h264.mp4 stored sideways: shown turned a quarter clockwise
const std::string SharpSurround = MediaFolder + "sharp-5.1.wav"; // 0.5 s of noise bursts, AC-3 fails on them at 64k
constexpr double ClipSeconds = 2.0;
constexpr double FrameSeconds = 0.04;

void GenerateMedia()
{
    const auto clip = [](double seconds) {
        const std::string d = std::to_string(seconds);
        return "-f lavfi -i testsrc=size=640x480:rate=25:duration=" + d +
            " -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=" + d +
            "\" -ac 2 -c:v mpeg4 -q:v 3 -c:a pcm_s16le";
    };
    Generate(Clip, clip(ClipSeconds));
    Generate(LongClip, clip(20));
    Generate(Watermark, "-f lavfi -i color=c=red:size=32x32 -frames:v 1");
    for (int i = 0; i < 3; ++i)
        Generate(Segments[i],
                 "-f lavfi -i testsrc=size=640x480:rate=25:duration=1:decimals=" + std::to_string(i) +
                     " -f lavfi -i \"sine=frequency=" + std::to_string(300 + 100 * i) +
                     ":sample_rate=44100:duration=1\" -ac 2 -c:v mpeg4 -q:v 3 -c:a pcm_s16le");
    if (access(Subtitled.c_str(), F_OK) != 0) {
        const std::string cues = MediaFolder + "cues-" + std::to_string(getpid()) + ".srt";
        std::FILE* file = std::fopen(cues.c_str(), "w");
        std::fputs("1\n00:00:00,500 --> 00:00:01,000\nFirst\n\n2\n00:00:01,200 --> 00:00:01,800\nSecond\n\n", file);
        std::fclose(file);
        Generate(Subtitled, "-i \"" + Clip + "\" -i \"" + cues + "\" -map 0 -map 1 -c copy -c:s srt");
        std::remove(cues.c_str());
    }
    Generate(H264Mp4, "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -c:v libx264");
    Generate(StereoMp3, "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 -c:a libmp3lame");
    Generate(Steps,
             "-f lavfi -i testsrc=size=320x240:rate=25:duration=6 -f lavfi -i "
             "\"aevalsrc='sin(2*PI*(300+100*floor(t))*t)':s=44100:d=6\" -c:v libx264 -c:a aac");
    media_oracle::GenerateWithMatrix(H264Mp4, Phone, 0, 1, -1, 0);
    std::string bursts;
    for (int channel = 0; channel < 6; ++channel)
        bursts += (channel ? "|" : "") + Format("(random(%d)*2-1)*lt(mod(n+%d,768),384)", channel, 256 * channel);
    Generate(SharpSurround, "-f lavfi -i \"aevalsrc='" + bursts + "':s=48000:d=0.5:c=5.1\"");
}

// The ffmpeg tool's output for the same options: the oracle for lengths.
// Given the engine's options, it runs its decoders, filters and encoders on
// the engine's threads: the count the options name, else one reckoned from
// the processors this process may use, which the tool inherits.
std::string ToolOutput(const std::string& input, const std::string& options, const std::string& output,
                       const std::string& inputOptions = "")
{
    const std::string command =
        "ffmpeg -nostdin -v error -y " + inputOptions + " -i \"" + input + "\" " + options + " \"" + output + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return output;
}

// "key=value" lines of ffprobe's flat output for one stream kind ("v:0", "a:0") or the format.
std::map<std::string, std::string> Probe(const std::string& file, const std::string& streams)
{
    return ProbeValues(file,
                       "-select_streams " + streams +
                           " -show_entries stream=codec_name,width,height,avg_frame_rate,channels,sample_rate,"
                           "duration -of default=nw=1");
}

struct TRunResult {
    TTerminateInfo Task;
    std::vector<TProgressInfo> Reports;
};

class TranscodeEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(FFLoader.LoadLibraries(AllLibraries)) << FFLoader.LastErrorText();
        GenerateMedia();
    }

    // One task from AddTask to the final notice; OnReport may steer the run.
    TRunResult Convert(const std::string& input, const std::string& inputOptions, const std::string& output,
                       const std::string& outputOptions,
                       const std::function<void(VIDArarozo&, const TProgressInfo&)>& onReport = nullptr,
                       const std::function<void(VIDArarozo&, TOutputOptions&)>& prepare = nullptr)
    {
        std::remove(output.c_str());
        VIDArarozo encoder(nullptr);
        TInputOptions in;
        InitInputOptions(in);
        in.Options = inputOptions;
        TOutputOptions out;
        InitOutputOptions(out);
        out.Options = outputOptions;
        if (prepare)
            prepare(encoder, out);
        TRunResult result;
        const int32_t task = encoder.AddTask(input, &in);
        EXPECT_GE(task, 0) << encoder.LastErrorText;
        if (task < 0)
            return result;
        const int32_t set = encoder.SetOutput(task, output, &out);
        EXPECT_GE(set, 0) << encoder.LastErrorText;
        if (set < 0)
            return result;
        bool allDone = false;
        encoder.OnProgress = [&](TObject*, PProgressInfo info) {
            result.Reports.push_back(*info);
            if (onReport)
                onReport(encoder, *info);
        };
        encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
            if (info.TaskIndex < 0)
                allDone = true;
            else
                result.Task = info;
        };
        encoder.StartTask(1);
        while (!allDone)
            CheckSynchronize(20);
        return result;
    }

    static std::string Out(const std::string& name) { return MediaFolder + name; }
};

struct TProfile {
    const char* name;
    const char* extension;
    const char* options;
    const char* videoCodec; // nullptr: no video stream
    const char* audioCodec;
    const char* channels = "2";
    const char* sampleRate = "44100";
    const char* frameSize = "640x480";
    const char* frameRate = "25/1";
};

const char* const Common = " -b:a 128k -b:v 947k -ar 44100 -r 25";

// Every profile of the application, with the channel count a user may ask
// for: the source is stereo, so "-ac 1" must reach the encoder.
const TProfile ApplicationProfiles[] = {
    {"mp4", "mp4", " -ac 1", "h264", "aac", "1"},
    {"avi", "avi", " -c:v libxvid -vf \"scale=640:480\" -threads 2 -sn", "mpeg4", "mp3"},
    {"mpg", "mpg", " -c:v mpeg1video -vf \"scale=640:480\" -threads 2 -sn -ac 1", "mpeg1video", "mp2", "1"},
    {"wmv", "wmv", " -c:v wmv2 -vf \"scale=640:480\" -threads 2 -sn", "wmv2", "wmav2"},
    {"flv", "flv", " -ac 1", "h264", "mp3", "1"},
    {"mkv", "mkv", "", "h264", nullptr},
    {"mov", "mov", "", "h264", "aac"},
    {"psp", "mp4", " -f psp", "h264", "aac"},
    // Debian's libraries have no AMR encoder: the user's other 3GP choice, AAC.
    {"3gp", "3gp", " -c:v h263 -s 176x144 -r 15 -b:v 400k -c:a aac -b:a 12.2k -ar 8000 -ac 1 -threads 2 -sn", "h263",
     "aac", "1", "8000", "176x144", "15/1"},
    {"aac", "aac", " -b:a 128k -vn -ar 44100 -sn -ac 1", nullptr, "aac", "1"},
    {"ac3", "ac3", " -b:a 128k -vn -ar 44100 -sn", nullptr, "ac3"},
    {"mp3", "mp3", " -b:a 128k -vn -ar 44100 -sn -ac 1", nullptr, "mp3", "1"},
    {"wav", "wav", " -b:a 128k -vn -ar 44100 -sn -ac 1", nullptr, "pcm_s16le", "1"},
    {"wma", "wma", " -b:a 128k -vn -ar 44100 -sn", nullptr, "wmav2"},
};

class ApplicationProfileTest : public TranscodeEndToEndTest, public ::testing::WithParamInterface<TProfile> {};

TEST_P(ApplicationProfileTest, ConvertsAsTheToolDoes)
{
    const TProfile& p = GetParam();
    const std::string h264 = std::string(Common) + " -c:v libx264 -vf \"scale=640:480\" -threads 2 -sn";
    const std::string options = p.videoCodec && std::string(p.options).find("-c:v") == std::string::npos
        ? h264 + p.options
        : (p.videoCodec ? std::string(Common) + p.options : std::string(p.options));
    const std::string output = Out(std::string("profile-") + p.name + "." + p.extension);
    const std::string tool = ToolOutput(Clip, options, Out(std::string("tool-") + p.name + "." + p.extension));
    const TRunResult run = Convert(Clip, "", output, options);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    ASSERT_FALSE(run.Task.Exception) << run.Task.ExceptionMessage;
    if (p.videoCodec) {
        auto video = Probe(output, "v:0");
        EXPECT_EQ(video["codec_name"], p.videoCodec);
        EXPECT_EQ(video["width"] + "x" + video["height"], p.frameSize);
        EXPECT_EQ(video["avg_frame_rate"], p.frameRate);
        EXPECT_NEAR(HeldSeconds(output, "v:0"), HeldSeconds(tool, "v:0"), FrameSeconds);
    } else {
        EXPECT_TRUE(Probe(output, "v")["codec_name"].empty());
    }
    auto audio = Probe(output, "a:0");
    if (p.audioCodec) {
        EXPECT_EQ(audio["codec_name"], p.audioCodec);
    }
    EXPECT_EQ(audio["channels"], p.channels);
    EXPECT_EQ(audio["sample_rate"], p.sampleRate);
    EXPECT_EQ(audio["channels"], Probe(tool, "a:0")["channels"]);
    EXPECT_NEAR(HeldSeconds(output, "a:0"), HeldSeconds(tool, "a:0"), FrameSeconds);
}

INSTANTIATE_TEST_SUITE_P(Every, ApplicationProfileTest, ::testing::ValuesIn(ApplicationProfiles),
                         [](const ::testing::TestParamInfo<TProfile>& profile) {
                             return std::string(profile.param.name);
                         });

// A mono source becomes stereo on request; a count that no layout or
// encoder can take fails the task instead of writing something else.
TEST_F(TranscodeEndToEndTest, ChannelCountReachesTheEncoder)
{
    for (const char* extension : {"mp3", "wav"}) {
        SCOPED_TRACE(extension);
        const std::string output = Out(std::string("stereo-from-mono.") + extension);
        const TRunResult run = Convert(Steps, "", output, " -vn -ar 44100 -ac 2");
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        EXPECT_EQ(Probe(output, "a:0")["channels"], "2");
    }
    for (const char* count : {"3", "9"}) {
        SCOPED_TRACE(count);
        const TRunResult run = Convert(Steps, "", Out("impossible-count.mp3"), std::string(" -vn -ac ") + count);
        EXPECT_TRUE(run.Task.Exception);
        EXPECT_FALSE(run.Task.Finished);
    }
}

// What the encoder `encoder` told the ffmpeg tool on this machine as it refused to convert `source`
// with `options`: the text of its last "[encoder @ …]" line.
std::string ToolsEncoderReason(const std::string& source, const std::string& options, const std::string& output,
                               const std::string& encoder)
{
    const std::string said =
        ShellOutput("ffmpeg -nostdin -v error -y -i \"" + source + "\"" + options + " \"" + output + "\" 2>&1");
    std::string reason;
    for (const std::string& line : SplitString(said, '\n'))
        if (line.starts_with("[" + encoder + " @ "))
            reason = line.substr(line.find("] ") + 2);
    return reason;
}

// The task's error is the refusing encoder's own reason, the one the ffmpeg
// tool hears from it, where the code alone ("Invalid argument") would read as
// a fault of the source, whether it refuses to open or fails on a frame.
TEST_F(TranscodeEndToEndTest, ARefusingEncoderNamesTheCause)
{
    const std::string opening = "Error while opening encoder for output stream #0:0 ";
    const struct {
        const std::string& Source;
        const char* Extension;
        const char* Options;
        const char* Encoder;
        std::string Error; // before the encoder's reason
    } cases[] = {
        {Clip, "mp2", " -vn -ac 6 -c:a mp2", "mp2", opening + "(mp2): "},
        {Clip, "mp2", " -vn -b:a 100k -c:a mp2", "mp2", opening + "(mp2): "},
        {Clip, "wma", " -vn -ac 6 -c:a wmav2", "wmav2", opening + "(wmav2): "},
        {Clip, "mka", " -vn -ac 6 -b:a 64k -c:a libvorbis", "libvorbis", opening + "(libvorbis): "},
        {SharpSurround, "ac3", " -b:a 64k -c:a ac3", "ac3", "Audio encoding failed (avcodec_encode_audio2): "},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.Options);
        const std::string output = Out(std::string("refused.") + refusal.Extension);
        const std::string reason = ToolsEncoderReason(refusal.Source, refusal.Options, output, refusal.Encoder);
        ASSERT_FALSE(reason.empty()) << "the tool's encoder gives no reason";
        const TRunResult run = Convert(refusal.Source, "", output, refusal.Options);
        EXPECT_FALSE(run.Task.Finished);
        EXPECT_EQ(run.Task.ExceptionMessage, refusal.Error + reason);
    }
}

TEST_F(TranscodeEndToEndTest, ClipWithStartAndLength)
{
    const std::string output = Out("clip-ss-t.mp4");
    const TRunResult run = Convert(Clip, "-ss 0.5", output, std::string(Common) + " -c:v libx264 -t 1 -sn");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    auto video = Probe(output, "v:0");
    EXPECT_NEAR(std::atof(video["duration"].c_str()), 1.0, FrameSeconds * 1.5);
    EXPECT_NEAR(std::atof(Probe(output, "a:0")["duration"].c_str()), 1.0, FrameSeconds * 1.5);
}

// The tone of the first audio from 0.05 s to 0.45 s, in Hz, by its zero crossings.
double FirstTone(const std::string& file)
{
    const std::string raw =
        ShellOutput("ffmpeg -nostdin -v error -i \"" + file + "\" -map 0:a:0 -ac 1 -ar 44100 -f f32le - 2>/dev/null");
    const size_t from = 2205, to = 19845;
    if (raw.size() < to * sizeof(float))
        return 0;
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings / 2.0 / 0.4;
}

double FirstVideoTime(const std::string& file)
{
    return std::atof(
        ShellOutput("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -read_intervals %+#1 "
                    "-of csv=p=0 \"" +
                    file + "\" 2>/dev/null")
            .c_str());
}

struct TClipStartCase {
    const char* extension;
    const char* options;
};

// An input "-ss" starts every container at the start, to the sample, and
// "-t" counts from there, as the tool's accurate seek does.
const TClipStartCase ClipStartCases[] = {
    {"mp3", " -b:a 128k -vn -ar 44100 -sn"},
    {"wav", " -vn -ar 44100 -sn"},
    {"mkv", " -c:v libx264 -c:a aac -sn"},
    {"avi", " -c:v libxvid -c:a libmp3lame -sn"},
    {"flv", " -c:v libx264 -c:a libmp3lame -ar 44100 -sn"},
};

class ClipStartTest : public TranscodeEndToEndTest, public ::testing::WithParamInterface<TClipStartCase> {};

TEST_P(ClipStartTest, DropsWhatLiesBeforeIt)
{
    const TClipStartCase& c = GetParam();
    const std::string options = std::string(c.options) + " -t 1";
    const std::string output = Out(std::string("start-2.") + c.extension);
    const std::string tool = Out(std::string("tool-start-2.") + c.extension);
    const std::string command =
        "ffmpeg -nostdin -v error -y -ss 2 -i \"" + Steps + "\"" + options + " \"" + tool + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const TRunResult run = Convert(Steps, "-ss 2", output, options);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_NEAR(FirstTone(output), 500, 10);
    EXPECT_NEAR(FirstTone(output), FirstTone(tool), 5);
    EXPECT_NEAR(HeldSeconds(output, "a:0"), HeldSeconds(tool, "a:0"), FrameSeconds);
    if (std::string(c.options).find("-vn") == std::string::npos) {
        EXPECT_NEAR(HeldSeconds(output, "v:0"), HeldSeconds(tool, "v:0"), FrameSeconds);
        EXPECT_NEAR(FirstVideoTime(output), FirstVideoTime(tool), FrameSeconds / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, ClipStartTest, ::testing::ValuesIn(ClipStartCases),
                         [](const ::testing::TestParamInfo<TClipStartCase>& container) {
                             return std::string(container.param.extension);
                         });

// A start beyond the end gives an output without frames and says so honestly.
TEST_F(TranscodeEndToEndTest, ClipStartBeyondTheEndWritesNothing)
{
    const std::string output = Out("start-60.mp4");
    const TRunResult run = Convert(Clip, "-ss 60", output, std::string(Common) + " -c:v libx264 -sn");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_FALSE(run.Task.Exception);
    const std::string packets =
        ShellOutput("ffprobe -v error -show_entries packet=pts -of csv=p=0 \"" + output + "\" 2>/dev/null");
    EXPECT_EQ(packets, "");
}

// An encoder with a fixed set of rates gets the nearest rate it holds, asked
// for or not: MPEG-1 lists 15 but holds it only at the "unofficial"
// strictness, and MPEG-2 holds it. "force_fps" keeps the asked rate, which
// the encoder may refuse.
TEST_F(TranscodeEndToEndTest, AnEncoderWithFixedRatesGetsTheNearestItHolds)
{
    const struct {
        const char* Options;
        const char* Rate; // "": the task fails
    } cases[] = {
        {" -c:v mpeg1video -r 20", "24000/1001"}, {" -c:v mpeg1video -r 15", "24000/1001"},
        {" -c:v mpeg1video -r 12", "24000/1001"}, {" -c:v mpeg1video -r 15 -strict unofficial", "15/1"},
        {" -c:v mpeg2video -r 15", "15/1"},       {" -c:v mpeg1video -r 15 -force_fps", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        const std::string output = Out("fixed-rates.mpg");
        const TRunResult run = Convert(Clip, "", output, std::string(" -an -sn") + c.Options);
        EXPECT_EQ(run.Task.Finished, *c.Rate != 0) << run.Task.ExceptionMessage;
        if (!run.Task.Finished)
            continue;
        EXPECT_EQ(Probe(output, "v:0")["avg_frame_rate"], c.Rate);
        // Within the two pictures the tool's frame-rate conversion adds at 15 a second.
        EXPECT_NEAR(HeldSeconds(output, "v:0"), ClipSeconds, 0.15);
    }
}

// A transport stream whose audio starts a second before its video: without
// the audio the output starts at the video's first picture, as the tool's does.
TEST_F(TranscodeEndToEndTest, StartTimeComesFromTheStreamsInUse)
{
    const std::string source = Out("late-video.ts");
    Generate(source,
             "-f lavfi -i testsrc=size=160x120:duration=2:rate=25 -f lavfi -i sine=duration=3 "
             "-filter_complex \"[0:v]setpts=PTS+1/TB[v]\" -map \"[v]\" -map 1:a -c:v mpeg2video -c:a mp2");
    const std::string options = " -an -sn -c:v mpeg4";
    const std::string output = Out("late-video.nut");
    const std::string tool = ToolOutput(source, options, Out("tool-late-video.nut"));
    const TRunResult run = Convert(source, "", output, options);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_NEAR(FirstVideoTime(output), 0, 0.001);
    EXPECT_NEAR(FirstVideoTime(output), FirstVideoTime(tool), 0.001);
}

// NUT declares 63-bit timestamps. Taking a wrap of 2^63 off the first one
// once left every packet without a time, and the output without video.
TEST_F(TranscodeEndToEndTest, NutSourcesGiveEveryPicture)
{
    for (const std::string codec : {"rawvideo", "ffv1"}) {
        SCOPED_TRACE(codec);
        const std::string source = Out("source-" + codec + ".nut");
        Generate(source, "-f lavfi -i testsrc=size=160x120:rate=10:duration=2 -c:v " + codec);
        const std::string output = Out("from-" + codec + ".mp4");
        const TRunResult run = Convert(source, "", output, " -c:v mpeg4");
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        auto video = ProbeValues(output,
                                 "-select_streams v:0 -count_frames -show_entries "
                                 "stream=nb_read_frames,duration -of default=nw=1");
        EXPECT_EQ(video["nb_read_frames"], "20");
        EXPECT_NEAR(std::atof(video["duration"].c_str()), 2.0, 0.001);
    }
}

// The output's -ss and -t cut audio to the sample and video to the frame,
// as the tool's do: stopping at a whole audio frame past the end once made
// a cut at 1 s last 1.019 s.
TEST_F(TranscodeEndToEndTest, OutputCutsEndWhereTheToolsEnd)
{
    for (const std::string cut : {" -t 1", " -ss 0.5 -t 1", " -ss 0.37"}) {
        SCOPED_TRACE(cut);
        const std::string options = " -c:v mpeg4 -c:a aac" + cut;
        const std::string output = Out("cut.mp4");
        const std::string tool = ToolOutput(Clip, options, Out("tool-cut.mp4"));
        const TRunResult run = Convert(Clip, "", output, options);
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        EXPECT_NEAR(HeldSeconds(output, "a:0"), HeldSeconds(tool, "a:0"), 0.0001);
        EXPECT_NEAR(HeldSeconds(output, "v:0"), HeldSeconds(tool, "v:0"), 0.0001);
    }
}

// The first picture as yuv420p bytes, through the ffmpeg tool and its filter.
std::string FirstPicture(const std::string& file, const std::string& filter)
{
    return ShellOutput("ffmpeg -nostdin -v error -i \"" + file + "\" " + filter +
                       " -frames:v 1 -pix_fmt yuv420p -f rawvideo - 2>/dev/null");
}

// Its luma plane (width x height samples).
std::vector<uint8_t> FirstLuma(const std::string& file, const std::string& filter, size_t samples)
{
    const std::string text = FirstPicture(file, filter);
    return std::vector<uint8_t>(text.begin(), text.begin() + std::min(samples, text.size()));
}

// Quarter turns give the tool's exact turns, chroma included.
TEST_F(TranscodeEndToEndTest, NativeRotateQuarterTurnsMatchTheToolsTurns)
{
    const std::string plain = Out("rotate-plain.nut");
    const std::string lossless = " -an -sn -c:v rawvideo -pix_fmt yuv420p -vf ";
    ASSERT_TRUE(Convert(Clip, "", plain, lossless + "\"scale=320:240\"").Task.Finished);
    const struct {
        int angle;
        const char* toolFilter;
        const char *width, *height;
    } cases[] = {{90, "transpose=clock", "240", "320"},
                 {180, "hflip,vflip", "320", "240"},
                 {-90, "transpose=cclock", "240", "320"}};
    for (const auto& c : cases) {
        const std::string rotated = Out("rotate-" + std::to_string(c.angle) + ".nut");
        const TRunResult run =
            Convert(Clip, "", rotated, lossless + "\"scale=320:240,nativerotate=" + std::to_string(c.angle) + "\"");
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        auto video = Probe(rotated, "v:0");
        EXPECT_EQ(video["width"], c.width) << c.angle;
        EXPECT_EQ(video["height"], c.height) << c.angle;
        const std::string ours = FirstPicture(rotated, "");
        EXPECT_EQ(ours.size(), 320u * 240u * 3 / 2) << c.angle;
        EXPECT_TRUE(ours == FirstPicture(plain, std::string("-vf ") + c.toolFilter)) << c.angle;
    }
}

// The display rotation of a stream's side data, as ffprobe reports it; empty without one.
std::string DisplayRotation(const std::string& file)
{
    return ProbeValues(file,
                       "-select_streams v:0 -show_entries stream_side_data=rotation -of default=nw=1")["rotation"];
}

// A phone clip re-encoded is turned upright before the user's filters, as
// the tool does, and carries no matrix; copied, it keeps its matrix.
TEST_F(TranscodeEndToEndTest, PhoneClipsComeOutUpright)
{
    ASSERT_EQ(DisplayRotation(Phone), "-90");
    // Only the upright 240x320 picture is tall enough for this crop.
    const std::string crop = "crop=200:300:0:0";
    const std::string raw = Out("phone-upright.nut");
    TRunResult run = Convert(Phone, "", raw, " -an -c:v rawvideo -pix_fmt yuv420p -vf " + crop);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_EQ(Probe(raw, "v:0")["width"], "200");
    EXPECT_EQ(Probe(raw, "v:0")["height"], "300");
    const std::string ours = FirstPicture(raw, "");
    EXPECT_EQ(ours.size(), 200u * 300u * 3 / 2);
    EXPECT_TRUE(ours == FirstPicture(Phone, "-vf " + crop));

    const std::string encoded = Out("phone-upright.mp4");
    run = Convert(Phone, "", encoded, " -an -c:v libx264");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_EQ(Probe(encoded, "v:0")["width"], "240");
    EXPECT_EQ(Probe(encoded, "v:0")["height"], "320");
    EXPECT_EQ(DisplayRotation(encoded), "");

    const std::string copied = Out("phone-copy.mp4");
    run = Convert(Phone, "", copied, " -c copy");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_EQ(Probe(copied, "v:0")["width"], "320");
    EXPECT_EQ(DisplayRotation(copied), "-90");
}

TEST_F(TranscodeEndToEndTest, RotationInsideAWatermarkGraphFailsClearly)
{
    const TRunResult run = Convert(Clip, "", Out("rotate-complex.mp4"),
                                   " -an -c:v libx264 -vf \"movie=" + Watermark +
                                       " [watermark]; [in] [watermark] overlay=8:8, nativerotate=90 [out]\"");
    EXPECT_TRUE(run.Task.Exception);
    EXPECT_FALSE(run.Task.Finished);
}

TEST_F(TranscodeEndToEndTest, WatermarkOverlay)
{
    const std::string output = Out("watermark.nut");
    const TRunResult run = Convert(Clip, "", output,
                                   " -an -c:v rawvideo -pix_fmt yuv420p -vf \"movie=" + Watermark +
                                       " [watermark]; [in] [watermark] overlay=8:8 [out]\"");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    const std::vector<uint8_t> luma = FirstLuma(output, "", 640 * 480);
    ASSERT_EQ(luma.size(), 640u * 480u);
    // Pure red has a luma of about 81 in limited range; the test pattern around it differs.
    EXPECT_NEAR(luma[20 * 640 + 20], 81, 3);
    EXPECT_NEAR(luma[39 * 640 + 39], 81, 3);
}

TEST_F(TranscodeEndToEndTest, ProgressReportsEndWithTheLastSegment)
{
    const TRunResult run = Convert(Clip, "", Out("progress.mp4"), std::string(Common) + " -c:v libx264 -sn");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    ASSERT_FALSE(run.Reports.empty());
    const TProgressInfo& last = run.Reports.back();
    EXPECT_EQ(last.SegmentIndex, -1);
    for (size_t i = 0; i + 1 < run.Reports.size(); ++i)
        EXPECT_EQ(run.Reports[i].SegmentIndex, 0);
    EXPECT_EQ(last.FrameNumber, 50);
    EXPECT_EQ(last.Duration, 2000000);
    EXPECT_NEAR(static_cast<double>(last.CurrentTime), 2e6, 1e5);
    EXPECT_GT(last.TotalSize, 0);
    EXPECT_GT(last.BitRate, 0);

    const TRunResult audioOnly = Convert(Clip, "", Out("progress.mp3"), " -b:a 128k -vn -ar 44100 -sn");
    ASSERT_FALSE(audioOnly.Reports.empty());
    EXPECT_EQ(audioOnly.Reports.back().FrameNumber, -1);
    EXPECT_EQ(audioOnly.Reports.back().Fps, -1);
    EXPECT_GT(audioOnly.Reports.back().CurrentTime, 1900000);

    // libx264 marks its delayed packets with a quality of -1: a signed value.
    const TRunResult videoOnly = Convert(Clip, "", Out("progress-video.mp4"), " -an -c:v libx264 -sn");
    ASSERT_FALSE(videoOnly.Reports.empty());
    for (const TProgressInfo& report : videoOnly.Reports) {
        EXPECT_GE(report.Quality, -1);
        EXPECT_LE(report.Quality, 69);
    }
}

// "-deinterlace" blends the fields of every decoded picture before the
// filters: the combing of a moving interlaced pattern goes.
TEST_F(TranscodeEndToEndTest, DeinterlaceOptionBlendsTheFields)
{
    const std::string source = Out("interlaced.mpg");
    Generate(source,
             "-f lavfi -i testsrc=size=160x120:rate=50:duration=1 -vf "
             "\"tinterlace=interleave_top,fieldorder=tff\" -c:v mpeg2video -flags +ildct+ilme -q:v 2");
    const std::string lossless = " -an -sn -c:v rawvideo -pix_fmt yuv420p";
    const std::string plain = Out("interlaced-plain.nut"), blended = Out("interlaced-blended.nut");
    ASSERT_TRUE(Convert(source, "", plain, lossless).Task.Finished);
    const TRunResult run = Convert(source, "", blended, lossless + " -deinterlace");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    // Combing: how much odd lines differ from the even lines around them.
    const auto combing = [](const std::vector<uint8_t>& luma) {
        long long sum = 0;
        for (int y = 1; y + 1 < 120; y += 2)
            for (int x = 0; x < 160; ++x)
                sum += std::abs(2 * luma[y * 160 + x] - luma[(y - 1) * 160 + x] - luma[(y + 1) * 160 + x]);
        return sum;
    };
    const std::vector<uint8_t> before = FirstLuma(plain, "", 160 * 120), after = FirstLuma(blended, "", 160 * 120);
    ASSERT_EQ(before.size(), 160u * 120u);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(before, after);
    EXPECT_LT(combing(after), combing(before) / 2);
}

// Every picture's luma, one after another, via the ffmpeg tool.
std::string AllLuma(const std::string& file)
{
    return ShellOutput("ffmpeg -nostdin -v error -i \"" + file +
                       "\" -map 0:v:0 -f rawvideo -pix_fmt gray - 2>/dev/null");
}

// Bitmap subtitles bound to a video pad are drawn on a canvas and overlaid
// as the tool does: the same pictures, the subtitles shown in their times.
TEST_F(TranscodeEndToEndTest, BitmapSubtitlesBurnedInLikeTheTool)
{
    const std::string subtitles = Out("dvdsub.mkv"), source = Out("dvdsub-video.mkv");
    if (access(source.c_str(), F_OK) != 0) {
        const std::string maker = std::string(SUBTITLE_MAKER) + " \"" + subtitles + "\" 320 240";
        ASSERT_EQ(std::system(maker.c_str()), 0) << maker;
        Generate(source,
                 "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 -i \"" + subtitles +
                     "\" -map 0:v -map 1:s -c:v mpeg4 -q:v 2 -c:s copy");
    }
    const std::string options = " -an -filter_complex \"[0:v][0:s]overlay\" -c:v rawvideo -pix_fmt yuv420p";
    const std::string output = Out("dvdsub-burned.nut");
    const std::string tool = ToolOutput(source, options, Out("tool-dvdsub-burned.nut"));
    const TRunResult run = Convert(source, "", output, options);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    const std::string ours = AllLuma(output), theirs = AllLuma(tool), plain = AllLuma(source);
    constexpr size_t Picture = 320 * 240;
    ASSERT_EQ(ours.size(), 75 * Picture);
    ASSERT_EQ(theirs.size(), ours.size());
    ASSERT_EQ(plain.size(), ours.size());
    for (size_t frame = 0; frame < 75; ++frame) {
        int worst = 0, drawn = 0;
        for (size_t i = frame * Picture; i < (frame + 1) * Picture; ++i) {
            worst = std::max(worst, std::abs(static_cast<uint8_t>(ours[i]) - static_cast<uint8_t>(theirs[i])));
            drawn += ours[i] != plain[i];
        }
        EXPECT_LE(worst, 2) << "frame " << frame;
        // The cues show from 0.4 to 1.2 s and from 1.6 to 2.4 s.
        const bool shown = (frame >= 10 && frame < 30) || (frame >= 40 && frame < 60);
        EXPECT_EQ(drawn > 1000, shown) << "frame " << frame << ": " << drawn;
    }
}

// Steers a run from a fixed point of the input: the audio input hook runs on
// the worker with every decoded block of samples.
std::function<void(VIDArarozo&, TOutputOptions&)> AtAudioBlock(int block, std::function<void(VIDArarozo&)> action)
{
    return [block, action](VIDArarozo& encoder, TOutputOptions& options) {
        options.AudioInputHook = true;
        encoder.OnAudioInputHook = [&encoder, block, action, count = 0](TObject*, int32_t, int64_t, uint8_t*, int32_t,
                                                                        int32_t, int32_t, AVSampleFormat) mutable {
            if (++count == block)
                action(encoder);
        };
    };
}

// A stop keeps a playable file. One before the encoder gave its first packet
// drains the encoders as the end of the input does: the pictures they hold
// still become the video track.
TEST_F(TranscodeEndToEndTest, StopLeavesAPlayableFile)
{
    const struct {
        int32_t block;
        const char* threads;
        double atLeast;
    } cases[] = {{100, " -threads 2", 0.5}, {3, "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const std::string output = Out("stopped-" + std::to_string(c.block) + ".mp4");
        const TRunResult run =
            Convert(LongClip, "", output, std::string(Common) + " -c:v libx264" + c.threads + " -sn", nullptr,
                    AtAudioBlock(c.block, [](VIDArarozo& encoder) { encoder.Stop(false); }));
        EXPECT_FALSE(run.Task.Finished);
        EXPECT_FALSE(run.Task.Exception) << run.Task.ExceptionMessage;
        ASSERT_FALSE(run.Reports.empty());
        EXPECT_EQ(run.Reports.back().SegmentIndex, -1);
        auto video = ProbeValues(output,
                                 "-select_streams v:0 -count_frames -show_entries "
                                 "stream=codec_name,nb_read_frames,duration -of default=nw=1");
        EXPECT_EQ(video["codec_name"], "h264");
        EXPECT_GT(std::atoi(video["nb_read_frames"].c_str()), 0);
        const double duration = std::atof(video["duration"].c_str());
        EXPECT_GT(duration, c.atLeast);
        EXPECT_LT(duration, 10);
    }
}

// Steers a run from the encoder's side: the frame output hook runs on the
// worker with every picture just before it goes to the video encoder.
std::function<void(VIDArarozo&, TOutputOptions&)> AtEncodedFrame(int32_t frame, std::function<void(VIDArarozo&)> action)
{
    return [frame, action](VIDArarozo& encoder, TOutputOptions& options) {
        options.FrameOutputHook = true;
        encoder.OnFrameOutputHook = [&encoder, frame, action](TObject*, PFrameHookInfo info) {
            if (info->FrameNumber == frame)
                action(encoder);
        };
    };
}

// A stop while the encoders work ends the run in order: every picture the
// video encoder was given, and every one it still held, is in the file, and
// the file decodes without a complaint. A stop that dropped what the encoder
// gave after it (a reference picture of B-frames) left pictures that decode
// with "reference picture missing" or, in MPEG-2, silently from the wrong one.
TEST_F(TranscodeEndToEndTest, StopMidEncodingKeepsEveryPictureDecodable)
{
    const struct {
        const char* Extension;
        const char* Options;
    } outputs[] = {
        {"mp4", " -c:v libx264 -bf 3 -threads 2 -c:a aac"},
        {"mkv", " -c:v libx264 -bf 3 -threads 4 -c:a aac"},
        {"avi", " -c:v mpeg4 -bf 2 -threads 2 -c:a libmp3lame"},
        {"mpg", " -c:v mpeg2video -bf 2 -threads 2 -c:a mp2"},
    };
    // The first stop comes while x264 still holds every picture it was given.
    for (const int32_t stopFrame : {2, 33, 64}) {
        for (const auto& output : outputs) {
            const std::string name = Format("stopped-at-%d.%s", stopFrame, output.Extension);
            SCOPED_TRACE(name);
            const TRunResult run =
                Convert(Steps, "", Out(name), std::string(output.Options) + " -b:v 600k -sn", nullptr,
                        AtEncodedFrame(stopFrame, [](VIDArarozo& encoder) { encoder.Stop(false); }));
            EXPECT_FALSE(run.Task.Finished);
            EXPECT_FALSE(run.Task.Exception) << run.Task.ExceptionMessage;
            ASSERT_FALSE(run.Reports.empty());
            const int32_t pictures = run.Reports.back().FrameNumber;
            EXPECT_GE(pictures, stopFrame);
            EXPECT_LT(pictures, 150);
            // Counting decodes every frame: a complaint of the decoders shows among the counts.
            const std::string counts = ShellOutput("ffprobe -v error -count_frames -show_entries "
                                                   "stream=codec_type,nb_read_frames -of default=nw=1:nk=1 \"" +
                                                   Out(name) + "\" 2>&1");
            const std::string video = Format("video\n%d\naudio\n", pictures);
            EXPECT_EQ(counts.substr(0, video.size()), video) << counts;
            EXPECT_EQ(std::count(counts.begin(), counts.end(), '\n'), 4) << counts;
        }
    }
}

// A stop while a picture is on its way from the decoder to the encoder lets
// it through: the pictures the decoder still holds follow it, with none
// missing between them.
TEST_F(TranscodeEndToEndTest, StopMidDecodingEncodesEveryDecodedPicture)
{
    const std::string output = Out("stopped-while-decoding.mkv");
    int32_t decoded = 0;
    const TRunResult run = Convert(Steps, "", output, " -c:v libx264 -bf 3 -an -sn", nullptr,
                                   [&decoded](VIDArarozo& encoder, TOutputOptions& options) {
                                       options.FrameInputHook = true;
                                       encoder.OnFrameInputHook = [&encoder, &decoded](TObject*, PFrameHookInfo) {
                                           if (++decoded == 20)
                                               encoder.Stop(false);
                                       };
                                   });
    EXPECT_FALSE(run.Task.Finished);
    ASSERT_FALSE(run.Reports.empty());
    EXPECT_GT(decoded, 20);
    EXPECT_EQ(run.Reports.back().FrameNumber, decoded);
}

// A stop while the run sets itself up, before it wrote anything, ends it
// quietly: no error, and the empty output goes.
TEST_F(TranscodeEndToEndTest, StopDuringSetUpEndsQuietly)
{
    const std::string output = Out("stopped-in-set-up.mp4");
    VIDArarozo* running = nullptr;
    // On the worker: x264 names itself as its encoder opens.
    Logger()->SetTriggerEventInMainThread(false);
    Logger()->SetOnLog([&running](TObject*, int32_t, TLogLevel, const std::string& text) {
        if (running && text.rfind("[libx264 @", 0) == 0)
            running->Stop(false);
    });
    const TRunResult run = Convert(Steps, "", output, " -c:v libx264 -an -sn", nullptr,
                                   [&running](VIDArarozo& encoder, TOutputOptions&) { running = &encoder; });
    Logger()->SetOnLog(nullptr);
    Logger()->SetTriggerEventInMainThread(true);
    EXPECT_FALSE(run.Task.Finished);
    EXPECT_FALSE(run.Task.Exception) << run.Task.ExceptionMessage;
    EXPECT_FALSE(FileExists(output));
}

// A partial download or a source cut short ends with what it holds, as the
// tool's conversion does. A frame-threaded decoder reports the damaged last
// picture while it drains: it is drained to its end all the same.
TEST_F(TranscodeEndToEndTest, SourceCutShortEndsWithWhatItHolds)
{
    const std::string indexFirst = Out("index-first.mp4"), avi = Out("whole.avi");
    Generate(indexFirst,
             "-f lavfi -i testsrc=size=320x240:rate=30:duration=6 -f lavfi -i sine=duration=6 -c:v libx264 -c:a aac "
             "-movflags +faststart -threads 1");
    Generate(avi,
             "-f lavfi -i testsrc=size=320x240:rate=25:duration=6 -f lavfi -i sine=duration=6 -c:v mpeg4 -q:v 3 "
             "-c:a libmp3lame -threads 1");
    // The AVI ends inside the header of its 101st picture: 8 bytes of chunk header, 8 of the picture.
    const std::vector<TPacketPlace> pictures = PacketPlaces(avi, "v");
    ASSERT_GT(pictures.size(), 100u);
    const int64_t size = FileSizeOf(indexFirst);
    const struct {
        const std::string& source;
        int64_t bytes;
    } cases[] = {{indexFirst, size * 30 / 100}, {indexFirst, size * 60 / 100}, {avi, pictures[100].Position + 16}};
    for (const auto& c : cases) {
        const std::string cut = Out("cut-" + std::to_string(c.bytes) + "-" + ExtractFileName(c.source));
        SCOPED_TRACE(cut);
        const std::string command = "head -c " + std::to_string(c.bytes) + " \"" + c.source + "\" > \"" + cut + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string options = " -c:v mpeg4 -c:a aac";
        const std::string output = Out("from-cut.mp4");
        const std::string tool = ToolOutput(cut, options, Out("tool-from-cut.mp4"), "-threads 2");
        const TRunResult run = Convert(cut, "-threads 2", output, options);
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        EXPECT_FALSE(run.Task.Exception);
        EXPECT_GT(HeldSeconds(output, "v:0"), 1.0);
        EXPECT_NEAR(HeldSeconds(output, "v:0"), HeldSeconds(tool, "v:0"), 0.001);
        EXPECT_NEAR(HeldSeconds(output, "a:0"), HeldSeconds(tool, "a:0"), 0.001);
    }
}

// A copy of a source with damage done to its bytes, for one test.
std::string DamagedCopy(const std::string& source, const std::string& name,
                        const std::function<bool(std::string&)>& damage)
{
    std::string bytes = FileContent(source);
    EXPECT_TRUE(damage(bytes)) << source;
    const std::string copy = MediaFolder + name;
    WriteFileContent(copy, bytes);
    return copy;
}

// 0.64 s of MPEG-2 video and MP2 audio in an MPEG program stream, made on first use.
std::string ProgramStream()
{
    const std::string file = MediaFolder + "program.mpg";
    Generate(file,
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=0.64 -f lavfi -i sine=duration=0.64 "
             "-c:v mpeg2video -c:a mp2");
    return file;
}

std::string StreamValue(const std::string& file, const std::string& streams, const std::string& entry)
{
    return ProbeValues(file,
                       "-select_streams " + streams + " -show_entries stream=" + entry + " -of default=nw=1")[entry];
}

// A recording that starts inside a group of pictures, its first parameter
// sets past the window the probe reads (one second here): its video is
// converted, every picture from the first key picture on, as the tool
// converts it. With no parameter sets at all, as where the video is mostly
// damaged, the task fails with the reason, as the tool's does, and leaves no
// file. The video of unknown size was left out: the task wrote the sound
// alone and reported it finished.
TEST_F(TranscodeEndToEndTest, VideoWhoseSizeLiesPastTheProbeIsConverted)
{
    const std::string whole = Out("groups.ts");
    Generate(whole,
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -f lavfi -i sine=duration=3 -c:v libx264 "
             "-x264-params keyint=50:min-keyint=50:scenecut=0 -c:a mp2");
    const std::string insideGroup =
        DamagedCopy(whole, "inside-group.ts", [](std::string& bytes) { return StartAtPicture(bytes, 5); });
    const std::string noParameterSets = DamagedCopy(whole, "no-parameter-sets.ts", [](std::string& bytes) {
        return StartAtPicture(bytes, 5) && EndBeforeFirstKeyPicture(bytes);
    });
    const std::string probe = "-analyzeduration 1000000";
    ASSERT_EQ(ProbeValues(insideGroup,
                          probe + " -select_streams v -show_entries stream=width -of flat")["streams.stream.0.width"],
              "0")
        << "the probe finds the picture size";
    const std::string options = std::string(Common) + " -c:v libx264 -c:a aac";

    const std::string output = Out("inside-group.mp4");
    const TRunResult run = Convert(insideGroup, probe, output, options);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    const std::string tool = ToolOutput(insideGroup, options, Out("tool-inside-group.mp4"), probe);
    const std::vector<media_oracle::TDecodedFrame> pictures = DecodedFrames(output, "v:0");
    EXPECT_FALSE(pictures.empty());
    EXPECT_EQ(pictures, DecodedFrames(tool, "v:0"));
    EXPECT_EQ(DecodedFrames(output, "a:0"), DecodedFrames(tool, "a:0"));

    const std::string unwritten = Out("no-parameter-sets.mp4");
    const TRunResult failed = Convert(noParameterSets, probe, unwritten, options);
    EXPECT_FALSE(failed.Task.Finished);
    EXPECT_EQ(failed.Task.ExceptionMessage,
              "Cannot determine the picture size of input stream #0:" + StreamValue(noParameterSets, "v:0", "index"));
    EXPECT_FALSE(FileExists(unwritten));
}

// Recordings cut inside a group of pictures, their parameter sets past the
// probe's window, in codecs whose decoders give the pictures before the first
// key picture from references they never had: none of those is written, and
// the conversion holds the first whole picture over their span, picture for
// picture as the tool's does. HEVC's came out as seconds of grey smear.
TEST_F(TranscodeEndToEndTest, PicturesBeforeTheFirstKeyPictureAreNotWritten)
{
    struct TCutRecording {
        const char* Name;
        const char* Video;
    };
    const TCutRecording recordings[] = {
        {"hevc", "-c:v libx265 -x265-params keyint=50:min-keyint=50:scenecut=0:repeat-headers=1:log-level=error"},
        {"mpeg4", "-c:v mpeg4 -g 50 -bf 2"},
        {"mpeg2", "-c:v mpeg2video -g 50 -bf 2"},
    };
    const std::string probe = "-analyzeduration 1000000";
    const std::string options = std::string(Common) + " -c:v libx264 -c:a aac -threads 2";
    for (const TCutRecording& recording : recordings) {
        SCOPED_TRACE(recording.Name);
        const std::string name = std::string("cut-") + recording.Name;
        const std::string whole = Out(name + "-whole.ts");
        Generate(whole,
                 std::string("-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -f lavfi -i sine=duration=3 ") +
                     recording.Video + " -c:a mp2");
        const std::string cut =
            DamagedCopy(whole, name + ".ts", [](std::string& bytes) { return StartAtPicture(bytes, 5); });
        const std::string output = Out(name + ".mp4");
        const TRunResult run = Convert(cut, probe, output, options);
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        const std::string tool = ToolOutput(cut, options, Out("tool-" + name + ".mp4"), probe);
        const std::vector<media_oracle::TDecodedFrame> pictures = DecodedFrames(output, "v:0");
        EXPECT_FALSE(pictures.empty());
        EXPECT_EQ(pictures, DecodedFrames(tool, "v:0"));
    }
}

// A recording cut inside a stream with periodic intra refresh holds no key
// picture at all: none of its pictures is written, and the task says so
// rather than finishing with its video left out.
TEST_F(TranscodeEndToEndTest, AVideoWithoutAKeyPictureFailsTheTask)
{
    const std::string whole = Out("refresh-whole.ts");
    Generate(whole,
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -f lavfi -i sine=duration=3 -c:v libx265 "
             "-x265-params keyint=25:intra-refresh=1:repeat-headers=1:log-level=error -c:a mp2");
    const std::string cut =
        DamagedCopy(whole, "refresh.ts", [](std::string& bytes) { return StartAtPicture(bytes, 5); });
    const std::string output = Out("refresh.mp4");
    const TRunResult run = Convert(cut, "", output, std::string(Common) + " -c:v libx264 -c:a aac -threads 2");
    EXPECT_FALSE(run.Task.Finished);
    const std::string& reason = run.Task.ExceptionMessage;
    EXPECT_NE(reason.find("(video) was not written: all "), std::string::npos) << reason;
    EXPECT_NE(reason.find(" pictures of its source came before a key picture and are not whole"), std::string::npos)
        << reason;
    EXPECT_FALSE(FileExists(output));
}

// A recording cut inside a group of pictures whose clip starts past its end
// had whole pictures to give: it writes nothing and fails nothing, as any
// clip past a source's end.
TEST_F(TranscodeEndToEndTest, ACutRecordingClippedPastItsEndFailsNothing)
{
    const std::string whole = Out("cut-late-clip-whole.ts");
    Generate(whole,
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -c:v libx265 "
             "-x265-params keyint=50:min-keyint=50:scenecut=0:repeat-headers=1:log-level=error");
    const std::string cut =
        DamagedCopy(whole, "cut-late-clip.ts", [](std::string& bytes) { return StartAtPicture(bytes, 5); });
    const TRunResult run =
        Convert(cut, "", Out("cut-late-clip.mp4"), std::string(Common) + " -ss 10 -c:v libx264 -threads 2");
    EXPECT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
}

// Video that starts seconds after the sound, past the probe's window: the
// probe saw no packet of it and left it without a pixel format (MKV, which
// failed with "Error opening filters!") or without a size (TS, which was
// converted to sound alone, as the tool converts it, while the converter
// listed it as a video). Probed on, the video is converted, picture for
// picture as the tool converts it when told to probe that far.
TEST_F(TranscodeEndToEndTest, VideoThatStartsLateIsConverted)
{
    struct TLateVideo {
        const char* Name;
        const char* Offset;
        const char* Codecs;
    };
    const TLateVideo sources[] = {{"late.mkv", "7", "-c:a aac -c:v libx264"},
                                  {"late.ts", "9", "-c:a mp2 -c:v libx264"}};
    const std::string options = std::string(Common) + " -c:v libx264 -c:a aac -threads 2";
    for (const TLateVideo& late : sources) {
        SCOPED_TRACE(late.Name);
        const std::string source = Out(late.Name);
        Generate(source,
                 std::string("-f lavfi -i sine=duration=14 -itsoffset ") + late.Offset +
                     " -f lavfi -i testsrc=size=160x120:rate=25:duration=3 -map 0 -map 1 " + late.Codecs);
        const std::string output = Out(std::string("converted-") + late.Name + ".mp4");
        const TRunResult run = Convert(source, "", output, options);
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        const std::string tool = ToolOutput(source, options, Out(std::string("tool-") + late.Name + ".mp4"),
                                            "-analyzeduration 60000000 -probesize 67108864");
        const std::vector<media_oracle::TDecodedFrame> pictures = DecodedFrames(output, "v:0");
        EXPECT_FALSE(pictures.empty());
        EXPECT_EQ(pictures, DecodedFrames(tool, "v:0"));
    }
}

// A damaged FLV block may declare a second, stereo audio stream that never
// carries a packet: the real mono track is converted, as the tool converts
// it, not an empty stereo one.
TEST_F(TranscodeEndToEndTest, PhantomAudioStreamLeavesTheRealTrack)
{
    const std::string source = Out("mono.flv");
    Generate(source,
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=duration=2 -c:v flv1 "
             "-c:a libmp3lame");
    const std::string damaged = DamagedCopy(source, "phantom-audio.flv", AddPhantomAudioStream);
    ASSERT_EQ(ShellOutput("ffprobe -v error -select_streams a -show_entries stream=channels -of csv=p=0 \"" + damaged +
                          "\" 2>/dev/null"),
              "1\n2\n");
    const std::string options = " -c:v mpeg4 -c:a aac";
    const std::string output = Out("phantom-audio.mp4");
    const std::string tool = ToolOutput(damaged, options, Out("tool-phantom-audio.mp4"));
    const TRunResult run = Convert(damaged, "", output, options);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_EQ(StreamValue(output, "a:0", "channels"), "1");
    EXPECT_EQ(StreamValue(tool, "a:0", "channels"), "1");
    EXPECT_NEAR(HeldSeconds(output, "a:0"), HeldSeconds(tool, "a:0"), 0.001);
}

// A damaged program stream whose first two audio packets say 18.7 s, while
// the rest follow the video from 0.6 s: the jump is taken out of the first
// packets as the tool takes it out, so the audio plays from the start beside
// the video instead of 18 s late.
TEST_F(TranscodeEndToEndTest, WildFirstTimeStampsJoinTheOtherStreams)
{
    const std::string damaged = DamagedCopy(ProgramStream(), "wild-start.mpg",
                                            [](std::string& bytes) { return SetFirstAudioTimes(bytes, 18.7, 2); });
    const std::string options = " -c:v mpeg4 -c:a aac";
    const std::string output = Out("wild-start.mp4");
    const std::string tool = ToolOutput(damaged, options, Out("tool-wild-start.mp4"));
    const TRunResult run = Convert(damaged, "", output, options);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_NEAR(HeldSeconds(output), HeldSeconds(tool), FrameSeconds);
    EXPECT_LT(HeldSeconds(output), 1);
    EXPECT_EQ(StreamValue(output, "a:0", "start_time"), StreamValue(tool, "a:0", "start_time"));
    EXPECT_NEAR(HeldSeconds(output, "a:0"), HeldSeconds(tool, "a:0"), FrameSeconds);
}

// A picture whose packet carries no time follows the one before, as the tool
// places it: the last picture of a program stream was lost, and a raw H.264
// stream, whose packets carry none, gave an unreadable file.
TEST_F(TranscodeEndToEndTest, PicturesWithoutATimeFollowTheOneBefore)
{
    const std::string rawH264 = Out("raw.h264");
    Generate(rawH264, "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264");
    const auto pictures = [](const std::string& file) {
        return ProbeValues(file,
                           "-select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of "
                           "default=nw=1")["nb_read_frames"];
    };
    for (const std::string& source : {ProgramStream(), rawH264}) {
        SCOPED_TRACE(source);
        const std::string options = " -c:v mpeg4 -c:a aac";
        const std::string output = Out("timeless.mkv");
        const std::string tool = ToolOutput(source, options, Out("tool-timeless.mkv"));
        const TRunResult run = Convert(source, "", output, options);
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        EXPECT_EQ(pictures(output), pictures(source));
        EXPECT_EQ(pictures(tool), pictures(source));
        EXPECT_NEAR(HeldSeconds(output, "v:0"), HeldSeconds(tool, "v:0"), 0.001);
    }
}

// A stream's first packet is held to where its input starts: an input offset
// past the jump threshold, and each joined program stream longer than it,
// keep their places.
TEST_F(TranscodeEndToEndTest, FirstPacketsKeepOffsetsPastTheJumpThreshold)
{
    const std::string options = " -c:v mpeg4 -c:a aac";
    const std::string output = Out("offset-program.mkv");
    const TRunResult offset = Convert(ProgramStream(), "-itsoffset 20", output, options);
    ASSERT_TRUE(offset.Task.Finished) << offset.Task.ExceptionMessage;
    EXPECT_NEAR(FirstVideoTime(output), 20, FrameSeconds);

    const std::string segments[] = {Out("long-1.mpg"), Out("long-2.mpg")};
    for (const std::string& segment : segments)
        Generate(segment,
                 "-f lavfi -i testsrc=size=32x24:rate=25:duration=11 -f lavfi -i sine=duration=11 "
                 "-c:v mpeg2video -c:a mp2");
    const std::string joined = Out("joined-programs.mkv");
    std::remove(joined.c_str());
    TCustomFFmpeg job;
    for (const std::string& segment : segments)
        ASSERT_GE(job.OpenInput("", segment, ""), 0) << job.LastErrorText;
    ASSERT_GE(job.OpenOutput(options, true, joined, ""), 0) << job.LastErrorText;
    job.Start(false, tpNormal);
    ASSERT_FALSE(job.ExceptionRaised) << job.ExceptionMessage;
    EXPECT_NEAR(HeldSeconds(joined), 22, 2 * FrameSeconds);
}

// A task that fails mid-run takes away the partial file it made, and only a
// file it made: an existing file it is given is refused, and stays as it was.
// The source ends inside the first packet of its sound past its middle,
// wherever this machine's encoders put it: "-xerror" makes that damage fatal
// once pictures were written, and the task names the stream of that packet.
TEST_F(TranscodeEndToEndTest, FailedTaskRemovesOnlyTheFileItMade)
{
    const std::string source = Out("index-first.mp4"), cut = Out("cut-for-failure.mp4");
    Generate(source,
             "-f lavfi -i testsrc=size=320x240:rate=30:duration=6 -f lavfi -i sine=duration=6 -c:v libx264 -c:a aac "
             "-movflags +faststart -threads 1");
    const std::vector<TPacketPlace> sound = PacketPlaces(source, "a:0");
    const auto damaged =
        std::find_if(sound.begin(), sound.end(),
                     [middle = FileSizeOf(source) / 2](const auto& packet) { return packet.Position >= middle; });
    ASSERT_NE(damaged, sound.end()) << source;
    WriteFileContent(cut, FileContent(source).substr(0, damaged->Position + damaged->Size / 2));
    const std::string failure = Format("Error while decoding stream #0:%d: ", damaged->Stream);
    const std::string options = " -c:v mpeg4 -c:a aac -xerror";
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an existing file" : "a new file");
        const std::string output = Out("failed-mid-run.mp4");
        std::remove(output.c_str());
        int64_t written = 0; // the most the partial file held while the task ran
        VIDArarozo encoder(nullptr);
        const int32_t task = encoder.AddTask(cut, nullptr);
        ASSERT_GE(task, 0) << encoder.LastErrorText;
        if (existed) {
            ASSERT_EQ(std::system(("echo before > \"" + output + "\"").c_str()), 0);
        }
        TOutputOptions out;
        InitOutputOptions(out);
        out.Options = options;
        out.AudioInputHook = true;
        encoder.OnAudioInputHook = [&](TObject*, int32_t, int64_t, uint8_t*, int32_t, int32_t, int32_t,
                                       AVSampleFormat) { written = std::max(written, FileSizeOf(output)); };
        const int32_t set = encoder.SetOutput(task, output, &out);
        if (existed) {
            EXPECT_EQ(set, -1);
            EXPECT_EQ(encoder.LastErrorText, GetErrorText(output, AVERROR(EEXIST)));
            EXPECT_EQ(FileContent(output), "before\n");
            continue;
        }
        ASSERT_GE(set, 0) << encoder.LastErrorText;
        TTerminateInfo ended{};
        bool allDone = false;
        encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
            if (info.TaskIndex < 0)
                allDone = true;
            else
                ended = info;
        };
        encoder.StartTask(1);
        while (!allDone)
            CheckSynchronize(20);
        EXPECT_TRUE(ended.Exception);
        EXPECT_TRUE(ended.ExceptionMessage.starts_with(failure)) << ended.ExceptionMessage;
        EXPECT_FALSE(ended.Finished);
        EXPECT_GT(written, 0) << "an empty file goes anyway";
        EXPECT_FALSE(FileExists(output));
    }
}

// Stand-ins for FFmpeg's entry points that fail as an encoder, a decoder or
// the filters fail when memory runs out (under an address-space limit, say),
// and pass every other call on to the real ones.
namespace failing_entries {

decltype(av::avcodec_open2) realOpen = nullptr;
decltype(av::avcodec_send_frame) realSendFrame = nullptr;
decltype(av::avcodec_send_packet) realSendPacket = nullptr;
decltype(av::av_buffersink_get_frame_flags) realSinkFrame = nullptr;
decltype(av::avfilter_graph_request_oldest) realRequestOldest = nullptr;
decltype(av::av_read_frame) realReadFrame = nullptr;
std::atomic<int> picturesLeft{0}; // what the video sinks give before they fail
std::atomic<int> requestsLeft{0}; // what a complex graph answers before it fails

int OpenNoVideoEncoder(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    if (codec && codec->type == AVMEDIA_TYPE_VIDEO && av::av_codec_is_encoder(codec))
        return AVERROR(ENOMEM);
    return realOpen(context, codec, options);
}

int EncodeNoPicture(AVCodecContext* encoder, const AVFrame* frame)
{
    return frame && encoder->codec_type == AVMEDIA_TYPE_VIDEO ? AVERROR(ENOMEM) : realSendFrame(encoder, frame);
}

// H.264's decoder says "invalid data" when its buffers find no room.
int DecodeNoPicture(AVCodecContext* decoder, const AVPacket* packet)
{
    return packet && decoder->codec_type == AVMEDIA_TYPE_VIDEO ? AVERROR_INVALIDDATA : realSendPacket(decoder, packet);
}

std::atomic<int> videoPackets{0}; // what the video decoder was given
std::atomic<int> damagedInTen{0}; // how many of every ten video packets fail

// A decoder that finds the last `damagedInTen` of every ten video packets
// damaged, so that the first picture always decodes.
int DecodeDamaged(AVCodecContext* decoder, const AVPacket* packet)
{
    if (packet && decoder->codec_type == AVMEDIA_TYPE_VIDEO && videoPackets++ % 10 >= 10 - damagedInTen)
        return AVERROR_INVALIDDATA;
    return realSendPacket(decoder, packet);
}

int DecodeWithoutMemory(AVCodecContext* decoder, const AVPacket* packet)
{
    if (packet && decoder->codec_type == AVMEDIA_TYPE_VIDEO && ++videoPackets > 5)
        return AVERROR(ENOMEM);
    return realSendPacket(decoder, packet);
}

std::atomic<int> packetsRead{0};

int ReadWithoutMemory(AVFormatContext* file, AVPacket* packet)
{
    return ++packetsRead > 10 ? AVERROR(ENOMEM) : realReadFrame(file, packet);
}

int FilterFewPictures(AVFilterContext* sink, AVFrame* frame, int flags)
{
    if (av::av_buffersink_get_type(sink) != AVMEDIA_TYPE_VIDEO)
        return realSinkFrame(sink, frame, flags);
    if (picturesLeft <= 0)
        return AVERROR(ENOMEM);
    const int result = realSinkFrame(sink, frame, flags);
    if (result >= 0)
        --picturesLeft;
    return result;
}

int AnswerFewRequests(AVFilterGraph* graph) { return --requestsLeft < 0 ? AVERROR(ENOMEM) : realRequestOldest(graph); }

// `standIn` takes the place of `entry`, whose real value `real` keeps, until
// the returned holder goes.
template <class Entry>
std::shared_ptr<void> StandIn(Entry& entry, Entry& real, Entry standIn)
{
    real = std::exchange(entry, standIn);
    return std::shared_ptr<void>(nullptr, [&entry, &real](void*) { entry = real; });
}

struct TFailureCase {
    const char* Name;
    const char* Options; // besides the common ones
    std::function<std::shared_ptr<void>()> Fail;
    std::string Error; // the task's error begins with it
};

} // namespace failing_entries

// A task counts as finished only when every stream it set out to write was
// written: an encoder that fails at its start or on its first picture, a
// decoder that gives no picture, fails on most pictures or runs out of memory,
// a reader that runs out of memory, or filters that stop giving pictures fail
// it with the reason, and the file it made goes. A decoder that gave nothing left an MP4 of sound alone
// reported as finished, and one that gave 1 picture of 20 a one-picture file.
TEST_F(TranscodeEndToEndTest, AStreamLeftUnwrittenFailsTheTask)
{
    using namespace failing_entries;
    const std::string memory = GetErrorText("", AVERROR(ENOMEM));
    const std::string filters = "Error in av_buffersink_get_buffer_ref(): " + memory;
    const TFailureCase cases[] = {
        {"encoder start", "", [] { return StandIn(av::avcodec_open2, realOpen, OpenNoVideoEncoder); },
         "Error while opening encoder for output stream #0:0 (libx264)"},
        {"first picture", "", [] { return StandIn(av::avcodec_send_frame, realSendFrame, EncodeNoPicture); },
         "Video encoding failed: " + memory},
        {"decoder", "", [] { return StandIn(av::avcodec_send_packet, realSendPacket, DecodeNoPicture); },
         "Output stream #0:0 (video) was not written: Error while decoding stream #0:0: Invalid data found when "
         "processing input"},
        {"decoder on most pictures", "",
         [] {
             videoPackets = 0;
             damagedInTen = 9;
             return StandIn(av::avcodec_send_packet, realSendPacket, DecodeDamaged);
         },
         "Decoding failed on 45 of 50 frames: Error while decoding stream #0:0: Invalid data found when processing "
         "input"},
        {"decoder short of memory", "",
         [] {
             videoPackets = 0;
             return StandIn(av::avcodec_send_packet, realSendPacket, DecodeWithoutMemory);
         },
         "Error while decoding stream #0:0: " + memory},
        {"reader short of memory", "",
         [] {
             packetsRead = 0;
             return StandIn(av::av_read_frame, realReadFrame, ReadWithoutMemory);
         },
         Clip + ": " + memory},
        {"filters from the start", "",
         [] {
             picturesLeft = 0;
             return StandIn(av::av_buffersink_get_frame_flags, realSinkFrame, FilterFewPictures);
         },
         "Output stream #0:0 (video) was not written: " + filters},
        {"filters mid-way", "",
         [] {
             picturesLeft = 10;
             return StandIn(av::av_buffersink_get_frame_flags, realSinkFrame, FilterFewPictures);
         },
         "Output stream #0:0 (video) was cut short: " + filters},
        {"complex graph mid-way", " -filter_complex \"[0:v]scale=320:240[v]\" -map \"[v]\" -map 0:a",
         [] {
             requestsLeft = 20;
             return StandIn(av::avfilter_graph_request_oldest, realRequestOldest, AnswerFewRequests);
         },
         "Error while filtering: " + memory},
    };
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string output = Out("unwritten.mp4");
        TRunResult run;
        {
            const std::shared_ptr<void> failing = c.Fail();
            run = Convert(Clip, "", output, std::string(Common) + " -c:v libx264 -sn" + c.Options);
        }
        EXPECT_FALSE(run.Task.Finished);
        EXPECT_TRUE(run.Task.Exception);
        EXPECT_TRUE(run.Task.ExceptionMessage.starts_with(c.Error)) << run.Task.ExceptionMessage;
        EXPECT_FALSE(FileExists(output));
    }
}

// A damaged source keeps what it holds: a decoder that fails on a few
// pictures and gives the rest lets the task finish with them.
TEST_F(TranscodeEndToEndTest, AFewDamagedPicturesStillFinish)
{
    using namespace failing_entries;
    const std::string output = Out("few-damaged.mp4");
    TRunResult run;
    {
        videoPackets = 0;
        damagedInTen = 1;
        const std::shared_ptr<void> failing = StandIn(av::avcodec_send_packet, realSendPacket, DecodeDamaged);
        run = Convert(Clip, "", output, std::string(Common) + " -c:v libx264 -sn");
    }
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_FALSE(run.Task.Exception);
    // The last picture is one of the damaged.
    EXPECT_NEAR(HeldSeconds(output, "v:0"), ClipSeconds - FrameSeconds, FrameSeconds / 2);
}

// A disk that fills up while the task writes, or as it writes the file's
// end, fails the task with the system's reason, and the file it made goes:
// an MP4 without its end has no index. A write cut short is not taken for a
// whole one, which let a full disk pass for a finished task.
TEST_F(TranscodeEndToEndTest, AFullDiskFailsTheTask)
{
    const std::string options = std::string(Common) + " -c:v libx264 -sn";
    const std::string whole = Out("whole.mp4");
    ASSERT_TRUE(Convert(Clip, "", whole, options).Task.Finished);
    const int64_t size = FileSizeOf(whole);
    for (const int64_t room : {size / 3, size - 100}) {
        SCOPED_TRACE(room);
        const std::string output = Out("disk-full.mp4");
        TRunResult run;
        {
            const TFileSizeLimit disk(static_cast<rlim_t>(room));
            run = Convert(Clip, "", output, options);
        }
        EXPECT_FALSE(run.Task.Finished);
        EXPECT_TRUE(run.Task.Exception);
        EXPECT_NE(run.Task.ExceptionMessage.find("File too large"), std::string::npos) << run.Task.ExceptionMessage;
        EXPECT_FALSE(FileExists(output));
    }
}

// An output whose folder goes while the task writes it is lost: the task
// says so instead of reporting success.
TEST_F(TranscodeEndToEndTest, OutputRemovedWhileWrittenFailsTheTask)
{
    const std::string folder = Out("vanishing/");
    ASSERT_TRUE(ForceDirectories(folder));
    const std::string output = folder + "lost.mp4";
    const TRunResult run =
        Convert(Clip, "", output, std::string(Common) + " -c:v mpeg4 -sn", nullptr,
                AtAudioBlock(3, [&folder](VIDArarozo&) { std::system(("rm -rf \"" + folder + "\"").c_str()); }));
    EXPECT_FALSE(run.Task.Finished);
    EXPECT_TRUE(run.Task.Exception);
    EXPECT_EQ(run.Task.ExceptionMessage, "Output file " + output + " was removed or moved while it was written");
    EXPECT_FALSE(FileExists(output));
}

// The worker waits for the progress handler: a stop that waits, asked for
// there, returns at once, and the run still drains and writes its trailer.
TEST_F(TranscodeEndToEndTest, StopWithWaitFromTheProgressHandlerStillWritesTheTrailer)
{
    // An MP4 without its trailer has no index at all ("moov atom not found"): however early the
    // stop comes, even before the first picture, ffprobe reading the file proves the trailer.
    const std::string output = Out("stopped-from-progress.mp4");
    bool stopReturned = false;
    const TRunResult run = Convert(LongClip, "", output, " -an -sn -c:v mpeg4",
                                   [&stopReturned](VIDArarozo& encoder, const TProgressInfo&) {
                                       if (stopReturned)
                                           return;
                                       encoder.Stop(true);
                                       stopReturned = true;
                                   });
    EXPECT_TRUE(stopReturned);
    EXPECT_FALSE(run.Task.Exception) << run.Task.ExceptionMessage;
    ASSERT_FALSE(run.Reports.empty());
    EXPECT_EQ(run.Reports.back().SegmentIndex, -1);
    EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries format=format_name -of csv=p=0 \"" + output + "\" 2>&1"),
              "\"mov,mp4,m4a,3gp,3g2,mj2\"\n");
}

// Holds the task's worker at its first block of sound while a thread of the program's own ends it by
// exit(5), and lets it go on decoding, filtering and encoding through the FFmpeg libraries only once
// the process's end has destroyed its static objects; at the next block the worker has been through
// them all. The source never ends.
std::function<void(VIDArarozo&, TOutputOptions&)> WorkOnThroughTheProcessEnd()
{
    return [](VIDArarozo& encoder, TOutputOptions& options) {
        options.AudioInputHook = true;
        process_end::AwaitPasses(1);
        encoder.OnAudioInputHook = [&gate = process_end::NewGate(), blocks = 0](auto&&...) mutable {
            if (++blocks == 1) {
                std::thread([] { std::exit(5); }).detach();
                gate.Wait();
            } else if (blocks == 2) {
                process_end::Passed();
            }
        };
    };
}

// A program may end by exit() while a conversion runs: the task's worker goes on through the FFmpeg
// libraries as the process ends, and the program ends with the status it asked for.
TEST_F(TranscodeEndToEndTest, ExitWhileAConversionRunsEndsWithItsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string output = Out("ended.wav");
    EXPECT_EXIT(Convert("sine", "-f lavfi", output, "-c:a pcm_s16le", nullptr, WorkOnThroughTheProcessEnd()),
                ::testing::ExitedWithCode(5), "");
    std::remove(output.c_str());
}

TEST_F(TranscodeEndToEndTest, PauseAndResumeCompleteTheFile)
{
    const std::string output = Out("paused.mp4");
    bool pausedSeen = false;
    const TRunResult run = Convert(LongClip, "", output, std::string(Common) + " -c:v libx264 -threads 2 -sn", nullptr,
                                   AtAudioBlock(100, [&pausedSeen](VIDArarozo& encoder) {
                                       encoder.Pause();
                                       QueueInMainThread([&encoder, &pausedSeen] {
                                           pausedSeen = encoder.Paused();
                                           encoder.Resume();
                                       });
                                   }));
    EXPECT_TRUE(pausedSeen);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_NEAR(HeldSeconds(output, "v:0"), 20.0, FrameSeconds);
}

TEST_F(TranscodeEndToEndTest, ForcedKeyFrames)
{
    const std::string output = Out("keyframes.mp4");
    const TRunResult run =
        Convert(Clip, "", output, " -an -c:v libx264 -g 250 -sc_threshold 0 -force_key_frames 0.6,1.2 -sn");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    const std::string times =
        ShellOutput("ffprobe -v error -select_streams v:0 -skip_frame nokey -show_entries frame=pts_time "
                    "-of csv=p=0 \"" +
                    output + "\"");
    std::vector<double> keys;
    for (const std::string& line : SplitString(times, '\n'))
        if (!line.empty())
            keys.push_back(std::atof(line.c_str()));
    ASSERT_EQ(keys.size(), 3u) << times;
    EXPECT_NEAR(keys[0], 0.0, 0.001);
    EXPECT_NEAR(keys[1], 0.6, 0.001);
    EXPECT_NEAR(keys[2], 1.2, 0.001);
}

TEST_F(TranscodeEndToEndTest, StreamCopyWritesIncreasingDts)
{
    const std::string output = Out("copy.mkv");
    const TRunResult run = Convert(Clip, "", output, " -c copy");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_EQ(Probe(output, "v:0")["codec_name"], "mpeg4");
    EXPECT_EQ(Probe(output, "a:0")["codec_name"], "pcm_s16le");
    for (const char* stream : {"v:0", "a:0"}) {
        const std::string text = ShellOutput(std::string("ffprobe -v error -select_streams ") + stream +
                                             " -show_entries packet=dts -of csv=p=0 \"" + output + "\"");
        long long previous = INT64_MIN;
        int count = 0;
        for (const std::string& line : SplitString(text, '\n')) {
            if (line.empty() || line == "N/A")
                continue;
            const long long dts = std::atoll(line.c_str());
            EXPECT_GT(dts, previous) << stream;
            previous = dts;
            ++count;
        }
        EXPECT_GT(count, 10) << stream;
    }
}

// Three inputs joined into one output: each continues where the previous one
// ended, with one header and one trailer.
TEST_F(TranscodeEndToEndTest, JoinedInputsFollowOneAnother)
{
    const std::string output = Out("joined.mp4");
    std::remove(output.c_str());
    TCustomFFmpeg job;
    for (const std::string& segment : Segments)
        ASSERT_GE(job.OpenInput("", segment, ""), 0) << job.LastErrorText;
    ASSERT_GE(job.OpenOutput(std::string(Common) + " -c:v libx264 -sn", true, output, ""), 0) << job.LastErrorText;
    ASSERT_TRUE(job.JoinMode);
    job.Start(false, tpNormal);
    EXPECT_TRUE(job.Finished);
    ASSERT_FALSE(job.ExceptionRaised) << job.ExceptionMessage;
    EXPECT_NEAR(HeldSeconds(output, "v:0"), 3.0, FrameSeconds);
    EXPECT_NEAR(HeldSeconds(output, "a:0"), 3.0, FrameSeconds);
    const std::string frames = ShellOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                           "stream=nb_read_frames -of csv=p=0 \"" +
                                           output + "\"");
    EXPECT_EQ(std::atoi(frames.c_str()), 75);
    const std::string times =
        ShellOutput("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 \"" + output + "\"");
    std::vector<double> pts;
    for (const std::string& line : SplitString(times, '\n'))
        if (!line.empty())
            pts.push_back(std::atof(line.c_str()));
    ASSERT_EQ(pts.size(), 75u);
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_NEAR(pts[i] - pts[i - 1], FrameSeconds, 0.001) << i;
}

TEST_F(TranscodeEndToEndTest, VideoStatisticsFileHasALinePerFrame)
{
    const std::string stats = Out("vstats.log");
    std::remove(stats.c_str());
    const TRunResult run =
        Convert(Clip, "", Out("vstats.mp4"), " -an -c:v mpeg4 -psnr -vstats_file \"" + stats + "\" -sn");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    const std::vector<std::string> lines = SplitString(ShellOutput("cat \"" + stats + "\""), '\n');
    ASSERT_EQ(lines.size(), 51u); // the text ends with a line break
    for (size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(lines[i].rfind("frame= ", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(" PSNR= "), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find(" type= "), std::string::npos) << lines[i];
    }
    EXPECT_NE(lines[0].find("frame=     1 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("type= I"), std::string::npos) << lines[0];
}

TEST_F(TranscodeEndToEndTest, SubtitlesAreDecodedAndEncodedAgain)
{
    const std::string output = Out("subtitles.mkv");
    const TRunResult run = Convert(Subtitled, "", output, " -c:v copy -c:a copy -c:s ass");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_EQ(Probe(output, "s:0")["codec_name"], "ass");
    const std::string times =
        ShellOutput("ffprobe -v error -select_streams s:0 -show_entries packet=pts_time,duration_time -of csv=p=0 \"" +
                    output + "\"");
    EXPECT_EQ(times, "0.500000,0.500000\n1.200000,0.600000\n");
}

// Text subtitles become the target's own text format; the encoder takes the
// header the decoder made, so the cues keep their times as the tool's do.
TEST_F(TranscodeEndToEndTest, TextSubtitlesIntoMovTextAndSubRip)
{
    const struct {
        const char* name;
        const char* options;
        const char* codec;
        const char* cues;
    } cases[] = {
        // MP4 fills the gaps between cues with empty samples.
        {"subtitles-mov_text.mp4", " -c:v copy -an -c:s mov_text", "mov_text",
         "0.000000,0.500000\n0.500000,0.500000\n1.000000,0.200000\n1.200000,0.600000\n"},
        {"subtitles-srt.mkv", " -c:v copy -c:a copy -c:s srt", "subrip", "0.500000,0.500000\n1.200000,0.600000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = Out(c.name);
        const std::string tool = ToolOutput(Subtitled, c.options, Out(std::string("tool-") + c.name));
        const TRunResult run = Convert(Subtitled, "", output, c.options);
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        EXPECT_EQ(Probe(output, "s:0")["codec_name"], c.codec);
        const auto cues = [](const std::string& file) {
            return ShellOutput("ffprobe -v error -select_streams s:0 -show_entries packet=pts_time,duration_time "
                               "-of csv=p=0 \"" +
                               file + "\"");
        };
        EXPECT_EQ(cues(output), c.cues);
        EXPECT_EQ(cues(output), cues(tool));
    }
}

// Matroska takes the default frame duration from the stream's frame rate:
// an encoded stream carries the rate it was encoded at, as the tool's does,
// also when a single picture gives nothing to measure.
TEST_F(TranscodeEndToEndTest, MatroskaKeepsTheEncodedFrameRate)
{
    const std::string small = Out("small-25.avi"), single = Out("one-picture.avi");
    Generate(small, "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4");
    Generate(single, "-f lavfi -i testsrc=size=160x120:rate=30 -frames:v 1 -c:v mpeg4");
    const struct {
        std::string source;
        const char* options;
        const char* rate;
    } cases[] = {
        {small, " -c:v libx264", "25/1"},
        {small, " -c:v libx264 -r 30", "30/1"},
        {single, " -c:v libx264", "30/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + c.options);
        const std::string output = Out("rate.mkv");
        const std::string tool = ToolOutput(c.source, c.options, Out("tool-rate.mkv"));
        ASSERT_TRUE(Convert(c.source, "", output, c.options).Task.Finished);
        const auto rates = [](const std::string& file) {
            auto video = ProbeValues(file, "-select_streams v:0 -show_entries stream=r_frame_rate,avg_frame_rate");
            return video["r_frame_rate"] + " " + video["avg_frame_rate"];
        };
        EXPECT_EQ(rates(output), std::string(c.rate) + " " + c.rate);
        EXPECT_EQ(rates(output), rates(tool));
    }
}

// A 160x120 source of 3 s whose pictures show their own number as ten bars,
// black for 0 and white for 1, lowest bit left; `timing` filters follow
// (dropping and moving pictures), `audio` adds a tone.
std::string NumberedSource(const std::string& name, const std::string& rate, const std::string& timing,
                           const std::string& encoding, bool audio = true)
{
    const std::string file = MediaFolder + name;
    Generate(file,
             "-f lavfi -i \"color=gray:size=160x120:rate=" + rate +
                 ":duration=3,geq=lum='if(bitand(N\\,pow(2\\,floor(X*10/W)))\\,235\\,16)':cb=128:cr=128" + timing +
                 "\"" + (audio ? " -f lavfi -i sine=sample_rate=44100:duration=3 -c:a aac" : "") + " " + encoding);
    return file;
}

// The number each picture of the file shows, decoded without any rate change.
std::vector<int> PictureNumbers(const std::string& file)
{
    auto size = ProbeValues(file, "-select_streams v:0 -show_entries stream=width,height -of default=nw=1");
    const size_t width = std::atoi(size["width"].c_str()), height = std::atoi(size["height"].c_str());
    const std::string raw = ShellOutput("ffmpeg -nostdin -v error -i \"" + file +
                                        "\" -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt gray - 2>/dev/null");
    std::vector<int> numbers;
    for (size_t picture = 0; width && (picture + 1) * width * height <= raw.size(); ++picture) {
        const char* middleRow = raw.data() + picture * width * height + height / 2 * width;
        int number = 0;
        for (int bit = 0; bit < 10; ++bit)
            if (static_cast<uint8_t>(middleRow[(2 * bit + 1) * width / 20]) > 128)
                number |= 1 << bit;
        numbers.push_back(number);
    }
    return numbers;
}

// The " dup=%d drop=%d" of a report line, empty when there were none.
std::string DupAndDrop(const std::string& line)
{
    const size_t at = line.rfind(" dup=");
    int dup = 0, drop = 0;
    if (at == std::string::npos || std::sscanf(line.c_str() + at, " dup=%d drop=%d", &dup, &drop) != 2)
        return "";
    return Format(" dup=%d drop=%d", dup, drop);
}

struct TRateCase {
    const char* Name;
    std::string (*Source)();
    const char* InputOptions;
    std::string OutputOptions;
    const char* Extension;
    // The tool's, where they differ: it keeps a rate the encoder refuses.
    std::string ToolOutputOptions{};
};

std::string Constant25() { return NumberedSource("numbered-25.mp4", "25", "", "-c:v mpeg4 -q:v 2"); }
std::string Constant50() { return NumberedSource("numbered-50.mp4", "50", "", "-c:v mpeg4 -q:v 2"); }
std::string Ntsc() { return NumberedSource("numbered-ntsc.mp4", "30000/1001", "", "-c:v mpeg4 -q:v 2"); }
std::string LoneVideo25() { return NumberedSource("numbered-lone-25.mp4", "25", "", "-c:v mpeg4 -q:v 2", false); }
// As phones record: a fine time base, pictures a few milliseconds off their
// places, and runs of one to three pictures missing.
std::string JitteryPhoneClip()
{
    return NumberedSource("numbered-phone.mp4", "30",
                          ",select='not(between(mod(n\\,10)\\,4\\,6))*not(eq(mod(n\\,7)\\,1))',settb=1/90000,"
                          "setpts='(N*3000+600*sin(N))'",
                          "-fps_mode passthrough -video_track_timescale 90000 -c:v libx264 -crf 10");
}

const char* const Scaled3gp = " -r 15 -c:v h263 -vf \"scale=176:144\" -c:a aac -b:a 12.2k -ar 8000 -ac 1 -sn";
// An MPEG program stream stamps only the pictures that start a packet, and where its packets
// start follows its mux rate as well as the encoder's packet sizes: the tool reckons the rate from
// the buffer figures its encoders report, which the engine leaves out, so both are given one.
const std::string ProgramStreamRate = " -muxrate 10080000";

// Each output picture shows the source picture the tool's output shows at
// the same time, and both have the same number of pictures, dropped and
// duplicated alike.
const TRateCase RateCases[] = {
    {"cfr25_to_15_3gp", Constant25, "", Scaled3gp, "3gp"},
    {"cfr25_to_10_mp4", Constant25, "", " -r 10 -c:v mpeg4", "mp4"},
    {"ntsc_to_25_mp4", Ntsc, "", " -r 25 -c:v mpeg4", "mp4"},
    {"cfr25_to_30_mp4", Constant25, "", " -r 30 -c:v mpeg4 -vf \"scale=160:120\"", "mp4"},
    {"cfr50_to_25_avi", Constant50, "", " -r 25 -c:v mpeg4 -vf \"scale=160:120\"", "avi"},
    {"phone_to_15_3gp", JitteryPhoneClip, "", Scaled3gp, "3gp"},
    {"output_clip_25_to_15_3gp", Constant25, "", std::string(" -ss 1.02 -t 1.5") + Scaled3gp, "3gp"},
    {"lone_clip_25_to_30_mp4", LoneVideo25, "-ss 1.02", " -t 1.3 -r 30 -c:v mpeg4 -vf \"scale=160:120\"", "mp4"},
    {"ntsc_to_15_mpeg2_mpg", Ntsc, "", " -r 15 -c:v mpeg2video" + ProgramStreamRate, "mpg"},
    // MPEG-1 holds no 12: the nearest rate it holds, 23.976, times the pictures.
    {"cfr25_to_12_mpeg1_mpg", Constant25, "", " -r 12 -c:v mpeg1video" + ProgramStreamRate, "mpg",
     " -r 24000/1001 -c:v mpeg1video" + ProgramStreamRate},
};

class FrameRateTest : public TranscodeEndToEndTest, public ::testing::WithParamInterface<TRateCase> {};

TEST_P(FrameRateTest, KeepsTheToolsPictures)
{
    const TRateCase& c = GetParam();
    const std::string source = c.Source();
    const std::string output = Out(std::string("rate-") + c.Name + "." + c.Extension);
    const std::string tool = Out(std::string("tool-rate-") + c.Name + "." + c.Extension);
    const std::string toolReport =
        CommandOutput("ffmpeg -nostdin -v error -stats -y " + std::string(c.InputOptions) + " -i \"" + source + "\" " +
                      (c.ToolOutputOptions.empty() ? c.OutputOptions : c.ToolOutputOptions) + " \"" + tool + "\" 2>&1");
    std::string report;
    Logger()->SetOnLog([&report](TObject*, int32_t, TLogLevel, const std::string& text) {
        if (text.rfind("frame=", 0) == 0)
            report = text;
    });
    const TRunResult run = Convert(source, c.InputOptions, output, c.OutputOptions);
    Logger()->SetOnLog(nullptr);
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    const std::vector<int> pictures = PictureNumbers(output);
    EXPECT_GT(pictures.size(), 20u);
    EXPECT_EQ(pictures, PictureNumbers(tool));
    EXPECT_EQ(DecodedFrames(output, "v:0"), DecodedFrames(tool, "v:0"));
    EXPECT_EQ(DupAndDrop(report), DupAndDrop(toolReport));
    if (!Probe(tool, "a:0")["codec_name"].empty()) {
        EXPECT_NEAR(HeldSeconds(output, "a:0"), HeldSeconds(tool, "a:0"), 0.001);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, FrameRateTest, ::testing::ValuesIn(RateCases),
                         [](const ::testing::TestParamInfo<TRateCase>& c) { return std::string(c.param.Name); });

// A stream copy takes the time base the target muxer needs, as the tool does.
TEST_F(TranscodeEndToEndTest, StreamCopyIntoAviKeepsTheFrameRate)
{
    const std::string output = Out("copy.avi");
    const std::string tool = ToolOutput(H264Mp4, "-c copy", Out("tool-copy.avi"));
    const TRunResult run = Convert(H264Mp4, "", output, " -c copy");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    auto ours = Probe(output, "v:0"), theirs = Probe(tool, "v:0");
    EXPECT_EQ(ours["codec_name"], "h264");
    EXPECT_EQ(ours["avg_frame_rate"], theirs["avg_frame_rate"]);
    EXPECT_NEAR(HeldSeconds(output, "v:0"), HeldSeconds(tool, "v:0"), FrameSeconds);
}

TEST_F(TranscodeEndToEndTest, ComplexFilterGraphs)
{
    struct Case {
        const char* name;
        const char* options;
        const char* size;
    } cases[] = {
        {"labelled", " -filter_complex \"[0:v]scale=320:240[small]\" -map \"[small]\" -map 0:a -c:v libx264",
         "320x240"},
        {"unlabelled", " -filter_complex \"hflip,scale=160:120\" -c:v libx264", "160x120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = Out(std::string("complex-") + c.name + ".mp4");
        const TRunResult run = Convert(Clip, "", output, std::string(" -b:a 128k -sn") + c.options);
        ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
        auto video = Probe(output, "v:0");
        EXPECT_EQ(video["width"] + "x" + video["height"], c.size);
        EXPECT_EQ(Probe(output, "a:0")["codec_name"], "aac");
        EXPECT_NEAR(HeldSeconds(output, "v:0"), ClipSeconds, FrameSeconds);
    }

    VIDArarozo encoder(nullptr);
    const int32_t task = encoder.AddTask(Clip, nullptr);
    ASSERT_GE(task, 0);
    TOutputOptions out;
    InitOutputOptions(out);
    out.Options = " -filter_complex \"[1:v]null[o]\" -map \"[o]\"";
    EXPECT_LT(encoder.SetOutput(task, Out("complex-bad.mp4"), &out), 0);
    EXPECT_NE(encoder.LastErrorText.find("Invalid file index 1 in filtergraph description [1:v]null[o]."),
              std::string::npos)
        << encoder.LastErrorText;
}

TEST_F(TranscodeEndToEndTest, TwoPassEncodingWritesAndReadsItsLog)
{
    const std::string prefix = Out("twopass");
    const std::string log = prefix + "-0.log";
    std::remove(log.c_str());
    const std::string options = " -an -sn -c:v mpeg4 -b:v 300k -passlogfile \"" + prefix + "\" -pass ";
    const TRunResult first = Convert(Clip, "", Out("twopass-1.avi"), options + "1");
    ASSERT_TRUE(first.Task.Finished) << first.Task.ExceptionMessage;
    const std::string statistics = ShellOutput("cat \"" + log + "\"");
    EXPECT_EQ(SplitString(statistics, '\n').size(), 51u); // one line per frame
    const TRunResult second = Convert(Clip, "", Out("twopass-2.avi"), options + "2");
    ASSERT_TRUE(second.Task.Finished) << second.Task.ExceptionMessage;

    std::remove(log.c_str());
    const TRunResult missing = Convert(Clip, "", Out("twopass-3.avi"), options + "2");
    EXPECT_TRUE(missing.Task.Exception);
    EXPECT_NE(missing.Task.ExceptionMessage.find("Error reading log file"), std::string::npos)
        << missing.Task.ExceptionMessage;
}

// Hooks see every decoded frame and every frame about to be encoded; what the
// output hook paints is what gets encoded. The preview event gets bitmaps too.
TEST_F(TranscodeEndToEndTest, VideoHooksSeeEveryFrame)
{
    std::atomic<int> decoded{0}, encoded{0}, previews{0};
    std::atomic<bool> sizesRight{true};
    const std::string output = Out("hooks.nut");
    const TRunResult run = Convert(
        Clip, "", output, " -an -sn -c:v rawvideo -pix_fmt yuv420p", nullptr,
        [&](VIDArarozo& encoder, TOutputOptions& options) {
            options.FrameInputHook = options.FrameOutputHook = true;
            encoder.OnFrameInputHook = [&](TObject*, PFrameHookInfo info) {
                ++decoded;
                sizesRight = sizesRight && info->Width == 640 && info->Height == 480;
            };
            encoder.OnFrameOutputHook = [&](TObject*, PFrameHookInfo info) {
                ++encoded;
                for (int32_t y = 0; y < info->Height; ++y)
                    std::memset(info->Picture->Data[0] + y * info->Picture->Linesize[0], 235, info->Width);
            };
            encoder.SetPreviewBitmap(true);
            encoder.OnPreviewBitmap = [&](TObject*, const TPreviewInfo& info) { previews += info.Bitmap ? 1 : 0; };
        });
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    EXPECT_EQ(decoded, 50);
    EXPECT_EQ(encoded, 50);
    EXPECT_TRUE(sizesRight);
    EXPECT_GE(previews, 1);
    const std::vector<uint8_t> luma = FirstLuma(output, "", 640 * 480);
    ASSERT_EQ(luma.size(), 640u * 480u);
    EXPECT_EQ(std::count(luma.begin(), luma.end(), 235), 640 * 480);
}

// A "vhook" plug-in added while the output options are parsed works on the
// decoded frames of the run; a library that cannot be loaded fails SetOutput.
TEST_F(TranscodeEndToEndTest, FrameHookPluginChangesTheOutput)
{
    const std::string plain = Out("vhook-plain.nut"), inverted = Out("vhook-inverted.nut");
    const std::string lossless = " -an -sn -c:v rawvideo -pix_fmt yuv420p";
    ASSERT_TRUE(Convert(Clip, "", plain, lossless).Task.Finished);
    const TRunResult run =
        Convert(Clip, "", inverted, lossless + " -vhook \"" + std::string(FRAMEHOOK_PLUGIN) + "|invert\"");
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    const std::vector<uint8_t> reference = FirstLuma(plain, "", 640 * 480);
    const std::vector<uint8_t> ours = FirstLuma(inverted, "", 640 * 480);
    ASSERT_EQ(reference.size(), 640u * 480u);
    ASSERT_EQ(ours.size(), reference.size());
    int mismatches = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        mismatches += ours[i] != 255 - reference[i];
    EXPECT_EQ(mismatches, 0);

    VIDArarozo encoder(nullptr);
    const int32_t task = encoder.AddTask(Clip, nullptr);
    ASSERT_GE(task, 0);
    TOutputOptions out;
    InitOutputOptions(out);
    out.Options = " -vhook " + MediaFolder + "no-such-plugin.so";
    EXPECT_LT(encoder.SetOutput(task, Out("vhook-missing.nut"), &out), 0);
    EXPECT_EQ(encoder.LastErrorText, "Failed to add video hook function: " + MediaFolder + "no-such-plugin.so");
}

TEST_F(TranscodeEndToEndTest, FrameHookPluginRefusesAStreamCopy)
{
    const TRunResult run = Convert(Clip, "", Out("vhook-copy.mkv"),
                                   " -an -sn -c:v copy -vhook \"" + std::string(FRAMEHOOK_PLUGIN) + "|invert\"");
    EXPECT_TRUE(run.Task.Exception);
    EXPECT_FALSE(run.Task.Finished);
    EXPECT_EQ(run.Task.ExceptionMessage, "-vcodec copy and -vhook are incompatible (frames are not decoded)");
}

// An output that names an input of its task, however the path is spelt, is
// refused before anything is written; the source stays as it was.
TEST_F(TranscodeEndToEndTest, OutputOverTheInputIsRefused)
{
    const std::string source = Out("same.avi"), link = Out("same-link.avi");
    ASSERT_EQ(std::system(("cp \"" + Clip + "\" \"" + source + "\" && ln -sf same.avi \"" + link + "\"").c_str()), 0);
    const std::string before = ShellOutput("md5sum < \"" + source + "\"");
    const std::string spellings[] = {source, MediaFolder + "./../transcode-media/same.avi", link};
    for (const std::string& output : spellings) {
        SCOPED_TRACE(output);
        VIDArarozo encoder(nullptr);
        const int32_t task = encoder.AddTask(source, nullptr);
        ASSERT_GE(task, 0) << encoder.LastErrorText;
        TOutputOptions out;
        InitOutputOptions(out);
        out.Options = " -c:v libx264 -an";
        EXPECT_LT(encoder.SetOutput(task, output, &out), 0);
        EXPECT_EQ(encoder.LastErrorText, "Output " + output + " same as Input #0 - exiting");
    }
    EXPECT_EQ(ShellOutput("md5sum < \"" + source + "\""), before);
}

// Planar decoders (mp3) and encoders (aac) work on one plane per channel;
// the hooks always get the samples interleaved, in the packed format.
TEST_F(TranscodeEndToEndTest, AudioHooksGetInterleavedSamples)
{
    struct TSeen {
        int64_t bytes = 0;
        int calls = 0;
        bool packedFloat = true, stereo = true, channelsEqual = true;
    } input, output;
    const auto recorder = [](TSeen& seen) {
        return [&seen](TObject*, int32_t, int64_t, uint8_t* samples, int32_t size, int32_t rate, int32_t channels,
                       AVSampleFormat format) {
            ++seen.calls;
            seen.bytes += size;
            seen.packedFloat &= format == AV_SAMPLE_FMT_FLT && rate == 44100;
            seen.stereo &= channels == 2 && size % 8 == 0;
            const auto* values = reinterpret_cast<const float*>(samples);
            for (int32_t i = 0; i + 1 < size / 4; i += 2)
                seen.channelsEqual &= values[i] == values[i + 1];
        };
    };
    const TRunResult run = Convert(StereoMp3, "", Out("hooks.aac"), " -b:a 128k -vn -ar 44100 -sn", nullptr,
                                   [&](VIDArarozo& encoder, TOutputOptions& options) {
                                       options.AudioInputHook = options.AudioOutputHook = true;
                                       encoder.OnAudioInputHook = recorder(input);
                                       encoder.OnAudioOutputHook = recorder(output);
                                   });
    ASSERT_TRUE(run.Task.Finished) << run.Task.ExceptionMessage;
    for (const TSeen* seen : {&input, &output}) {
        EXPECT_GT(seen->calls, 10);
        EXPECT_TRUE(seen->packedFloat);
        EXPECT_TRUE(seen->stereo);
        EXPECT_TRUE(seen->channelsEqual);
        EXPECT_NEAR(seen->bytes / 8.0, 2 * 44100, 3000);
    }
}

} // namespace
