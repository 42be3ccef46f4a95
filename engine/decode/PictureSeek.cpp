#include "engine/decode/PictureSeek.h"

#include <algorithm>
#include <vector>

#include "engine/FFHandles.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "platform/core/ScopeExit.h"

namespace {

// How far past the start a landing is followed in search of key frames, and
// how far before it the aim goes at most, before a landing is taken as it
// is; packets without a time count against a cap.
constexpr int64_t Reach = 60 * int64_t(AV_TIME_BASE);
constexpr int32_t MaxPackets = 20000;
// A key frame without a presentation time (MPEG-PS stamps only the first
// picture that starts in a pack) is shown after its decode time, later by
// the pictures reordered before it: half a second covers any stream's.
constexpr int64_t UnstampedShowDelay = AV_TIME_BASE / 2;

bool Stamped(int64_t time) { return time != AV_NOPTS_VALUE; }

int64_t ToFileClock(int64_t time, const AVStream* stream)
{
    return Stamped(time) ? av::av_rescale_q(time, stream->time_base, AV_TIME_BASE_Q) : AV_NOPTS_VALUE;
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

// The time by which a key frame's picture is shown, on the file's clock.
int64_t ShownBy(const AVPacket* packet, const AVStream* stream)
{
    if (Stamped(packet->pts))
        return ToFileClock(packet->pts, stream);
    const int64_t decoded = ToFileClock(packet->dts, stream);
    return Stamped(decoded) ? decoded + UnstampedShowDelay : AV_NOPTS_VALUE;
}

// Reads on from where a seek landed to the first key frame of every picture
// stream. False when one of them is shown after `start`, or when the packets
// end before one: MPEG-TS, for one, can land past the last key frame. True
// also when the reading cannot tell.
bool LandingKeepsPictures(AVFormatContext* context, int64_t start)
{
    std::vector<bool> waiting(context->nb_streams);
    for (unsigned i = 0; i < context->nb_streams; ++i)
        waiting[i] = IsPictureStream(context->streams[i]);
    TPacketPtr packet(av::av_packet_alloc());
    if (!packet)
        return true;
    for (int32_t count = 0; count < MaxPackets && std::find(waiting.begin(), waiting.end(), true) != waiting.end();
         ++count) {
        const int result = av::av_read_frame(context, packet.get());
        if (result < 0)
            return result != AVERROR_EOF;
        TScopeExit release([&packet] { av::av_packet_unref(packet.get()); });
        const auto index = static_cast<size_t>(packet->stream_index);
        // A stream that appears while reading is not waited for.
        if (index >= waiting.size())
            continue;
        const AVStream* stream = context->streams[index];
        const int64_t time = ToFileClock(Stamped(packet->pts) ? packet->pts : packet->dts, stream);
        if (Stamped(time) && time > start + Reach)
            return true;
        if (!waiting[index] || !(packet->flags & AV_PKT_FLAG_KEY))
            continue;
        const int64_t shown = ShownBy(packet.get(), stream);
        if (Stamped(shown) && shown > start)
            return false;
        waiting[index] = false;
    }
    return true;
}

} // namespace

int64_t SeekAimForPictures(AVFormatContext* context, int64_t start, const TSeekTo& seek)
{
    // A second before the file's first time stamp lies before every packet's
    // decode time: nothing lands earlier.
    const int64_t floor = (Stamped(context->start_time) ? context->start_time : 0) - AV_TIME_BASE;
    const int64_t lead = DecodeDelaySeekLead(context);
    int64_t aim = std::max(start - lead, floor);
    if (!seek(aim))
        return aim;
    for (int64_t back = AV_TIME_BASE; aim > floor && back <= Reach && !LandingKeepsPictures(context, start);
         back *= 2) {
        const int64_t earlier = std::max(start - lead - back, floor);
        // Where the earlier seek fails, the late landing is still the best one.
        if (!seek(earlier))
            return aim;
        aim = earlier;
    }
    return aim;
}
