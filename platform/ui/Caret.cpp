/*
 * Keeps the process's single caret: its owner handle, position, size, hide count and blink state.
 * Create, Destroy, SetPos, Show and Hide change that state and then call Refresh. Refresh has the
 * old and new bar areas presented again in their top-level windows and tells those native windows
 * where the caret is. A timer flips blinkOn_ every BlinkMs and refreshes. During presentation
 * DrawInto inverts the bar's pixels. The free functions forward to the window system's caret;
 * DestroyCaret, GetCaretPos and HideCaret do nothing when no window system is installed.
 */
#include "platform/ui/Caret.h"

#include <algorithm>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WindowSystem.h"

TCaretService::~TCaretService() { StopBlink(); }

void TCaretService::Create(HWND window, int32_t width, int32_t height)
{
    // Destroying first stops the old caret's timer and presents its old area again before the new
    // caret replaces it.
    Destroy();
    // A handle the window system doesn't know leaves no caret at all.
    if (!WindowSystem().FindControl(window))
        return;
    owner_ = window;
    pos_ = {0, 0};
    // Width is at least 1 and height at least 0, so Create(w, 0, 16) gives a 1×16 bar.
    size_ = {std::max(width, 1), std::max(height, 0)};
    // The caret starts hidden once, so the owner's first ShowCaret makes it visible.
    hideCount_ = 1;
    Refresh();
}

void TCaretService::Destroy()
{
    if (!owner_)
        return;
    StopBlink();
    owner_ = 0;
    hideCount_ = 0;
    Refresh();
}

bool TCaretService::SetPos(TPoint clientPos)
{
    if (!owner_)
        return false;
    // An unchanged position answers true without refreshing, so repeated calls don't keep
    // restarting the blink.
    if (clientPos.X == pos_.X && clientPos.Y == pos_.Y)
        return true;
    pos_ = clientPos;
    // A moved caret shows at once and starts a new blink.
    if (Shown())
        RestartBlink();
    Refresh();
    return true;
}

bool TCaretService::Show(HWND window)
{
    if (!owner_ || window != owner_)
        return false;
    // Only the Show that takes the count from 1 to 0 starts the blink. For example, Create (1),
    // Hide (2), Show (1), Show (0). A Show at 0 changes nothing but still answers true.
    if (hideCount_ > 0 && --hideCount_ == 0) {
        RestartBlink();
        Refresh();
    }
    return true;
}

bool TCaretService::Hide(HWND window)
{
    if (!owner_ || window != owner_)
        return false;
    // Only the first Hide (0 to 1) stops the blink and repaints; further Hides only count.
    if (hideCount_++ == 0) {
        StopBlink();
        Refresh();
    }
    return true;
}

void TCaretService::WindowDestroyed(HWND window)
{
    // The going window's last bar is forgotten so a later Refresh doesn't try to present in it.
    if (window == lastTop_) {
        lastTop_ = 0;
        lastBar_ = {};
    }
    if (window == owner_)
        Destroy();
}

TRect TCaretService::BarInTop(TWinControl*& top) const
{
    top = nullptr;
    TWinControl* owner = owner_ ? WindowSystem().FindControl(owner_) : nullptr;
    if (!owner || !owner->Showing())
        return {};
    top = owner->TopLevel();
    const TPoint origin = owner->ClientOriginInTop();
    const TRect client = OffsetRect(Rect(0, 0, owner->ClientWidth(), owner->ClientHeight()), origin.X, origin.Y);
    // For example, client origin (10, 20), pos (5, 3) and size 1×16 give (15, 23)-(16, 39), then
    // clipped to the client area.
    const TRect bar =
        Rect(origin.X + pos_.X, origin.Y + pos_.Y, origin.X + pos_.X + size_.cx, origin.Y + pos_.Y + size_.cy);
    return IntersectRect(bar, client);
}

void TCaretService::DrawInto(const TWinControl& top, TBitmap& image) const
{
    if (!BlinkOn())
        return;
    TWinControl* barTop = nullptr;
    // Clipping again to the image keeps every scan line and pixel offset inside the bitmap.
    const TRect bar = IntersectRect(BarInTop(barTop), Rect(0, 0, image.Width(), image.Height()));
    if (barTop != &top || IsRectEmpty(bar))
        return;
    // Each pixel is 4 bytes; only the first three channels are inverted, so alpha, the window's
    // opacity, stays as it was.
    for (int32_t y = bar.Top; y < bar.Bottom; ++y) {
        uint8_t* pixel = image.ScanLine(y) + 4 * bar.Left;
        for (int32_t x = bar.Left; x < bar.Right; ++x, pixel += 4)
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>(255 - pixel[c]);
    }
}

void TCaretService::RestartBlink()
{
    blinkOn_ = true;
    // An existing timer gets its interval set again rather than being added a second time.
    if (blinkTimer_)
        Timers().SetInterval(blinkTimer_, BlinkMs);
    else
        blinkTimer_ = Timers().AddTimer(BlinkMs, [this] { Toggle(); });
}

void TCaretService::StopBlink()
{
    blinkOn_ = false;
    if (blinkTimer_)
        Timers().RemoveTimer(blinkTimer_);
    blinkTimer_ = 0;
}

void TCaretService::Toggle()
{
    blinkOn_ = !blinkOn_;
    Refresh();
}

void TCaretService::Refresh()
{
    TWindowSystem& system = WindowSystem();
    TWinControl* top = nullptr;
    const TRect bar = BarInTop(top);
    // The old bar is always presented again, even when the same window still holds the caret. A
    // different old window is also told the caret left it.
    if (TWinControl* last = system.FindControl(lastTop_)) {
        last->AddPresentRect(lastBar_);
        if (last != top && last->NativeWindow())
            last->NativeWindow()->CaretChanged({}, false);
    }
    if (top) {
        top->AddPresentRect(bar);
        if (top->NativeWindow())
            top->NativeWindow()->CaretChanged(bar, Shown());
    }
    // Remembered so the next Refresh can present this area again.
    lastTop_ = top ? top->Handle() : 0;
    lastBar_ = bar;
}

// ---- Free functions -------------------------------------------------------------------------

void CreateCaret(HWND window, int32_t width, int32_t height) { WindowSystem().Caret().Create(window, width, height); }

void DestroyCaret()
{
    if (WindowSystemInstalled())
        WindowSystem().Caret().Destroy();
}

bool SetCaretPos(int32_t x, int32_t y) { return WindowSystem().Caret().SetPos({x, y}); }

TPoint GetCaretPos() { return WindowSystemInstalled() ? WindowSystem().Caret().Pos() : TPoint{}; }

bool ShowCaret(HWND window) { return WindowSystem().Caret().Show(window); }

bool HideCaret(HWND window) { return WindowSystemInstalled() && WindowSystem().Caret().Hide(window); }

void PlaceCaretBar(HWND window, int32_t height, TPoint clientPos)
{
    const TCaretService& caret = WindowSystem().Caret();
    // A new caret is made only when the owner or height differs; a freshly created caret is hidden
    // once, so it is shown here.
    if (caret.Owner() != window || caret.Size().cy != height) {
        CreateCaret(window, 1, height);
        ShowCaret(window);
    }
    SetCaretPos(clientPos.X, clientPos.Y);
}
