/*
 * Tests the video sync decisions. ResolveVideoSync picks a method from the muxer's name and flags
 * and from the source. EncoderTicks turns a frame's time into output ticks. VideoFrameCopies
 * decides how many pictures each frame becomes. Written drives VideoFrameCopies the way a caller
 * must: each call's SyncOpts replaces the sync position, that position and the written count then
 * grow by one per copy, and one TVideoSyncState is passed through every call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/binding/FFLoad.h"
#include "engine/options/FFmpegOpt.h"
#include "engine/transcode/FFVideoSync.h"

namespace {

// Passed as the frames still allowed, so no output limit cuts the copies.
constexpr int64_t NoLimit = INT64_MAX;
constexpr double Threshold = 108000; // the default DTS error threshold
// 2^-17, the offset EncoderTicks adds. Written adds it to its times so that they look like
// EncoderTicks results rather than exact tick boundaries.
constexpr double Nudge = 1.0 / (1 << 17);

TEST(VideoSyncTest, AutomaticMethodFollowsTheMuxerAndTheSource)
{
    // Each case gives a muxer description and the method VsyncAuto must resolve to for it.
    const struct {
        const char* Name;
        TVideoSyncOutput Output;
        int32_t Method;
    } cases[] = {
        {"no time stamps", {"nut", AVFMT_VARIABLE_FPS | AVFMT_NOTIMESTAMPS, false, false}, VsyncPassThrough},
        {"variable rate", {"matroska", AVFMT_VARIABLE_FPS | AVFMT_GLOBALHEADER, true, false}, VsyncVfr},
        {"avi fills its own gaps", {"avi", 0, true, false}, VsyncVfr},
        {"constant rate", {"mp4", AVFMT_NOTIMESTAMPS, false, false}, VsyncCfr},
        {"lone stream keeps a late start", {"mp4", 0, true, false}, VsyncLateStartCfr},
        {"copied time stamps keep a late start", {"mp4", 0, false, true}, VsyncLateStartCfr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveVideoSync(VsyncAuto, c.Output), c.Method) << c.Name;
    // A method other than VsyncAuto comes back unchanged, even for an output whose flags would
    // otherwise decide.
    EXPECT_EQ(ResolveVideoSync(VsyncCfr, {"avi", 0, true, true}), VsyncCfr) << "a method asked for stands";
}

TEST(VideoSyncTest, EncoderTicksKeepTheFraction)
{
    // EncoderTicks is called only after the FFmpeg libraries are loaded.
    ASSERT_TRUE(FFLoader.LoadLibraries(AllLibraries)) << FFLoader.LastErrorText();
    const AVRational tb25{1, 25}, tb15{1, 15};
    // One tick of 1/25 is 0.04 s, which is 0.04 × 15 = 0.6 ticks of 1/15.
    EXPECT_NEAR(EncoderTicks(1, tb25, 0, tb15), 0.6, 1e-4);
    EXPECT_NEAR(EncoderTicks(4, tb25, 0, tb15), 2.4, 1e-4);
    EXPECT_DOUBLE_EQ(EncoderTicks(0, tb25, 0, tb15), -Nudge) << "zero counts as before the tick";
    // 25 ticks of 1/25 make 1 s, or 15 output ticks; 500000 is taken off as 7.5 ticks, which
    // leaves 7.5.
    EXPECT_DOUBLE_EQ(EncoderTicks(25, tb25, 500000, tb15), 7.5 + Nudge) << "the output's start comes off";
    EXPECT_DOUBLE_EQ(EncoderTicks(0, tb25, 500000, tb15), -7.5 - Nudge);
    // A time base too fine for 2^16 steps per tick takes fewer.
    EXPECT_NEAR(EncoderTicks(1001, {1, 30000}, 0, {1001, 30000}), 1, 1e-4);
}

// The pictures a run of frames becomes: for each output picture, the index
// of the frame it shows.
std::vector<int> Written(int32_t method, const std::vector<double>& pts, double duration, bool withEnd = false)
{
    std::vector<int> written;
    TVideoSyncState state;
    int64_t sync = 0, frames = 0;
    // Of a frame's copies, the first PreviousCopies show the frame before it and the rest show the
    // frame itself.
    const auto decide = [&](const TVideoFrameTiming& frame, int current) {
        const TVideoCopies copies = VideoFrameCopies(method, frame, sync, frames, NoLimit, Threshold, state);
        // SyncOpts may move the sync position before any copy is written, as a late VFR frame or a
        // late-start first frame does.
        sync = copies.SyncOpts;
        for (int64_t i = 0; i < copies.Copies; ++i, ++sync, ++frames)
            written.push_back(i < copies.PreviousCopies ? current - 1 : current);
    };
    for (size_t i = 0; i < pts.size(); ++i)
        decide({false, pts[i] + Nudge, duration}, static_cast<int>(i));
    // The end marker has index pts.size(), but any copies it makes are previous copies, so they
    // show the last real frame.
    if (withEnd)
        decide({true, 0, 0}, static_cast<int>(pts.size()));
    return written;
}

std::vector<double> EvenlySpaced(int count, double step)
{
    std::vector<double> pts;
    for (int i = 0; i < count; ++i)
        pts.push_back(i * step);
    return pts;
}

TEST(VideoSyncTest, RateChangesKeepTheFramesOnTime)
{
    // 25 fps at 15: the output runs up to a period ahead before it drops.
    EXPECT_EQ(Written(VsyncCfr, EvenlySpaced(20, 0.6), 0.6),
              (std::vector<int>{0, 1, 2, 3, 4, 6, 8, 9, 11, 13, 14, 16, 18, 19}));
    // 25 fps at 30: the frame that reaches past the next tick is written twice.
    EXPECT_EQ(Written(VsyncCfr, EvenlySpaced(6, 1.2), 1), (std::vector<int>{0, 1, 2, 3, 3, 4, 5}));
    EXPECT_EQ(Written(VsyncVfr, EvenlySpaced(20, 0.6), 0.6),
              (std::vector<int>{0, 1, 2, 3, 5, 7, 8, 10, 12, 13, 15, 17, 18}));
}

TEST(VideoSyncTest, AGapShowsThePreviousFrameUntilTheNextIsDue)
{
    // Frames 4 to 6 missing: frame 3 stays on screen, frame 7 comes when due.
    const std::vector<double> pts{0, 1, 2, 3, 7, 8};
    // Ticks 4 and 5 have no frame of their own, so they repeat frame 3.
    EXPECT_EQ(Written(VsyncCfr, pts, 1), (std::vector<int>{0, 1, 2, 3, 3, 3, 4, 4, 5}));
}

TEST(VideoSyncTest, DuplicatesAndDropsAreCountedOnce)
{
    // One state carries across all the calls below, so an early frame held by one call can fill
    // the gap found by the next.
    TVideoSyncState state;
    TVideoCopies c = VideoFrameCopies(VsyncCfr, {false, 0, 1}, 0, 0, NoLimit, Threshold, state);
    EXPECT_EQ(c.Copies, 1);
    // Sync 1 and written 1 follow from the single copy written above.
    c = VideoFrameCopies(VsyncCfr, {false, -1.5, 1}, 1, 1, NoLimit, Threshold, state);
    EXPECT_EQ(c.Copies, 0) << "early: kept, not written";
    EXPECT_FALSE(c.PreviousDropped);
    // At pts 4 with sync 1, four pictures are written: two show the held frame and two show this
    // frame.
    c = VideoFrameCopies(VsyncCfr, {false, 4, 1}, 1, 1, NoLimit, Threshold, state);
    EXPECT_EQ(c.Copies, 4);
    EXPECT_EQ(c.PreviousCopies, 2) << "the kept frame fills the gap";
    EXPECT_FALSE(c.PreviousDropped) << "it was shown after all";
    EXPECT_EQ(c.Duplicates, 2) << "each frame's first showing is no duplicate";
    // Sync 5 is 1 plus the four copies just written.
    c = VideoFrameCopies(VsyncCfr, {false, 2.5, 1}, 5, 5, NoLimit, Threshold, state);
    EXPECT_EQ(c.Copies, 0);
    c = VideoFrameCopies(VsyncCfr, {false, 5, 1}, 5, 5, NoLimit, Threshold, state);
    EXPECT_EQ(c.Copies, 1);
    EXPECT_TRUE(c.PreviousDropped) << "the kept frame never showed";
    EXPECT_EQ(c.Duplicates, 0);
}

TEST(VideoSyncTest, TheEndContinuesTheLastGaps)
{
    // The recent per-frame repeat counts are seeded so the end decision has a gap pattern to
    // continue.
    TVideoSyncState state;
    state.RecentRepeats[0] = 2;
    state.RecentRepeats[1] = 1;
    state.RecentRepeats[2] = 0;
    TVideoCopies c = VideoFrameCopies(VsyncCfr, {true, 0, 0}, 10, 10, NoLimit, Threshold, state);
    EXPECT_EQ(c.Copies, 1);
    EXPECT_EQ(c.PreviousCopies, 1);
    // The end writes its copy without moving the sync position.
    EXPECT_EQ(c.SyncOpts, 10);
    c = VideoFrameCopies(VsyncCfr, {true, 0, 0}, 11, 11, NoLimit, Threshold, state);
    // The same state remembers that the end was already handled.
    EXPECT_EQ(c.Copies, 0) << "the end is decided once";
    // Without gaps the end writes nothing.
    EXPECT_EQ(Written(VsyncCfr, EvenlySpaced(3, 1), 1, true), (std::vector<int>{0, 1, 2}));
}

TEST(VideoSyncTest, CopiesPerMethod)
{
    struct Case {
        const char* Name;
        int32_t Method;
        double Pts, Duration;
        // Sync position, pictures written so far, and frames still allowed, followed by the
        // expected copies, previous-frame copies and new sync position.
        int64_t Sync, Written, Left;
        int64_t Copies, Previous, NewSync;
        bool TooMany;
    } cases[] = {
        {"cfr on time", VsyncCfr, 10, 1, 10, 10, NoLimit, 1, 0, 10, false},
        {"cfr a frame starting before the tick and ending after it", VsyncCfr, 9.5, 1, 10, 10, NoLimit, 1, 0, 10,
         false},
        {"cfr 2.4 periods late: one duplicate, one repeat of the previous", VsyncCfr, 11.4, 1, 10, 10, NoLimit, 2, 1,
         10, false},
        {"cfr 2.5 long rounds to even", VsyncCfr, 10, 2.5, 10, 10, NoLimit, 2, 0, 10, false},
        {"cfr 3.5 long rounds to even", VsyncCfr, 10, 3.5, 10, 10, NoLimit, 4, 0, 10, false},
        {"cfr 1.1 is still one", VsyncCfr, 10.1, 1, 10, 10, NoLimit, 1, 0, 10, false},
        {"cfr ending 1.2 before the tick: dropped", VsyncCfr, 7.8, 1, 10, 10, NoLimit, 0, 0, 10, false},
        {"cfr frame limit", VsyncCfr, 10, 5, 10, 10, 3, 3, 0, 10, false},
        {"cfr limit reached", VsyncCfr, 10, 1, 10, 10, 0, 0, 0, 10, false},
        {"cfr long gap filled", VsyncCfr, 1e5, 1, 0, 0, NoLimit, 100001, 99999, 0, false},
        {"cfr gap beyond threshold times 30", VsyncCfr, 100, 1, 0, 0, NoLimit, 101, 99, 0, true},
        {"late start cfr: first frame keeps its start", VsyncLateStartCfr, 3.2, 1, 0, 0, NoLimit, 1, 0, 3, false},
        {"late start cfr: later frames fill gaps", VsyncLateStartCfr, 3.2, 1, 0, 1, NoLimit, 4, 3, 0, false},
        {"vfr early: dropped", VsyncVfr, 8.9, 0.4, 10, 10, NoLimit, 0, 0, 10, false},
        {"vfr slightly early", VsyncVfr, 9.1, 0.4, 10, 10, NoLimit, 1, 0, 10, false},
        {"vfr late moves the sync position", VsyncVfr, 12.7, 1, 10, 10, NoLimit, 1, 0, 13, false},
        {"pass-through takes the pts", VsyncPassThrough, 7.5, 1, 10, 10, NoLimit, 1, 0, 8, false},
        {"drop takes the pts", VsyncDrop, 6.5, 1, 10, 10, NoLimit, 1, 0, 6, false},
    };
    for (const Case& c : cases) {
        // Only the "beyond" case lowers the threshold to 1, so its 99-picture gap goes past
        // threshold × 30 and raises TooManyCopies while still filling the gap.
        const double threshold = std::string(c.Name).find("beyond") != std::string::npos ? 1 : Threshold;
        // A fresh state for each case keeps one case's held frame or repeats out of the next.
        TVideoSyncState state;
        const TVideoCopies r =
            VideoFrameCopies(c.Method, {false, c.Pts, c.Duration}, c.Sync, c.Written, c.Left, threshold, state);
        EXPECT_EQ(r.Copies, c.Copies) << c.Name;
        EXPECT_EQ(r.PreviousCopies, c.Previous) << c.Name;
        EXPECT_EQ(r.SyncOpts, c.NewSync) << c.Name;
        EXPECT_EQ(r.TooManyCopies, c.TooMany) << c.Name;
    }
    TVideoSyncState state;
    // VsyncAuto has to go through ResolveVideoSync first; passing it here unresolved throws.
    EXPECT_THROW(VideoFrameCopies(VsyncAuto, {false, 0, 1}, 0, 0, 1, Threshold, state), FFmpegException);
}

} // namespace
