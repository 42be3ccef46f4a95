// The painting bases TGraphicControl and TCustomControl with their canvases
// outside the paint pass, the capture control, and the tracking of the
// control under the mouse.

#include <algorithm>

#include "platform/core/ScopeExit.h"
#include "platform/gfx/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Screen.h"

namespace {

// The windowless control holding the mouse capture through its parent's window; a windowed control
// captures with its own handle and leaves this null.
TControl* captureControl = nullptr;
// The control UpdateMouseControl last found under the cursor; ForgetControl clears it when that
// control goes away.
TControl* mouseControl = nullptr;
// Never destroyed: controls that a static owner frees as the process ends still call it.
auto& mouseControlHook = *new std::function<void(TControl*)>;

// A canvas over part of a window's client area (client coordinates); a
// control without a window draws on scratch.
TCanvas* CanvasOverClientArea(TWinControl* window, const TRect& clientArea, TWindowCanvasCache& cache)
{
    // Shifts client coordinates by the window's client origin in its top-level window, because
    // Over expects top-level coordinates; without a window the offset is zero.
    const TPoint origin = window ? window->ClientOriginInTop() : TPoint{0, 0};
    return cache.Over(window, OffsetRect(clientArea, origin.X, origin.Y));
}

} // namespace

// ---- TWindowCanvasCache ---------------------------------------------------------------

TCanvas* TWindowCanvasCache::Over(TWinControl* window, const TRect& areaInTop)
{
    TWinControl* top = window ? window->TopLevel() : nullptr;
    // The top-level window's backing store is used only while the window is showing and has one;
    // otherwise drawing goes to a 1x1 scratch bitmap, which is kept across calls.
    TBitmap* store = top && window->Showing() ? top->BackingStore() : nullptr;
    if (!store) {
        if (!scratch_)
            scratch_ = std::make_unique<TBitmap>(1, 1, pf32bit);
        // Each call replaces canvas_, so a canvas returned earlier by the same cache is destroyed;
        // callers use a canvas only until the next call.
        canvas_ = std::make_unique<TCanvas>(scratch_.get());
        return canvas_.get();
    }
    TRegion clip;
    // The clip is the window's visible region intersected with the requested area.
    clip.Combine(window->VisibleRegion(), TRegion(areaInTop), RGN_AND);
    canvas_ = std::make_unique<TCanvas>(store);
    canvas_->SetDeviceClip(&clip);
    // With the viewport origin at the area's corner, callers draw in the area's own coordinates:
    // for an area at (10,20), point (0,0) lands at (10,20) of the store.
    canvas_->SetViewportOrigin(areaInTop.TopLeft());
    top->AddPresentRect(areaInTop);
    return canvas_.get();
}

// ---- TGraphicControl ------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() = default;

TCanvas* TGraphicControl::Canvas()
{
    // During Paint, the canvas handed in by the paint pass is used.
    if (paintCanvas_)
        return paintCanvas_;
    // A graphic control has no window, so it draws through its parent's client area over its own
    // bounds.
    TCanvas* canvas = CanvasOverClientArea(parent_, BoundsRect(), windowCanvas_);
    canvas->Font()->Assign(Font());
    return canvas;
}

void TGraphicControl::Dispatch(TMessage& message)
{
    if (message.Msg == WM_PAINT) {
        WMPaint(message);
        return;
    }
    TControl::Dispatch(message);
}

void TGraphicControl::WMPaint(TMessage& message)
{
    // WParam carries the canvas to paint on; with none there is nothing to draw.
    if (!message.WParam)
        return;
    paintCanvas_ = reinterpret_cast<TCanvas*>(message.WParam);
    // SaveDC and RestoreDC undo whatever state Paint changes, so the parent's paint goes on
    // unaffected; the guard also runs when Paint throws.
    int saved = paintCanvas_->SaveDC();
    paintCanvas_->Font()->Assign(Font());
    paintCanvas_->Brush()->SetColor(color_);
    const TScopeExit restoreCanvas([&] {
        paintCanvas_->RestoreDC(saved);
        paintCanvas_ = nullptr;
    });
    Paint();
}

// ---- TCustomControl -----------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

TCustomControl::~TCustomControl() = default;

TCanvas* TCustomControl::Canvas()
{
    if (paintCanvas_)
        return paintCanvas_;
    TCanvas* canvas = CanvasOverClientArea(this, ClientRect(), windowCanvas_);
    canvas->Font()->Assign(Font());
    return canvas;
}

void TCustomControl::PaintWindow(TCanvas& canvas)
{
    // Canvas() returns this canvas for as long as Paint runs; the guard clears it afterwards, even
    // when Paint throws.
    paintCanvas_ = &canvas;
    int saved = canvas.SaveDC();
    canvas.Font()->Assign(Font());
    canvas.Brush()->SetColor(color_);
    const TScopeExit restoreCanvas([&] {
        canvas.RestoreDC(saved);
        paintCanvas_ = nullptr;
    });
    Paint();
}

// ---- Capture -----------------------------------------------------------------------------

TControl* GetCaptureControl()
{
    // When the window system reports no capture, the remembered graphic control is stale and is
    // cleared.
    HWND capture = GetCapture();
    if (!capture) {
        captureControl = nullptr;
        return nullptr;
    }
    TWinControl* window = WindowSystem().FindControl(capture);
    // The remembered graphic control answers only while its parent still holds the capture;
    // otherwise the capturing window itself is returned.
    if (captureControl && captureControl->Parent() == window)
        return captureControl;
    return window;
}

void SetCaptureControl(TControl* control)
{
    if (!WindowSystemInstalled())
        return;
    if (!control) {
        captureControl = nullptr;
        ReleaseCapture();
        return;
    }
    if (auto* window = dynamic_cast<TWinControl*>(control)) {
        captureControl = nullptr;
        SetCapture(window->Handle());
        return;
    }
    // A graphic control with no parent has no window to capture through, so the call is ignored.
    if (!control->Parent())
        return;
    SetCapture(control->Parent()->Handle());
    captureControl = control;
}

// ---- The control under the mouse ------------------------------------------------------------

bool TopLevelContains(TWinControl* top, TPoint screen)
{
    // The cheap bounds test comes first, then ContainsScreenPoint (which forms override), then the
    // hit test, where HTTRANSPARENT lets the point fall through to windows below.
    if (!top->Showing() || !PtInRect(top->BoundsRect(), screen))
        return false;
    if (!top->ContainsScreenPoint(screen))
        return false;
    return top->Perform(WM_NCHITTEST, 0, PointToLParam(screen)) != HTTRANSPARENT;
}

TWinControl* TopLevelAt(TPoint screen)
{
    if (!WindowSystemInstalled())
        return nullptr;
    const auto& order = WindowSystem().TopLevelOrder();
    // TopLevelOrder is walked from its end, so when windows overlap its later entry wins.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (TWinControl* top = WindowSystem().FindControl(*it); top && TopLevelContains(top, screen))
            return top;
    return nullptr;
}

TControl* FindDragTarget(TPoint screenPos, bool allowDisabled)
{
    TWinControl* window = TopLevelAt(screenPos);
    if (!window || (!allowDisabled && !window->Enabled()))
        return nullptr;
    // Descends through windowed children; a windowless child, or no child at the point, ends the
    // search.
    for (;;) {
        TControl* child = window->ControlAtPos(window->ScreenToClient(screenPos), allowDisabled, true);
        if (!child)
            return window;
        auto* win = dynamic_cast<TWinControl*>(child);
        if (!win)
            return child;
        window = win;
    }
}

TControl* MouseControl() { return mouseControl; }

void SetMouseControlHook(std::function<void(TControl*)> hook) { mouseControlHook = std::move(hook); }

void ForgetControl(TControl* control)
{
    if (mouseControl == control)
        mouseControl = nullptr;
    if (captureControl == control) {
        captureControl = nullptr;
        if (WindowSystemInstalled() && control->Parent() && control->Parent()->HandleAllocated() &&
            GetCapture() == control->Parent()->Handle())
            ReleaseCapture();
    }
}

void UpdateMouseControl()
{
    if (!WindowSystemInstalled())
        return;
    TWindowSystem& ws = WindowSystem();
    TControl* now = ws.CursorOverWindows() ? FindDragTarget(ws.CursorPos(), true) : nullptr;
    if (now != mouseControl) {
        TControl* old = mouseControl;
        mouseControl = now;
        // mouseControl is set before the leave notice and compared again before the enter notice,
        // so a CM_MOUSELEAVE handler that changes it prevents a stale CM_MOUSEENTER.
        if (old)
            old->Perform(CM_MOUSELEAVE);
        if (now && mouseControl == now)
            now->Perform(CM_MOUSEENTER);
        if (mouseControlHook)
            mouseControlHook(mouseControl);
    }
    if (!ws.CursorOverWindows())
        return;
    // The window under the mouse (or holding it) picks the cursor; its
    // default answer is ApplyCursorAt.
    TControl* control = GetCaptureControl();
    if (!control)
        control = mouseControl;
    auto* window = dynamic_cast<TWinControl*>(control);
    if (!window && control)
        window = control->Parent();
    if (!window)
        return;
    // A capturing control counts as client area; otherwise the window's own hit test gives the
    // code.
    LRESULT hit = control == GetCaptureControl() && control
        ? HTCLIENT
        : window->Perform(WM_NCHITTEST, 0, PointToLParam(ws.CursorPos()));
    window->Perform(WM_SETCURSOR, window->Handle(), MakeWParam(static_cast<uint16_t>(hit), WM_MOUSEMOVE));
}

void ApplyCursorAt(TPoint screen)
{
    TControl* control = GetCaptureControl();
    if (!control)
        control = FindDragTarget(screen, true);
    if (!control)
        return;
    // A Screen cursor other than crDefault wins; otherwise the first non-default cursor up the
    // parent chain is used, and arrow when every level is default.
    TCursor cursor = Screen()->Cursor();
    for (TControl* c = control; c && cursor == crDefault; c = c->Parent())
        cursor = c->Cursor();
    if (cursor == crDefault)
        cursor = crArrow;
    SetCursorShape(cursor);
}

namespace {

// The native window whose cursor the mouse shows: the capturing control's, else the one under it.
INativeWindow* CursorWindow()
{
    TControl* control = GetCaptureControl();
    // A windowed capturer is used itself, a windowless one through its parent, and with no capture
    // the top-level window under the cursor.
    TWinControl* top = control
        ? (dynamic_cast<TWinControl*>(control) ? dynamic_cast<TWinControl*>(control) : control->Parent())
        : TopLevelAt(GetCursorPos());
    return top ? top->TopLevel()->NativeWindow() : nullptr;
}

} // namespace

void SetCursorShape(TCursor cursor)
{
    // With no such window, the shape change is dropped.
    if (INativeWindow* window = CursorWindow())
        window->SetCursor(cursor);
}

void SetCursorPicture(const TCursorImage& cursor)
{
    if (INativeWindow* window = CursorWindow())
        window->SetCursorImage(cursor);
}
