/*
 * Builds the input and output options of one conversion task from a source row's settings.
 * ProfileOf reads the row's extension and kind from the format table. VideoChoicesOf fills in the
 * codec, frame size, frame rate and bit rate, taking each automatic choice from the profile and
 * the source, and AudioChoicesOf does the same for the audio side using the environment's encoder
 * checks. OutputOptionString then writes every option in a fixed order, with a video filter chain
 * built from padding, scaling, rotation and the watermark. BuildOutputOptions picks the free
 * output name first, since the audio trial is given that name.
 */
#include "app/JobBuilder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <thread>

#include "app/FormatTable.h"
#include "app/JobBuilderAudio.h"
#include "app/OptionText.h"
#include "platform/core/Strings.h"
#include "platform/core/Types.h"

namespace {

// The profile row of a record, with the values every option rule reads.
struct TProfile {
    std::string Extension; // "mp4"
    std::string Dotted; // ".mp4"
    std::string Kind;
    bool Video = true;
};

TProfile ProfileOf(const TCusOutputOptions& settings)
{
    TProfile profile;
    profile.Extension = FormatTableEntry(settings.FormatIndex, ftExtension);
    profile.Dotted = "." + profile.Extension;
    profile.Kind = FormatTableEntry(settings.FormatIndex, ftKind);
    profile.Video = !IsAudioKind(profile.Kind);
    return profile;
}

bool ClipActive(const TCusOutputOptions& settings)
{
    // A clip needs the cut to be both enabled and checked, and its end must come after its start;
    // equal times give no -ss or -t.
    return settings.CutEnabled && settings.CutChecked && settings.ClipEnd > settings.ClipStart;
}

// The source's size; where it has an odd side that the encoder refuses, the
// even size nearest its aspect.
TFrameSize SourceFrameSize(const TCusOutputOptions& settings, const std::string& codec,
                           const TJobEnvironment& environment)
{
    const int32_t width = settings.SourceWidth;
    const int32_t height = settings.SourceHeight;
    const bool odd = width > 0 && height > 0 && (width % 2 != 0 || height % 2 != 0);
    // Only a positive size with an odd side is evened, and only when a video check is set and
    // refuses that size for this codec.
    if (odd && environment.VideoAccepted && !environment.VideoAccepted({codec, width, height}))
        return EvenFrameSize(width, height);
    return {width, height};
}

std::string FrameSizeOf(const TCusOutputOptions& settings, const TProfile& profile, const std::string& codec,
                        const TJobEnvironment& environment)
{
    if (!settings.FrameSize.empty())
        return settings.FrameSize;
    if (profile.Dotted == ".3gp")
        return "176x144";
    // A device profile in MP4 whose kind is not plain "mp4" gets 320 x 240 when no size is chosen.
    if (profile.Dotted == ".mp4" && profile.Kind != "mp4")
        return "320x240";
    const TFrameSize size = SourceFrameSize(settings, codec, environment);
    return IntToStr(size.Width) + "x" + IntToStr(size.Height);
}

// A source rate of 0/1 or x/0 must not give "-r 0": 25 stands in for it.
int32_t SourceFrameRateOf(const TCusOutputOptions& settings)
{
    constexpr int32_t FallbackFrameRate = 25;
    const double rate = settings.SourceFrameRate;
    // The upper bound keeps the cast to int32_t defined; a rate that rounds to 0 also falls back
    // to 25.
    if (!std::isfinite(rate) || rate <= 0 || rate > INT32_MAX)
        return FallbackFrameRate;
    const int32_t rounded = static_cast<int32_t>(Round(rate));
    return rounded > 0 ? rounded : FallbackFrameRate;
}

int32_t FrameRateOf(const TCusOutputOptions& settings, const TProfile& profile)
{
    int32_t rate = StrToIntDef(settings.FrameRate, 0);
    if (rate <= 0)
        rate = SourceFrameRateOf(settings);
    // 3GP caps the rate at 15, so a 30 frame/s source gives 15.
    if (profile.Dotted == ".3gp")
        rate = std::min(rate, 15);
    return rate;
}

std::string VideoCodecOf(const TCusOutputOptions& settings, const TProfile& profile)
{
    const std::string chosen = VideoCodecOfDisplayName(settings.VideoEncoder);
    if (!chosen.empty())
        return chosen;
    const std::string& e = profile.Dotted;
    if (e == ".3gp")
        return "h263";
    if (e == ".flv" || e == ".mkv" || e == ".mov")
        return "libx264";
    // A kind naming "mpeg4", such as "psp-mpeg4", gets Xvid; every other MP4 kind gets x264.
    if (e == ".mp4")
        return KindNames(profile.Kind, "mpeg4") ? "libxvid" : "libx264";
    if (e == ".mpg")
        return "mpeg1video";
    if (e == ".wmv")
        return "wmv2";
    return "libxvid";
}

// The players of every profile but Matroska (devices, browsers, Flash,
// QuickTime, DVD players) play 8-bit 4:2:0 pictures only, and an encoder
// left to choose keeps a source's depth and chroma (a phone's 10-bit clip
// gave High 10 H.264). Matroska's players take what H.264 offers.
bool KeepsSourcePixelFormat(const TProfile& profile) { return profile.Dotted == ".mkv"; }

bool IsExplicitFrameSize(const std::string& frameSize) { return !frameSize.empty() && frameSize[0] != 'x'; }

std::string VideoFilterChain(const TCusOutputOptions& settings, const TProfile& profile, const std::string& frameSize)
{
    std::string chain;
    // Padding comes before scaling, so the margins are in source pixels and the padded picture is
    // then scaled to the chosen size; Stretch skips the padding and lets the scale distort the
    // aspect.
    if (IsExplicitFrameSize(frameSize)) {
        if (!settings.Stretch) {
            const TFrameSize size = ParseFrameSize(frameSize);
            const TPadding pad = ComputePad(settings.SourceWidth, settings.SourceHeight, size.Width, size.Height);
            AddFilter(chain, PadFilter(settings.SourceWidth, settings.SourceHeight, pad));
        }
        std::string scale = frameSize;
        // The first 'x' becomes ':', so "640x480" gives "scale=640:480".
        scale[scale.find('x')] = ':';
        AddFilter(chain, "scale=" + scale);
    }
    // A rotation returns before the watermark step, so a rotated output carries no watermark; 3GP
    // ignores the rotation.
    if (!settings.Rotation.empty() && settings.Rotation != "0" && profile.Dotted != ".3gp") {
        AddFilter(chain, "nativerotate=" + IntToStr(StrToIntDef(settings.Rotation, 0)));
        return chain;
    }
    if (settings.WatermarkOn)
        chain = WatermarkFilter(chain, settings.WatermarkFile, settings.WatermarkX, settings.WatermarkY);
    return chain;
}

bool IsAudioExtension(const std::string& extension)
{
    const std::string e = LowerCase(extension);
    for (const char* word : {"aac", "ac3", "mp2", "mp3", "wav", "wma"})
        if (e == word)
            return true;
    return false;
}

// The video side's values, worked out before the options are written in
// their fixed order.
struct TVideoChoices {
    std::string FrameSize;
    int32_t FrameRate = 0;
    std::string Codec;
    std::string BitRate;
};

TVideoChoices VideoChoicesOf(const TCusOutputOptions& settings, const TProfile& profile,
                             const TJobEnvironment& environment)
{
    TVideoChoices video;
    video.Codec = VideoCodecOf(settings, profile);
    // The codec comes first because the frame size asks whether that codec takes an odd source
    // size, and the automatic bit rate reads all three values.
    video.FrameSize = FrameSizeOf(settings, profile, video.Codec, environment);
    video.FrameRate = FrameRateOf(settings, profile);
    video.BitRate = settings.VideoBitRate.empty()
        ? AutoVideoBitRate(video.FrameSize, video.FrameRate, video.Codec, profile.Dotted)
        : settings.VideoBitRate;
    return video;
}

std::string OutputOptionString(const TCusOutputOptions& settings, const TProfile& profile,
                               const TJobEnvironment& environment, const std::string& fileName)
{
    // An audio profile leaves the video choices empty, and none of them is written.
    const TVideoChoices video = profile.Video ? VideoChoicesOf(settings, profile, environment) : TVideoChoices{};
    const bool psp = KindNames(profile.Kind, "psp");
    const TAudioChoices audio =
        AudioChoicesOf(settings, TAudioTarget{profile.Dotted, psp ? "psp" : "", fileName}, environment);
    std::string options;
    // The audio bit rate is always written, in kbit/s, and so is the sample rate below.
    AddOption(options, "-b:a " + audio.BitRate + "k");
    if (profile.Video)
        AddOption(options, "-b:v " + video.BitRate + "k");
    if (!settings.AspectRatio.empty())
        AddOption(options, "-aspect " + settings.AspectRatio);
    // The clip's length goes on the output as -t, while its start goes on the input as -ss.
    if (ClipActive(settings))
        AddOption(options, "-t " + SecondsText(settings.ClipEnd - settings.ClipStart));
    if (!profile.Video)
        AddOption(options, "-vn");
    if (psp)
        AddOption(options, "-f psp");
    if (!audio.Channels.empty())
        AddOption(options, "-ac " + audio.Channels);
    AddOption(options, "-ar " + audio.SampleRate);
    if (profile.Video)
        AddOption(options, "-r " + IntToStr(video.FrameRate));
    if (!audio.Codec.empty())
        AddOption(options, "-c:a " + audio.Codec);
    if (audio.Codec == "aac")
        AddOption(options, "-astrict experimental");
    if (profile.Video) {
        AddOption(options, "-c:v " + video.Codec);
        // Every profile but Matroska is forced to 8-bit 4:2:0.
        if (!KeepsSourcePixelFormat(profile))
            AddOption(options, "-pix_fmt yuv420p");
        const std::string chain = VideoFilterChain(settings, profile, video.FrameSize);
        if (!chain.empty())
            AddOption(options, "-vf " + QuoteOptionValue(chain));
        // Only x264 gets an explicit thread count, and only with two or more processors.
        if (video.Codec == "libx264" && environment.ProcessorCount >= 2)
            AddOption(options, "-threads " + IntToStr(environment.ProcessorCount));
    }
    // Subtitle streams are always left out.
    AddOption(options, "-sn");
    return options;
}

} // namespace

// hardware_concurrency returns 0 when it cannot tell, and max turns that into 1.
int32_t GetProcessorCount() { return std::max(1u, std::thread::hardware_concurrency()); }

TInputOptions BuildInputOptions(const TCusOutputOptions& settings)
{
    TInputOptions input;
    InitInputOptions(input);
    input.FileName = settings.SourceFile;
    if (ClipActive(settings))
        AddOption(input.Options, "-ss " + SecondsText(settings.SeekOffset));
    // An audio extension drops the video on the input side too.
    if (IsAudioExtension(ProfileOf(settings).Extension))
        AddOption(input.Options, "-vn");
    return input;
}

TOutputOptions BuildOutputOptions(const TCusOutputOptions& settings, const TJobEnvironment& environment)
{
    const TProfile profile = ProfileOf(settings);
    TOutputOptions output;
    InitOutputOptions(output);
    // The name is chosen before the options are built, because the audio trials are given that
    // name.
    output.FileName =
        UniqueOutputName(settings.OutputFolder, settings.SourceFile, profile.Dotted, environment.OutputNameInUse);
    output.Options = OutputOptionString(settings, profile, environment, output.FileName);
    return output;
}
