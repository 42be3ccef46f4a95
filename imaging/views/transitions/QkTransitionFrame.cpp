/*
 * Gives transition painters their progress sizes, ways to copy the new image onto the canvas
 * through a region, and a random seed fixed by the image. Where PlainCanvasFor allows it, each
 * rectangle of a region is copied pixel by pixel. Otherwise the canvas is clipped to the region,
 * the whole frame is blitted, and the clip is cleared afterwards. TShapeReveal picks one of these
 * two ways once, in its constructor.
 */
#include "imaging/views/transitions/QkTransitionFrame.h"

#include <cstring>

#include "imaging/views/transitions/QkDirectPixels.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Types.h"

void GetProgressSizes(const TRect& rect, int32_t progress, int32_t& w, int32_t& h, int32_t& pw, int32_t& ph)
{
    w = rect.Right - rect.Left;
    h = rect.Bottom - rect.Top;
    // The larger side scales. For example, 200×100 at progress 50 gives pw = 100 and ph =
    // MulDiv(100, 100, 200) = 50.
    if (w >= h) {
        pw = MulDiv(w, progress, 100);
        ph = MulDiv(pw, h, w);
    } else {
        ph = MulDiv(h, progress, 100);
        pw = MulDiv(ph, w, h);
    }
}

namespace {

TRect FrameBounds(const TTransitionFrame& frame) { return {0, 0, frame.W, frame.H}; }

void CopyThroughDirect(const TTransitionFrame& frame, const TRegion& region, TBitmap& image)
{
    for (const TRect& rect : region.Rects())
        CopyRectDirect(*frame.Canvas.Target(), image, rect, FrameBounds(frame));
}

void Fnv1a(uint32_t& hash, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
}

} // namespace

void RevealThrough(const TTransitionFrame& frame, const TRegion& region, TBitmap& image)
{
    if (PlainCanvasFor(frame.Canvas, image)) {
        CopyThroughDirect(frame, region, image);
        return;
    }
    TRegion inside;
    // The clip is limited to the W×H frame.
    inside.Combine(region, TRegion(FrameBounds(frame)), RGN_AND);
    frame.Canvas.SelectClipRgn(&inside);
    // The clip region goes when the reveal ends, also by an exception.
    const TScopeExit unclip([&] { frame.Canvas.SelectClipRgn(nullptr); });
    CopyWhole(frame, image);
}

void CopyWhole(const TTransitionFrame& frame, TBitmap& image)
{
    frame.Canvas.BitBlt(0, 0, frame.W, frame.H, image.Canvas(), 0, 0, SRCCOPY);
}

TShapeReveal::TShapeReveal(const TTransitionFrame& frame)
    : FFrame(frame), FDirect(PlainCanvasFor(frame.Canvas, frame.Next))
{}

void TShapeReveal::Add(const TRegion& shape)
{
    if (!FDirect) {
        FGathered.AddRegion(shape);
        return;
    }
    CopyThroughDirect(FFrame, shape, FFrame.Next);
}

void TShapeReveal::Finish()
{
    if (FGathered.Count() > 0)
        RevealThrough(FFrame, FGathered.MakeRegion());
}

uint32_t ImageSeed(const TBitmap& image)
{
    uint32_t hash = 2166136261u;
    // The width and then the height are each hashed as their four raw bytes, in memory order.
    for (const int32_t size : {image.Width(), image.Height()}) {
        uint8_t bytes[4];
        std::memcpy(bytes, &size, sizeof bytes);
        Fnv1a(hash, bytes, sizeof bytes);
    }
    // Only the first row is hashed, with its bit length rounded up to whole bytes. For example,
    // width 10 at 1 bit per pixel hashes (10+7)/8 = 2 bytes.
    if (image.Width() > 0 && image.Height() > 0)
        Fnv1a(hash, image.ScanLine(0),
              static_cast<size_t>((image.Width() * BitsPerPixel(image.PixelFormat()) + 7) / 8));
    return hash;
}

TImageSeededRandom::TImageSeededRandom(const TBitmap& next) : FSaved(SaveRandomState())
{
    SetRandSeed(ImageSeed(next));
}

TImageSeededRandom::~TImageSeededRandom() { RestoreRandomState(FSaved); }
