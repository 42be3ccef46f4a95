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
// none), then its measure, the area or the channel count. A stream of
// measure 0 is never taken.
struct TStreamRank {
    bool CarriedPackets = false;
    int64_t Measure = 0;
    auto operator<=>(const TStreamRank&) const = default;
};

// Whether a stream of this rank is taken over the best one so far.
inline bool Outranks(const TStreamRank& rank, const TStreamRank& best) { return rank.Measure > 0 && rank > best; }

bool CarriedPackets(const AVStream* stream);
TStreamRank AudioStreamRank(const AVStream* stream);

// The audio stream automatic selection takes from this input alone: the
// first of the best-ranked ones; -1 when none ranks.
int32_t AutomaticAudioStream(const AVFormatContext& context);
