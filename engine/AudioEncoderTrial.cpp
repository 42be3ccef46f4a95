#include "engine/AudioEncoderTrial.h"

#include <algorithm>
#include <climits>

#include "engine/FFHandles.h"
#include "engine/FFLog.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/binding/FFLoad.h"

namespace {

// The encoder the output would open: the named one, else the one the
// transcoder takes for the container's audio.
const AVCodec* TrialEncoder(const TAudioTrial& trial)
{
    if (!trial.Codec.empty())
        return av::avcodec_find_encoder_by_name(trial.Codec.c_str());
    const AVOutputFormat* format =
        av::av_guess_format(trial.Format.empty() ? nullptr : trial.Format.c_str(), trial.FileName.c_str(), nullptr);
    if (!format)
        return nullptr;
    const AVCodecID codec = av::av_guess_codec(format, nullptr, trial.FileName.c_str(), nullptr, AVMEDIA_TYPE_AUDIO);
    return codec == AV_CODEC_ID_NONE ? nullptr : av::avcodec_find_encoder(codec);
}

int32_t HandedChannels(const AVCodec* encoder, int32_t channels)
{
    if (!encoder->ch_layouts)
        return channels;
    int32_t below = 0;
    int32_t above = INT32_MAX;
    for (const AVChannelLayout* layout = encoder->ch_layouts; layout->nb_channels != 0; ++layout) {
        if (layout->nb_channels == channels)
            return channels;
        if (layout->nb_channels < channels)
            below = std::max(below, layout->nb_channels);
        else
            above = std::min(above, layout->nb_channels);
    }
    return below > 0 ? below : above;
}

} // namespace

bool AudioEncoderAccepts(const TAudioTrial& trial)
{
    if (!FFLoader.Loaded(libAVCodec) || !FFLoader.Loaded(libAVFormat))
        return true;
    const AVCodec* encoder = TrialEncoder(trial);
    if (!encoder || encoder->type != AVMEDIA_TYPE_AUDIO)
        return true;
    const TCodecContextPtr context(av::avcodec_alloc_context3(encoder));
    if (!context)
        return true;
    av::av_channel_layout_uninit(&context->ch_layout);
    av::av_channel_layout_default(&context->ch_layout, HandedChannels(encoder, trial.Channels));
    context->sample_rate = trial.SampleRate;
    context->time_base = {1, std::max(trial.SampleRate, 1)};
    context->bit_rate = trial.BitRate;
    context->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    const TFFmpegErrorCapture quiet(context.get(), true);
    return av::avcodec_open2(context.get(), encoder, nullptr) >= 0;
}
