#include "platform/backend/X11Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/backend/X11Display.h"
#include "platform/backend/X11EventQueue.h"

namespace {

// Requests run after the server has taken them, so a window destroyed in the
// meantime (by SDL, by the window manager, by another program) is normal; this
// backend draws only into windows, so a drawable that is gone was one too. So
// is a window that stopped showing between a look at it and the focus given to it.
int HandleXError(::Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    if (error->error_code == BadMatch && error->request_code == X_SetInputFocus)
        return 0;
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %u.%u, resource 0x%lx)\n", text, error->request_code, error->minor_code,
                 error->resourceid);
    return 0;
}

std::atomic<bool> displayLost{false};
// How many TAwaitingServer this thread holds.
thread_local int32_t awaitingServer = 0;
// Where a break found inside the call LeaveOnBreak runs on this thread goes back to.
thread_local std::jmp_buf* breakExit = nullptr;

// Xlib's own handlers would end the process from inside whatever call noticed, with the
// program's windows and threads still running; these report the loss and let the call return.
// The events still queued are dropped: SDL would go on dispatching them, and for a property
// change on a window it does not know it asks the server for the property's name, which a
// broken connection answers with none. A call that waits for the server's word on a window
// would not return at all: the process ends here. Inside SDL's event pump the handler does not
// return into SDL either: it goes back to where the pump was called, past SDL's and Xlib's own
// frames, which hold nothing the program needs once nobody calls them again.
int ReportBrokenConnection(::Display* display)
{
    if (!displayLost.exchange(true))
        std::fprintf(stderr, "X connection to %s broken: the program ends.\n", DisplayString(display));
    if (awaitingServer > 0)
        std::_Exit(1);
    DropQueuedEvents(display);
    if (breakExit)
        std::longjmp(*breakExit, 1);
    return 0;
}

void KeepRunning(::Display*, void*) {}

// The 8-bit value of one colour channel of a true-colour pixel.
uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    unsigned long value = (pixel & mask) >> __builtin_ctzl(mask);
    unsigned long max = mask >> __builtin_ctzl(mask);
    return static_cast<uint8_t>(value * 255 / max);
}

bool Viewable(::Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

} // namespace

std::vector<unsigned long> TX11Desktop::WindowProperty(void* display, unsigned long window, const char* name,
                                                       unsigned long type)
{
    ::Display* dpy = Dpy(display);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, name, False), 0, 1 << 16, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32)
            items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        XFree(data);
    }
    return items;
}

std::unique_ptr<TX11Desktop> TX11Desktop::Open()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    XSetErrorHandler(HandleXError);
    return std::unique_ptr<TX11Desktop>(new TX11Desktop(display));
}

// A broken connection is left as it is: closing it runs the extensions' own closing over what
// the break left of their state, which frees some of it twice.
TX11Desktop::~TX11Desktop()
{
    if (!displayLost)
        XCloseDisplay(Dpy(display_));
}

void TX11Desktop::Sync(void* display) { XSync(Dpy(display), False); }

void TX11Desktop::SetUtf8Name(void* display, unsigned long window, const std::string& name)
{
    ::Display* dpy = Dpy(display);
    XChangeProperty(dpy, window, XA_WM_NAME, XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
    // Whoever reads the title next reads this one.
    XSync(dpy, False);
}

void TX11Desktop::PutBackUnmapNotice(void* display, unsigned long window)
{
    XEvent notice{};
    notice.xunmap.type = UnmapNotify;
    notice.xunmap.display = Dpy(display);
    notice.xunmap.event = window;
    notice.xunmap.window = window;
    XPutBackEvent(Dpy(display), &notice);
}

bool TX11Desktop::WindowExists(void* display, unsigned long window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(Dpy(display), window, &attributes) != 0;
}

void TX11Desktop::SurviveLoss(void* display)
{
    // A write to a connection the server has closed would end the process with SIGPIPE before
    // Xlib noticed the break; ignored, the write fails and Xlib reports it.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(ReportBrokenConnection);
    XSetIOErrorExitHandler(Dpy(display), KeepRunning, nullptr);
}

bool TX11Desktop::DisplayLost() { return displayLost; }

bool TX11Desktop::LeaveOnBreak(void (*call)())
{
    if (displayLost)
        return false;
    std::jmp_buf* const outer = breakExit;
    std::jmp_buf exit;
    if (setjmp(exit) != 0) {
        breakExit = outer;
        return false;
    }
    breakExit = &exit;
    call();
    breakExit = outer;
    return !displayLost;
}

TX11Desktop::TAwaitingServer::TAwaitingServer() { ++awaitingServer; }

TX11Desktop::TAwaitingServer::~TAwaitingServer() { --awaitingServer; }

TX11Desktop::THeldServer::THeldServer(void* display) : display_(display)
{
    if (display_)
        XGrabServer(Dpy(display_));
}

TX11Desktop::THeldServer::~THeldServer() { Release(); }

void TX11Desktop::THeldServer::Release()
{
    void* const display = std::exchange(display_, nullptr);
    if (!display || displayLost)
        return;
    XUngrabServer(Dpy(display));
    XFlush(Dpy(display));
}

std::unique_ptr<TBitmap> TX11Desktop::CaptureScreen() const
{
    ::Display* display = Dpy(display_);
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    auto screen = std::make_unique<TBitmap>(attributes.width, attributes.height, pf32bit);
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return screen;
    for (int32_t y = 0; y < attributes.height; ++y) {
        uint8_t* row = screen->ScanLine(y);
        for (int32_t x = 0; x < attributes.width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            row[4 * x] = Channel(pixel, image->blue_mask);
            row[4 * x + 1] = Channel(pixel, image->green_mask);
            row[4 * x + 2] = Channel(pixel, image->red_mask);
            row[4 * x + 3] = 255;
        }
    }
    XDestroyImage(image);
    return screen;
}

bool TX11Desktop::CompositorRunning() const
{
    ::Display* display = Dpy(display_);
    std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != None;
}

void TX11Desktop::Bell() const
{
    XBell(Dpy(display_), 0);
    XFlush(Dpy(display_));
}

void TX11Desktop::SetShape(unsigned long window, const std::vector<TRect>& rects, bool wholeWindow) const
{
    ::Display* display = Dpy(display_);
    if (wholeWindow) {
        XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> xrects;
        xrects.reserve(rects.size());
        for (const TRect& r : rects)
            xrects.push_back({static_cast<short>(r.Left), static_cast<short>(r.Top),
                              static_cast<unsigned short>(r.Width()), static_cast<unsigned short>(r.Height())});
        XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, xrects.data(), static_cast<int>(xrects.size()),
                                ShapeSet, Unsorted);
    }
    XFlush(display);
}

void TX11Desktop::SetOwner(unsigned long window, unsigned long owner, bool modal) const
{
    ::Display* display = Dpy(display_);
    if (owner)
        XSetTransientForHint(display, window, owner);
    else
        XDeleteProperty(display, window, XA_WM_TRANSIENT_FOR);
    // The window is unmapped: its state list is its own to write.
    const Atom modalState = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    std::vector<Atom> states = WindowProperty(display, window, "_NET_WM_STATE", XA_ATOM);
    std::erase(states, modalState);
    if (owner && modal)
        states.push_back(modalState);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    // Before SDL's own connection maps the window.
    XSync(display, False);
}

unsigned long TX11Desktop::RootChildOf(void* display, unsigned long window)
{
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(Dpy(display), window, &root, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (!parent || parent == root)
            return window;
        window = parent;
    }
}

void TX11Desktop::PlaceBelow(void* display, unsigned long window, unsigned long sibling)
{
    if (!window || !sibling)
        return;
    ::Display* dpy = Dpy(display);
    XWindowChanges changes{};
    changes.sibling = RootChildOf(display, sibling);
    changes.stack_mode = Below;
    XConfigureWindow(dpy, RootChildOf(display, window), CWSibling | CWStackMode, &changes);
    XFlush(dpy);
}

bool TX11Desktop::WindowManagerRunning(void* display)
{
    ::Display* dpy = Dpy(display);
    XWindowAttributes root;
    return XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &root) &&
        (root.all_event_masks & SubstructureRedirectMask) != 0;
}

bool TX11Desktop::WindowManagerHandsOnKeyboard(void* display)
{
    const char* const check = "_NET_SUPPORTING_WM_CHECK";
    const std::vector<unsigned long> named = WindowProperty(display, DefaultRootWindow(Dpy(display)), check, XA_WINDOW);
    // A window manager that ended may leave the root's word behind; its window went with it.
    return !named.empty() && WindowProperty(display, named.front(), check, XA_WINDOW) == named;
}

unsigned long TX11Desktop::FocusedWindow(void* display)
{
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(Dpy(display), &focus, &revertTo);
    return focus == PointerRoot ? 0 : focus;
}

namespace {

// Modal windows stacked on modal windows this deep; owners that belong to each other in a ring,
// which no program makes on purpose, end the search there.
constexpr int MaxModalDepth = 8;

std::vector<Window> ChildrenOf(::Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return {};
    std::vector<Window> list(children, children + count);
    if (children)
        XFree(children);
    return list;
}

// The program's window a child of the root stands for: the window itself, or the one inside a
// frame a window manager put around it, which it marked with its state (WM_STATE).
Window ClientOf(::Display* display, Window window, Atom managedState)
{
    std::vector<Window> search{window};
    for (size_t next = 0; next < search.size(); ++next) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, search[next], managedState, 0, 0, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data)
            XFree(data);
        if (type != None)
            return search[next];
        const std::vector<Window> children = ChildrenOf(display, search[next]);
        search.insert(search.end(), children.begin(), children.end());
    }
    return window;
}

// The topmost window showing as a modal window of `owner`; 0 for none.
Window ModalWindowOf(::Display* display, Window owner)
{
    const std::vector<Window> stack = ChildrenOf(display, DefaultRootWindow(display));
    const Atom modalState = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    const Atom managedState = XInternAtom(display, "WM_STATE", False);
    for (auto child = stack.rbegin(); child != stack.rend(); ++child) {
        const Window window = ClientOf(display, *child, managedState);
        Window transientFor = 0;
        if (!XGetTransientForHint(display, window, &transientFor) || transientFor != owner ||
            !Viewable(display, window))
            continue;
        if (std::ranges::count(TX11Desktop::WindowProperty(display, window, "_NET_WM_STATE", XA_ATOM), modalState) > 0)
            return window;
    }
    return 0;
}

} // namespace

unsigned long TX11Desktop::FocusTarget(void* display, unsigned long window)
{
    for (int depth = 0; depth < MaxModalDepth; ++depth) {
        const Window modal = ModalWindowOf(Dpy(display), window);
        if (!modal)
            break;
        window = modal;
    }
    return window;
}

void TX11Desktop::GiveFocus(void* display, unsigned long window)
{
    ::Display* dpy = Dpy(display);
    if (!window || !Viewable(dpy, window))
        return;
    XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
    // Whoever looks at the focus next finds it there.
    XSync(dpy, False);
}
