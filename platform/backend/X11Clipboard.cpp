#include "platform/backend/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include <poll.h>

#include "platform/backend/X11Desktop.h"
#include "platform/backend/X11Display.h"

namespace {

constexpr std::chrono::milliseconds AnswerLimit{5000};

// A window of its own for each reading, which the owner writes the text into. Once it is gone, an
// owner still sending pieces of a reading that stopped early has nowhere left to write them.
class TRequestorWindow {
public:
    explicit TRequestorWindow(::Display* display) : display_(display)
    {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                CWEventMask, &attributes);
    }
    // The window's events still queued go with it.
    ~TRequestorWindow()
    {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        XEvent event;
        while (XCheckIfEvent(display_, &event, OfWindow, reinterpret_cast<XPointer>(&window_))) {}
    }
    TRequestorWindow(const TRequestorWindow&) = delete;
    TRequestorWindow& operator=(const TRequestorWindow&) = delete;

    Window Id() const { return window_; }

    // Waits for the window's next event of `type`; false when none came within the answer limit.
    bool NextEvent(int type, XEvent& event) const
    {
        const auto deadline = std::chrono::steady_clock::now() + AnswerLimit;
        for (;;) {
            if (XCheckTypedWindowEvent(display_, window_, type, &event))
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || TX11Desktop::DisplayLost())
                return false;
            pollfd readable{ConnectionNumber(display_), POLLIN, 0};
            poll(&readable, 1, static_cast<int>(left.count()));
        }
    }
    // Drops the window's events of `type` that have come so far.
    void DropEvents(int type) const
    {
        XEvent event;
        while (XCheckTypedWindowEvent(display_, window_, type, &event)) {}
    }

private:
    static Bool OfWindow(::Display*, XEvent* event, XPointer window)
    {
        return event->xany.window == *reinterpret_cast<Window*>(window) ? True : False;
    }

    ::Display* display_;
    Window window_;
};

// A property's value, taken off the window.
struct TPropertyValue {
    Atom Type = None;
    // 8-bit items.
    std::string Bytes;
    // The first 32-bit item.
    unsigned long Number = 0;
    // Longer than asked for: no bytes are kept.
    bool TooLong = false;
};

// Reads `property` of the requestor and deletes it, which asks its owner for the next piece.
TPropertyValue TakeProperty(::Display* display, Window window, Atom property, size_t maxBytes)
{
    TPropertyValue value;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Lengths go in 32-bit units; one more than the most asked for tells a value that is longer.
    const auto units = static_cast<long>(std::min<size_t>(maxBytes / 4 + 1, INT_MAX / 4));
    if (XGetWindowProperty(display, window, property, 0, units, True, AnyPropertyType, &value.Type, &format, &count,
                           &after, &data) != Success)
        return value;
    if (format == 8) {
        value.TooLong = after > 0 || count > maxBytes;
        if (!value.TooLong)
            value.Bytes.assign(reinterpret_cast<const char*>(data), count);
    } else if (format == 32 && count > 0) {
        // Xlib hands 32-bit items out as longs.
        value.Number = *reinterpret_cast<const unsigned long*>(data);
    }
    if (data)
        XFree(data);
    return value;
}

// The pieces of an incremental transfer: each arrives as a new value of the property, and the
// property's deletion asks for the next; an empty piece ends the text.
std::optional<std::string> TakePieces(::Display* display, const TRequestorWindow& requestor, Atom property,
                                      Atom textType, size_t maxBytes)
{
    std::string text;
    for (;;) {
        XEvent event;
        do {
            if (!requestor.NextEvent(PropertyNotify, event))
                return std::string();
        } while (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue);
        const TPropertyValue piece = TakeProperty(display, requestor.Id(), property, maxBytes - text.size());
        if (piece.TooLong)
            return std::nullopt;
        if (piece.Bytes.empty())
            return text;
        if (piece.Type != textType)
            return std::string();
        text += piece.Bytes;
    }
}

} // namespace

bool X11ClipboardHeld(void* display)
{
    ::Display* dpy = Dpy(display);
    return XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False)) != None;
}

std::optional<std::string> ReadX11ClipboardText(void* display, size_t maxBytes)
{
    ::Display* dpy = Dpy(display);
    const Atom textType = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom property = XInternAtom(dpy, "PASTED_TEXT", False);
    const TRequestorWindow requestor(dpy);
    XConvertSelection(dpy, XInternAtom(dpy, "CLIPBOARD", False), textType, property, requestor.Id(), CurrentTime);
    XEvent answer;
    if (!requestor.NextEvent(SelectionNotify, answer) || answer.xselection.property == None)
        return std::string();
    // The property's changes so far are the owner's answer, taken here: what counts from now on
    // are the pieces that follow.
    requestor.DropEvents(PropertyNotify);
    const TPropertyValue value = TakeProperty(dpy, requestor.Id(), property, maxBytes);
    if (value.Type == XInternAtom(dpy, "INCR", False)) {
        // The value is the least the text will hold.
        if (value.Number > maxBytes)
            return std::nullopt;
        return TakePieces(dpy, requestor, property, textType, maxBytes);
    }
    if (value.TooLong)
        return std::nullopt;
    return value.Type == textType ? value.Bytes : std::string();
}
