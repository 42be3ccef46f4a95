/*
 * Makes and drives a borderless, click-through desktop window with a 32-bit TrueColor visual that
 * shows per-pixel-alpha images. Create picks the visual, builds the window with its own colormap,
 * and gives it an empty input shape so the pointer passes through it. Present premultiplies a
 * bitmap's colours by its alpha and puts the result into the window whole. Every call that would
 * reach Xlib first checks TX11Desktop::DisplayLost and does nothing once the connection is gone.
 */
#include "platform/backend/X11ArgbWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <vector>

#include "platform/backend/X11Desktop.h"
#include "platform/backend/X11Display.h"
#include "platform/gfx/Bitmap.h"

std::unique_ptr<TX11ArgbWindow> TX11ArgbWindow::Create(void* display, const TNativeWindowParams& params)
{
    ::Display* dpy = Dpy(display);
    XVisualInfo info;
    // Without a 32-bit TrueColor visual on the default screen there is no window: the caller gets
    // nullptr.
    if (!XMatchVisualInfo(dpy, DefaultScreen(dpy), 32, TrueColor, &info))
        return nullptr;
    Window root = DefaultRootWindow(dpy);
    // The window's visual differs from the root's, so it needs a colormap of that visual, and an
    // explicit border pixel too, or X refuses the window with BadMatch.
    Colormap colormap = XCreateColormap(dpy, root, info.visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    // Override-redirect keeps the window manager from framing, placing or stacking it.
    attributes.override_redirect = True;
    const TRect& b = params.Bounds;
    // X rejects zero sizes, so an empty or inverted rectangle still makes a 1×1 window.
    Window window = XCreateWindow(dpy, root, b.Left, b.Top, static_cast<unsigned>(std::max(b.Width(), 1)),
                                  static_cast<unsigned>(std::max(b.Height(), 1)), 0, 32, InputOutput, info.visual,
                                  CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect, &attributes);
    // An empty input shape: clicks reach the windows below.
    XShapeCombineRectangles(dpy, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XFlush(dpy);
    return std::unique_ptr<TX11ArgbWindow>(new TX11ArgbWindow(display, window, info.visual, colormap));
}

TX11ArgbWindow::TX11ArgbWindow(void* display, unsigned long window, void* visual, unsigned long colormap)
    : display_(display), window_(window), visual_(visual), colormap_(colormap)
{}

// Once the display is gone nothing calls Xlib on it again.
TX11ArgbWindow::~TX11ArgbWindow()
{
    if (TX11Desktop::DisplayLost())
        return;
    XDestroyWindow(Dpy(display_), window_);
    XFreeColormap(Dpy(display_), colormap_);
    XFlush(Dpy(display_));
}

void TX11ArgbWindow::SetBounds(const TRect& r)
{
    if (TX11Desktop::DisplayLost())
        return;
    XMoveResizeWindow(Dpy(display_), window_, r.Left, r.Top, static_cast<unsigned>(std::max(r.Width(), 1)),
                      static_cast<unsigned>(std::max(r.Height(), 1)));
    XFlush(Dpy(display_));
}

void TX11ArgbWindow::SetVisible(bool visible, bool)
{
    if (visible == visible_)
        return;
    // The wanted visibility is kept even after the display is lost, so later calls compare against
    // it.
    visible_ = visible;
    if (TX11Desktop::DisplayLost())
        return;
    if (visible)
        XMapRaised(Dpy(display_), window_);
    else
        XUnmapWindow(Dpy(display_), window_);
    XFlush(Dpy(display_));
}

void TX11ArgbWindow::SetState(TNativeWindowState state)
{
    // Minimized hides the window; any other state leaves its visibility as it was.
    SetVisible(state != TNativeWindowState::Minimized && visible_, false);
}

void TX11ArgbWindow::BringToFront(bool)
{
    if (TX11Desktop::DisplayLost())
        return;
    XRaiseWindow(Dpy(display_), window_);
    XFlush(Dpy(display_));
}

void TX11ArgbWindow::PlaceBelow(INativeWindow& sibling)
{
    if (!TX11Desktop::DisplayLost())
        TX11Desktop::PlaceBelow(display_, window_, TX11Desktop::XWindowOf(sibling));
}

// The compositor expects premultiplied ARGB.
void TX11ArgbWindow::Present(const TBitmap& image, const TRect&)
{
    if (TX11Desktop::DisplayLost())
        return;
    int32_t width = image.Width();
    int32_t height = image.Height();
    // The size is computed in size_t so that width × height × 4 cannot overflow int.
    std::vector<char> pixels(static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = image.ScanLine(y);
        auto* dst = reinterpret_cast<uint8_t*>(pixels.data()) + static_cast<size_t>(y) * width * 4;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t a = src[4 * x + 3];
            for (int c = 0; c < 3; ++c)
                dst[4 * x + c] = static_cast<uint8_t>(src[4 * x + c] * a / 255);
            dst[4 * x + 3] = static_cast<uint8_t>(a);
        }
    }
    ::Display* dpy = Dpy(display_);
    // A bytes_per_line of 0 lets Xlib take the rows as packed, width × 4 bytes each, which matches
    // the vector.
    XImage* ximage = XCreateImage(dpy, static_cast<Visual*>(visual_), 32, ZPixmap, 0, pixels.data(),
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!ximage)
        return;
    GC gc = XCreateGC(dpy, window_, 0, nullptr);
    XPutImage(dpy, window_, gc, ximage, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(dpy, gc);
    // The pixels are the vector's: the image lets them go unfreed.
    ximage->data = nullptr;
    XDestroyImage(ximage);
    XSync(dpy, False);
}
