// Times the decoder component on one file: opening, stepping through N
// pictures and seeking to the middle. Compare the stepping rate with
//   ffmpeg -threads 1 -i <file> -frames:v N -f null -
// which decodes the same pictures with one codec thread.
//
// With --seek T1,T2,... it shows, as the converter's preview does, the
// picture at each time (seconds from the start of the video stream) and
// prints one line per time: the time asked for, the picture's time and the
// MD5 of its planes as "-f framemd5" prints it. Compare with
//   ffmpeg -ss T -i <file> -frames:v 1 -f framemd5 -
// where T counts from the start of the file: add the video stream's start
// time less the file's (ffprobe's start_time of both) when they differ.
// Past the last picture the preview shows the last one, the tool none.
//
// With --back-keys N it shows the last picture, as the preview's End key
// does, then steps back N key frames as the preview's previous-key-frame
// button does, and prints one line per step (step 0 is the last picture): the
// step, the picture's time and its MD5 as --seek prints them. Compare the
// times with the key frames of
//   ffprobe -select_streams v:0 -show_entries frame=key_frame,best_effort_timestamp_time <file>
//
// With --walk STEPS it shows the first picture, then takes the preview's
// steps one by one and prints one line per step: its letter, then the time
// and MD5 of the picture shown after it, as --seek prints them (a step that
// fails leaves the picture shown). "E,P<N>" shows the last picture, then
// steps back N pictures as the preview's Down key does: compare the lines,
// read from the bottom up, with
//   ffmpeg -i <file> -map 0:v:0 -vsync passthrough -f framemd5 -
//
// With --step-cost N it shows the last picture, then times N steps back as
// the preview's Down key takes them, and prints their median and slowest
// time beside the ffmpeg tool's decode of the whole file with one codec
// thread, measured in the same run: per picture, and per key-frame period
// (the video packets flagged key, which a stream refreshed a stripe at a
// time flags at its recovery points). A step's cost is printed as periods of
// the tool's decode.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "engine/FFHandles.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/binding/FFLoad.h"
#include "engine/decode/FFDecode.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Strings.h"

namespace {

// Runs of the ffmpeg tool whose median counts.
constexpr int ToolRuns = 3;

int32_t StepFrames(TFFDecoder& decoder, int32_t count)
{
    int32_t decoded = 0;
    while (decoded < count && decoder.Decode())
        ++decoded;
    return decoded;
}

// The held picture's planes as one packed buffer, hashed as the framemd5
// muxer hashes a raw picture.
std::string PictureMd5(const TFFDecoder& decoder)
{
    const auto format = static_cast<AVPixelFormat>(decoder.PixelFormat());
    const int size = av::av_image_get_buffer_size(format, decoder.FrameWidth(), decoder.FrameHeight(), 1);
    if (size < 0)
        return "-";
    std::vector<uint8_t> planes(static_cast<size_t>(size));
    const TFFPicture& picture = decoder.Picture();
    av::av_image_copy_to_buffer(planes.data(), size, picture.Data, picture.Linesize, format, decoder.FrameWidth(),
                                decoder.FrameHeight(), 1);
    uint8_t digest[16];
    av::av_md5_sum(digest, planes.data(), size);
    std::string text;
    for (const uint8_t byte : digest)
        text += Format("%02x", byte);
    return text;
}

// Seconds written as a decimal number such as "2.5", in microseconds; false when malformed.
bool ParseSeconds(const std::string& text, int64_t& time)
{
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || std::fabs(seconds) > 1e12)
        return false;
    time = std::llround(seconds * 1e6);
    return true;
}

// The times of a list of seconds such as "1,2.5" in microseconds; empty for a malformed list.
std::vector<int64_t> SeekTimes(const std::string& list)
{
    std::vector<int64_t> times;
    for (const std::string& item : SplitString(list, ',')) {
        int64_t time = 0;
        if (!ParseSeconds(item, time))
            return {};
        times.push_back(time);
    }
    return times;
}

// One of the preview's steps: its letter, and for T the time it shows.
struct TWalkStep {
    char Letter = 0;
    int64_t Time = 0;
};

// A count written as a decimal number alone, else -1.
int32_t CountArgument(const std::string& text)
{
    char* end = nullptr;
    const long count = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && count >= 0 && count <= INT32_MAX ? static_cast<int32_t>(count) : -1;
}

// The steps of a list such as "R,S3,T2.5,E", where a count after a step's
// letter repeats it ("S3" is "S,S,S"); empty for a malformed list.
std::vector<TWalkStep> WalkSteps(const std::string& list)
{
    std::vector<TWalkStep> steps;
    for (const std::string& item : SplitString(list, ',')) {
        TWalkStep step;
        step.Letter = item.empty() ? '\0' : item[0];
        const std::string argument = item.empty() ? "" : item.substr(1);
        const bool timed = step.Letter == 'T';
        const int32_t repeats = timed || argument.empty() ? 1 : CountArgument(argument);
        const bool valid =
            timed ? ParseSeconds(argument, step.Time) : std::string("RLSPHE").find(step.Letter) != std::string::npos;
        if (!valid || repeats < 0)
            return {};
        steps.insert(steps.end(), static_cast<size_t>(repeats), step);
    }
    return steps;
}

// The held picture's time and MD5 after a step that succeeded, else "-" and why it failed.
std::string ShownPicture(const TFFDecoder& decoder, bool shown)
{
    if (!shown)
        return "- " + decoder.LastErrorText();
    return Format("%.3f %s", static_cast<double>(decoder.CurrentPTS()) / 1e6, PictureMd5(decoder).c_str());
}

// One line of --seek, --back-keys or --walk: what the step was, then what it showed.
void PrintStep(const std::string& step, const std::string& picture)
{
    std::printf("%s %s\n", step.c_str(), picture.c_str());
}

int ShowTimes(TFFDecoder& decoder, const std::vector<int64_t>& times)
{
    for (const int64_t time : times) {
        const bool shown = decoder.DecodeAt(time);
        PrintStep(Format("%.3f", static_cast<double>(time) / 1e6), ShownPicture(decoder, shown));
    }
    return 0;
}

int StepBackByKeyFrames(TFFDecoder& decoder, int32_t steps)
{
    bool shown = decoder.DecodeLastPicture();
    PrintStep("0", ShownPicture(decoder, shown));
    for (int32_t step = 1; shown && step <= steps; ++step) {
        shown = decoder.DecodePreviousKeyFrame();
        PrintStep(std::to_string(step), ShownPicture(decoder, shown));
    }
    return shown ? 0 : 1;
}

// The video stream's packets, and those flagged key, read from where the
// input stands to its end.
struct TPacketCount {
    int32_t Pictures = 0;
    int32_t KeyFrames = 0;
};

TPacketCount CountVideoPackets(TFFDecoder& decoder)
{
    TPacketCount count;
    TPacketPtr packet(av::av_packet_alloc());
    while (packet && av::av_read_frame(decoder.FormatContext(), packet.get()) >= 0) {
        if (packet->stream_index == decoder.FirstVideoStreamIndex()) {
            ++count.Pictures;
            count.KeyFrames += (packet->flags & AV_PKT_FLAG_KEY) != 0;
        }
        av::av_packet_unref(packet.get());
    }
    return count;
}

// Milliseconds of each step back from the last picture, as many as succeed
// of `steps`.
std::vector<double> TimeStepsBack(TFFDecoder& decoder, int32_t steps)
{
    std::vector<double> times;
    if (!decoder.DecodeLastPicture())
        return times;
    for (int32_t step = 0; step < steps; ++step) {
        const TBenchClock::time_point start = TBenchClock::now();
        if (!decoder.DecodePreviousFrame())
            break;
        times.push_back(Milliseconds(start));
    }
    return times;
}

int MeasureStepCost(TFFDecoder& decoder, const std::string& fileName, int32_t steps)
{
    const TPacketCount packets = CountVideoPackets(decoder);
    std::vector<double> times = TimeStepsBack(decoder, steps);
    if (times.empty() || packets.KeyFrames == 0 || packets.Pictures < 2) {
        std::fprintf(stderr, "no step back from the last picture: %s\n", decoder.LastErrorText().c_str());
        return 1;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double slowest = times.back();
    // The tool's start and its first picture are left out of its time.
    const std::string tool = "ffmpeg -nostdin -v error -threads 1 -i \"" + fileName + "\" -map 0:v:0 ";
    const double whole = MedianNetTime(tool + "-f null -", tool + "-frames:v 1 -f null -", ToolRuns);
    const double perPicture = whole / (packets.Pictures - 1);
    const double period = static_cast<double>(packets.Pictures) / packets.KeyFrames;
    std::printf("previous frame: %zu steps back from the last picture: median %.1f ms, slowest %.1f ms\n", times.size(),
                median, slowest);
    std::printf("ffmpeg tool:    %.1f ms for the file's %d pictures (-threads 1), %.3f ms a picture\n", whole,
                packets.Pictures, perPicture);
    std::printf("key frames:     every %.1f pictures, a period the tool decodes in %.1f ms\n", period,
                period * perPicture);
    std::printf("step / period:  median %.2f, slowest %.2f\n", median / (period * perPicture),
                slowest / (period * perPicture));
    return 0;
}

bool RunStep(TFFDecoder& decoder, const TWalkStep& step)
{
    switch (step.Letter) {
    case 'R': return decoder.DecodeNextKeyFrame();
    case 'L': return decoder.DecodePreviousKeyFrame();
    case 'S': return decoder.Decode();
    case 'P': return decoder.DecodePreviousFrame();
    case 'H': return decoder.DecodeAt(0);
    case 'E': return decoder.DecodeLastPicture();
    default: return decoder.DecodeAt(step.Time);
    }
}

int Walk(TFFDecoder& decoder, const std::vector<TWalkStep>& steps)
{
    if (!decoder.Decode()) {
        std::fprintf(stderr, "no picture decoded: %s\n", decoder.LastErrorText().c_str());
        return 1;
    }
    std::string shown = ShownPicture(decoder, true);
    for (const TWalkStep& step : steps) {
        if (RunStep(decoder, step))
            shown = ShownPicture(decoder, true);
        PrintStep(std::string(1, step.Letter), shown);
    }
    return 0;
}

// What the command line asks for: the timing run, --seek, --back-keys or --walk.
struct TRequest {
    std::string FileName;
    int32_t FrameCount = 250;
    std::vector<int64_t> SeekTimes;
    int32_t BackKeys = -1; // no key-frame stepping when negative
    int32_t StepCost = -1; // no timed steps back when negative
    std::vector<TWalkStep> Walk;
};

bool ParseRequest(int argc, char** argv, TRequest& request)
{
    if (argc < 2 || argc > 4)
        return false;
    request.FileName = argv[1];
    if (argc == 2)
        return true;
    const std::string option = argv[2];
    if (argc == 3) {
        request.FrameCount = CountArgument(option);
        return request.FrameCount >= 0;
    }
    if (option == "--seek") {
        request.SeekTimes = SeekTimes(argv[3]);
        return !request.SeekTimes.empty();
    }
    if (option == "--walk") {
        request.Walk = WalkSteps(argv[3]);
        return !request.Walk.empty();
    }
    if (option == "--step-cost") {
        request.StepCost = CountArgument(argv[3]);
        return request.StepCost > 0;
    }
    request.BackKeys = CountArgument(argv[3]);
    return option == "--back-keys" && request.BackKeys >= 0;
}

int Run(const TRequest& request)
{
    if (!FFLoader.LoadLibraries(DecoderLibraries)) {
        std::fprintf(stderr, "%s\n", FFLoader.LastErrorText().c_str());
        return 1;
    }
    const std::string& fileName = request.FileName;
    const int32_t frameCount = request.FrameCount;
    TFFDecoder decoder(nullptr);
    TBenchClock::time_point start = TBenchClock::now();
    if (!decoder.LoadFile(fileName)) {
        std::fprintf(stderr, "%s\n", decoder.LastErrorText().c_str());
        return 1;
    }
    if (!request.SeekTimes.empty())
        return ShowTimes(decoder, request.SeekTimes);
    if (request.BackKeys >= 0)
        return StepBackByKeyFrames(decoder, request.BackKeys);
    if (!request.Walk.empty())
        return Walk(decoder, request.Walk);
    if (request.StepCost > 0)
        return MeasureStepCost(decoder, fileName, request.StepCost);
    std::printf("open:   %10.3f ms\n", Milliseconds(start));

    start = TBenchClock::now();
    const int32_t decoded = StepFrames(decoder, frameCount);
    const double stepMs = Milliseconds(start);
    if (decoded == 0 && frameCount > 0) {
        const std::string reason = decoder.LastErrorText();
        std::fprintf(stderr, "no picture decoded from %s%s%s\n", fileName.c_str(), reason.empty() ? "" : ": ",
                     reason.c_str());
        return 1;
    }
    std::printf("step:   %10.3f ms for %d pictures (%.1f pictures/s), last at %.3f s\n", stepMs, decoded,
                stepMs > 0 ? decoded * 1000.0 / stepMs : 0.0, static_cast<double>(decoder.CurrentPTS()) / 1e6);

    TFileStreamInfo info;
    decoder.GetFileStreamInfo(info);
    const int64_t middle = info.Duration > 0 ? info.Duration / 2 : 0;
    start = TBenchClock::now();
    const bool found = decoder.Seek(sfBackward, middle) && decoder.Decode();
    std::printf("seek:   %10.3f ms to %.3f s, picture at %s\n", Milliseconds(start), static_cast<double>(middle) / 1e6,
                found ? std::to_string(static_cast<double>(decoder.CurrentPTS()) / 1e6).c_str()
                      : decoder.LastErrorText().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TRequest request;
    if (!ParseRequest(argc, argv, request)) {
        std::fprintf(stderr,
                     "usage: decoder_step <file> [pictures, default 250]\n"
                     "       decoder_step <file> --seek T1,T2,... (seconds from the video stream's start)\n"
                     "       decoder_step <file> --back-keys N (key frames back from the last picture)\n"
                     "       decoder_step <file> --step-cost N (N timed steps back from the last picture,\n"
                     "                    against the ffmpeg tool's decode)\n"
                     "       decoder_step <file> --walk STEPS (the preview's steps from the first picture:\n"
                     "                    R, L next/previous key frame, S, P next/previous frame, H first,\n"
                     "                    E last picture, T<seconds> the picture at a time; a count after\n"
                     "                    a letter repeats it; e.g. R,R,S,E,T2.5 or E,P149)\n");
        return 2;
    }
    try {
        return Run(request);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
}
