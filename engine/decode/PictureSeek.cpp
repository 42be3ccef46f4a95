#include "engine/decode/PictureSeek.h"

#include <algorithm>
#include <vector>

#include "engine/FFHandles.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "platform/core/ScopeExit.h"

namespace {

// How far back a search goes in doubling steps before it reads from the
// start of the file, which then costs no more than going on doubling; and
// how far past the time sought the other streams' packets are read while a
// picture stream shows none.
constexpr int64_t Reach = 60 * int64_t(AV_TIME_BASE);
// Packets without a time tell nothing of where reading stands: a landing
// reads no more of them than this.
constexpr int32_t MaxUnstampedPackets = 20000;
// A key frame without a presentation time (MPEG-PS stamps only the first
// picture that starts in a pack) is shown after its decode time, later by
// the pictures reordered before it: half a second covers any stream's.
constexpr int64_t UnstampedShowDelay = AV_TIME_BASE / 2;

bool Stamped(int64_t time) { return time != AV_NOPTS_VALUE; }

int64_t ToFileClock(int64_t time, const AVStream* stream)
{
    return Stamped(time) ? av::av_rescale_q(time, stream->time_base, AV_TIME_BASE_Q) : AV_NOPTS_VALUE;
}

// A second before the file's first time stamp lies before every packet's
// decode time: nothing lands earlier.
int64_t FileFloor(const AVFormatContext* context)
{
    return (Stamped(context->start_time) ? context->start_time : 0) - AV_TIME_BASE;
}

// Where a stream delivers its pictures later than their packets arrive
// (B-frames) and the format seeks by decode time, the ffmpeg tool aims
// 3/23 s before the start.
int64_t DecodeDelaySeekLead(const AVFormatContext* context)
{
    if (context->iformat->flags & AVFMT_SEEK_TO_PTS)
        return 0;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i]->codecpar->video_delay > 0)
            return 3 * int64_t(AV_TIME_BASE) / 23;
    return 0;
}

bool IsPictureStream(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        stream->discard < AVDISCARD_ALL;
}

bool IsKeyFrame(const AVPacket& packet) { return (packet.flags & AV_PKT_FLAG_KEY) != 0; }

// A packet's decode time where it has one, else its presentation time.
int64_t DecodeStamp(const AVPacket& packet) { return Stamped(packet.dts) ? packet.dts : packet.pts; }

// The time by which a key frame's picture is shown, on the file's clock.
int64_t ShownBy(const AVPacket& packet, const AVStream* stream)
{
    if (Stamped(packet.pts))
        return ToFileClock(packet.pts, stream);
    const int64_t decoded = ToFileClock(packet.dts, stream);
    return Stamped(decoded) ? decoded + UnstampedShowDelay : AV_NOPTS_VALUE;
}

enum class TReadEnd { Decided, EndOfFile, Unreadable };

// Hands the packets from where the input stands to `decide`, with their
// stream, until it returns true, the file ends, reading fails or too many
// packets carry no time.
template <class TDecide>
TReadEnd ReadPackets(AVFormatContext* context, const TInputSeeker& input, TDecide decide)
{
    TPacketPtr packet(av::av_packet_alloc());
    if (!packet)
        return TReadEnd::Unreadable;
    for (int32_t unstamped = 0; unstamped < MaxUnstampedPackets;) {
        if (input.BeforeRead)
            input.BeforeRead();
        const int result = av::av_read_frame(context, packet.get());
        if (result < 0)
            return result == AVERROR_EOF ? TReadEnd::EndOfFile : TReadEnd::Unreadable;
        TScopeExit release([&packet] { av::av_packet_unref(packet.get()); });
        if (!Stamped(DecodeStamp(*packet)))
            ++unstamped;
        if (decide(*packet, context->streams[packet->stream_index]))
            return TReadEnd::Decided;
    }
    return TReadEnd::Unreadable;
}

// Reads on from where a seek landed to the first key frame of every picture
// stream. False when one of them is shown after `start`, or when a stream's
// pictures pass `start` or the packets end before one: the key frame that
// `start` needs lies before the landing. MPEG-TS, for one, lands on any
// packet, past the last key frame too. True also when the reading cannot
// tell.
bool LandingKeepsPictures(AVFormatContext* context, const TInputSeeker& input, int64_t start)
{
    std::vector<bool> waiting(context->nb_streams);
    for (unsigned i = 0; i < context->nb_streams; ++i)
        waiting[i] = IsPictureStream(context->streams[i]);
    bool keeps = true;
    const auto decide = [&](const AVPacket& packet, const AVStream* stream) {
        const auto index = static_cast<size_t>(packet.stream_index);
        // A stream that appears while reading is not waited for.
        if (index >= waiting.size())
            return false;
        if (waiting[index] && IsKeyFrame(packet)) {
            const int64_t shown = ShownBy(packet, stream);
            keeps = !Stamped(shown) || shown <= start;
            waiting[index] = false;
            return !keeps || std::find(waiting.begin(), waiting.end(), true) == waiting.end();
        }
        const int64_t decoded = ToFileClock(DecodeStamp(packet), stream);
        if (!Stamped(decoded))
            return false;
        // Any later key frame of a stream still waiting decodes, and so is
        // shown, after the start.
        if (waiting[index] && decoded > start) {
            keeps = false;
            return true;
        }
        // A picture stream without packets so far on has ended, or lies far
        // off: no landing does better.
        return decoded > start + Reach;
    };
    if (std::find(waiting.begin(), waiting.end(), true) == waiting.end())
        return true;
    const TReadEnd end = ReadPackets(context, input, decide);
    return end == TReadEnd::Decided ? keeps : end == TReadEnd::Unreadable;
}

// The time of the latest key frame of `stream` shown before `time`, read on
// from where a seek landed up to the stream's packets that decode at `time`.
TKeyFrameTime LatestKeyFrameAfterLanding(AVFormatContext* context, const TInputSeeker& input, const AVStream* stream,
                                         int64_t time)
{
    const int64_t origin = StreamOrigin(stream);
    TKeyFrameTime latest;
    ReadPackets(context, input, [&](const AVPacket& packet, const AVStream* of) {
        if (of != stream) {
            const int64_t decoded = ToFileClock(DecodeStamp(packet), of);
            return Stamped(decoded) && decoded > origin + time + Reach;
        }
        const int64_t decoded = TimeInStream(DecodeStamp(packet), stream);
        if (!Stamped(decoded))
            return false;
        // Every later key frame decodes, and so is shown, at `time` or after.
        if (decoded >= time)
            return true;
        const int64_t shown = Stamped(packet.pts) ? TimeInStream(packet.pts, stream) : decoded;
        if (IsKeyFrame(packet) && shown < time)
            latest = {shown, Stamped(packet.pts)};
        return false;
    });
    return latest;
}

// The earliest time, after `time`, at which the first key frame of `stream`
// shown after `time` can be shown, read on from where a seek landed.
TKeyFrameTime EarliestKeyFrameAfterLanding(AVFormatContext* context, const TInputSeeker& input, const AVStream* stream,
                                           int64_t time)
{
    const int64_t after = StreamOrigin(stream) + time;
    TKeyFrameTime earliest;
    ReadPackets(context, input, [&](const AVPacket& packet, const AVStream* of) {
        if (of != stream || !IsKeyFrame(packet))
            return false;
        const int64_t shown = ShownBy(packet, stream);
        if (!Stamped(shown) || shown <= after)
            return false;
        const int64_t told = TimeInStream(Stamped(packet.pts) ? packet.pts : packet.dts, stream);
        earliest = {std::max(told, time + 1), Stamped(packet.pts) && told > time};
        return true;
    });
    return earliest;
}

} // namespace

TBackOff::TBackOff(const AVFormatContext* context, int64_t from)
    : from_(from), floor_(FileFloor(context)), aim_(std::max(from, floor_)), back_(AV_TIME_BASE)
{}

void TBackOff::Next()
{
    aim_ = back_ > Reach ? floor_ : std::max(from_ - back_, floor_);
    back_ *= 2;
}

int64_t TimeInStream(int64_t timestamp, const AVStream* stream)
{
    if (!Stamped(timestamp))
        return AV_NOPTS_VALUE;
    const int64_t fromStart = Stamped(stream->start_time) ? timestamp - stream->start_time : timestamp;
    return av::av_rescale_q(fromStart, stream->time_base, AV_TIME_BASE_Q);
}

int64_t StreamOrigin(const AVStream* stream)
{
    return Stamped(stream->start_time) ? ToFileClock(stream->start_time, stream) : 0;
}

int64_t SeekAimForPictures(AVFormatContext* context, int64_t start, const TInputSeeker& input)
{
    TBackOff aims(context, start - DecodeDelaySeekLead(context));
    const int64_t first = aims.Aim();
    if (!input.SeekTo(first))
        return first;
    while (!LandingKeepsPictures(context, input, start)) {
        if (aims.AtFloor())
            return first;
        const int64_t landed = aims.Aim();
        aims.Next();
        // Where the earlier seek fails, the late landing is still the best one.
        if (!input.SeekTo(aims.Aim()))
            return landed;
    }
    return aims.Aim();
}

int64_t LandingTime(AVFormatContext* context, const TInputSeeker& input)
{
    int64_t landed = AV_NOPTS_VALUE;
    ReadPackets(context, input, [&landed](const AVPacket& packet, const AVStream* stream) {
        if (!IsPictureStream(stream) && stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            return false;
        landed = ToFileClock(DecodeStamp(packet), stream);
        return Stamped(landed);
    });
    return landed;
}

int64_t SeekAimForKeyFrame(AVFormatContext* context, int64_t start, const TInputSeeker& input)
{
    if (input.SeekTo(start) && LandingKeepsPictures(context, input, start))
        return start;
    return SeekAimForPictures(context, start, input);
}

TKeyFrameTime LatestKeyFrameBefore(AVFormatContext* context, int32_t streamIndex, int64_t time,
                                   const TInputSeeker& input)
{
    const AVStream* stream = context->streams[streamIndex];
    for (TBackOff aims(context, StreamOrigin(stream) + time);; aims.Next()) {
        if (input.SeekTo(aims.Aim())) {
            const TKeyFrameTime latest = LatestKeyFrameAfterLanding(context, input, stream, time);
            if (Stamped(latest.Time))
                return latest;
        }
        if (aims.AtFloor())
            return {};
    }
}

TKeyFrameTime EarliestKeyFrameAfter(AVFormatContext* context, int32_t streamIndex, int64_t time,
                                    const TInputSeeker& input)
{
    const AVStream* stream = context->streams[streamIndex];
    const int64_t aim = SeekAimForPictures(context, StreamOrigin(stream) + time, input);
    return input.SeekTo(aim) ? EarliestKeyFrameAfterLanding(context, input, stream, time) : TKeyFrameTime{};
}
