// Every profile converts a real clip through the conversion encoder with the
// options the builder writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

#include "ClipRow.h"
#include "ConversionTestSupport.h"
#include "app/ConversionTask.h"
#include "app/FormatTable.h"
#include "app/FrameFilters.h"
#include "app/SourceProbe.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/decode/FFDecode.h"
#include "platform/core/Strings.h"

using namespace conversion_test;

namespace {

struct TExpectedStreams {
    const char* Video; // nullptr: no video stream
    const char* Size; // "WxH", nullptr: not checked
    const char* Audio;
};

const TExpectedStreams Expected[FormatTableRows] = {
    {"h263", "176x144", "aac"},     {"mpeg4", nullptr, "mp3"},   {"h264", nullptr, "mp3"},
    {"h264", nullptr, "vorbis"},    {"h264", nullptr, "aac"},    {"h264", nullptr, "aac"},
    {"h264", "320x240", "aac"},     {"mpeg4", "320x240", "aac"}, {"h264", "320x240", "aac"},
    {"mpeg4", "320x240", "aac"},    {"h264", "320x240", "aac"},  {"mpeg4", "320x240", "aac"},
    {"mpeg1video", nullptr, "mp2"}, {"wmv2", nullptr, "wmav2"},  {nullptr, nullptr, "aac"},
    {nullptr, nullptr, "ac3"},      {nullptr, nullptr, "mp3"},   {nullptr, nullptr, "pcm_s16le"},
    {nullptr, nullptr, "wmav2"},
};

// A source's file name as a test's name: anything but letters and digits as "_".
std::string SourceTestName(std::string fileName)
{
    std::replace_if(
        fileName.begin(), fileName.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return fileName;
}

// An empty folder of the media folder for a test's outputs.
std::string FreshMediaFolder(const std::string& name)
{
    const std::string folder = MediaFolder + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// One task of a batch: its profile row, the encoder chosen ("" for the
// profile's own), and what came of it.
struct TProfileTask {
    int32_t Row;
    const char* Choice;
    TTerminateInfo End;
    std::string Output;
    // The options the builder wrote, the input's and the output's.
    std::string InputOptions;
    std::string OutputOptions;
};

// Converts `settings` with every profile as it comes, then with each of
// `choices` (a profile row and an encoder written into `choice`), all in one
// batch.
std::vector<TProfileTask> ConvertWithEveryProfile(TCusOutputOptions settings, std::string TCusOutputOptions::*choice,
                                                  const std::vector<std::pair<int32_t, const char*>>& choices)
{
    std::vector<TProfileTask> tasks;
    for (int32_t row = 0; row < FormatTableRows; ++row)
        tasks.push_back({row, "", {}, "", "", ""});
    for (const auto& [row, chosen] : choices)
        tasks.push_back({row, chosen, {}, "", "", ""});
    VIDArarozo encoder(nullptr);
    const TJobEnvironment environment = MachineJobEnvironment(encoder);
    for (TProfileTask& task : tasks) {
        settings.FormatIndex = task.Row;
        settings.*choice = task.Choice;
        task.InputOptions = BuildInputOptions(settings).Options;
        EXPECT_EQ(AddConversionTask(encoder, settings, environment), "") << task.Row << " " << task.Choice;
    }
    if (encoder.GetTaskCount() != static_cast<int32_t>(tasks.size()))
        return {};
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0)
            tasks.at(info.TaskIndex).End = info;
    };
    RunToEnd(encoder);
    for (size_t task = 0; task < tasks.size(); ++task) {
        TOutputOptions output;
        encoder.GetOutputOptions(static_cast<int32_t>(task), 0, output);
        tasks[task].Output = output.FileName;
        tasks[task].OutputOptions = output.Options;
    }
    return tasks;
}

class ProfileConversionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LoadEngineLibraries();
        GenerateClip();
    }
};

// The converter runs every checked row as one batch of one encoder, so each
// test still runs a batch of several rows; a batch of all of them would hold
// one core for too long.
constexpr int32_t BatchRows = 5;

class ProfileBatchTest : public ProfileConversionTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ProfileBatchTest, EveryProfileConvertsTheClip)
{
    const int32_t first = GetParam();
    const int32_t end = std::min(first + BatchRows, FormatTableRows);
    const std::string folder = FreshMediaFolder("profiles-" + std::to_string(first));
    VIDArarozo encoder(nullptr);
    const TJobEnvironment environment = MachineJobEnvironment(encoder);
    for (int32_t row = first; row < end; ++row)
        ASSERT_EQ(AddConversionTask(encoder, ClipRow(Clip, folder, row), environment), "") << row;
    ASSERT_EQ(encoder.GetTaskCount(), end - first);

    std::vector<TTerminateInfo> ends(end - first);
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0)
            ends.at(info.TaskIndex) = info;
    };
    RunToEnd(encoder);

    for (int32_t row = first; row < end; ++row) {
        SCOPED_TRACE(FormatTableEntry(row, ftDisplay));
        const int32_t task = row - first;
        EXPECT_TRUE(ends[task].Finished && !ends[task].Exception) << ends[task].ExceptionMessage;
        TOutputOptions output;
        encoder.GetOutputOptions(task, 0, output);
        const auto video = Probe(output.FileName, "v:0");
        const auto audio = Probe(output.FileName, "a:0");
        const TExpectedStreams& expected = Expected[row];
        if (expected.Video) {
            EXPECT_EQ(video.count("codec_name") ? video.at("codec_name") : "", expected.Video);
        } else {
            EXPECT_TRUE(video.empty());
        }
        if (expected.Size) {
            EXPECT_EQ(video.count("width") ? video.at("width") + "x" + video.at("height") : "", expected.Size);
        }
        EXPECT_EQ(audio.count("codec_name") ? audio.at("codec_name") : "", expected.Audio);
        EXPECT_NEAR(HeldSeconds(output.FileName), 1.0, 0.2);
    }
    if (first == 0) {
        const auto threeGpAudio = Probe(folder + "clip_new001.3gp", "a:0");
        EXPECT_EQ(threeGpAudio.count("sample_rate") ? threeGpAudio.at("sample_rate") : "", "8000");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ProfileBatchTest, ::testing::Range(0, FormatTableRows, BatchRows),
                         [](const ::testing::TestParamInfo<int32_t>& row) {
                             const int32_t last = std::min(row.param + BatchRows, FormatTableRows) - 1;
                             return std::to_string(row.param) + "to" + std::to_string(last);
                         });

// Short sources that some profile's encoder would refuse as they are: too
// many channels, no bit rate of their own, one past the encoder's range,
// sound too sharp for the guessed bit rate, or an odd frame size.
struct TSource {
    const char* Name;
    const char* Layout;
    const char* Codec;
    const char* Size = "64x48";
    int32_t SharpChannels = 0; // noise bursts in so many channels, else a tone
};

const TSource Sources[] = {
    {"aac-5.1.mkv", "5.1", "aac"},
    {"aac-7.1.mp4", "7.1", "aac"},
    {"ac3-5.1.mkv", "5.1", "ac3"},
    {"pcm-7.1.mkv", "7.1", "pcm_s16le"},
    {"pcm-mono.mkv", "mono", "pcm_s16le"},
    {"aac-stereo.mp4", "stereo", "aac"},
    {"opus-5.1.mkv", "5.1", "libopus", "64x48", 6},
    {"flac-5.1.mkv", "5.1", "flac", "64x48", 6},
    {"odd-641x361.mkv", "stereo", "aac", "641x361"},
};

// The lavfi source of the sound: a tone, or noise in bursts that start in
// each channel at another time.
std::string SoundOf(const TSource& source)
{
    if (source.SharpChannels == 0)
        return "sine=frequency=440:sample_rate=48000:duration=0.5";
    std::string bursts;
    for (int32_t channel = 0; channel < source.SharpChannels; ++channel)
        bursts += (channel ? "|" : "") + Format("(random(%d)*2-1)*lt(mod(n+%d,768),384)", channel, 256 * channel);
    return "aevalsrc='" + bursts + "':s=48000:d=0.5";
}

// Where an encoder takes fewer channels, the output has as many as it takes.
int32_t ExpectedChannels(int32_t row, const std::string& audioCodec, int32_t sourceChannels)
{
    if (row == 0)
        return 1;
    if (audioCodec == "mp2" || audioCodec == "mp3" || audioCodec == "wmav2")
        return std::min(sourceChannels, 2);
    if (audioCodec == "ac3")
        return std::min(sourceChannels, 6);
    return sourceChannels;
}

// The size of a profile that keeps the source's: an odd side only where the
// encoder takes it (MPEG-1 does).
std::string ExpectedSourceSize(int32_t row, int32_t width, int32_t height)
{
    const bool odd = width % 2 != 0 || height % 2 != 0;
    const TFrameSize size = odd && Expected[row].Video != std::string("mpeg1video") ? EvenFrameSize(width, height)
                                                                                    : TFrameSize{width, height};
    return std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

class SourceKindTest : public ProfileConversionTest, public ::testing::WithParamInterface<TSource> {};

TEST_P(SourceKindTest, EveryProfileConvertsTheSource)
{
    const TSource& kind = GetParam();
    const std::string source = MediaFolder + kind.Name;
    Generate(source,
             std::string("-f lavfi -i testsrc=size=") + kind.Size + ":rate=25:duration=0.5 -f lavfi -i \"" +
                 SoundOf(kind) + "\" -af aformat=channel_layouts=" + kind.Layout +
                 " -pix_fmt yuv420p -c:v mpeg4 -c:a " + kind.Codec);
    const TCusOutputOptions settings = ProbedRow(source, FreshMediaFolder(std::string("sources-") + kind.Name));
    // Every profile as it comes, then AVI and MPG with AC-3 picked.
    const std::vector<TProfileTask> tasks =
        ConvertWithEveryProfile(settings, &TCusOutputOptions::AudioEncoder, {{1, "AC3"}, {12, "AC3"}});
    ASSERT_FALSE(tasks.empty());
    for (const TProfileTask& task : tasks) {
        const int32_t row = task.Row;
        SCOPED_TRACE(FormatTableEntry(row, ftDisplay) + " " + task.Choice);
        EXPECT_TRUE(task.End.Finished && !task.End.Exception) << task.End.ExceptionMessage;
        // Read through libavformat in this process: an ffprobe per output cost
        // more than the conversions. No audio stream reads as -1 channels.
        TFFDecoder reader(nullptr);
        ASSERT_TRUE(reader.LoadFile(task.Output)) << reader.LastErrorText();
        TAudioStreamInfo audio;
        reader.GetAudioStreamInfo(-1, audio);
        const std::string audioCodec = *task.Choice ? "ac3" : Expected[row].Audio;
        EXPECT_TRUE(audio.CodecName.starts_with(audioCodec)) << audio.CodecName; // "ac3(ATSC A/52A (AC-3))"
        EXPECT_EQ(audio.Channels, ExpectedChannels(row, audioCodec, settings.SourceChannels));
        if (Expected[row].Video && !Expected[row].Size) {
            TVideoStreamInfo video;
            reader.GetVideoStreamInfo(-1, video);
            EXPECT_EQ(std::to_string(video.Width) + "x" + std::to_string(video.Height),
                      ExpectedSourceSize(row, settings.SourceWidth, settings.SourceHeight));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceKindTest, ::testing::ValuesIn(Sources),
                         [](const ::testing::TestParamInfo<TSource>& source) {
                             return SourceTestName(source.param.Name);
                         });

// Sources of more bits or finer chroma than 4:2:0, as phones and cameras
// record them: every profile writes 8-bit 4:2:0 pictures, which the players
// it is named for need (H.264 as High, not High 10 or 4:2:2), whatever the
// encoder could keep; Matroska's H.264 keeps the source's depth and chroma.
struct TDeepSource {
    const char* Name;
    const char* Encoding; // the ffmpeg tool's
    const char* MatroskaPixelFormat;
    const char* MatroskaProfile;
};

const TDeepSource DeepSources[] = {
    {"hevc-10-bit.mp4", "-pix_fmt yuv420p10le -c:v libx265 -x265-params log-level=error", "yuv420p10le", "High 10"},
    {"prores-422-10-bit.mov", "-pix_fmt yuv422p10le -c:v prores_ks -profile:v 2", "yuv422p10le", "High 4:2:2"},
    {"prores-4444-alpha.mov", "-pix_fmt yuva444p10le -c:v prores_ks -profile:v 4", "yuv444p10le",
     "High 4:4:4 Predictive"},
};

class DeepSourceTest : public ProfileConversionTest, public ::testing::WithParamInterface<TDeepSource> {};

TEST_P(DeepSourceTest, EveryProfileButMatroskaWritesEightBit420)
{
    const TDeepSource& kind = GetParam();
    const std::string source = MediaFolder + kind.Name;
    Generate(source,
             "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.5 -f lavfi -i "
             "sine=frequency=440:sample_rate=48000:duration=0.5 -c:a aac " +
                 std::string(kind.Encoding));
    const TCusOutputOptions settings = ProbedRow(source, FreshMediaFolder(std::string("deep-") + kind.Name));
    // Every profile as it comes, then the choices of the encoders that can
    // keep more: H.264 in 3GP and AVI, MPEG-2 in MPG.
    const std::vector<TProfileTask> tasks = ConvertWithEveryProfile(settings, &TCusOutputOptions::VideoEncoder,
                                                                    {{0, "H.264"}, {1, "H.264"}, {12, "MPEG-2 video"}});
    ASSERT_FALSE(tasks.empty());
    for (const TProfileTask& task : tasks) {
        const int32_t row = task.Row;
        SCOPED_TRACE(FormatTableEntry(row, ftDisplay) + " " + task.Choice);
        EXPECT_TRUE(task.End.Finished && !task.End.Exception) << task.End.ExceptionMessage;
        // The sound-only profiles write no pictures, as every profile's test shows.
        if (!Expected[row].Video)
            continue;
        auto video = media_oracle::ProbeValues(
            task.Output, "-select_streams v:0 -show_entries stream=codec_name,profile,pix_fmt -of default=nw=1");
        const bool matroska = FormatTableEntry(row, ftExtension) == "mkv";
        EXPECT_EQ(video["pix_fmt"], matroska ? kind.MatroskaPixelFormat : "yuv420p");
        if (video["codec_name"] == "h264") {
            EXPECT_EQ(video["profile"], matroska ? kind.MatroskaProfile : "High");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, DeepSourceTest, ::testing::ValuesIn(DeepSources),
                         [](const ::testing::TestParamInfo<TDeepSource>& source) {
                             return SourceTestName(source.param.Name);
                         });

// Sources in HDR, as phones record them by default: 10-bit HEVC in PQ (HDR10) and in HLG, and one
// in full range, which keeps it only where no scaler converts its pictures. Every profile's output
// has the colour description the ffmpeg tool writes with the same options (primaries, transfer,
// matrix, range and chroma siting), in the stream's own header as in the container, wherever they
// hold one. Without it players took the pictures for BT.709 ones and showed them flat and grey.
struct THdrSource {
    const char* Name;
    const char* Transfer;
    const char* Range;
};

const THdrSource HdrSources[] = {{"hevc-pq.mp4", "smpte2084", "tv"},
                                 {"hevc-hlg.mp4", "arib-std-b67", "tv"},
                                 {"hevc-pq-full-range.mkv", "smpte2084", "pc"}};

// The codec and colour description of a file's first video stream, as ffprobe names them: read
// through libavformat in this process, as an ffprobe per file cost more than the conversions.
std::map<std::string, std::string> ColourDescription(const std::string& file)
{
    AVFormatContext* opened = nullptr;
    if (av::avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0)
        return {};
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> context(
        opened, [](AVFormatContext* c) { av::avformat_close_input(&c); });
    if (av::avformat_find_stream_info(context.get(), nullptr) < 0)
        return {};
    for (unsigned s = 0; s < context->nb_streams; ++s) {
        const AVCodecParameters* stream = context->streams[s]->codecpar;
        if (stream->codec_type == AVMEDIA_TYPE_VIDEO)
            return {{"codec_name", av::avcodec_get_name(stream->codec_id)},
                    {"color_range", av::av_color_range_name(stream->color_range)},
                    {"color_space", av::av_color_space_name(stream->color_space)},
                    {"color_transfer", av::av_color_transfer_name(stream->color_trc)},
                    {"color_primaries", av::av_color_primaries_name(stream->color_primaries)},
                    {"chroma_location", av::av_chroma_location_name(stream->chroma_location)}};
    }
    return {};
}

// The ffmpeg tool's conversions of `source` with the options of each task that writes pictures, all
// in one run, into "tool/" beside the outputs, under the same names.
std::vector<std::string> ToolConversions(const std::string& source, const std::vector<TProfileTask>& tasks)
{
    std::vector<std::string> files;
    std::string outputs;
    for (const TProfileTask& task : tasks) {
        const std::filesystem::path output(task.Output);
        files.push_back(Expected[task.Row].Video ? (output.parent_path() / "tool" / output.filename()).string() : "");
        if (!files.back().empty())
            outputs += task.OutputOptions + " \"" + files.back() + "\"";
    }
    std::filesystem::create_directories(std::filesystem::path(tasks.front().Output).parent_path() / "tool");
    // The rows with pictures share their input options.
    const std::string command =
        "ffmpeg -nostdin -v error -y" + tasks.front().InputOptions + " -i \"" + source + "\"" + outputs;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return files;
}

// The colour description in the elementary stream's own header, as ffprobe reads it without the
// container: the first video streams of `ours` and `theirs` copied into raw streams of `muxer`.
std::pair<std::map<std::string, std::string>, std::map<std::string, std::string>>
StreamHeaderColours(const std::string& ours, const std::string& theirs, const std::string& muxer)
{
    const std::string command = "ffmpeg -nostdin -v error -y -i \"" + ours + "\" -i \"" + theirs +
        "\" -map 0:v:0 -c copy -f " + muxer + " \"" + ours + ".raw\" -map 1:v:0 -c copy -f " + muxer + " \"" + theirs +
        ".raw\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const auto probe = [](const std::string& file) {
        return media_oracle::ProbeValues(file,
                                         "-show_entries stream=color_range,color_space,color_transfer,"
                                         "color_primaries -of default=nw=1");
    };
    return {probe(ours + ".raw"), probe(theirs + ".raw")};
}

class HdrSourceTest : public ProfileConversionTest, public ::testing::WithParamInterface<THdrSource> {};

TEST_P(HdrSourceTest, EveryProfileKeepsTheColourDescriptionAsTheToolDoes)
{
    const THdrSource& kind = GetParam();
    const std::string source = MediaFolder + kind.Name;
    Generate(source,
             "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.5 -f lavfi -i "
             "sine=frequency=440:sample_rate=48000:duration=0.5 -c:a aac -pix_fmt yuv420p10le -c:v libx265 "
             "-x265-params log-level=error -color_primaries bt2020 -colorspace bt2020nc -color_trc " +
                 std::string(kind.Transfer) + " -color_range " + kind.Range);
    const TCusOutputOptions settings = ProbedRow(source, FreshMediaFolder(std::string("hdr-") + kind.Name));
    // Every profile as it comes, then the choices of other encoders: H.264 in 3GP and AVI, MPEG-2
    // in MPG.
    const std::vector<TProfileTask> tasks = ConvertWithEveryProfile(settings, &TCusOutputOptions::VideoEncoder,
                                                                    {{0, "H.264"}, {1, "H.264"}, {12, "MPEG-2 video"}});
    ASSERT_FALSE(tasks.empty());
    const std::vector<std::string> tool = ToolConversions(source, tasks);
    // Each codec's stream header is read once: the container does not change it.
    std::map<std::string, std::string> rawMuxers{{"h264", "h264"}, {"mpeg2video", "mpeg2video"}, {"mpeg4", "m4v"}};
    for (size_t index = 0; index < tasks.size(); ++index) {
        const TProfileTask& task = tasks[index];
        SCOPED_TRACE(FormatTableEntry(task.Row, ftDisplay) + " " + task.Choice);
        EXPECT_TRUE(task.End.Finished && !task.End.Exception) << task.End.ExceptionMessage;
        if (tool[index].empty())
            continue;
        const std::map<std::string, std::string> ours = ColourDescription(task.Output);
        EXPECT_EQ(ours, ColourDescription(tool[index]));
        const std::string codec = ours.count("codec_name") ? ours.at("codec_name") : "";
        if (codec == "h264" || codec == "mpeg2video") {
            EXPECT_EQ(ours.count("color_transfer") ? ours.at("color_transfer") : "", kind.Transfer);
            // Matroska's H.264 takes the source's pictures as they are; the others are scaled to
            // 8-bit, in limited range.
            const bool matroska = FormatTableEntry(task.Row, ftExtension) == "mkv";
            EXPECT_EQ(ours.count("color_range") ? ours.at("color_range") : "", matroska ? kind.Range : "tv");
        }
        if (const auto muxer = rawMuxers.find(codec); muxer != rawMuxers.end()) {
            const auto [oursRaw, theirsRaw] = StreamHeaderColours(task.Output, tool[index], muxer->second);
            EXPECT_EQ(oursRaw, theirsRaw) << "in the stream";
            rawMuxers.erase(muxer);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, HdrSourceTest, ::testing::ValuesIn(HdrSources),
                         [](const ::testing::TestParamInfo<THdrSource>& source) {
                             return SourceTestName(source.param.Name);
                         });

// Screen recordings, older cameras and phones record at 10 to 25 pictures a
// second. The MPG profile converts each of them with both of its encoders, at
// every rate it offers and at the source's own (Automatic): MPEG-1 holds only
// the eight rates of its standard and is given the nearest of them, MPEG-2
// holds every rate offered. The pictures are timed for the rate given, so the
// clip keeps its length. MPEG-1 at 10, 12 or 15 failed the task.
constexpr int32_t MpgRow = 12;

double RateValue(AVRational rate) { return static_cast<double>(rate.num) / rate.den; }

// The rate the encoder the user chose holds nearest `asked`.
double HeldRate(const std::string& encoder, double asked)
{
    if (encoder != "MPEG-1 video")
        return asked;
    const double mpeg1[] = {24000 / 1001.0, 24, 25, 30000 / 1001.0, 30, 50, 60000 / 1001.0, 60};
    return *std::min_element(std::begin(mpeg1), std::end(mpeg1),
                             [asked](double a, double b) { return std::abs(a - asked) < std::abs(b - asked); });
}

class MpgFrameRateTest : public ProfileConversionTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(MpgFrameRateTest, EveryRateConvertsAtOneTheEncoderHolds)
{
    const int32_t sourceRate = GetParam();
    const std::string name = "rate-" + std::to_string(sourceRate);
    const std::string source = MediaFolder + name + ".mp4";
    Generate(source,
             Format("-f lavfi -i testsrc=size=160x120:rate=%d:duration=1 -f lavfi -i "
                    "sine=frequency=440:sample_rate=44100:duration=1 -c:v mpeg4 -c:a aac",
                    sourceRate));
    TCusOutputOptions settings = ProbedRow(source, FreshMediaFolder(name));
    settings.FormatIndex = MpgRow;
    const TProfileLists lists =
        ProfileLists(FormatTableEntry(MpgRow, ftExtension), FormatTableEntry(MpgRow, ftKind), false);
    std::vector<std::string> rates = lists.FrameRates;
    rates.insert(rates.begin(), ""); // Automatic
    VIDArarozo encoder(nullptr);
    const TJobEnvironment environment = MachineJobEnvironment(encoder);
    std::vector<std::pair<std::string, std::string>> tasks; // encoder, rate
    for (const std::string& videoEncoder : lists.VideoEncoders)
        for (const std::string& rate : rates) {
            settings.VideoEncoder = videoEncoder;
            settings.FrameRate = rate;
            ASSERT_EQ(AddConversionTask(encoder, settings, environment), "") << videoEncoder << " " << rate;
            tasks.emplace_back(videoEncoder, rate);
        }
    std::vector<TTerminateInfo> ends(tasks.size());
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0)
            ends.at(info.TaskIndex) = info;
    };
    RunToEnd(encoder);

    for (size_t task = 0; task < tasks.size(); ++task) {
        const auto& [videoEncoder, rate] = tasks[task];
        SCOPED_TRACE(videoEncoder + " at " + (rate.empty() ? "the source's rate" : rate));
        EXPECT_TRUE(ends[task].Finished && !ends[task].Exception) << ends[task].ExceptionMessage;
        TOutputOptions output;
        encoder.GetOutputOptions(static_cast<int32_t>(task), 0, output);
        TFFDecoder reader(nullptr);
        ASSERT_TRUE(reader.LoadFile(output.FileName)) << reader.LastErrorText();
        TVideoStreamInfo video;
        reader.GetVideoStreamInfo(-1, video);
        const double asked = rate.empty() ? sourceRate : std::stod(rate);
        EXPECT_NEAR(RateValue(video.FrameRate), HeldRate(videoEncoder, asked), 0.001);
        // Within the two pictures the tool's frame-rate conversion adds at 10 a second.
        EXPECT_NEAR(HeldSeconds(output.FileName, "v:0"), 1.0, 0.25);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, MpgFrameRateTest, ::testing::Values(10, 12, 15, 20, 25),
                         [](const ::testing::TestParamInfo<int32_t>& rate) {
                             return std::to_string(rate.param) + "fps";
                         });

TEST_F(ProfileConversionTest, ThreeGpAudioIsMono)
{
    const std::string folder = FreshMediaFolder("mono");
    VIDArarozo encoder(nullptr);
    ASSERT_EQ(AddConversionTask(encoder, ClipRow(Clip, folder, 0), MachineJobEnvironment(encoder)), "");
    RunToEnd(encoder);
    const auto audio = Probe(folder + "clip_new001.3gp", "a:0");
    EXPECT_EQ(audio.count("channels") ? audio.at("channels") : "", "1");
}

} // namespace
