/*
 * Implements a horizontal slider over the range held by TRangeControl. ChannelRect, XOfPosition
 * and PositionAt share one geometry that maps positions linearly to the thumb's centre column and
 * back, and painting, hit testing and dragging all use it. A left press on the thumb starts a drag
 * that keeps the grab offset. A press elsewhere pages once and arms a timer, which WM_TIMER
 * re-arms until StopTracking ends it on release, cancel or capture loss. Keys move Position by
 * line, by page or to an end, always through Clamp.
 */
#include "platform/ui/TrackBar.h"

#include <algorithm>

#include "platform/gfx/Frames.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/WindowSystem.h"

namespace {

// The channel runs this far inside the control's left and right edges and
// starts this far below its top.
constexpr int32_t ChannelMargin = 8;
constexpr int32_t ChannelHeight = 4;
constexpr int32_t TickLength = 3;
constexpr int32_t TickGap = 2;
constexpr uintptr_t PageRepeatTimerId = 1;

} // namespace

TTrackBar::TTrackBar(TComponent* owner) : TRangeControl(owner, 10)
{
    SetBounds(0, 0, 150, 45);
    SetTabStop(true);
    controlStyle_ = (controlStyle_ | csOpaque) & ~(csClickEvents | csDoubleClicks);
}

void TTrackBar::PositionChanged()
{
    if (OnChange)
        OnChange(this);
}

void TTrackBar::SetFrequency(int32_t value)
{
    // Negative frequencies are ignored; 0 is accepted and leaves only the end ticks.
    if (frequency_ == value || value < 0)
        return;
    frequency_ = value;
    Invalidate();
}

void TTrackBar::SetThumbLength(int32_t value)
{
    // Lengths below 4 are ignored, which keeps ThumbWidth at least 3.
    if (thumbLength_ == value || value < 4)
        return;
    thumbLength_ = value;
    Invalidate();
}

TRect TTrackBar::ChannelRect() const
{
    // Centres the channel on the thumb's height: with the default length 20, top is 8 + 8 = 16,
    // spanning rows 16 to 20.
    const int32_t top = ChannelMargin + (thumbLength_ - ChannelHeight) / 2;
    return Rect(ChannelMargin, top, ClientWidth() - ChannelMargin, top + ChannelHeight);
}

namespace {

// Odd, so that the point sits on the centre column.
int32_t ThumbWidth(int32_t thumbLength) { return thumbLength / 2 | 1; }

} // namespace

// The thumb's centre travels between the channel's ends, inset by half a thumb.
int32_t TTrackBar::XOfPosition(int32_t position) const
{
    const TRect channel = ChannelRect();
    const int32_t half = ThumbWidth(thumbLength_) / 2;
    // Example: a client width of 150 gives a 134-wide channel; thumb width 11 and half 5 leave a
    // travel of 134 - 10 - 1 = 123.
    const int32_t travel = channel.Width() - 2 * half - 1;
    // Computed in 64 bits so that Max minus Min cannot overflow. An empty or inverted range, or a
    // channel too narrow, pins the thumb at the left.
    const int64_t span = static_cast<int64_t>(Max()) - Min();
    if (span <= 0 || travel <= 0)
        return channel.Left + half;
    // With Min 0, Max 10 and travel 123, position 5 gives 5 * 123 / 10 = 61 after truncation, a
    // centre at channel.Left + 66.
    return channel.Left + half + static_cast<int32_t>((static_cast<int64_t>(position) - Min()) * travel / span);
}

int32_t TTrackBar::PositionAt(int32_t x) const
{
    const TRect channel = ChannelRect();
    const int32_t half = ThumbWidth(thumbLength_) / 2;
    const int64_t travel = channel.Width() - 2 * half - 1;
    const int64_t span = static_cast<int64_t>(Max()) - Min();
    if (span <= 0 || travel <= 0)
        return Min();
    // Any x left of the channel reads as Min and any x past it as Max. Example: offset 61 gives
    // (610 + 61) / 123 = 5, inverting XOfPosition.
    const int64_t offset = std::clamp<int64_t>(x - channel.Left - half, 0, travel);
    // Nearest position: half a step rounds up.
    return Min() + static_cast<int32_t>((offset * span + travel / 2) / travel);
}

TRect TTrackBar::ThumbRect() const
{
    const int32_t width = ThumbWidth(thumbLength_);
    // The thumb starts ChannelMargin from the top and overlaps the channel, which is centred on
    // it.
    return Bounds(XOfPosition(Position()) - width / 2, ChannelMargin, width, thumbLength_);
}

void TTrackBar::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TRangeControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    if (CanFocus())
        SetFocus();
    const TRect thumb = ThumbRect();
    if (PtInRect(thumb, {x, y})) {
        dragging_ = true;
        // Each move subtracts this offset, so the thumb keeps the grab point under the mouse
        // instead of jumping its centre there.
        dragOffset_ = x - XOfPosition(Position());
        return;
    }
    paging_ = true;
    pageTargetX_ = x;
    // A press left of thumb.Right pages back; one at or beyond it pages forward.
    pageForward_ = x >= thumb.Right;
    PageTowardsTarget();
    // The first repeat waits ScrollRepeatDelayMs; each tick then re-arms at
    // ScrollRepeatIntervalMs.
    SetTimer(Handle(), PageRepeatTimerId, ScrollRepeatDelayMs);
}

// A press on the channel pages once and, held, goes on paging in the same
// direction until the thumb reaches the mouse.
void TTrackBar::PageTowardsTarget()
{
    const TRect thumb = ThumbRect();
    // Paging stops once the thumb has reached the target. The direction chosen at the press never
    // flips, so the thumb does not oscillate around the mouse.
    if (!pageForward_ && pageTargetX_ < thumb.Left)
        SetPosition(Clamp(static_cast<int64_t>(Position()) - pageSize_));
    else if (pageForward_ && pageTargetX_ >= thumb.Right)
        SetPosition(Clamp(static_cast<int64_t>(Position()) + pageSize_));
}

void TTrackBar::StopTracking()
{
    dragging_ = false;
    // KillTimer needs the handle, so it runs only while one exists; the flags are cleared either
    // way.
    if (paging_ && HandleAllocated())
        KillTimer(Handle(), PageRepeatTimerId);
    paging_ = false;
}

void TTrackBar::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TRangeControl::MouseMove(shift, x, y);
    if (dragging_)
        SetPosition(PositionAt(x - dragOffset_));
    else if (paging_)
        pageTargetX_ = x;
}

void TTrackBar::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TRangeControl::MouseUp(button, shift, x, y);
    if (button == mbLeft)
        StopTracking();
}

void TTrackBar::KeyDown(uint16_t& key, TShiftState shift)
{
    TRangeControl::KeyDown(key, shift);
    // Held in 64 bits so that adding a step cannot overflow before Clamp.
    int64_t target = Position();
    switch (key) {
    case VK_LEFT:
    case VK_UP: target -= lineSize_; break;
    case VK_RIGHT:
    case VK_DOWN: target += lineSize_; break;
    case VK_PRIOR: target -= pageSize_; break;
    case VK_NEXT: target += pageSize_; break;
    case VK_HOME: target = Min(); break;
    case VK_END: target = Max(); break;
    // Other keys return with key untouched; handled keys are zeroed after the move.
    default: return;
    }
    SetPosition(Clamp(target));
    key = 0;
}

void TTrackBar::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    // Claims the arrow keys so that dialog navigation leaves them to KeyDown.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; return;
    case CM_ENTER:
    case CM_EXIT:
    // Focus and enabled changes alter the focus rectangle and the thumb fill; the base still gets
    // the message.
    case CM_ENABLEDCHANGED: Invalidate(); break;
    case WM_CANCELMODE:
    // A cancel or lost capture ends any drag or paging, so no timer keeps running.
    case WM_CAPTURECHANGED: StopTracking(); break;
    case WM_TIMER:
        // Ticks of the page timer stop here; other timer ids reach the base.
        if (message.WParam == PageRepeatTimerId && paging_) {
            PageTowardsTarget();
            SetTimer(Handle(), PageRepeatTimerId, ScrollRepeatIntervalMs);
            return;
        }
        break;
    default: break;
    }
    TRangeControl::Dispatch(message);
}

void TTrackBar::PaintTicks(TCanvas& canvas)
{
    const int32_t top = ChannelMargin + thumbLength_ + TickGap;
    canvas.Pen()->SetColor(clWindowText);
    const auto tick = [&](int32_t position, int32_t length) {
        const int32_t x = XOfPosition(position);
        canvas.MoveTo(x, top);
        canvas.LineTo(x, top + length);
    };
    // The ends carry a longer tick.
    tick(Min(), TickLength + 1);
    tick(Max(), TickLength + 1);
    // With frequency 0 only the two end ticks are drawn.
    if (frequency_ <= 0)
        return;
    // Ticks denser than the pixels would only blacken the row (and a huge
    // range would take ages): they are thinned to whole multiples of the
    // frequency.
    const int64_t span = static_cast<int64_t>(Max()) - Min();
    const int64_t room = std::max<int64_t>(1, ChannelRect().Width());
    int64_t step = frequency_;
    // Example: span 100000, frequency 1, room 134: 100000 / 134 = 746 exceeds 134, so step becomes
    // 747, giving 133 interior ticks.
    if (span / step > room)
        step *= span / step / room + 1;
    // Interior ticks start one step past Min and stop before Max, whose ticks are drawn longer.
    for (int64_t p = static_cast<int64_t>(Min()) + step; p < Max(); p += step)
        tick(static_cast<int32_t>(p), TickLength);
}

namespace {

// The classic thumb: a raised face whose bottom comes to a point towards
// the ticks.
void PaintThumb(TCanvas& canvas, const TRect& r, bool enabled)
{
    // The shoulder sits half a width above the bottom, so the lower edges slope at 45 degrees; a
    // width of 11 gives 5 pixels each way.
    const int32_t half = r.Width() / 2;
    const int32_t shoulder = r.Bottom - 1 - half;
    const int32_t tipX = r.Left + half;
    canvas.Pen()->SetColor(clBtnFace);
    canvas.Brush()->SetStyle(bsSolid);
    // A disabled thumb is filled with the highlight colour instead of the face.
    canvas.Brush()->SetColor(enabled ? clBtnFace : clBtnHighlight);
    canvas.Polygon(
        {{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, shoulder}, {tipX, r.Bottom - 1}, {r.Left, shoulder}});
    const auto line = [&](TColor color, TPoint from, TPoint to) {
        canvas.Pen()->SetColor(color);
        canvas.MoveTo(from.X, from.Y);
        canvas.LineTo(to.X, to.Y);
    };
    // Highlight on the left, top and left slope, with dark shadow and shadow on the right and its
    // slope, makes the thumb look raised.
    line(clBtnHighlight, {r.Left, shoulder}, {r.Left, r.Top});
    line(clBtnHighlight, {r.Left, r.Top}, {r.Right - 1, r.Top});
    line(clBtnHighlight, {r.Left, shoulder}, {tipX, r.Bottom - 1});
    line(cl3DDkShadow, {r.Right - 1, r.Top}, {r.Right - 1, shoulder});
    line(cl3DDkShadow, {r.Right - 1, shoulder}, {tipX - 1, r.Bottom});
    line(clBtnShadow, {r.Right - 2, r.Top + 1}, {r.Right - 2, shoulder});
    line(clBtnShadow, {r.Right - 2, shoulder}, {tipX - 1, r.Bottom - 1});
}

} // namespace

void TTrackBar::PaintWindow(TCanvas& canvas)
{
    // The whole client area is filled first, as the control is marked opaque.
    canvas.FillSolidRect(ClientRect(), Color());
    TRect channel = ChannelRect();
    DrawEdge(canvas, channel, EDGE_SUNKEN, BF_RECT);
    PaintTicks(canvas);
    PaintThumb(canvas, ThumbRect(), IsEnabledInTree());
    if (Focused()) {
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(Color());
        canvas.DrawFocusRect(ClientRect());
    }
}
