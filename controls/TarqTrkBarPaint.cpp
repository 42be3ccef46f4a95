// Painting of the track bar: the track with its selection and ticks go into
// a cached background; the thumb is composed over it off-screen and copied
// in one step, so that moving the thumb repaints nothing else.

#include <algorithm>
#include <cmath>

#include "controls/TarqFrames.h"
#include "controls/TarqTrkBar.h"
#include "platform/core/Types.h"

namespace {

// Ends of the selection along a track of `length` pixels.
int32_t SelectionOffset(int32_t length, int64_t value, int64_t min, int64_t range)
{
    // Computed in long double so that length × (value − min) cannot overflow before the division,
    // then rounded. For example, length 100, value 3, min 0 and range 10 give 30.
    return static_cast<int32_t>(Round(static_cast<long double>(length) * (value - min) / range));
}

// The first multiple of `step` at or above `value`.
int64_t FirstMultipleFrom(int64_t value, int64_t step)
{
    const int64_t rest = value % step;
    if (rest == 0)
        return value;
    // C++ remainder takes the sign of value. So 7 with step 3 has rest 1 and gives 9, and −7 with
    // step 3 has rest −1 and gives −6.
    return value > 0 ? value - rest + step : value - rest;
}

} // namespace

void TTarqCustomTrackBar::DrawTrack(TCanvas& canvas)
{
    const TRect track = TrackRect();
    if (IsRectEmpty(track)) // no room between the margins
        return;
    // A disabled track is filled with clBtnFace. The selection is drawn before the frame, so the
    // frame lines stay on top of its fill.
    canvas.FillSolidRect(track, ColorToRGB(Enabled() ? trackColor_ : clBtnFace));
    DrawSelection(canvas);
    if (trackFrame_ == fsFlat)
        DrawEdgeLines(canvas, track, trackFrameColor_, trackFrameColor_, AllSides);
    else
        DrawFrameStyle(canvas, track, trackFrame_);
}

void TTarqCustomTrackBar::DrawSelection(TCanvas& canvas)
{
    const TRect track = TrackRect();
    TRect selection = track;
    if (Horizontal()) {
        const int32_t length = track.Right - track.Left;
        // Both ends are measured from the track's top or left edge. The end is kept at or past the
        // start, so a selEnd_ below selStart_ gives a zero-size rectangle.
        selection.Left = track.Left + SelectionOffset(length, selStart_, min_, Range());
        selection.Right = std::max(track.Left + SelectionOffset(length, selEnd_, min_, Range()), selection.Left);
    } else {
        const int32_t length = track.Bottom - track.Top;
        selection.Top = track.Top + SelectionOffset(length, selStart_, min_, Range());
        selection.Bottom = std::max(track.Top + SelectionOffset(length, selEnd_, min_, Range()), selection.Top);
    }
    // A disabled control draws no selection at all.
    if (!Enabled())
        return;
    // The marker lines reach 20 pixels beyond both sides of the track, and they appear only when
    // selStart_ or selEnd_ is positive. The fill is drawn afterwards either way.
    if (selStart_ > 0 || selEnd_ > 0) {
        canvas.Pen()->SetColor(trackFrameColor_);
        if (Horizontal()) {
            DrawLine(canvas, selection.Left, track.Top - 20, selection.Left, track.Bottom + 20);
            DrawLine(canvas, selection.Right, track.Top - 20, selection.Right, track.Bottom + 20);
        } else {
            DrawLine(canvas, track.Left - 20, selection.Top, track.Right + 20, selection.Top);
            DrawLine(canvas, track.Left - 20, selection.Bottom, track.Right + 20, selection.Bottom);
        }
    }
    canvas.FillSolidRect(selection, ColorToRGB(selColor_));
}

// Ticks closer than a pixel apart would only paint the same column again;
// a huge range is thinned to at most one tick per pixel of travel, so that
// drawing never runs through billions of values.
void TTarqCustomTrackBar::DrawTicks(TCanvas& canvas)
{
    if (max_ < min_)
        return;
    canvas.Pen()->SetColor(tickColor_);
    const int32_t span = TravelSpan();
    const long double scale = static_cast<long double>(span) / Range();
    int64_t step = tickStep_;
    // When there would be more ticks than pixels, the step is scaled up. With a range of 1000, a
    // step of 1 and a span of 100, the count is 1001, the step becomes 1 × 1101 / 101 = 10, and
    // 101 ticks are drawn.
    const int64_t count = Range() / step + 1;
    if (count > int64_t{span} + 1)
        step *= (count + span) / (int64_t{span} + 1);
    // topOrLeft is false only for a Win95 pointer. bottomOrRight is false only for a pointer thumb
    // that is not a Win95 pointer.
    const bool topOrLeft = !IsWin95Pointer();
    const bool bottomOrRight = !IsPointerThumb() || IsWin95Pointer();
    for (int64_t v = FirstMultipleFrom(min_, step); v <= max_; v += step) {
        const auto offset = static_cast<int32_t>(std::trunc((v - min_) * scale));
        const auto index = static_cast<int32_t>(v);
        if (Horizontal()) {
            const int32_t x = offset + Margin + thumbHalf_;
            // Owner-drawn ticks receive only the position along the axis, with 0 for the other
            // coordinate, and skip the standard lines.
            if (tickStyle_ == tkOwnerDraw) {
                DrawTick(canvas, Point(x, 0), index);
                continue;
            }
            if (topOrLeft)
                DrawLine(canvas, x, Margin, x, 10);
            if (bottomOrRight)
                DrawLine(canvas, x, Height() - 10, x, Height() - Margin);
        } else {
            // Vertical ticks are placed from the bottom up, so min_ is lowest and higher values
            // rise.
            const int32_t y = Height() - thumbAlong_ - offset - Margin + thumbHalf_;
            if (tickStyle_ == tkOwnerDraw) {
                DrawTick(canvas, Point(0, y), index);
                continue;
            }
            DrawLine(canvas, Margin, y, 10, y);
            // On a vertical bar the left row is always drawn; any pointer thumb drops the right
            // row.
            if (!IsPointerThumb())
                DrawLine(canvas, Width() - 10, y, Width() - Margin, y);
        }
    }
}

void TTarqCustomTrackBar::RenderBackground(TCanvas& canvas)
{
    // The background is kept at least 1×1, so a zero-sized control still has a bitmap to copy
    // from.
    background_->SetSize(std::max(Width(), 1), std::max(Height(), 1));
    TCanvas& back = *background_->Canvas();
    const TRect client = Rect(0, 0, Width(), Height());
    // When transparent, whatever the target canvas already shows becomes the base of the cache.
    if (transparent_)
        back.CopyRect(client, &canvas, client);
    else
        back.FillSolidRect(client, ColorToRGB(Color()));
    DrawTrack(back);
    if (showTicks_)
        DrawTicks(back);
    rebuildBackground_ = false;
}

void TTarqCustomTrackBar::DrawThumb(TCanvas& canvas)
{
    const TRect oldThumb = thumbRect_;
    thumbRect_ = ThumbRect();
    // The background is rebuilt when flagged, or when the control size differs from the cached
    // one; the size is compared with the same minimum of 1 that RenderBackground applies.
    if (rebuildBackground_ || background_->Width() != std::max(Width(), 1) ||
        background_->Height() != std::max(Height(), 1))
        RenderBackground(canvas);
    // The part of the old thumb that the new one no longer covers is restored from the cached
    // background.
    const TRect uncovered = SubtractRect(oldThumb, thumbRect_);
    if (!IsRectEmpty(uncovered))
        canvas.CopyRect(uncovered, background_->Canvas(), uncovered);
    if (thumbNormal_->Empty())
        return;

    // The disabled face takes precedence over the hot face. All faces are drawn at thumbNormal_'s
    // size.
    TBitmap* face = thumbNormal_.get();
    if (!Enabled())
        face = thumbDisabled_.get();
    else if (hot_)
        face = thumbHot_.get();
    const int32_t w = thumbNormal_->Width(), h = thumbNormal_->Height();
    TBitmap work(w, h);
    TCanvas& composed = *work.Canvas();
    // The background under the thumb is copied in, ANDed with the mask and ORed with the face.
    // This leaves the background showing only where the mask is white and the face is black.
    composed.BitBlt(0, 0, w, h, background_->Canvas(), thumbRect_.Left, thumbRect_.Top, SRCCOPY);
    composed.BitBlt(0, 0, w, h, thumbMask_->Canvas(), 0, 0, SRCAND);
    composed.BitBlt(0, 0, w, h, face->Canvas(), 0, 0, SRCPAINT);
    // The finished thumb reaches the screen in a single copy, so it never shows half drawn.
    canvas.BitBlt(thumbRect_.Left, thumbRect_.Top, w, h, &composed, 0, 0, SRCCOPY);
}

void TTarqCustomTrackBar::Paint()
{
    TCanvas& canvas = *Canvas();
    if (Focused() && showFocusRect_)
        canvas.DrawFocusRect(Rect(0, 0, Width(), Height()));
    DrawTrack(canvas);
    if (showTicks_)
        DrawTicks(canvas);
    DrawThumb(canvas);
}

// A pending rebuild means a full repaint is due anyway.
void TTarqCustomTrackBar::RedrawThumb()
{
    if (!Showing())
        return;
    // While a rebuild is pending, a full repaint is requested instead of drawing the thumb over a
    // stale cache.
    if (rebuildBackground_)
        Invalidate();
    else
        DrawThumb(*Canvas());
}
