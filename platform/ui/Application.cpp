/*
 * Runs the main-thread message loop: ProcessMessage takes one queued message after running calls
 * from worker threads and due timers, Idle paints and waits, and Run repeats both until
 * terminated_ is set. A session end sets ending_ and endPending_, and each later ProcessMessage
 * retries EndWhenNoModalForm until no form is modal. Exceptions from dispatching, idle handlers
 * and painting go through HandleException to OnException or a message box. Hints run on two timers
 * of a hidden utility window: MouseControlChanged arms the show timer, HintTimer shows or releases
 * the hint window, and a press or key cancels both.
 */
#include "platform/ui/Application.h"

#include "platform/core/Exceptions.h"
#include "platform/core/MainThread.h"
#include "platform/core/Timers.h"

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/HintWindow.h"
#include "platform/ui/Screen.h"
#include <cstdio>
#include <cstdlib>

// Never destroyed: a form that another static, or a thread, frees as the process ends still tells
// the application. The forms the application owns go where its destructor would have freed them,
// in the process's end.
TApplication* Application()
{
    // The lambda runs only once, so the atexit handler is registered a single time.
    static TApplication* const application = [] {
        auto* made = new TApplication(nullptr);
        // An exit() from another thread leaves the forms to the process's end: the main thread
        // may be dispatching to them or drawing them through the window system meanwhile.
        std::atexit([] {
            if (IsMainThread())
                Application()->DestroyComponents();
        });
        return made;
    }();
    return application;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner)
{
    // Calls sent from worker threads wake the loop; the engine's message
    // pump processes window messages through the loop.
    SetWakeMainThreadHook(WakeWindowSystem);
    // Reports whether a message was handled; when no window system is installed, it reports none.
    SetPendingMessageHandler([this] { return WindowSystemInstalled() && ProcessMessage(); });
    SetMouseControlHook([this](TControl* control) { MouseControlChanged(control); });
    // CancelHint runs first so both timers are killed while the timer window still exists, and
    // only then are the two windows freed.
    SetWindowSystemShutdownHook([this] {
        CancelHint();
        hintWindow_.reset();
        hintTimerWindow_.reset();
    });
}

TApplication::~TApplication()
{
    // Clears every hook the constructor set, because each of them captures this.
    SetWakeMainThreadHook(nullptr);
    SetPendingMessageHandler(nullptr);
    SetMouseControlHook(nullptr);
    SetWindowSystemShutdownHook(nullptr);
}

// ---- Loop ---------------------------------------------------------------------------

bool TApplication::IsKeyMessage(TQueuedMessage& queued)
{
    uint32_t msg = queued.Message.Msg;
    // Only keyboard messages, WM_KEYDOWN through WM_SYSCHAR, are offered to the control before
    // dispatch.
    if (msg < WM_KEYDOWN || msg > WM_SYSCHAR)
        return false;
    // A window holding the mouse capture gets the key instead of the queued target; a nonzero
    // answer to the CN_BASE-shifted message means the key was handled and is not dispatched.
    HWND target = GetCapture() ? GetCapture() : queued.Window;
    return SendMessage(target, CN_BASE + msg, queued.Message.WParam, queued.Message.LParam) != 0;
}

// Once no modal loop runs any more (each ends as cancelled while the
// program is ending), the main form closes; the loop ends even when it
// refuses.
void TApplication::EndWhenNoModalForm()
{
    for (int32_t i = 0; i < Screen()->FormCount(); ++i)
        if (Screen()->Forms(i)->Modal())
            return;
    // Cleared before Close, so if the main form's close handling runs a message loop,
    // ProcessMessage does not call this again.
    endPending_ = false;
    if (mainForm_)
        mainForm_->Close();
    Terminate();
}

bool TApplication::ProcessMessage()
{
    // While a modal form stays open, endPending_ stays set and the message is handled normally;
    // once it clears, the call returns without taking a message so Run sees terminated_ first.
    if (endPending_) {
        EndWhenNoModalForm();
        if (!endPending_)
            return true;
    }
    // Worker-thread calls and due timers run before every peek, so they are served even while
    // messages keep arriving.
    CheckSynchronize();
    Timers().ServiceDueTimers();
    TWindowSystem& ws = WindowSystem();
    TQueuedMessage queued;
    if (!ws.PeekMessage(queued))
        return false;
    // Marks the loop finished directly, without posting another quit message as Terminate would.
    if (queued.Message.Msg == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    // A session end with no target window is the program-wide end request; nothing is scheduled
    // when the loop is already terminated.
    if (queued.Message.Msg == WM_ENDSESSION && queued.Window == 0) {
        ending_ = true;
        endPending_ = !terminated_;
        return true;
    }
    uint32_t msg = queued.Message.Msg;
    // A button press or key down hides any hint before the message is handled.
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_KEYDOWN ||
        msg == WM_SYSKEYDOWN)
        CancelHint();
    // An exception from a handler is reported, and the loop carries on with the next message.
    try {
        if (!IsKeyMessage(queued))
            ws.DispatchMessage(queued);
    } catch (...) {
        HandleException(this);
    }
    return true;
}

bool TApplication::Idle()
{
    // done starts true, so without OnIdle the loop waits for a message; a handler that sets it
    // false keeps the loop polling instead of blocking.
    bool done = true;
    if (OnIdle) {
        try {
            OnIdle(this, done);
        } catch (...) {
            HandleException(this);
        }
    }
    TWindowSystem& ws = WindowSystem();
    try {
        ws.UpdateAllWindows();
    } catch (...) {
        HandleException(this);
    }
    if (!done)
        return true;
    // Worker-thread calls handled here count as work, so the loop returns without blocking;
    // otherwise WaitMessage's answer becomes HandleMessage's.
    if (CheckSynchronize())
        return true;
    return ws.WaitMessage();
}

bool TApplication::HandleMessage()
{
    if (ProcessMessage())
        return true;
    return Idle();
}

void TApplication::ProcessMessages()
{
    while (ProcessMessage()) {}
    // ProcessMessage does not paint, so the windows are updated once after the queue is drained.
    WindowSystem().UpdateAllWindows();
}

void TApplication::Run()
{
    // A main form that is still hidden is shown here, so a program that only created its forms
    // still gets a window.
    if (mainForm_ && !mainForm_->Visible())
        mainForm_->Show();
    while (!terminated_) {
        // A false answer ends the loop even without Terminate.
        if (!HandleMessage())
            break;
    }
}

void TApplication::Terminate()
{
    // Repeated calls post no second quit message; without a window system, the flag alone stops
    // Run.
    if (terminated_)
        return;
    terminated_ = true;
    if (WindowSystemInstalled())
        WindowSystem().PostQuitMessage(0);
}

void TApplication::FormDestroyed(TCustomForm* form)
{
    // Forgets a destroyed main form so Run, Minimize, Restore and EndWhenNoModalForm no longer use
    // it.
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

// ---- Errors ----------------------------------------------------------------------------

void TApplication::HandleException(TObject*)
{
    std::exception_ptr current = std::current_exception();
    // Called outside a catch block, there is no current exception and nothing is reported.
    if (!current)
        return;
    try {
        // Rethrowing sorts the exception by type: EAbort is dropped, a std::exception is passed on
        // as it is, and anything else is wrapped in an Exception with a fixed text.
        std::rethrow_exception(current);
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
        if (OnException)
            OnException(this, error);
        else
            ShowException(error);
    } catch (...) {
        Exception unknown("Unknown exception");
        if (OnException)
            OnException(this, unknown);
        else
            ShowException(unknown);
    }
}

void TApplication::ShowException(const std::exception& error)
{
    try {
        MessageBox(error.what(), title_, MB_OK | MB_ICONERROR);
    } catch (const std::exception& failure) {
        // No way to show a window (nothing left to run a modal loop on):
        // the report still goes somewhere.
        std::fprintf(stderr, "%s: %s (%s)\n", title_.c_str(), error.what(), failure.what());
    }
}

int32_t TApplication::MessageBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    // The title also replaces an explicitly passed empty caption, not only the default argument.
    return ShowMessageBox(text, caption.empty() ? title_ : caption, flags);
}

// ---- Hints -------------------------------------------------------------------------------

namespace {
// Timer ids on the hint timer window, which let HintTimer tell the show timer from the hide timer.
constexpr uintptr_t ShowHintTimer = 1;
constexpr uintptr_t HideHintTimer = 2;

// The control whose hint applies: the first from `control` upwards that
// has a hint text.
TControl* HintSource(TControl* control)
{
    // The nearest control with hint text decides; if its ShowHint is off, the result is no hint
    // rather than a search further up. A button without text inside a panel that has text and
    // ShowHint yields the panel.
    for (TControl* c = control; c; c = c->Parent())
        if (!c->Hint().empty())
            return c->ShowHint() ? c : nullptr;
    return nullptr;
}
} // namespace

TUtilityWindow& TApplication::HintTimerWindow()
{
    if (!hintTimerWindow_)
        hintTimerWindow_ = std::make_unique<TUtilityWindow>([this](TMessage& message) {
            if (message.Msg == WM_TIMER)
                HintTimer(message.WParam);
        });
    return *hintTimerWindow_;
}

void TApplication::SetShowHint(bool value)
{
    if (showHint_ == value)
        return;
    showHint_ = value;
    // Turning hints off also hides a hint already shown and stops its timers.
    if (!value)
        CancelHint();
}

THintWindow* TApplication::HintWindow() const
{
    return hintWindow_ && hintWindow_->Visible() ? hintWindow_.get() : nullptr;
}

void TApplication::MouseControlChanged(TControl* control)
{
    TControl* source = showHint_ ? HintSource(control) : nullptr;
    // Moving within the same hint source keeps the pending timer and any shown hint; only a change
    // restarts the HintPause delay.
    if (source == hintControl_)
        return;
    CancelHint();
    hintControl_ = source;
    if (source)
        SetTimer(HintTimerWindow().Handle(), ShowHintTimer, hintPause_);
}

void TApplication::CancelHint()
{
    if (hintTimerWindow_) {
        KillTimer(hintTimerWindow_->Handle(), ShowHintTimer);
        KillTimer(hintTimerWindow_->Handle(), HideHintTimer);
    }
    if (hintWindow_ && hintWindow_->Visible())
        hintWindow_->ReleaseHint();
    hintControl_ = nullptr;
}

void TApplication::HintTimer(uintptr_t id)
{
    // Each timer fires once, because it is killed before it is acted on.
    KillTimer(HintTimerWindow().Handle(), id);
    if (id == HideHintTimer) {
        if (hintWindow_)
            hintWindow_->ReleaseHint();
        return;
    }
    // The hint shows only if the mouse is still over the same control when the pause ends.
    if (hintControl_ && hintControl_ == MouseControl())
        ShowHintFor(hintControl_);
}

void TApplication::ShowHintFor(TControl* control)
{
    TPoint cursor = GetCursorPos();
    THintInfo info;
    info.HintControl = control;
    info.HintStr = control->Hint();
    // The hint sits 20 pixels below the cursor and is at most 300 wide; a cursor at (100, 50) puts
    // its top left at (100, 70).
    info.HintPos = {cursor.X, cursor.Y + 20};
    info.HintMaxWidth = 300;
    info.HintColor = hintColor_;
    info.CursorPos = control->ScreenToClient(cursor);
    info.HideTimeout = static_cast<int32_t>(hintHidePause_);
    // CM_HINTSHOW lets the control change the text, position, colour or timeout in info; a nonzero
    // answer or an emptied text cancels the hint.
    if (control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0 || info.HintStr.empty())
        return;
    if (!hintWindow_)
        hintWindow_ = std::make_unique<THintWindow>(nullptr);
    hintWindow_->SetColor(info.HintColor);
    TRect size = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr);
    hintWindow_->ActivateHint(OffsetRect(size, info.HintPos.X, info.HintPos.Y), info.HintStr);
    // A timeout of zero or less keeps the hint up until a press, a key or a change of control.
    if (info.HideTimeout > 0)
        SetTimer(HintTimerWindow().Handle(), HideHintTimer, static_cast<uint32_t>(info.HideTimeout));
}

// ---- Icon and minimising ------------------------------------------------------------------

void TApplication::SetIcon(std::unique_ptr<TBitmap> icon)
{
    icon_ = std::move(icon);
    // A nullptr icon clears the stored one but does not change the icons the forms already show.
    if (!icon_)
        return;
    for (int32_t i = 0; i < Screen()->FormCount(); ++i)
        if (INativeWindow* native = Screen()->Forms(i)->NativeWindow())
            native->SetIcon(*icon_);
}

void TApplication::Minimize()
{
    // minimized_ makes repeated calls do nothing, so OnMinimize fires once per change, and
    // OnRestore likewise.
    if (minimized_)
        return;
    minimized_ = true;
    if (mainForm_)
        mainForm_->SetWindowState(wsMinimized);
    if (OnMinimize)
        OnMinimize(this);
}

void TApplication::Restore()
{
    if (!minimized_)
        return;
    minimized_ = false;
    if (mainForm_)
        mainForm_->SetWindowState(wsNormal);
    if (OnRestore)
        OnRestore(this);
}
