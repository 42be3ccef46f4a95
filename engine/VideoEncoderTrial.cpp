/*
 * Finds a video encoder by name in the loaded libavcodec and learns what it accepts by opening a
 * throwaway codec context at the trial's size and a given frame rate. VideoEncoderAccepts makes
 * one such open at 25 fps. NearestRateEncoderTakes makes one open per listed rate, nearest first,
 * until one succeeds.
 */
#include "engine/VideoEncoderTrial.h"

#include <vector>

#include "engine/FFHandles.h"
#include "engine/FFLog.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/binding/FFLoad.h"

namespace {

// A rate every video encoder takes, MPEG-1's and MPEG-2's tables among them.
constexpr AVRational TrialFrameRate{25, 1};

const AVCodec* VideoEncoderNamed(const std::string& name)
{
    if (!FFLoader.Loaded(libAVCodec))
        return nullptr;
    const AVCodec* encoder = av::avcodec_find_encoder_by_name(name.c_str());
    // An encoder of that name that is not a video encoder counts as none, so both callers fall
    // back to their answer for "nothing to judge".
    return encoder && encoder->type == AVMEDIA_TYPE_VIDEO ? encoder : nullptr;
}

// True also when no context could be had to judge by.
bool OpensWith(const AVCodec& encoder, const TVideoTrial& trial, AVRational rate, const std::string& strictness)
{
    const TCodecContextPtr context(av::avcodec_alloc_context3(&encoder));
    if (!context)
        return true;
    context->width = trial.Width;
    context->height = trial.Height;
    // The first pixel format the encoder lists, or YUV420P when it lists none.
    context->pix_fmt = encoder.pix_fmts ? encoder.pix_fmts[0] : AV_PIX_FMT_YUV420P;
    context->framerate = rate;
    context->time_base = av_inv_q(rate);
    TDictionaryPtr options;
    if (!strictness.empty())
        av::av_dict_set(InOut(options), "strict", strictness.c_str(), 0);
    // Declared before the open, so the capture is still alive while avcodec_open2 reports its
    // complaints.
    const TFFmpegErrorCapture quiet(context.get(), true);
    return av::avcodec_open2(context.get(), &encoder, InOut(options)) >= 0;
}

// The index of the rate nearest `rate`: av_find_nearest_q_idx reads up to a 0/0 entry.
std::ptrdiff_t NearestIndex(std::vector<AVRational> rates, AVRational rate)
{
    // The vector is taken by value, so the 0/0 end mark is added to a copy and the caller's list
    // keeps only real rates.
    rates.push_back({0, 0});
    return av::av_find_nearest_q_idx(rate, rates.data());
}

} // namespace

bool VideoEncoderAccepts(const TVideoTrial& trial)
{
    const AVCodec* encoder = VideoEncoderNamed(trial.Codec);
    return !encoder || OpensWith(*encoder, trial, TrialFrameRate, "");
}

AVRational NearestRateEncoderTakes(const TVideoTrial& trial, AVRational rate, const std::string& strictness)
{
    const AVCodec* encoder = VideoEncoderNamed(trial.Codec);
    if (!encoder || !encoder->supported_framerates || !encoder->supported_framerates[0].num)
        return rate;
    std::vector<AVRational> listed;
    for (const AVRational* entry = encoder->supported_framerates; entry->num; ++entry)
        listed.push_back(*entry);
    // For example, with listed 24, 25 and 30 and `rate` 29: 30 is tried first; if it is refused it
    // is erased and 25 is tried next, and so on until one opens or the list is empty.
    for (std::vector<AVRational> left = listed; !left.empty();) {
        const auto nearest = left.begin() + NearestIndex(left, rate);
        if (OpensWith(*encoder, trial, *nearest, strictness))
            return *nearest;
        left.erase(nearest);
    }
    // Reached only when every listed rate was refused.
    return listed[NearestIndex(listed, rate)];
}
