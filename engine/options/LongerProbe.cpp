#include "engine/options/LongerProbe.h"

#include "engine/binding/AVUtilStubs.h"
#include "engine/options/StreamRank.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Far enough for a group of pictures of several seconds at broadcast rates
// (a 4-second group of 1080p at 20 Mb/s spans 10 MB), and bounded: the
// packets the probe reads stay in memory until the conversion takes them.
constexpr const char* LongerProbeBytes = "67108864";
constexpr const char* LongerProbeMicroseconds = "60000000";

} // namespace

int LongerProbeOptions(const AVDictionary* options, TDictionaryPtr& longer)
{
    longer.reset();
    // One call a statement: each lends the dictionary until its statement ends.
    if (av::av_dict_copy(InOut(longer), options, 0) < 0)
        return AVERROR(ENOMEM);
    if (av::av_dict_set(InOut(longer), "probesize", LongerProbeBytes, 0) < 0)
        return AVERROR(ENOMEM);
    if (av::av_dict_set(InOut(longer), "analyzeduration", LongerProbeMicroseconds, 0) < 0)
        return AVERROR(ENOMEM);
    return 0;
}

bool ProbeLeftAVideoStreamIncomplete(const AVFormatContext& context)
{
    if (!context.pb || !(context.pb->seekable & AVIO_SEEKABLE_NORMAL))
        return false;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream* stream = context.streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
            (!CarriedPackets(stream) || parameters->width <= 0 || parameters->height <= 0 ||
             parameters->format == AV_PIX_FMT_NONE))
            return true;
    }
    return false;
}
