#pragma once
// How automatic stream selection ranks the streams of an input, shared by
// the conversion's own choice and by callers that must know in advance
// which stream a conversion will take.

#include <compare>
#include <cstdint>

struct AVFormatContext;
struct AVStream;

// First whether the stream gave packets while the input was probed, as the
// ffmpeg tool ranks them (a damaged file may declare streams that hold
// none), then its measure, the area or the channel count. A stream that gave
// packets ranks even where the probe found no measure, as the tool ranks it:
// a recording that starts inside a group of pictures may hold its first
// picture size past the probe's window, and its video is not to be left out
// for it. A stream that gave no packets and has no measure is never taken.
struct TStreamRank {
    bool CarriedPackets = false;
    int64_t Measure = 0;
    auto operator<=>(const TStreamRank&) const = default;
};

// Whether a stream of this rank is taken over the best one so far, which
// starts as the rank of a stream without packets or measure.
inline bool Outranks(const TStreamRank& rank, const TStreamRank& best) { return rank > best; }

bool CarriedPackets(const AVStream* stream);
TStreamRank AudioStreamRank(const AVStream* stream);

// The audio stream automatic selection takes from this input alone: the
// first of the best-ranked ones; -1 when none ranks.
int32_t AutomaticAudioStream(const AVFormatContext& context);
