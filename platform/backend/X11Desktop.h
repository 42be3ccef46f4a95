#pragma once
// The X11 pieces SDL2 does not offer: the root-window picture (screenshots),
// whether a compositing manager runs, window shapes, owners and stacking,
// and the bell. Opening it installs the process's X error handler: an X
// error never ends the program; one about a window that is already gone is
// ignored and any other is logged on the standard error. Nor does a
// connection given to SurviveLoss end it when it breaks (the user logged out,
// the server was stopped): the loss is reported once, DisplayLost() tells it,
// and every later call on that connection returns at once.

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
    // The X window of any native window of the SDL backend (0 if none).
    static unsigned long XWindowOf(const class INativeWindow& window);
    // Waits until the X server has handled every request sent on `display`.
    static void Sync(void* display);
    // Gives `window` WM_NAME as UTF-8 text (UTF8_STRING), through `display`.
    static void SetUtf8Name(void* display, unsigned long window, const std::string& name);
    // Keeps Xlib from ending the process, as it does by default, when
    // `display`'s connection breaks.
    static void SurviveLoss(void* display);
    // Whether a connection to the X server broke.
    static bool DisplayLost();

private:
    explicit TX11Desktop(void* display) : display_(display) {}
    void* display_;
};
