#include "engine/VideoEncoderTrial.h"

#include "engine/FFHandles.h"
#include "engine/FFLog.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/FFLoad.h"

namespace {

// A frame rate every video encoder takes, MPEG-1's and MPEG-2's table among them.
constexpr AVRational TrialFrameRate{25, 1};

} // namespace

bool VideoEncoderAccepts(const TVideoTrial& trial)
{
    if (!FFLoader.Loaded(libAVCodec))
        return true;
    const AVCodec* encoder = av::avcodec_find_encoder_by_name(trial.Codec.c_str());
    if (!encoder || encoder->type != AVMEDIA_TYPE_VIDEO)
        return true;
    const TCodecContextPtr context(av::avcodec_alloc_context3(encoder));
    if (!context)
        return true;
    context->width = trial.Width;
    context->height = trial.Height;
    context->pix_fmt = encoder->pix_fmts ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    context->framerate = TrialFrameRate;
    context->time_base = av_inv_q(TrialFrameRate);
    const TFFmpegErrorCapture quiet(context.get(), true);
    return av::avcodec_open2(context.get(), encoder, nullptr) >= 0;
}
