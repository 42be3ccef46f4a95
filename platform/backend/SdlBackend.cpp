#include "platform/backend/SdlBackend.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <map>

#include "platform/backend/X11ArgbWindow.h"
#include "platform/backend/X11Clipboard.h"
#include "platform/backend/X11Desktop.h"
#include "platform/core/Exceptions.h"
#include "platform/core/HeldNames.h"
#include "platform/gfx/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

// Last: the X11 headers it pulls in define macros (KeyPress, None) that
// would clash with names of the headers above.
#include <SDL2/SDL_syswm.h>

namespace {

// Stands for a colour cursor, so that the next standard shape is always set.
constexpr TCursorId CustomCursorId = INT16_MIN;

// SDL's colour cursors take straight alpha; the picture is premultiplied.
SDL_Surface* StraightAlphaSurface(const TBitmap& picture)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, picture.Width(), picture.Height(), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    for (int32_t y = 0; y < picture.Height(); ++y) {
        const uint8_t* source = picture.ScanLine(y);
        uint8_t* target = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
        for (int32_t x = 0; x < picture.Width(); ++x) {
            const uint8_t alpha = source[4 * x + 3];
            for (int c = 0; c < 3; ++c)
                target[4 * x + c] = alpha ? static_cast<uint8_t>(std::min(255, source[4 * x + c] * 255 / alpha)) : 0;
            target[4 * x + 3] = alpha;
        }
    }
    return surface;
}

SDL_SystemCursor SystemCursorOf(TCursorId cursor)
{
    switch (cursor) {
    case crIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case crHourGlass: return SDL_SYSTEM_CURSOR_WAIT;
    case crAppStart: return SDL_SYSTEM_CURSOR_WAITARROW;
    case crCross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case crSizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case crSizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case crSizeWE:
    case crHSplit: return SDL_SYSTEM_CURSOR_SIZEWE;
    case crSizeNS:
    case crVSplit: return SDL_SYSTEM_CURSOR_SIZENS;
    case crSizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case crNo:
    case crNoDrop: return SDL_SYSTEM_CURSOR_NO;
    case crHandPoint: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

class TSdlWindow : public INativeWindow {
public:
    // Once the display is gone a window is made for its form's sake only: it never reaches SDL.
    TSdlWindow(const TNativeWindowParams& params, TX11Desktop* x11) : params_(params), x11_(x11)
    {
        if (TX11Desktop::DisplayLost())
            return;
        uint32_t flags = SDL_WINDOW_HIDDEN;
        if (!params.Decorated)
            flags |= SDL_WINDOW_BORDERLESS;
        if (params.Resizable)
            flags |= SDL_WINDOW_RESIZABLE;
        // One window type at most: popup (tool-tip or menu) before utility.
        if (params.Popup)
            flags |= SDL_WINDOW_SKIP_TASKBAR | (params.NoActivate ? SDL_WINDOW_TOOLTIP : SDL_WINDOW_POPUP_MENU);
        else if (params.ToolWindow)
            flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY;
        if (params.TopMost)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, params.NoActivate ? "1" : "0");
        const TRect& b = params.Bounds;
        window_ = SDL_CreateWindow(params.Caption.c_str(), b.Left, b.Top, std::max(b.Width(), 1),
                                   std::max(b.Height(), 1), flags);
        if (!window_)
            throw CreateFmt<EInvalidOperation>("Cannot create a window: %s", SDL_GetError());
        SDL_SetWindowData(window_, "native", static_cast<INativeWindow*>(this));
        xWindow_ = XWindow();
        if (xWindow_)
            ByXWindow()[xWindow_] = this;
        SetTitle(params.Caption);
        // A per-pixel-alpha window lands here only without a compositing
        // manager: it stays hidden (its image is still rendered by its owner).
        shown_ = !params.PerPixelAlpha;
    }

    // Once the X server is gone the window stays as it is: SDL would wait for the server's word
    // that the window was unmapped, and wait forever.
    ~TSdlWindow() override
    {
        if (window_)
            SDL_SetWindowData(window_, "native", nullptr);
        ByXWindow().erase(xWindow_);
        const TX11Desktop::TAwaitingServer awaiting;
        if (TX11Desktop::DisplayLost())
            return;
        if (cursor_)
            SDL_FreeCursor(cursor_);
        const unsigned long heir = FocusHeir();
        void* display = XDisplay();
        // The server is not held while SDL destroys the window: that lets go of the window's input
        // context, waiting for the input method's answer, another program's.
        if (Shown())
            HideUnlessGone();
        // SDL hides a window it destroys and, unless it saw the window go, waits for the server's
        // notice that it was unmapped: for the window still shown, one another program destroyed,
        // it finds one at once.
        if (Shown())
            TX11Desktop::PutBackUnmapNotice(display, xWindow_);
        SDL_DestroyWindow(window_);
        HandFocusTo(display, heir);
    }

    SDL_Window* Handle() const { return window_; }

    // The window of this backend whose X window another program destroyed, marked so; nullptr
    // for an X window that is none of them (any more).
    static TSdlWindow* Destroyed(unsigned long xWindow)
    {
        const auto it = ByXWindow().find(xWindow);
        if (it == ByXWindow().end())
            return nullptr;
        it->second->destroyed_ = true;
        return it->second;
    }

    void SetOwner(INativeWindow* owner, bool modal) override
    {
        ownerXWindow_ = owner ? TX11Desktop::XWindowOf(*owner) : 0;
        modal_ = modal;
    }

    void SetIcon(const TBitmap& icon) override
    {
        if (TX11Desktop::DisplayLost())
            return;
        if (SDL_Surface* surface = StraightAlphaSurface(icon)) {
            SDL_SetWindowIcon(window_, surface);
            SDL_FreeSurface(surface);
        }
    }

    void SetBounds(const TRect& r) override
    {
        if (TX11Desktop::DisplayLost())
            return;
        SDL_SetWindowPosition(window_, r.Left, r.Top);
        SDL_SetWindowSize(window_, std::max(r.Width(), 1), std::max(r.Height(), 1));
    }

    void SetVisible(bool visible, bool activate) override
    {
        const TX11Desktop::TAwaitingServer awaiting;
        if (TX11Desktop::DisplayLost())
            return;
        if (visible && shown_) {
            if (!Shown() && !Gone())
                Map();
            if (activate)
                SDL_RaiseWindow(window_);
        } else if (Shown()) {
            Hide();
        }
    }

    // Where no window manager hands the keyboard on, nobody gives a clicked window the keyboard:
    // it takes it here, or the modal window that belongs to it does.
    void Clicked()
    {
        if (TX11Desktop::DisplayLost())
            return;
        void* display = XDisplay();
        if (!display || !TakesFocus() || TX11Desktop::WindowManagerHandsOnKeyboard(display))
            return;
        const unsigned long target = TX11Desktop::FocusTarget(display, XWindow());
        if (target != TX11Desktop::FocusedWindow(display))
            TX11Desktop::GiveFocus(display, target);
    }

    void SetState(TNativeWindowState state) override
    {
        // Restoring a minimised window maps it again.
        const TX11Desktop::TAwaitingServer awaiting;
        if (TX11Desktop::DisplayLost() || Gone())
            return;
        switch (state) {
        case TNativeWindowState::Minimized: SDL_MinimizeWindow(window_); break;
        case TNativeWindowState::Maximized: SDL_MaximizeWindow(window_); break;
        case TNativeWindowState::Normal: MapUnlessGone(SDL_RestoreWindow); break;
        }
    }

    void SetTopMost(bool topMost) override
    {
        if (!TX11Desktop::DisplayLost())
            SDL_SetWindowAlwaysOnTop(window_, topMost ? SDL_TRUE : SDL_FALSE);
    }
    void SetCaption(const std::string& caption) override
    {
        if (!TX11Desktop::DisplayLost())
            SetTitle(caption);
    }

    void BringToFront(bool activate) override
    {
        if (activate && !TX11Desktop::DisplayLost())
            SDL_RaiseWindow(window_);
    }

    void PlaceBelow(INativeWindow& sibling) override
    {
        if (x11_ && !TX11Desktop::DisplayLost())
            TX11Desktop::PlaceBelow(x11_->Display(), XWindow(), TX11Desktop::XWindowOf(sibling));
    }

    uint32_t SdlId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

    unsigned long XWindow() const { return X11Info().window; }
    // SDL's own connection to the X server, nullptr off X11.
    void* XDisplay() const { return X11Info().display; }

    void Present(const TBitmap& image, const TRect& dirty) override
    {
        SDL_Surface* surface = TX11Desktop::DisplayLost() ? nullptr : SDL_GetWindowSurface(window_);
        if (!surface)
            return;
        TRect area =
            IntersectRect(dirty, Rect(0, 0, std::min(image.Width(), surface->w), std::min(image.Height(), surface->h)));
        if (IsRectEmpty(area))
            return;
        SDL_LockSurface(surface);
        for (int32_t y = area.Top; y < area.Bottom; ++y) {
            auto* dst = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch +
                area.Left * surface->format->BytesPerPixel;
            SDL_ConvertPixels(area.Width(), 1, SDL_PIXELFORMAT_ARGB8888, image.ScanLine(y) + 4 * area.Left,
                              4 * area.Width(), surface->format->format, dst, surface->pitch);
        }
        SDL_UnlockSurface(surface);
        SDL_Rect rect{area.Left, area.Top, area.Width(), area.Height()};
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
        if (TX11Desktop::DisplayLost())
            return;
        ApplyOpacityAndShape(image);
        // Whoever looks at the screen next (a screenshot) sees this image.
        if (void* display = XDisplay(); display && !TX11Desktop::DisplayLost())
            TX11Desktop::Sync(display);
    }

    void SetMouseCapture(bool captured) override
    {
        if (!TX11Desktop::DisplayLost())
            SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
    }

    void SetCursor(TCursorId cursor) override
    {
        if (cursor == cursorId_ || TX11Desktop::DisplayLost())
            return;
        cursorId_ = cursor;
        SDL_ShowCursor(cursor == crNone ? SDL_DISABLE : SDL_ENABLE);
        SDL_Cursor* next = SDL_CreateSystemCursor(SystemCursorOf(cursor));
        SDL_SetCursor(next);
        if (cursor_)
            SDL_FreeCursor(cursor_);
        cursor_ = next;
    }

    void SetCursorImage(const TCursorImage& image) override
    {
        if (!image.Image || image.Image->Width() <= 0 || image.Image->Height() <= 0 || TX11Desktop::DisplayLost())
            return;
        SDL_Surface* surface = StraightAlphaSurface(*image.Image);
        if (!surface)
            return;
        SDL_Cursor* next = SDL_CreateColorCursor(surface, image.HotSpot.X, image.HotSpot.Y);
        SDL_FreeSurface(surface);
        if (!next)
            return;
        SDL_ShowCursor(SDL_ENABLE);
        SDL_SetCursor(next);
        if (cursor_)
            SDL_FreeCursor(cursor_);
        cursor_ = next;
        cursorId_ = CustomCursorId;
    }

private:
    // SDL's windows on X11 by their X windows, to know them by the X server's notices. Never
    // destroyed: windows that a static owner frees as the process ends leave it.
    static std::map<unsigned long, TSdlWindow*>& ByXWindow()
    {
        static auto& windows = *new std::map<unsigned long, TSdlWindow*>;
        return windows;
    }

    // The desktop cannot blend per pixel here: a single opacity for the
    // window and a shape that leaves out the fully transparent pixels.
    void ApplyOpacityAndShape(const TBitmap& image)
    {
        uint8_t opacity = 0;
        std::vector<TRect> rects;
        bool whole = true;
        for (int32_t y = 0; y < image.Height(); ++y) {
            const uint8_t* row = image.ScanLine(y);
            int32_t x = 0;
            while (x < image.Width()) {
                while (x < image.Width() && row[4 * x + 3] == 0) {
                    whole = false;
                    ++x;
                }
                int32_t start = x;
                while (x < image.Width() && row[4 * x + 3] != 0) {
                    opacity = std::max(opacity, row[4 * x + 3]);
                    ++x;
                }
                if (x > start)
                    rects.push_back(Rect(start, y, x, y + 1));
            }
        }
        SDL_SetWindowOpacity(window_, opacity / 255.0f);
        if (!x11_ || (whole && wasWhole_))
            return;
        if (const unsigned long window = XWindow())
            x11_->SetShape(window, rects, whole);
        wasWhole_ = whole;
    }

    bool Shown() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

    // Whether another program destroyed the X window: its notice came, or the server no longer
    // knows the window. SDL, showing or hiding a window, waits for the server's notice that it was
    // mapped or unmapped, which a destroyed window never sends. The server is held from this look
    // to that notice wherever it can be (HideUnlessGone, MapUnlessGone), so that no other program
    // destroys the window in between; not where a window manager maps it: a window another
    // program destroys between the look and the manager's map still leaves SDL waiting for good.
    bool Gone()
    {
        if (!destroyed_ && xWindow_ && !TX11Desktop::WindowExists(XDisplay(), xWindow_))
            destroyed_ = true;
        return destroyed_;
    }

    // A window another program destroyed is left to its notice: its form lets it go then.
    void Hide()
    {
        const unsigned long heir = FocusHeir();
        HideUnlessGone();
        HandFocusTo(XDisplay(), heir);
    }

    // The server unmaps a window itself, whether a window manager runs or not: it can be held from
    // the look to SDL's wait for the notice.
    void HideUnlessGone()
    {
        const TX11Desktop::THeldServer held(XDisplay());
        if (!Gone())
            SDL_HideWindow(window_);
    }

    // Runs `map` (SDL's show or restore) unless another program destroyed the window. The server
    // is held from the look to SDL's wait for the notice only where it maps the window itself:
    // a window manager maps it on request, and must be answered meanwhile. Whether one does is
    // asked with the server held already, so that none starts between the answer and the map.
    void MapUnlessGone(void (*map)(SDL_Window*))
    {
        void* display = XDisplay();
        TX11Desktop::THeldServer held(display);
        if (display && TX11Desktop::WindowManagerRunning(display))
            held.Release();
        if (!Gone())
            map(window_);
    }

    // Menus, lists and hints never take the keyboard from the window they serve.
    bool TakesFocus() const { return !params_.Popup && !params_.NoActivate; }

    void Map()
    {
        // The window manager reads whom the window belongs to as it maps it.
        if (x11_ && !params_.Popup)
            x11_->SetOwner(XWindow(), ownerXWindow_, modal_);
        // Where no window manager hands the keyboard on, SDL gives it to every window it shows, a
        // list as much as a dialog, and nobody gives it back when that window goes: the window does.
        void* display = XDisplay();
        focusBefore_ =
            display && !TX11Desktop::WindowManagerHandsOnKeyboard(display) ? TX11Desktop::FocusedWindow(display) : 0;
        MapUnlessGone(SDL_ShowWindow);
    }

    // The window to hand the keyboard to as this one stops showing: its owner, else the one that
    // had it before this one showed; 0 unless the keyboard is this window's and no window
    // manager hands it on.
    unsigned long FocusHeir() const
    {
        void* display = XDisplay();
        if (!display || !Shown() || TX11Desktop::FocusedWindow(display) != XWindow() ||
            TX11Desktop::WindowManagerHandsOnKeyboard(display))
            return 0;
        return ownerXWindow_ ? ownerXWindow_ : focusBefore_;
    }

    // Once this window no longer shows: a modal window of the heir's takes the keyboard first.
    static void HandFocusTo(void* display, unsigned long heir)
    {
        if (heir)
            TX11Desktop::GiveFocus(display, TX11Desktop::FocusTarget(display, heir));
    }

    // The window and SDL's connection on X11; none of them elsewhere.
    decltype(SDL_SysWMinfo::info.x11) X11Info() const
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
            return info.info.x11;
        return {};
    }

    void SetTitle(const std::string& title)
    {
        SDL_SetWindowTitle(window_, title.c_str());
        // SDL gives WM_NAME the title's UTF-8 bytes typed as Latin-1 text, which the tools that
        // read it (task bars, xprop) show garbled.
        const auto x11 = X11Info();
        if (x11.display)
            TX11Desktop::SetUtf8Name(x11.display, x11.window, title);
    }

    TNativeWindowParams params_;
    TX11Desktop* x11_;
    SDL_Window* window_ = nullptr;
    unsigned long xWindow_ = 0;
    // Another program destroyed the X window: the server sends no word on it any more.
    bool destroyed_ = false;
    SDL_Cursor* cursor_ = nullptr;
    TCursorId cursorId_ = crDefault;
    bool shown_ = true;
    bool wasWhole_ = true;
    unsigned long ownerXWindow_ = 0;
    bool modal_ = false;
    unsigned long focusBefore_ = 0;
};

} // namespace

unsigned long TX11Desktop::XWindowOf(const INativeWindow& window)
{
    if (const auto* sdl = dynamic_cast<const TSdlWindow*>(&window))
        return sdl->XWindow();
    if (const auto* argb = dynamic_cast<const TX11ArgbWindow*>(&window))
        return argb->XWindow();
    return 0;
}

uint16_t VirtualKeyOfSdlKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<uint16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<uint16_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<uint16_t>(VK_F1 + (key - SDLK_F1));
    static const std::map<SDL_Keycode, uint16_t> keys{
        {SDLK_BACKSPACE, VK_BACK},    {SDLK_TAB, VK_TAB},      {SDLK_RETURN, VK_RETURN},    {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_ESCAPE, VK_ESCAPE},     {SDLK_SPACE, VK_SPACE},  {SDLK_PAGEUP, VK_PRIOR},     {SDLK_PAGEDOWN, VK_NEXT},
        {SDLK_END, VK_END},           {SDLK_HOME, VK_HOME},    {SDLK_LEFT, VK_LEFT},        {SDLK_UP, VK_UP},
        {SDLK_RIGHT, VK_RIGHT},       {SDLK_DOWN, VK_DOWN},    {SDLK_INSERT, VK_INSERT},    {SDLK_DELETE, VK_DELETE},
        {SDLK_LSHIFT, VK_SHIFT},      {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL},    {SDLK_RCTRL, VK_CONTROL},
        {SDLK_LALT, VK_MENU},         {SDLK_RALT, VK_MENU},    {SDLK_APPLICATION, VK_APPS}, {SDLK_KP_PLUS, VK_ADD},
        {SDLK_KP_MINUS, VK_SUBTRACT},
    };
    auto it = keys.find(key);
    return it == keys.end() ? 0 : it->second;
}

namespace {

// A hang-up (the terminal the program was started from closed) comes as a termination signal
// does, which SDL's handler turns into its quit event: the program ends in order. Raised from
// the handler, the signal reaches that handler at once, in the same thread.
void PassHangUpOn(int) { std::raise(SIGTERM); }

// After SDL has installed its handlers. A program started with SIGHUP ignored (nohup) keeps
// ignoring it, as SDL leaves a termination signal alone that is not at its default.
void EndInOrderOnHangUp()
{
    struct sigaction current {};
    sigaction(SIGHUP, nullptr, &current);
    if (current.sa_handler != SIG_DFL)
        return;
    struct sigaction hangUp {};
    hangUp.sa_handler = PassHangUpOn;
    sigemptyset(&hangUp.sa_mask);
    sigaction(SIGHUP, &hangUp, nullptr);
}

// SDL tells nothing of a window another program destroyed (xdotool windowclose, a task switcher):
// of the raw X events it hands on, the server's notice of a destroyed window is kept, and no other.
int KeepDestroyNotices(void*, SDL_Event* event)
{
    return event->type != SDL_SYSWMEVENT ||
        (event->syswm.msg->subsystem == SDL_SYSWM_X11 && event->syswm.msg->msg.x11.event.type == DestroyNotify);
}

// Once the program ends in order, a second signal ends it at once, as it would without SDL.
void EndAtOnceOnSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    struct sigaction current {};
    sigaction(SIGHUP, nullptr, &current);
    if (current.sa_handler == PassHangUpOn)
        std::signal(SIGHUP, SIG_DFL);
}

// SDL's video system starts once and stays up until the process ends: quitting and starting it
// again in one process (a backend per test) sometimes finds the X11 driver "not available" and
// falls back to one without a desktop.
void StartVideoSystemOnce()
{
    static const bool started = [] {
        // SDL turns SIGINT and SIGTERM into its quit event, on which the program ends in order
        // (a hang-up too, through SIGTERM).
        // Closing the last window must not end it: the form decides that through its own close
        // handling.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Windows show images drawn in memory: the X server's own image transfer is all they
        // need. An accelerated window surface would make SDL replace each X window by an OpenGL
        // one as it first shows, losing what was set on it (its owner, its shape).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A click that activates a window also presses what it lands on, as the desktop's other
        // programs take it; SDL would drop a click that comes with the window's focus.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw CreateFmt<EInvalidOperation>("Cannot start the video system: %s", SDL_GetError());
        EndInOrderOnHangUp();
        SDL_SetEventFilter(KeepDestroyNotices, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        return true;
    }();
    (void)started;
}

} // namespace

TSdlBackend::TSdlBackend()
{
    StartVideoSystemOnce();
    wakeEvent_ = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    if (std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "x11")
        x11_ = TX11Desktop::Open();
    if (x11_)
        TX11Desktop::SurviveLoss(x11_->Display());
}

TSdlBackend::~TSdlBackend()
{
    UninstallWindowSystemOver(*this);
    if (!TX11Desktop::DisplayLost())
        SDL_StopTextInput();
    x11_.reset();
}

std::unique_ptr<INativeWindow> TSdlBackend::CreateNativeWindow(const TNativeWindowParams& params)
{
    // Per-pixel alpha needs a compositing manager; without one such a window
    // is an SDL window that never shows.
    if (params.PerPixelAlpha && x11_ && !TX11Desktop::DisplayLost() && x11_->CompositorRunning())
        if (auto window = TX11ArgbWindow::Create(x11_->Display(), params))
            return window;
    auto window = std::make_unique<TSdlWindow>(params, x11_.get());
    // SDL's connection is reached through a window only.
    if (x11_ && !sdlDisplay_ && !TX11Desktop::DisplayLost()) {
        sdlDisplay_ = window->XDisplay();
        if (sdlDisplay_)
            TX11Desktop::SurviveLoss(sdlDisplay_);
    }
    return window;
}

uint32_t TSdlBackend::SdlWindowId(INativeWindow* window)
{
    auto* sdl = dynamic_cast<TSdlWindow*>(window);
    return sdl ? sdl->SdlId() : 0;
}

INativeWindow* TSdlBackend::WindowOf(uint32_t windowId) const
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    // The native window objects are reached through SDL's user data.
    return window ? static_cast<INativeWindow*>(SDL_GetWindowData(window, "native")) : nullptr;
}

bool TSdlBackend::DeliverOne()
{
    SDL_Event event;
    if (!NextEvent(event))
        return false;
    Translate(event);
    return true;
}

bool TSdlBackend::NextEvent(SDL_Event& event)
{
    if (!pending_.empty()) {
        event = pending_.front();
        pending_.pop_front();
        return true;
    }
    // Once the display is gone SDL is not asked again: its pumping would work on what the
    // broken connection left.
    if (PumpEvents() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        return true;
    if (!LossUnreported())
        return false;
    // Nothing can be shown or typed any more: the program ends in order, as on a termination
    // signal.
    lossReported_ = true;
    event = SDL_Event{};
    event.type = SDL_QUIT;
    return true;
}

bool TSdlBackend::PumpEvents()
{
    return TX11Desktop::LeaveOnBreak([] { SDL_PumpEvents(); });
}

bool TSdlBackend::LossUnreported() const { return TX11Desktop::DisplayLost() && !lossReported_; }

bool TSdlBackend::Wait(std::optional<int64_t> timeoutMs)
{
    if (!pending_.empty())
        return true;
    if (!x11_) {
        SDL_Event event;
        const int timeout = timeoutMs ? static_cast<int>(std::min<int64_t>(*timeoutMs, 1 << 30)) : -1;
        if (SDL_WaitEventTimeout(&event, timeout))
            pending_.push_back(event);
        return true;
    }
    if (PumpEvents() && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
        return true;
    if (!LossUnreported())
        eventWait_.Wait(sdlDisplay_, timeoutMs);
    return true;
}

void TSdlBackend::Wake()
{
    if (x11_) {
        eventWait_.Wake();
        return;
    }
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

void TSdlBackend::Translate(const SDL_Event& event)
{
    if (!sink_)
        return;
    TInputEvent input;
    switch (event.type) {
    case SDL_MOUSEMOTION:
        input.Kind = TInputKind::MouseMove;
        input.Window = WindowOf(event.motion.windowID);
        input.Position = {event.motion.x, event.motion.y};
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        input.Kind = event.type == SDL_MOUSEBUTTONDOWN ? TInputKind::MouseDown : TInputKind::MouseUp;
        input.Window = WindowOf(event.button.windowID);
        if (input.Kind == TInputKind::MouseDown)
            if (auto* clicked = dynamic_cast<TSdlWindow*>(input.Window))
                clicked->Clicked();
        input.Position = {event.button.x, event.button.y};
        input.Button = event.button.button == SDL_BUTTON_RIGHT ? 1 : event.button.button == SDL_BUTTON_MIDDLE ? 2 : 0;
        break;
    case SDL_MOUSEWHEEL: {
        input.Kind = TInputKind::MouseWheel;
        input.Window = WindowOf(event.wheel.windowID);
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        input.Position = {x, y};
        input.WheelDelta = event.wheel.y * 120;
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        input.Kind = event.type == SDL_KEYDOWN ? TInputKind::KeyDown : TInputKind::KeyUp;
        input.VirtualKey = VirtualKeyOfSdlKey(event.key.keysym.sym);
        input.Repeat = event.key.repeat != 0;
        if (!input.VirtualKey)
            return;
        break;
    case SDL_QUIT:
        // SDL made this of SIGINT, SIGTERM or a hang-up. The program ends in order on it, and
        // a second signal would end it at once: the names it holds for files not yet written
        // go now.
        RemoveHeldNames();
        EndAtOnceOnSignals();
        input.Kind = TInputKind::QuitRequested;
        break;
    case SDL_SYSWMEVENT:
        input.Kind = TInputKind::Destroyed;
        input.Window = TSdlWindow::Destroyed(event.syswm.msg->msg.x11.event.xdestroywindow.window);
        if (!input.Window)
            return;
        break;
    case SDL_CLIPBOARDUPDATE:
        // SDL tells only of the clipboard taken from it: another program copied.
        clipboardOwned_ = false;
        return;
    case SDL_TEXTINPUT:
        input.Kind = TInputKind::Text;
        input.Text = event.text.text;
        break;
    case SDL_WINDOWEVENT:
        input.Window = WindowOf(event.window.windowID);
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MOVED:
            input.Kind = TInputKind::Moved;
            input.Position = {event.window.data1, event.window.data2};
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            input.Kind = TInputKind::Resized;
            input.Size = {event.window.data1, event.window.data2};
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            input.Kind = TInputKind::StateChanged;
            input.State = event.window.event == SDL_WINDOWEVENT_MINIMIZED ? TNativeWindowState::Minimized
                : event.window.event == SDL_WINDOWEVENT_MAXIMIZED         ? TNativeWindowState::Maximized
                                                                          : TNativeWindowState::Normal;
            break;
        case SDL_WINDOWEVENT_CLOSE: input.Kind = TInputKind::CloseRequested; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: input.Kind = TInputKind::Activated; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: input.Kind = TInputKind::Deactivated; break;
        case SDL_WINDOWEVENT_EXPOSED: input.Kind = TInputKind::Exposed; break;
        case SDL_WINDOWEVENT_LEAVE: input.Kind = TInputKind::MouseLeave; break;
        default: return;
        }
        if (!input.Window)
            return;
        break;
    default: return;
    }
    sink_(input);
}

TRect TSdlBackend::ScreenRect() const
{
    SDL_Rect r{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &r);
    return Bounds(r.x, r.y, r.w, r.h);
}

// SDL asks the server for the work area, and knows the screen's bounds by itself.
TRect TSdlBackend::WorkArea() const
{
    SDL_Rect r{0, 0, 0, 0};
    if (TX11Desktop::DisplayLost() || SDL_GetDisplayUsableBounds(0, &r) != 0)
        return ScreenRect();
    return Bounds(r.x, r.y, r.w, r.h);
}

void TSdlBackend::Beep(TBeepKind)
{
    if (x11_ && !TX11Desktop::DisplayLost())
        x11_->Bell();
}

// Another program's copy is asked for here, as SDL would take only a text short enough to come in
// one piece; the program's own copy, or the old cut buffer where nobody holds the clipboard, are
// SDL's to give. A copy this program made is answered by SDL's event handling, on this thread:
// asked for here, it would never come. A copy whose owner fails to hand it over raises the reason.
std::optional<std::string> TSdlBackend::ClipboardText(size_t maxBytes) const
{
    if (x11_ && !clipboardOwned_ && !TX11Desktop::DisplayLost() && X11ClipboardHeld(x11_->Display()))
        return ReadX11ClipboardText(x11_->Display(), maxBytes);
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    if (result.size() > maxBytes)
        return std::nullopt;
    return result;
}

void TSdlBackend::SetClipboardText(const std::string& text)
{
    clipboardOwned_ = SDL_SetClipboardText(text.c_str()) == 0;
}
