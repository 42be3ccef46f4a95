/*
 * Runs one process-wide window system over a backend. It hands out window ids to targets, queues
 * posted messages and translated input, dispatches them, runs per-window timers, and tracks
 * capture, focus, activation and the stacking of top-level windows. Backend events arrive through
 * OnInput, which turns mouse, key, text and window events into queued window messages or direct
 * state changes. PeekMessage drains the queue first, then asks the backend for one more event, and
 * only then queues due timers; DispatchMessage delivers what it returns. The free functions at the
 * end forward to the installed system, and the ones meant for other threads take the installation
 * lock.
 */
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Timers.h"
#include "platform/ui/Controls.h"

namespace {

// The installed window system and what goes before it. Never destroyed: workers post to the
// system, and the process's other statics free windows in it (the application's forms), while
// the process ends. Other threads reach the system under the lock, which swapping it takes too.
struct TInstallation {
    // Held while System is swapped and by the free functions other threads call.
    std::mutex Lock;
    std::unique_ptr<TWindowSystem> System;
    // Run once by UninstallWindowSystem before the system's windows are destroyed.
    std::function<void()> ShutdownHook;
};

TInstallation& Installation()
{
    static auto& installation = *new TInstallation;
    return installation;
}

// Largest per-axis distance, in pixels, between two presses that still count as a double click.
constexpr int32_t DoubleClickDistance = 2;

// Private: the cursor left every window; hover state is re-evaluated.
constexpr uint32_t WM_PRIVATE_MOUSEGONE = WM_USER - 1;

bool IsMouseMessage(uint32_t msg)
{
    // Depends on the button messages lying in one contiguous range; these messages, plus the two
    // non-client ones, carry a cursor position that dispatch restores.
    return (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) || msg == WM_NCMOUSEMOVE || msg == WM_NCLBUTTONDOWN;
}

} // namespace

// ---- TUtilityWindow ---------------------------------------------------------

TUtilityWindow::TUtilityWindow(THandler handler) : handler_(std::move(handler)), handle_(WindowSystem().Register(this))
{}

TUtilityWindow::~TUtilityWindow()
{
    // With no system installed there is nothing left to unregister from.
    if (WindowSystemInstalled())
        WindowSystem().Unregister(handle_);
}

void TUtilityWindow::ReceiveMessage(TMessage& message)
{
    // A utility window without a handler drops every message.
    if (handler_)
        handler_(message);
}

// ---- Installation -------------------------------------------------------------

TWindowSystem& WindowSystem()
{
    // Throws when nothing is installed; WindowSystemInstalled lets callers check first.
    if (!Installation().System)
        throw EInvalidOperation("No window system is installed");
    return *Installation().System;
}

bool WindowSystemInstalled() { return Installation().System != nullptr; }

void SetWindowSystemShutdownHook(std::function<void()> hook) { Installation().ShutdownHook = std::move(hook); }

void UninstallWindowSystem()
{
    // The hook runs first, and the windows are destroyed while the system is still installed, so
    // their unregistering still reaches it.
    TInstallation& installation = Installation();
    if (!installation.System)
        return;
    if (installation.ShutdownHook)
        installation.ShutdownHook();
    installation.System->DestroyWindows();
    // Freed once no other thread can reach it any more.
    std::unique_ptr<TWindowSystem> leaving;
    {
        const std::lock_guard<std::mutex> guard(installation.Lock);
        // Only the pointer moves under the lock; the system itself is destroyed when leaving goes
        // out of scope, after the lock is released.
        leaving = std::move(installation.System);
    }
}

void UninstallWindowSystemOver(const IWindowBackend& backend)
{
    // Uninstalls only the system running over that backend, not one running over another.
    if (WindowSystemInstalled() && &WindowSystem().Backend() == &backend)
        UninstallWindowSystem();
}

void InstallWindowSystem(IWindowBackend& backend)
{
    // Any current system goes first; the new one is built before the lock is taken.
    UninstallWindowSystem();
    auto system = std::make_unique<TWindowSystem>(backend);
    const std::lock_guard<std::mutex> guard(Installation().Lock);
    Installation().System = std::move(system);
}

TWindowSystem::TWindowSystem(IWindowBackend& backend) : backend_(backend)
{
    // Backend input reaches OnInput; the destructor clears the sink so the backend stops calling
    // into a freed system.
    backend_.SetEventSink([this](const TInputEvent& event) { OnInput(event); });
}

TWindowSystem::~TWindowSystem() { backend_.SetEventSink(nullptr); }

// Milliseconds from the monotonic microsecond clock.
int64_t TWindowSystem::TickCount() { return MonotonicMicroseconds() / MicrosecondsPerMillisecond; }

// ---- Window ids ---------------------------------------------------------------

HWND TWindowSystem::Register(TWndTarget* target)
{
    // Ids are never reused, not even by a later window system, so a stale
    // id can never reach another window.
    static HWND nextHandle = 1;
    // Ids start at 1, so 0 can stand for no window in capture_, focus_, active_ and posted
    // messages.
    HWND handle = nextHandle++;
    targets_[handle] = target;
    return handle;
}

void TWindowSystem::Unregister(HWND window)
{
    // Clears every reference to the id: caret, target, timers, stacking, capture, focus,
    // activation and the last click. No messages announce these losses. Messages already queued
    // for it are dropped later by PeekMessage.
    caret_.WindowDestroyed(window);
    targets_.erase(window);
    std::erase_if(timers_, [window](const auto& entry) { return entry.first.first == window; });
    RemoveTopLevel(window);
    if (capture_ == window)
        capture_ = 0;
    if (focus_ == window)
        focus_ = 0;
    if (active_ == window)
        active_ = 0;
    if (lastClick_.Window == window)
        lastClick_ = {};
}

// Outermost first, as a window takes the windows inside it along.
void TWindowSystem::DestroyWindows()
{
    // Ids are copied because destroying windows changes targets_. Each one is looked up again,
    // since an earlier destroy may have removed it, and the climb stops at the outermost ancestor
    // that has a handle.
    std::vector<HWND> windows;
    for (const auto& entry : targets_)
        windows.push_back(entry.first);
    for (HWND window : windows) {
        TWinControl* control = FindControl(window);
        if (!control)
            continue;
        while (control->Parent() && control->Parent()->HandleAllocated())
            control = control->Parent();
        control->DestroyHandle();
    }
}

TWndTarget* TWindowSystem::Target(HWND window) const
{
    auto it = targets_.find(window);
    return it == targets_.end() ? nullptr : it->second;
}

TWinControl* TWindowSystem::FindControl(HWND window) const { return dynamic_cast<TWinControl*>(Target(window)); }

// ---- Messages -------------------------------------------------------------------

LRESULT TWindowSystem::SendMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    // Unknown ids are ignored and give 0.
    TWndTarget* target = Target(window);
    if (!target)
        return 0;
    TMessage message{msg, wParam, lParam, 0};
    Deliver(*target, window, message);
    return message.Result;
}

void TWindowSystem::Deliver(TWndTarget& target, HWND window, TMessage& message)
{
    // Marks the window as running a handler until the call returns; nested sends stack up in
    // handling_.
    const THandlerScope handling(*this, window);
    target.ReceiveMessage(message);
}

void TWindowSystem::PostMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    {
        // Other threads post too, so the queue is locked; the backend is woken after the lock is
        // released.
        std::lock_guard<std::mutex> guard(queueLock_);
        queue_.push_back({window, {msg, wParam, lParam, 0}, cursorPos_});
    }
    backend_.Wake();
}

void TWindowSystem::PostQuitMessage(int exitCode) { PostMessage(0, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

// Timers come last, when no posted message and no input waits: a handler
// slower than its timer's interval must not keep the mouse and the keys
// from ever being read (a repeat timer would outlive the button's release).
bool TWindowSystem::PeekMessage(TQueuedMessage& out)
{
    // Order: queued messages first, skipping those for ids no longer registered while keeping
    // window 0. Next, one backend event, which may queue more through OnInput before the loop
    // looks again. Last, due timers. False comes back only when all three yield nothing.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            while (!queue_.empty()) {
                out = queue_.front();
                queue_.pop_front();
                if (out.Window == 0 || targets_.count(out.Window))
                    return true;
            }
        }
        if (!backend_.DeliverOne() && !QueueDueTimers())
            return false;
    }
}

void TWindowSystem::DispatchMessage(TQueuedMessage& queued)
{
    TMessage& message = queued.Message;
    // Handled here and never delivered: hover state is re-evaluated with the cursor over no
    // window.
    if (message.Msg == WM_PRIVATE_MOUSEGONE) {
        cursorOverWindows_ = false;
        UpdateMouseControl();
        return;
    }
    // Other window-0 messages, such as WM_QUIT or WM_ENDSESSION, reach only the caller of
    // PeekMessage.
    if (queued.Window == 0)
        return;
    if (message.Msg == WM_TIMER) {
        auto it = timers_.find({queued.Window, message.WParam});
        if (it == timers_.end())
            return; // killed while the message waited
        // Clearing Pending lets QueueDueTimers queue this timer again.
        it->second.Pending = false;
    }
    if (IsMouseMessage(message.Msg)) {
        // Restores the position of the moment the event was queued, so handlers see where this
        // event happened.
        cursorPos_ = queued.ScreenPos;
        cursorOverWindows_ = true;
    }
    // A release is held while the window, or any window inside it, is running a handler; the end
    // of a handler scope queues it again.
    if (message.Msg == CM_RELEASE && Handling(queued.Window)) {
        heldReleases_.push_back(queued);
        return;
    }
    // Parents are told of a press before the target receives it.
    if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_RBUTTONDOWN || message.Msg == WM_MBUTTONDOWN)
        NotifyParentsOfPress(queued);
    if (TWndTarget* target = Target(queued.Window))
        Deliver(*target, queued.Window, message);
    // Hover is re-evaluated after the move has been delivered.
    if (message.Msg == WM_MOUSEMOVE || message.Msg == WM_NCMOUSEMOVE)
        UpdateMouseControl();
}

// ---- Handlers running ----------------------------------------------------------------

bool TWindowSystem::Handling(HWND window) const
{
    // True when the window itself is in handling_, or when it contains a window that is. A closing
    // dialog's CM_RELEASE therefore waits while one of its buttons' handlers runs.
    const TWinControl* control = FindControl(window);
    return std::any_of(handling_.begin(), handling_.end(), [&](HWND running) {
        return running == window || (control && control->ContainsControl(FindControl(running)));
    });
}

TWindowSystem::THandlerScope::THandlerScope(TWindowSystem& system, HWND window) : system_(system)
{
    system_.handling_.push_back(window);
}

TWindowSystem::THandlerScope::~THandlerScope()
{
    // Every scope end looks at the held releases again, since the window that blocked one may have
    // just finished.
    system_.handling_.pop_back();
    if (!system_.heldReleases_.empty())
        system_.RequeueReleases();
}

void TWindowSystem::RequeueReleases()
{
    // The list is swapped out, so releases still blocked go into a fresh list.
    std::vector<TQueuedMessage> held = std::exchange(heldReleases_, {});
    for (TQueuedMessage& release : held) {
        if (Handling(release.Window)) {
            heldReleases_.push_back(release);
            continue;
        }
        std::lock_guard<std::mutex> guard(queueLock_);
        queue_.push_back(release);
    }
}

// A press on a child window is announced to every window above it first.
void TWindowSystem::NotifyParentsOfPress(const TQueuedMessage& queued)
{
    // Every ancestor, nearest first, gets WM_PARENTNOTIFY with the press message in the low word
    // and the point in its own client coordinates.
    TWinControl* control = FindControl(queued.Window);
    for (TWinControl* parent = control ? control->Parent() : nullptr; parent; parent = parent->Parent()) {
        TPoint p = parent->ScreenToClient(queued.ScreenPos);
        parent->Perform(WM_PARENTNOTIFY, MakeWParam(static_cast<uint16_t>(queued.Message.Msg), 0), PointToLParam(p));
    }
}

bool TWindowSystem::WaitMessage()
{
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        // A queued message ends the wait at once; otherwise the backend waits no longer than the
        // next timer, and without a timer, for as long as it takes.
        if (!queue_.empty())
            return true;
    }
    return backend_.Wait(MillisecondsToNextTimer());
}

// ---- Timers -----------------------------------------------------------------------

void TWindowSystem::SetTimer(HWND window, uintptr_t id, uint32_t intervalMs)
{
    // Setting an existing id again restarts it with the new interval. An interval of 0 becomes 1
    // ms.
    TTimerEntry& entry = timers_[{window, id}];
    entry.IntervalMs = std::max<uint32_t>(intervalMs, 1);
    entry.DueMs = TickCount() + entry.IntervalMs;
}

void TWindowSystem::KillTimer(HWND window, uintptr_t id) { timers_.erase({window, id}); }

std::optional<int64_t> TWindowSystem::MillisecondsToNextTimer() const
{
    std::optional<int64_t> next;
    int64_t now = TickCount();
    // A negative next due time means none is set. Microseconds are rounded up to whole
    // milliseconds, so 1500 µs waits 2 ms, and an overdue time waits 0.
    if (TMicroseconds due = Timers().NextDueTime(); due >= 0)
        next = std::max<int64_t>((due - MonotonicMicroseconds() + 999) / 1000, 0);
    for (const auto& [key, entry] : timers_) {
        // A pending timer already has its message queued and adds no wait.
        if (entry.Pending)
            continue;
        int64_t wait = std::max<int64_t>(entry.DueMs - now, 0);
        if (!next || wait < *next)
            next = wait;
    }
    return next;
}

bool TWindowSystem::QueueDueTimers()
{
    int64_t now = TickCount();
    // Due timers are sorted by due time, and the stable sort keeps equal ones in map order.
    std::vector<std::pair<int64_t, std::pair<HWND, uintptr_t>>> due;
    for (auto& [key, entry] : timers_)
        if (!entry.Pending && entry.DueMs <= now)
            due.push_back({entry.DueMs, key});
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [dueMs, key] : due) {
        TTimerEntry& entry = timers_[key];
        entry.Pending = true;
        // The next due time counts from now, not from the missed one. A late timer therefore fires
        // once rather than catching up: interval 100, due 1000, now 1250 gives 1350. Pending keeps
        // each timer to one queued WM_TIMER.
        entry.DueMs = now + entry.IntervalMs;
        std::lock_guard<std::mutex> guard(queueLock_);
        queue_.push_back({key.first, {WM_TIMER, key.second, 0, 0}, cursorPos_});
    }
    return !due.empty();
}

// ---- Capture, focus, activation -----------------------------------------------------

HWND TWindowSystem::SetCapture(HWND window)
{
    // Setting the current capture again sends nothing. The old window learns of the change through
    // WM_CAPTURECHANGED, and the new window's top-level native window takes the mouse.
    HWND old = capture_;
    if (old == window)
        return old;
    capture_ = window;
    if (old)
        SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(window));
    if (TWinControl* control = FindControl(window))
        if (INativeWindow* native = control->TopLevel()->NativeWindow())
            native->SetMouseCapture(true);
    return old;
}

void TWindowSystem::ReleaseCapture()
{
    // Releases the native capture before telling the old window.
    HWND old = capture_;
    if (!old)
        return;
    capture_ = 0;
    if (TWinControl* control = FindControl(old))
        if (INativeWindow* native = control->TopLevel()->NativeWindow())
            native->SetMouseCapture(false);
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
}

HWND TWindowSystem::SetFocus(HWND window)
{
    HWND old = focus_;
    if (old == window)
        return old;
    // The new window's top-level window is activated first, which may itself send WM_ACTIVATE.
    if (TWinControl* control = FindControl(window))
        SetActiveWindow(control->TopLevel()->Handle());
    focus_ = window;
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, window, 0);
    // WM_SETFOCUS is sent only if the WM_KILLFOCUS handler left focus where it was set.
    if (window && focus_ == window)
        SendMessage(window, WM_SETFOCUS, old, 0);
    return old;
}

void TWindowSystem::SetActiveWindow(HWND topLevel)
{
    // Passing 0 deactivates without activating anything; the new window is raised before it hears
    // WM_ACTIVATE.
    HWND old = active_;
    if (old == topLevel)
        return;
    active_ = topLevel;
    if (old && IsWindow(old))
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(topLevel));
    if (topLevel) {
        BringToFront(topLevel);
        SendMessage(topLevel, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(old));
    }
}

// ---- Top-level order ------------------------------------------------------------------

// A window owned by a stay-on-top window stays on top too, or its owner
// would cover it.
bool TWindowSystem::IsTopMostWindow(HWND window) const
{
    TWinControl* control = FindControl(window);
    // Follows the owner chain at most one step more than there are top-level windows, so an owner
    // cycle still ends.
    for (size_t depth = 0; control && depth <= topLevels_.size(); ++depth) {
        if (control->createdWith_.ExStyle & WS_EX_TOPMOST)
            return true;
        control = control->OwnerWindow() ? FindControl(control->OwnerWindow()) : nullptr;
    }
    return false;
}

void TWindowSystem::AddTopLevel(HWND window)
{
    // Adds no duplicates and raises the window in either case.
    if (std::find(topLevels_.begin(), topLevels_.end(), window) == topLevels_.end())
        topLevels_.push_back(window);
    BringToFront(window);
}

void TWindowSystem::RemoveTopLevel(HWND window) { std::erase(topLevels_, window); }

void TWindowSystem::BringToFront(HWND topLevel)
{
    // The back of topLevels_ is the top. A stay-on-top window goes to the very back; any other
    // goes just below the first stay-on-top one: [A, B, T] with T stay-on-top, bringing A up,
    // gives [B, A, T].
    auto it = std::find(topLevels_.begin(), topLevels_.end(), topLevel);
    if (it == topLevels_.end())
        return;
    topLevels_.erase(it);
    // Stay-on-top windows form a band above all others.
    if (IsTopMostWindow(topLevel)) {
        topLevels_.push_back(topLevel);
    } else {
        auto firstTopMost =
            std::find_if(topLevels_.begin(), topLevels_.end(), [this](HWND w) { return IsTopMostWindow(w); });
        topLevels_.insert(firstTopMost, topLevel);
    }
    // The windows it owns come along above it, in their order.
    std::vector<HWND> owned;
    // The owned windows are collected first, since each BringToFront call below reorders the list.
    for (HWND window : topLevels_)
        if (window != topLevel)
            if (TWinControl* control = FindControl(window); control && control->OwnerWindow() == topLevel)
                owned.push_back(window);
    for (HWND window : owned)
        BringToFront(window);
}

void TWindowSystem::PlaceBelow(HWND topLevel, HWND sibling)
{
    // An unknown sibling, or a window placed below itself, changes nothing; a window not yet
    // listed is added.
    if (topLevel == sibling || std::find(topLevels_.begin(), topLevels_.end(), sibling) == topLevels_.end())
        return;
    std::erase(topLevels_, topLevel);
    topLevels_.insert(std::find(topLevels_.begin(), topLevels_.end(), sibling), topLevel);
}

void TWindowSystem::SendToBottom(HWND topLevel)
{
    // Unknown windows are left out; a listed one moves to the front, the bottom of the stack.
    auto it = std::find(topLevels_.begin(), topLevels_.end(), topLevel);
    if (it == topLevels_.end())
        return;
    topLevels_.erase(it);
    topLevels_.insert(topLevels_.begin(), topLevel);
}

void TWindowSystem::UpdateAllWindows()
{
    // Iterates over a copy, since painting may reorder or destroy windows; IsWindow skips
    // presenting a window destroyed while painting.
    std::vector<HWND> order = topLevels_;
    for (HWND window : order) {
        TWinControl* control = FindControl(window);
        if (!control || !control->Showing())
            continue;
        control->PaintTree();
        if (IsWindow(window))
            control->PresentChanges();
    }
}

// ---- Input routing ----------------------------------------------------------------------

TWinControl* TWindowSystem::TopLevelOf(INativeWindow* native) const
{
    // Linear search over the top-level windows for the one backed by that native window.
    for (HWND window : topLevels_)
        if (TWinControl* control = FindControl(window); control && control->NativeWindow() == native)
            return control;
    return nullptr;
}

void TWindowSystem::OnInput(const TInputEvent& event)
{
    switch (event.Kind) {
    case TInputKind::MouseMove:
    case TInputKind::MouseDown:
    case TInputKind::MouseUp:
    case TInputKind::MouseWheel: RouteMouse(event); break;
    case TInputKind::MouseLeave:
        // Ignored while a window holds the capture. Otherwise it is queued, so it is handled after
        // the moves already waiting.
        if (!capture_) {
            std::lock_guard<std::mutex> guard(queueLock_);
            queue_.push_back({0, {WM_PRIVATE_MOUSEGONE, 0, 0, 0}, cursorPos_});
        }
        break;
    case TInputKind::KeyDown:
    case TInputKind::KeyUp: RouteKey(event); break;
    case TInputKind::Text: RouteText(event); break;
    case TInputKind::QuitRequested: PostMessage(0, WM_ENDSESSION, 1, 0); break;
    default: RouteWindowEvent(event); break;
    }
}

// Built from the tracked key and button state, not from the event.
WPARAM TWindowSystem::MouseKeyFlags() const
{
    WPARAM flags = 0;
    if (IsKeyDown(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (IsKeyDown(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (IsKeyDown(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (IsKeyDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (IsKeyDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

namespace {

// Button 1 is the right button, 2 the middle one, and any other value the left.
uint16_t ButtonKey(int32_t button) { return button == 1 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : VK_LBUTTON; }

uint32_t ButtonMessage(int32_t button, bool down, bool dbl)
{
    // Relies on the up message following the down message and the double-click message coming
    // after that: a right double click gives WM_RBUTTONDOWN + 2.
    uint32_t base = button == 1 ? WM_RBUTTONDOWN : button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    return down ? (dbl ? base + 2 : base) : base + 1;
}

// The deepest enabled, visible child window under a screen point.
TWinControl* WindowFromPoint(TWinControl* top, TPoint screen)
{
    TWinControl* current = top;
    for (;;) {
        TControl* child = current->ControlAtPos(current->ScreenToClient(screen), false, true);
        auto* win = dynamic_cast<TWinControl*>(child);
        if (!win)
            return current;
        current = win;
    }
}

} // namespace

uint32_t TWindowSystem::MouseMessageFor(const TInputEvent& event, HWND target, TPoint screenPos)
{
    if (event.Kind == TInputKind::MouseMove)
        return WM_MOUSEMOVE;
    bool down = event.Kind == TInputKind::MouseDown;
    bool dbl = false;
    if (down) {
        int64_t now = TickCount();
        TWinControl* control = FindControl(target);
        // A press counts as a double click only for a window whose class asks for it, and only on
        // the same window, with the same button, within the double-click time. It must also land
        // within the distance per axis: after (100,100), a press at (102,99) counts, but one at
        // (103,100) does not.
        bool wantsDouble = control && (control->createdWith_.WindowClassStyle & CS_DBLCLKS);
        dbl = wantsDouble && lastClick_.Window == target && lastClick_.Button == event.Button &&
            now - lastClick_.TimeMs <= DoubleClickTimeMs() &&
            std::abs(screenPos.X - lastClick_.Position.X) <= DoubleClickDistance &&
            std::abs(screenPos.Y - lastClick_.Position.Y) <= DoubleClickDistance;
        // After a double click the record is cleared, so a third press starts a new pair.
        lastClick_ = dbl ? TClickRecord{} : TClickRecord{target, event.Button, now, screenPos};
    }
    return ButtonMessage(event.Button, down, dbl);
}

void TWindowSystem::RouteMouse(const TInputEvent& event)
{
    TPoint screen = event.Position;
    TWinControl* reported = nullptr;
    // When the event names a native window, its position is relative to that window and is turned
    // into a screen point; events for unknown native windows are dropped.
    if (event.Window) {
        reported = TopLevelOf(event.Window);
        if (!reported)
            return;
        screen = {reported->Left() + event.Position.X, reported->Top() + event.Position.Y};
    }
    cursorPos_ = screen;
    if (event.Kind == TInputKind::MouseDown)
        SetKeyDown(ButtonKey(event.Button), true);
    else if (event.Kind == TInputKind::MouseUp)
        SetKeyDown(ButtonKey(event.Button), false);

    // The desktop knows which window lies on top where the mouse is (a window
    // manager stacks them its own way): the window it reports wins.
    TWinControl* targetControl = capture_ ? FindControl(capture_) : nullptr;
    // The capturing window's top-level wins. After it comes the window the desktop reported, if it
    // covers the point, and only then the stacking search.
    TWinControl* top = targetControl                     ? targetControl->TopLevel()
        : reported && TopLevelContains(reported, screen) ? reported
                                                         : TopLevelAt(screen);
    // Over no window: hover is cleared through the queue, in order with earlier moves.
    if (!top) {
        std::lock_guard<std::mutex> guard(queueLock_);
        queue_.push_back({0, {WM_PRIVATE_MOUSEGONE, 0, 0, 0}, screen});
        return;
    }
    // The wheel turns what lies under the mouse, as on the desktop around it;
    // a window kept from input by a modal one takes none.
    if (event.Kind == TInputKind::MouseWheel) {
        if (!targetControl && !top->IsEnabledInTree())
            return;
        HWND target = targetControl ? targetControl->Handle() : WindowFromPoint(top, screen)->Handle();
        std::lock_guard<std::mutex> guard(queueLock_);
        // The low word holds the key flags, the high word the delta's bits (a negative delta keeps
        // its two's-complement form), and lParam holds the screen point rather than client
        // coordinates.
        queue_.push_back({target,
                          {WM_MOUSEWHEEL,
                           MakeWParam(static_cast<uint16_t>(MouseKeyFlags()), static_cast<uint16_t>(event.WheelDelta)),
                           PointToLParam(screen), 0},
                          screen});
        return;
    }
    if (!targetControl) {
        // A disabled tree takes no mouse input at all; a press on it only beeps.
        if (!top->IsEnabledInTree()) {
            if (event.Kind == TInputKind::MouseDown)
                backend_.Beep(TBeepKind::Default);
            return;
        }
        targetControl = WindowFromPoint(top, screen);
        // A press activates its top-level window unless it was created with WS_EX_NOACTIVATE.
        if (event.Kind == TInputKind::MouseDown && active_ != top->Handle() &&
            !(top->createdWith_.ExStyle & WS_EX_NOACTIVATE))
            SetActiveWindow(top->Handle());
    }
    HWND target = targetControl->Handle();
    // Under capture the hit test is skipped and everything counts as client area.
    LRESULT hit = capture_ ? HTCLIENT : SendMessage(target, WM_NCHITTEST, 0, PointToLParam(screen));
    TMessage message;
    // Client messages carry client coordinates. In the non-client area only moves and left presses
    // are passed on, with the hit code and a screen point; anything else is dropped.
    if (hit == HTCLIENT || hit == HTTRANSPARENT) {
        message.Msg = MouseMessageFor(event, target, screen);
        message.WParam = MouseKeyFlags();
        message.LParam = PointToLParam(targetControl->ScreenToClient(screen));
    } else if (event.Kind == TInputKind::MouseMove) {
        message = {WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), PointToLParam(screen), 0};
    } else if (event.Kind == TInputKind::MouseDown && event.Button == 0) {
        message = {WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), PointToLParam(screen), 0};
    } else {
        return;
    }
    // Queued rather than sent, so it stays in order with other input.
    std::lock_guard<std::mutex> guard(queueLock_);
    queue_.push_back({target, message, screen});
}

void TWindowSystem::RouteKey(const TInputEvent& event)
{
    bool down = event.Kind == TInputKind::KeyDown;
    // Read before the update, so an auto-repeated press can be told apart from a first one.
    bool wasDown = IsKeyDown(event.VirtualKey);
    SetKeyDown(event.VirtualKey, down);
    // Keys go to the focused window, or else to the active one; with neither, they are dropped
    // after the key state is updated.
    HWND target = focus_ ? focus_ : active_;
    if (!target)
        return;
    bool alt = IsKeyDown(VK_MENU);
    // Repeat count 1, the Alt flag, bit 30 for a key already down, and bits 30 and 31 together on
    // release.
    LPARAM keyData = 1;
    if (alt)
        keyData |= KF_ALTDOWN_LPARAM;
    if (wasDown)
        keyData |= LPARAM(1) << 30;
    if (!down)
        keyData |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    // Alt held, F10 or Alt itself makes the SYS variants.
    bool system = alt || event.VirtualKey == VK_F10 || event.VirtualKey == VK_MENU;
    uint32_t msg = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    std::lock_guard<std::mutex> guard(queueLock_);
    queue_.push_back({target, {msg, event.VirtualKey, keyData, 0}, cursorPos_});
    // Alt with a letter or digit is an accelerator. Not every desktop sends
    // text for it, so the system character is made here from the key.
    systemCharacter_ = 0;
    uint16_t vk = event.VirtualKey;
    if (down && alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
        // Letters are lower-cased, so Alt+U gives 'u'; digits stay as they are.
        systemCharacter_ = (vk >= 'A' && vk <= 'Z') ? vk + ('a' - 'A') : vk;
        queue_.push_back({target, {WM_SYSCHAR, systemCharacter_, keyData, 0}, cursorPos_});
    }
}

void TWindowSystem::RouteText(const TInputEvent& event)
{
    HWND target = focus_ ? focus_ : active_;
    if (!target)
        return;
    // X11 does send text for Alt and a letter. Delivered as well, it would be
    // a plain character after the system one, and a control that takes no
    // characters hands a plain one to its dialog as an accelerator again:
    // Alt+U pressed "Up" twice. Other text while Alt is down (AltGr's "@")
    // is typing and stays.
    const char32_t systemCharacter = std::exchange(systemCharacter_, 0);
    if (systemCharacter && event.Text.size() == 1 &&
        static_cast<char32_t>(std::tolower(static_cast<unsigned char>(event.Text[0]))) == systemCharacter)
        return;
    std::lock_guard<std::mutex> guard(queueLock_);
    // Each UTF-8 code point becomes one WM_CHAR with repeat count 1.
    size_t pos = 0;
    while (pos < event.Text.size()) {
        char32_t ch = Utf8Next(event.Text, pos);
        queue_.push_back({target, {WM_CHAR, ch, 1, 0}, cursorPos_});
    }
}

void TWindowSystem::RouteWindowEvent(const TInputEvent& event)
{
    // Events for native windows that no top-level window owns are ignored.
    TWinControl* top = TopLevelOf(event.Window);
    if (!top)
        return;
    switch (event.Kind) {
    case TInputKind::Activated: SetActiveWindow(top->Handle()); break;
    case TInputKind::Deactivated:
        // Only the active window's deactivation clears activation; another window's report may
        // arrive late.
        if (active_ == top->Handle())
            SetActiveWindow(0);
        break;
    case TInputKind::CloseRequested:
        // A window a modal one keeps from input stays, and the modal one comes up.
        if (!top->IsEnabledInTree()) {
            backend_.Beep(TBeepKind::Default);
            if (TWinControl* active = FindControl(active_); active && active->NativeWindow())
                active->NativeWindow()->BringToFront(true);
            break;
        }
        // Posted, so the close runs from the queue as a system command, not inside the backend's
        // callback.
        PostMessage(top->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case TInputKind::Destroyed: top->DesktopDestroyed(); break;
    case TInputKind::Moved: top->DesktopMoved(event.Position); break;
    case TInputKind::Resized: top->DesktopResized(event.Size); break;
    case TInputKind::StateChanged: top->DesktopStateChanged(event.State); break;
    // Marks the whole window for presenting from the existing backing store, without repainting.
    case TInputKind::Exposed: top->AddPresentRect(Rect(0, 0, top->Width(), top->Height())); break;
    default: break;
    }
}

// ---- Free functions -------------------------------------------------------------------------

LRESULT SendMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    // Throws when no system is installed.
    return WindowSystem().SendMessage(window, msg, wParam, lParam);
}
void PostMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    // Takes the installation lock so other threads can post while the system is being swapped;
    // with no system, the message is dropped.
    TInstallation& installation = Installation();
    const std::lock_guard<std::mutex> guard(installation.Lock);
    if (installation.System)
        installation.System->PostMessage(window, msg, wParam, lParam);
}
void WakeWindowSystem()
{
    TInstallation& installation = Installation();
    const std::lock_guard<std::mutex> guard(installation.Lock);
    if (installation.System)
        installation.System->Wake();
}
// Capture, timers and beeps throw without a system, while the queries fall back to 0, false or the
// empty point.
HWND SetCapture(HWND window) { return WindowSystem().SetCapture(window); }
void ReleaseCapture() { WindowSystem().ReleaseCapture(); }
HWND GetCapture() { return WindowSystemInstalled() ? WindowSystem().GetCapture() : 0; }
HWND GetFocus() { return WindowSystemInstalled() ? WindowSystem().GetFocus() : 0; }
bool GetKeyStateDown(uint16_t virtualKey) { return WindowSystemInstalled() && WindowSystem().IsKeyDown(virtualKey); }
TPoint GetCursorPos() { return WindowSystemInstalled() ? WindowSystem().CursorPos() : TPoint{}; }
void SetTimer(HWND window, uintptr_t id, uint32_t intervalMs) { WindowSystem().SetTimer(window, id, intervalMs); }
void KillTimer(HWND window, uintptr_t id)
{
    if (WindowSystemInstalled())
        WindowSystem().KillTimer(window, id);
}
void MessageBeep(TBeepKind kind) { WindowSystem().Backend().Beep(kind); }

// MK flags carry no Alt state, so Alt is read from the live key state.
TShiftState MouseKeysToShiftState(WPARAM keys)
{
    TShiftState s = 0;
    if (keys & MK_SHIFT)
        s |= ssShift;
    if (keys & MK_CONTROL)
        s |= ssCtrl;
    if (keys & MK_LBUTTON)
        s |= ssLeft;
    if (keys & MK_RBUTTON)
        s |= ssRight;
    if (keys & MK_MBUTTON)
        s |= ssMiddle;
    if (GetKeyStateDown(VK_MENU))
        s |= ssAlt;
    return s;
}

// Alt comes from the key data of the message, and Shift and Ctrl from the current key state.
TShiftState KeyDataToShiftState(LPARAM keyData)
{
    TShiftState s = 0;
    if (GetKeyStateDown(VK_SHIFT))
        s |= ssShift;
    if (GetKeyStateDown(VK_CONTROL))
        s |= ssCtrl;
    if (keyData & KF_ALTDOWN_LPARAM)
        s |= ssAlt;
    return s;
}
