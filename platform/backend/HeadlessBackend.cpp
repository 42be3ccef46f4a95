/*
 * A windowing backend without a display, for tests. Windows keep their bounds, flags and a 32-bit
 * copy of the last image presented. The backend orders them in a stack, bottom first, with
 * top-most windows and their owned windows banded above the rest. Test helpers queue input events,
 * and DeliverOne hands them one at a time to the sink. Wait advances a test clock instead of
 * sleeping, and ScreenImage composites the stack. THeadlessDesktop installs the backend as the
 * window system for its lifetime.
 */
#include "platform/backend/HeadlessBackend.h"

#include <algorithm>
#include <chrono>

#include "platform/gfx/Canvas.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WindowSystem.h"

// ---- Windows -----------------------------------------------------------------------

THeadlessWindow::THeadlessWindow(THeadlessBackend& backend, const TNativeWindowParams& params)
    : backend_(backend), params_(params), bounds_(params.Bounds)
{
    // A new window joins the stack, and Raise then moves it into its band and lifts its owned
    // windows above it.
    backend_.stack_.push_back(this);
    backend_.Raise(this);
}

THeadlessWindow::~THeadlessWindow() { backend_.Forget(this); }

void THeadlessWindow::SetVisible(bool visible, bool)
{
    // Only a change from hidden to shown raises the window. Showing a window that is already
    // visible keeps its place.
    if (visible && !visible_)
        backend_.Raise(this);
    visible_ = visible;
}

void THeadlessWindow::SetTopMost(bool topMost)
{
    // Raising again moves the window into or out of the top band to match the new flag.
    params_.TopMost = topMost;
    backend_.Raise(this);
}

void THeadlessWindow::BringToFront(bool) { backend_.Raise(this); }

void THeadlessWindow::PlaceBelow(INativeWindow& sibling)
{
    // The sibling must be a THeadlessWindow of this backend.
    backend_.Lower(this, static_cast<THeadlessWindow*>(&sibling));
}

void THeadlessWindow::Present(const TBitmap& image, const TRect&)
{
    // The source must be 32-bit, since 4 × width bytes are read from each row. presentCount_
    // counts every present.
    image_.SetPixelFormat(pf32bit);
    image_.SetSize(image.Width(), image.Height());
    for (int32_t y = 0; y < image.Height(); ++y)
        std::copy_n(image.ScanLine(y), 4 * image.Width(), image_.ScanLine(y));
    ++presentCount_;
}

// ---- Backend -------------------------------------------------------------------------

THeadlessBackend::THeadlessBackend(TSize screenSize) : screen_(screenSize) { SetClock(&clock_); }

THeadlessBackend::~THeadlessBackend()
{
    UninstallWindowSystemOver(*this);
    SetClock(nullptr);
}

std::unique_ptr<INativeWindow> THeadlessBackend::CreateNativeWindow(const TNativeWindowParams& params)
{
    return std::make_unique<THeadlessWindow>(*this, params);
}

namespace {

bool OnTopBand(const THeadlessWindow* window)
{
    // Walks the owner chain. A window owned, directly or through owners, by a top-most window
    // belongs to the top band. The cap of 64 steps bounds the walk.
    for (size_t depth = 0; window && depth < 64; ++depth, window = window->Owner())
        if (window->TopMost())
            return true;
    return false;
}

} // namespace

void THeadlessBackend::Raise(THeadlessWindow* window)
{
    // A top-band window goes to the very top. Any other goes just below the first top-band window.
    // For example, [A, B, T] with T top-most becomes [B, A, T] when A is raised.
    std::erase(stack_, window);
    if (OnTopBand(window))
        stack_.push_back(window);
    else
        stack_.insert(std::find_if(stack_.begin(), stack_.end(), OnTopBand), window);
    // Owned windows are collected first because Raise changes stack_. Raising each one afterwards
    // keeps it above its owner, and the recursion does the same for its own owned windows.
    std::vector<THeadlessWindow*> owned;
    for (THeadlessWindow* other : stack_)
        if (other->Owner() == window && other != window)
            owned.push_back(other);
    for (THeadlessWindow* other : owned)
        Raise(other);
}

void THeadlessBackend::Lower(THeadlessWindow* window, THeadlessWindow* below)
{
    // After erasing the window, find would not find it as `below`, and it would land at the top
    // instead.
    if (window == below)
        return;
    std::erase(stack_, window);
    // If `below` is not in the stack, find returns end and the window goes to the top.
    stack_.insert(std::find(stack_.begin(), stack_.end(), below), window);
}

void THeadlessBackend::Forget(THeadlessWindow* window)
{
    // Windows it owned lose their owner but keep their modal flag. Queued events naming it get a
    // null window.
    std::erase(stack_, window);
    for (THeadlessWindow* other : stack_)
        if (other->Owner() == window)
            other->SetOwner(nullptr, other->Modal());
    for (TInputEvent& event : pending_)
        if (event.Window == window)
            event.Window = nullptr;
}

bool THeadlessBackend::DeliverOne()
{
    if (pending_.empty())
        return false;
    // The event is taken off before the sink runs, so any events the sink queues go behind the
    // rest.
    TInputEvent event = pending_.front();
    pending_.pop_front();
    if (sink_)
        sink_(event);
    return true;
}

// Nothing queued and a time limit: the test clock jumps to it, so timers
// fire without real waiting. Nothing queued and no limit: only a worker
// thread can still wake the loop; after the grace period nothing will, and
// the loop is told so instead of hanging.
bool THeadlessBackend::Wait(std::optional<int64_t> timeoutMs)
{
    // Pending input means there is nothing to wait for.
    if (!pending_.empty())
        return true;
    if (timeoutMs) {
        clock_.AdvanceMs(*timeoutMs);
        return true;
    }
    std::unique_lock<std::mutex> lock(wakeLock_);
    // Returns false if no Wake comes within idleGraceMs_. Resetting woken_ afterwards makes one
    // Wake end one wait.
    bool woken = wakeSignal_.wait_for(lock, std::chrono::milliseconds(idleGraceMs_), [this] { return woken_; });
    woken_ = false;
    return woken;
}

void THeadlessBackend::Wake()
{
    {
        std::lock_guard<std::mutex> guard(wakeLock_);
        // The flag is set under the lock so a Wait cannot miss it between checking its predicate
        // and sleeping. The notification follows once the lock is released.
        woken_ = true;
    }
    wakeSignal_.notify_all();
}

void THeadlessBackend::Queue(TInputEvent event)
{
    pending_.push_back(std::move(event));
    // Every queued event also wakes a pending Wait.
    Wake();
}

void THeadlessBackend::MouseMove(TPoint screen)
{
    TInputEvent event;
    event.Kind = TInputKind::MouseMove;
    event.Position = screen;
    Queue(event);
}

void THeadlessBackend::MouseDown(TPoint screen, int32_t button)
{
    TInputEvent event;
    event.Kind = TInputKind::MouseDown;
    event.Position = screen;
    event.Button = button;
    Queue(event);
}

void THeadlessBackend::MouseUp(TPoint screen, int32_t button)
{
    TInputEvent event;
    event.Kind = TInputKind::MouseUp;
    event.Position = screen;
    event.Button = button;
    Queue(event);
}

void THeadlessBackend::Click(TPoint screen, int32_t button)
{
    // A click is three queued events: a move, a press and a release at the same point.
    MouseMove(screen);
    MouseDown(screen, button);
    MouseUp(screen, button);
}

void THeadlessBackend::Wheel(TPoint screen, int32_t delta)
{
    TInputEvent event;
    event.Kind = TInputKind::MouseWheel;
    event.Position = screen;
    event.WheelDelta = delta;
    Queue(event);
}

void THeadlessBackend::KeyDown(uint16_t virtualKey)
{
    TInputEvent event;
    event.Kind = TInputKind::KeyDown;
    event.VirtualKey = virtualKey;
    Queue(event);
}

void THeadlessBackend::KeyUp(uint16_t virtualKey)
{
    TInputEvent event;
    event.Kind = TInputKind::KeyUp;
    event.VirtualKey = virtualKey;
    Queue(event);
}

void THeadlessBackend::PressKey(uint16_t virtualKey)
{
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void THeadlessBackend::TypeText(const std::string& utf8)
{
    TInputEvent event;
    event.Kind = TInputKind::Text;
    event.Text = utf8;
    Queue(event);
}

void THeadlessBackend::RequestClose(INativeWindow* window) { QueueWindowEvent(TInputKind::CloseRequested, window); }

void THeadlessBackend::DestroyByOtherProgram(INativeWindow* window) { QueueWindowEvent(TInputKind::Destroyed, window); }

void THeadlessBackend::QueueWindowEvent(TInputKind kind, INativeWindow* window)
{
    TInputEvent event;
    event.Kind = kind;
    event.Window = window;
    Queue(event);
}

void THeadlessBackend::MinimizeByDesktop(INativeWindow* window)
{
    // The window's state changes at once, before the queued event is delivered.
    static_cast<THeadlessWindow*>(window)->SetState(TNativeWindowState::Minimized);
    TInputEvent event;
    event.Kind = TInputKind::StateChanged;
    event.Window = window;
    event.State = TNativeWindowState::Minimized;
    Queue(event);
}

std::unique_ptr<TBitmap> THeadlessBackend::ScreenImage(TColor background) const
{
    // The screen is filled with the background. Then each visible, non-minimised window that has
    // an image is drawn from the stack bottom up, so later windows cover earlier ones.
    auto screen = std::make_unique<TBitmap>(screen_.cx, screen_.cy, pf32bit);
    TCanvas canvas(screen.get());
    canvas.Brush()->SetColor(background);
    canvas.FillRect(ScreenRect());
    for (const THeadlessWindow* window : stack_) {
        if (!window->Visible() || window->State() == TNativeWindowState::Minimized || window->Image().Empty())
            continue;
        const TBitmap& image = window->Image();
        // Each image is placed at the window's position at the image's own size, and clipped to
        // the screen.
        TRect area = IntersectRect(Bounds(window->Bounds().Left, window->Bounds().Top, image.Width(), image.Height()),
                                   ScreenRect());
        for (int32_t y = area.Top; y < area.Bottom; ++y) {
            const uint8_t* src = image.ScanLine(y - window->Bounds().Top);
            uint8_t* dst = screen->ScanLine(y);
            for (int32_t x = area.Left; x < area.Right; ++x) {
                const uint8_t* s = src + 4 * (x - window->Bounds().Left);
                uint8_t* d = dst + 4 * x;
                uint32_t alpha = s[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<uint8_t>((s[c] * alpha + d[c] * (255 - alpha) + 127) / 255);
            }
        }
    }
    return screen;
}

// ---- THeadlessDesktop ------------------------------------------------------------------

THeadlessDesktop::THeadlessDesktop(TSize screenSize) : backend_(screenSize)
{
    // Makes this backend the window system, and clears the application's terminated state so
    // ProcessMessages runs.
    InstallWindowSystem(backend_);
    Application()->ResetTerminated();
}

THeadlessDesktop::~THeadlessDesktop() { UninstallWindowSystem(); }

void THeadlessDesktop::Pump() { Application()->ProcessMessages(); }

TColor THeadlessDesktop::PixelOf(TWinControl& topLevel, int32_t x, int32_t y)
{
    // Reads the control's backing store, not the composited screen. A missing store or a point
    // outside it gives CLR_INVALID.
    TBitmap* store = topLevel.BackingStore();
    if (!store || x < 0 || y < 0 || x >= store->Width() || y >= store->Height())
        return CLR_INVALID;
    const uint8_t* p = store->ScanLine(y) + 4 * x;
    return RGB(p[2], p[1], p[0]);
}
