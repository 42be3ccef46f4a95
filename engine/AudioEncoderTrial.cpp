#include "engine/AudioEncoderTrial.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/FFHandles.h"
#include "engine/FFLog.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/binding/FFLoad.h"

namespace {

// The sound the trial encodes: noise in bursts of half a period, each
// channel's a third of a period after the one before. Every burst that starts
// or stops costs a block-based encoder its side information again, in each
// channel at another block: AC-3 runs short of bits on it within a frame
// where real sound fails only now and then.
constexpr int32_t BurstPeriod = 768;
constexpr int32_t BurstShift = BurstPeriod / 3;
// Enough frames of the largest encoder's size for every phase of the bursts.
constexpr int32_t DemandingSamples = 6144;
// Samples per frame for an encoder that takes frames of any size.
constexpr int32_t AnyFrameSamples = 1024;
// The trial sound must pass at this share of the bit rate: sharper real
// sound then still fits. AC-3's frames hold the trial at four fifths of the
// bit rate where they hold minutes of it at the whole.
constexpr double HeadroomShare = 0.8;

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

// The audio encoder to judge; none when there is nothing to judge.
const AVCodec* JudgedEncoder(const TAudioTrial& trial)
{
    if (!FFLoader.Loaded(libAVCodec) || !FFLoader.Loaded(libAVFormat))
        return nullptr;
    const AVCodec* encoder = TrialEncoder(trial);
    return encoder && encoder->type == AVMEDIA_TYPE_AUDIO ? encoder : nullptr;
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

// A context with the trial's channels and rate; its bit rate is the codec's default.
TCodecContextPtr TrialContext(const AVCodec* encoder, const TAudioTrial& trial)
{
    TCodecContextPtr context(av::avcodec_alloc_context3(encoder));
    if (!context)
        return context;
    av::av_channel_layout_uninit(&context->ch_layout);
    av::av_channel_layout_default(&context->ch_layout, HandedChannels(encoder, trial.Channels));
    context->sample_rate = trial.SampleRate;
    context->time_base = {1, std::max(trial.SampleRate, 1)};
    context->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    return context;
}

// Whether the encoder opens for the trial at `bitRate`.
bool Opens(const AVCodec* encoder, const TAudioTrial& trial, int64_t bitRate)
{
    const TCodecContextPtr context = TrialContext(encoder, trial);
    if (!context)
        return true;
    context->bit_rate = bitRate;
    const TFFmpegErrorCapture quiet(context.get(), true);
    return av::avcodec_open2(context.get(), encoder, nullptr) >= 0;
}

// One full-scale sample in a packed sample format.
void StoreSample(uint8_t* at, AVSampleFormat format, double value)
{
    const auto store = [at](auto sample) { std::memcpy(at, &sample, sizeof sample); };
    switch (format) {
    case AV_SAMPLE_FMT_U8: store(static_cast<uint8_t>(128 + value * 127)); break;
    case AV_SAMPLE_FMT_S16: store(static_cast<int16_t>(value * INT16_MAX)); break;
    case AV_SAMPLE_FMT_S32: store(static_cast<int32_t>(value * INT32_MAX)); break;
    case AV_SAMPLE_FMT_S64: store(static_cast<int64_t>(value * static_cast<double>(INT32_MAX)) << 32); break;
    case AV_SAMPLE_FMT_FLT: store(static_cast<float>(value)); break;
    case AV_SAMPLE_FMT_DBL: store(value); break;
    default: break;
    }
}

// The frame's samples from `first` on, each channel's noise from its own generator.
void FillBursts(AVFrame* frame, int64_t first, std::vector<uint32_t>& generators)
{
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const AVSampleFormat packed = av::av_get_packed_sample_fmt(format);
    const bool planar = av::av_sample_fmt_is_planar(format) != 0;
    const int32_t bytes = av::av_get_bytes_per_sample(format);
    const int32_t channels = frame->ch_layout.nb_channels;
    for (int32_t s = 0; s < frame->nb_samples; ++s) {
        for (int32_t c = 0; c < channels; ++c) {
            uint32_t& generator = generators[static_cast<size_t>(c)];
            generator = generator * 1664525u + 1013904223u;
            const bool sounding = (first + s + int64_t{BurstShift} * c) % BurstPeriod < BurstPeriod / 2;
            const double value = sounding ? generator / 2147483648.0 - 1.0 : 0.0;
            uint8_t* at = planar ? frame->extended_data[c] + static_cast<ptrdiff_t>(s) * bytes
                                 : frame->extended_data[0] + (static_cast<ptrdiff_t>(s) * channels + c) * bytes;
            StoreSample(at, packed, value);
        }
    }
}

// Takes every packet the encoder has ready; false when it fails.
bool TakePackets(AVCodecContext* context, AVPacket* packet)
{
    for (;;) {
        const int result = av::avcodec_receive_packet(context, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        av::av_packet_unref(packet);
    }
}

// Whether the opened encoder encodes the noise bursts and drains; true when
// the trial cannot be set up.
bool CarriesDemandingSound(AVCodecContext* context)
{
    const bool anySize = context->frame_size <= 0 || (context->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    const TFramePtr frame(av::av_frame_alloc());
    const TPacketPtr packet(av::av_packet_alloc());
    if (!frame || !packet || av::av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0)
        return true;
    frame->nb_samples = anySize ? AnyFrameSamples : context->frame_size;
    frame->format = context->sample_fmt;
    frame->sample_rate = context->sample_rate;
    if (av::av_frame_get_buffer(frame.get(), 0) < 0)
        return true;
    std::vector<uint32_t> generators(static_cast<size_t>(frame->ch_layout.nb_channels));
    for (size_t c = 0; c < generators.size(); ++c)
        generators[c] = static_cast<uint32_t>(c + 1) * 2654435761u;
    for (int64_t first = 0; first < DemandingSamples; first += frame->nb_samples) {
        if (av::av_frame_make_writable(frame.get()) < 0)
            return true;
        FillBursts(frame.get(), first, generators);
        frame->pts = first;
        if (av::avcodec_send_frame(context, frame.get()) < 0 || !TakePackets(context, packet.get()))
            return false;
    }
    return av::avcodec_send_frame(context, nullptr) >= 0 && TakePackets(context, packet.get());
}

} // namespace

bool AudioEncoderAccepts(const TAudioTrial& trial)
{
    const AVCodec* encoder = JudgedEncoder(trial);
    if (!encoder)
        return true;
    if (!Opens(encoder, trial, trial.BitRate))
        return false;
    // An encoder that takes a bit rate only from its table may refuse the
    // share; the open above judged it.
    const TCodecContextPtr headroom = TrialContext(encoder, trial);
    if (!headroom)
        return true;
    headroom->bit_rate = std::llround(trial.BitRate * HeadroomShare);
    const TFFmpegErrorCapture quiet(headroom.get(), true);
    return av::avcodec_open2(headroom.get(), encoder, nullptr) < 0 || CarriesDemandingSound(headroom.get());
}

int64_t AudioEncoderDefaultBitRate(const TAudioTrial& trial)
{
    const AVCodec* encoder = JudgedEncoder(trial);
    if (!encoder)
        return 0;
    const TCodecContextPtr context = TrialContext(encoder, trial);
    if (!context)
        return 0;
    const TFFmpegErrorCapture quiet(context.get(), true);
    if (av::avcodec_open2(context.get(), encoder, nullptr) < 0)
        return 0;
    return context->bit_rate;
}
