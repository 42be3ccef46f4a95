/*
 * Picks an input's automatic audio stream: each audio stream is ranked by whether probing saw
 * packets from it, then by its channel count.
 */
#include "engine/options/StreamRank.h"

extern "C" {
#include <libavformat/avformat.h>
}

bool CarriedPackets(const AVStream* stream) { return stream->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS; }

TStreamRank AudioStreamRank(const AVStream* stream)
{
    return TStreamRank{CarriedPackets(stream), stream->codecpar->ch_layout.nb_channels};
}

int32_t AutomaticAudioStream(const AVFormatContext& context)
{
    TStreamRank best;
    int32_t chosen = -1;
    for (uint32_t i = 0; i < context.nb_streams; ++i) {
        const AVStream* stream = context.streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const TStreamRank rank = AudioStreamRank(stream);
        // The comparison is strictly greater, so on a tie the earlier index stays; a stream with
        // neither packets nor channels never beats the starting rank.
        if (!Outranks(rank, best))
            continue;
        best = rank;
        chosen = static_cast<int32_t>(i);
    }
    return chosen;
}
