#pragma once
// Frame-rate conversion of encoded video: how many times each filtered frame
// is written, by duplication and dropping, under the job's video sync method.
// The decisions are the ffmpeg tool's, so that an output holds the same
// source pictures as the tool's output of the same options.

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

// "vsync" values.
constexpr int32_t VsyncAuto = -1;
constexpr int32_t VsyncPassThrough = 0;
constexpr int32_t VsyncCfr = 1;
constexpr int32_t VsyncVfr = 2;
constexpr int32_t VsyncDrop = 255;
// Constant, except that a first frame that starts late is not repeated back
// to the start: only the automatic method chooses it.
constexpr int32_t VsyncLateStartCfr = 3;

// What the automatic method depends on.
struct TVideoSyncOutput {
    const char* FormatName; // the muxer's
    int32_t FormatFlags; // the muxer's AVFMT_ flags
    bool LoneUnshiftedSource; // the source stream is its file's only one, without "itsoffset"
    bool CopyTs;
};

// The automatic method becomes pass-through for muxers that take variable
// frame rates without time stamps, variable for those that take variable
// frame rates and for AVI, whose muxer fills the gaps itself, constant
// otherwise: with a late start kept when the source file holds the stream
// alone and is not shifted, or when time stamps are copied.
int32_t ResolveVideoSync(int32_t method, const TVideoSyncOutput& output);

// A frame's time in encoder ticks with its fraction kept: pts in timeBase,
// less the output's start in microseconds, on the encoder's encoderBase.
// Nudged off exact halves away from zero, so that a frame that falls
// midway between two ticks is decided alike whichever way arithmetic
// rounds it.
double EncoderTicks(int64_t pts, AVRational timeBase, int64_t startUs, AVRational encoderBase);

// What the frame before the current one needs from the stream's history.
struct TVideoSyncState {
    int64_t RecentRepeats[3] = {}; // copies of the previous frame in the last three decisions, newest first
    bool LastUnshown = false; // the last frame was only kept, not yet written
    bool Ended = false; // the end of the stream was decided
};

// What one frame, or the end of the stream, turns into.
struct TVideoCopies {
    int64_t Copies = 0; // pictures to write
    int64_t PreviousCopies = 0; // the first of them repeat the previous frame, which fills a gap
    int64_t SyncOpts = 0; // the stream's sync position before the first copy
    bool PreviousDropped = false; // the previous frame turned out never written: one more drop
    int64_t Duplicates = 0; // copies beyond each frame's first showing
    bool TooManyCopies = false; // the gap was too large to fill: nothing is written, one more drop
};

struct TVideoFrameTiming {
    bool End = false; // no frame: the stream ended, and the previous frame may fill its last gap
    double Pts = 0; // encoder ticks with the fraction kept (EncoderTicks)
    double Duration = 0; // the frame's duration in encoder ticks, 0 when unknown
};

// Decides the copies of one frame at sync position syncOpts, after
// framesWritten frames; framesLeft is the frame limit minus them;
// dtsErrorThreshold is in seconds.
// Updates state. Raises FFmpegException "Never occur" for an unknown method
// (which must be resolved already). The end is decided once: later calls
// for it write nothing.
TVideoCopies VideoFrameCopies(int32_t method, const TVideoFrameTiming& frame, int64_t syncOpts, int64_t framesWritten,
                              int64_t framesLeft, double dtsErrorThreshold, TVideoSyncState& state);
