#include "engine/transcode/FFVideoSync.h"

#include <algorithm>
#include <bit>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/binding/AVUtilStubs.h"
#include "engine/options/FFmpegOpt.h"
#include "platform/core/Types.h"

namespace {

// The middle one of three.
int64_t Median(const int64_t (&values)[3])
{
    int64_t sorted[3] = {values[0], values[1], values[2]};
    std::sort(sorted, sorted + 3);
    return sorted[1];
}

// Half-even rounding of a value first narrowed to float, as C's lrintf takes it.
int64_t RoundAsFloat(double value) { return Round(static_cast<float>(value)); }

struct TCopyCounts {
    int64_t Copies = 1;
    int64_t PreviousCopies = 0;
};

// A frame that starts before the sync position but ends after it starts on
// it: it leaves no gap before itself.
void ClipToSyncPosition(double& delta0, double delta, int32_t method, double& pts, int64_t syncOpts)
{
    if (delta0 < 0 && delta > 0 && method != VsyncPassThrough && method != VsyncDrop) {
        pts = static_cast<double>(syncOpts);
        delta0 = 0;
    }
}

TCopyCounts CountCopies(int32_t method, const TVideoFrameTiming& frame, int64_t& syncOpts, int64_t framesWritten)
{
    TCopyCounts counts;
    double pts = frame.Pts;
    double delta0 = pts - static_cast<double>(syncOpts); // how far the frame lies past the sync position
    double delta = delta0 + frame.Duration; // where its end lies
    ClipToSyncPosition(delta0, delta, method, pts, syncOpts);
    switch (method) {
    case VsyncLateStartCfr:
        if (framesWritten == 0 && delta0 >= 0.5) {
            delta = frame.Duration;
            delta0 = 0;
            syncOpts = Round(pts);
        }
        [[fallthrough]];
    case VsyncCfr:
        if (delta < -1.1) {
            counts.Copies = 0;
        } else if (delta > 1.1) {
            counts.Copies = RoundAsFloat(delta);
            // A gap before the frame shows the previous frame, not this one early.
            if (delta0 > 1.1)
                counts.PreviousCopies = RoundAsFloat(delta0 - 0.6);
        }
        break;
    case VsyncVfr:
        if (delta <= -0.6)
            counts.Copies = 0;
        else if (delta > 0.6)
            syncOpts = Round(pts);
        break;
    case VsyncPassThrough:
    case VsyncDrop: syncOpts = Round(pts); break;
    default: throw FFmpegException("Never occur");
    }
    return counts;
}

} // namespace

int32_t ResolveVideoSync(int32_t method, const TVideoSyncOutput& output)
{
    if (method != VsyncAuto)
        return method;
    if (std::strcmp(output.FormatName, "avi") == 0)
        return VsyncVfr;
    if ((output.FormatFlags & AVFMT_VARIABLE_FPS) && (output.FormatFlags & AVFMT_NOTIMESTAMPS))
        return VsyncPassThrough;
    if (output.FormatFlags & AVFMT_VARIABLE_FPS)
        return VsyncVfr;
    return output.LoneUnshiftedSource || output.CopyTs ? VsyncLateStartCfr : VsyncCfr;
}

double EncoderTicks(int64_t pts, AVRational timeBase, int64_t startUs, AVRational encoderBase)
{
    // Whole ticks of a finer base, at most 2^16 of them per tick.
    const int log2Den = static_cast<int>(std::bit_width(static_cast<uint32_t>(encoderBase.den))) - 1;
    const int extraBits = std::clamp(29 - log2Den, 0, 16);
    const AVRational fine{encoderBase.num, encoderBase.den << extraBits};
    double ticks =
        static_cast<double>(av::av_rescale_q(pts, timeBase, fine) - av::av_rescale_q(startUs, AV_TIME_BASE_Q, fine));
    ticks /= 1 << extraBits;
    return ticks + (ticks > 0 ? 1 : -1) / static_cast<double>(1 << 17);
}

TVideoCopies VideoFrameCopies(int32_t method, const TVideoFrameTiming& frame, int64_t syncOpts, int64_t framesWritten,
                              int64_t framesLeft, double dtsErrorThreshold, TVideoSyncState& state)
{
    TVideoCopies result;
    result.SyncOpts = syncOpts;
    if (state.Ended)
        return result;
    TCopyCounts counts;
    if (frame.End) {
        state.Ended = true;
        // The gaps of the last frames continue to the end.
        counts.Copies = counts.PreviousCopies = Median(state.RecentRepeats);
    } else {
        counts = CountCopies(method, frame, syncOpts, framesWritten);
    }
    result.SyncOpts = syncOpts;
    result.Copies = std::min(counts.Copies, std::max<int64_t>(framesLeft, 0));
    result.PreviousCopies = std::min(counts.PreviousCopies, result.Copies);
    std::copy_backward(state.RecentRepeats, state.RecentRepeats + 2, state.RecentRepeats + 3);
    state.RecentRepeats[0] = result.PreviousCopies;
    result.PreviousDropped = result.PreviousCopies == 0 && state.LastUnshown;
    // The first showing of the previous frame, when it was kept unshown, and of this one are no duplicates.
    const int64_t firstShowings =
        (result.PreviousCopies && state.LastUnshown ? 1 : 0) + (result.Copies > result.PreviousCopies ? 1 : 0);
    if (result.Copies > firstShowings) {
        if (result.Copies > dtsErrorThreshold * 30) {
            result.TooManyCopies = true;
            return result;
        }
        result.Duplicates = result.Copies - firstShowings;
    }
    state.LastUnshown = result.Copies == result.PreviousCopies && !frame.End;
    return result;
}
