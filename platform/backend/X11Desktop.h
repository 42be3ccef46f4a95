#pragma once
// The X11 pieces SDL2 does not offer: the root-window picture (screenshots),
// whether a compositing manager runs, window shapes, owners and stacking, the
// keyboard focus where no window manager hands it on, and the bell. Opening it
// installs the process's X error handler: an X error never ends the program;
// one about a window that is already gone is ignored and any other is logged
// on the standard error. Nor does a connection given to SurviveLoss end it
// when it breaks (the user logged out, the server was stopped): the loss is
// reported once, DisplayLost() tells it, and every later call on that
// connection returns at once; a break found inside SDL's event pump leaves the
// pump (LeaveOnBreak), and only a break found while a window is shown, hidden
// or destroyed (TAwaitingServer) ends the program there.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Geometry.h"

class TX11Desktop {
public:
    // nullptr when no X display can be opened.
    static std::unique_ptr<TX11Desktop> Open();
    ~TX11Desktop();

    // The screen as shown now (24-bit pixels in a 32-bit bitmap).
    std::unique_ptr<TBitmap> CaptureScreen() const;
    bool CompositorRunning() const;
    void Bell() const;
    // Restricts the X window to the rectangles (window coordinates); an
    // empty list restores the full rectangle.
    void SetShape(unsigned long window, const std::vector<TRect>& rects, bool wholeWindow) const;
    void* Display() const { return display_; }
    // Makes `window` belong to `owner` (0: to none), as a modal window or
    // not, for the window manager to read when the window is next mapped.
    void SetOwner(unsigned long window, unsigned long owner, bool modal) const;
    // Puts `window` directly below `sibling` (or below the frame a window
    // manager put around it) in the stacking order.
    static void PlaceBelow(void* display, unsigned long window, unsigned long sibling);
    // The child of the root that holds `window`: the window itself, or the frame a window manager
    // put it in; `window` when it is gone.
    static unsigned long RootChildOf(void* display, unsigned long window);
    // The X window of any native window of the SDL backend (0 if none).
    static unsigned long XWindowOf(const class INativeWindow& window);
    // Waits until the X server has handled every request sent on `display`.
    static void Sync(void* display);
    // Gives `window` WM_NAME as UTF-8 text (UTF8_STRING), through `display`.
    static void SetUtf8Name(void* display, unsigned long window, const std::string& name);
    // Puts the server's notice that `window` was unmapped in front of the events `display` has not
    // handed out yet, so that a wait for it ends at once: a window another program destroyed
    // sends it no more, or sent it before anybody looked.
    static void PutBackUnmapNotice(void* display, unsigned long window);
    // Whether `window` still exists: another program may have destroyed it, its notice not yet read.
    static bool WindowExists(void* display, unsigned long window);
    // Keeps Xlib from ending the process, as it does by default, when
    // `display`'s connection breaks.
    static void SurviveLoss(void* display);
    // Whether a connection to the X server broke. From then on nothing calls into SDL or Xlib.
    static bool DisplayLost();
    // Runs `call` (SDL's event pump) so that a break of the connection found inside it leaves it at
    // once, back here, rather than return into SDL: SDL would go on with what the failed request
    // gave, as when it read the keyboard's modifier map for a window that took the focus, got none,
    // and crashed. False when the connection broke, then or before.
    static bool LeaveOnBreak(void (*call)());

    // Held while a thread shows, hides or destroys a window: SDL then waits for the server's event
    // that the window was mapped or unmapped, and on a broken connection it would wait forever,
    // spinning. A break found by that thread meanwhile is reported and ends the process at once,
    // with status 1. Check DisplayLost() once it is held, and leave a window of a connection
    // already broken as it is: a break found before, by any call, is not found again, as Xlib's
    // calls on a broken connection return at once, and SDL's wait would spin for good.
    class TAwaitingServer {
    public:
        TAwaitingServer();
        ~TAwaitingServer();
        TAwaitingServer(const TAwaitingServer&) = delete;
        TAwaitingServer& operator=(const TAwaitingServer&) = delete;
    };

    // Held while a window is looked at and hidden, or shown where no window manager runs, through
    // `display` (none: nothing is held): the server handles no other program's request meanwhile,
    // so that no window is destroyed between the look that found it there and SDL's wait for the
    // notice that it was unmapped or mapped, which a destroyed window never sends. Nothing may
    // wait meanwhile for another client's answer (a window manager's map, an input method's
    // reply): the server holds that client back too, and the whole display with it. Release
    // lets go early.
    class THeldServer {
    public:
        explicit THeldServer(void* display);
        ~THeldServer();
        THeldServer(const THeldServer&) = delete;
        THeldServer& operator=(const THeldServer&) = delete;
        void Release();

    private:
        void* display_;
    };

    // The 32-bit items of a window's property `name` of the type `type` (an atom); none when the
    // property is unset or of another type, or the window is gone.
    static std::vector<unsigned long> WindowProperty(void* display, unsigned long window, const char* name,
                                                     unsigned long type);
    // Whether a window manager runs on `display`'s screen, as the server knows it: a client redirects
    // the root window's map requests to itself. Not every manager announces itself (twm sets no
    // property at all), and one that ended may leave its announcement behind.
    static bool WindowManagerRunning(void* display);
    // Whether the window manager hands the keyboard on as windows come and go and are clicked: one
    // that follows the desktop's standards does, and announces itself so (the root names its check
    // window, which names itself). Without one, or under one that lets the keyboard follow the
    // pointer (twm), the program hands it on itself.
    static bool WindowManagerHandsOnKeyboard(void* display);
    // The window that has the keyboard focus; 0 for none and for the pointer's window.
    static unsigned long FocusedWindow(void* display);
    // The window a click on `window` gives the keyboard to, as window managers pick it: the modal
    // window that belongs to it while one shows (or the one that belongs to that), else `window`.
    static unsigned long FocusTarget(void* display, unsigned long window);
    // Gives `window` the keyboard focus unless it no longer shows. Should it stop showing later,
    // the focus falls back to the root, and so to the window under the pointer, instead of to none.
    static void GiveFocus(void* display, unsigned long window);

private:
    explicit TX11Desktop(void* display) : display_(display) {}
    void* display_;
};
