#include "platform/backend/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include <poll.h>

#include "platform/backend/X11Desktop.h"
#include "platform/backend/X11Display.h"
#include "platform/core/Exceptions.h"

namespace {

constexpr std::chrono::milliseconds AnswerLimit{5000};

// How a wait for the clipboard's owner ended.
enum class TOwnerStep { Came, Ended, Silent, DisplayLost };

// A window of its own for each reading, which the owner writes the text into. Once it is gone, an
// owner still sending pieces of a reading that stopped early has nowhere left to write them. The
// owner's window is watched meanwhile: a program that ends takes its windows with it.
class TRequestorWindow {
public:
    TRequestorWindow(::Display* display, Window owner) : display_(display), owner_(owner)
    {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                CWEventMask, &attributes);
        // An owner already gone leaves an error the error handler passes over, and no event.
        XSelectInput(display, owner_, StructureNotifyMask);
    }
    // The windows' events still queued go with it.
    ~TRequestorWindow()
    {
        XSelectInput(display_, owner_, NoEventMask);
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        XEvent event;
        while (XCheckIfEvent(display_, &event, OfWindows, reinterpret_cast<XPointer>(this))) {}
    }
    TRequestorWindow(const TRequestorWindow&) = delete;
    TRequestorWindow& operator=(const TRequestorWindow&) = delete;

    Window Id() const { return window_; }

    // Waits for the window's next event of `type`, or the owner's end, whichever comes first: the
    // owner may have sent its last piece before it ended. One look at the queue for both: a look
    // for one reads in whatever the server has sent, which a wait on the connection would then
    // no longer see.
    TOwnerStep NextEvent(int type, XEvent& event) const
    {
        const auto deadline = std::chrono::steady_clock::now() + AnswerLimit;
        TWanted wanted{this, type};
        for (;;) {
            if (XCheckIfEvent(display_, &event, Wanted, reinterpret_cast<XPointer>(&wanted)))
                return event.type == type ? TOwnerStep::Came : TOwnerStep::Ended;
            if (TX11Desktop::DisplayLost())
                return TOwnerStep::DisplayLost;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return TOwnerStep::Silent;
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
    struct TWanted {
        const TRequestorWindow* Requestor;
        int Type;
    };

    static Bool Wanted(::Display*, XEvent* event, XPointer wanted)
    {
        const auto* looking = reinterpret_cast<const TWanted*>(wanted);
        const bool ours = event->xany.window == looking->Requestor->window_ && event->type == looking->Type;
        const bool ownerEnded = event->xany.window == looking->Requestor->owner_ && event->type == DestroyNotify;
        return ours || ownerEnded ? True : False;
    }
    static Bool OfWindows(::Display*, XEvent* event, XPointer requestor)
    {
        const auto* self = reinterpret_cast<const TRequestorWindow*>(requestor);
        return event->xany.window == self->window_ || event->xany.window == self->owner_ ? True : False;
    }

    ::Display* display_;
    Window owner_;
    Window window_;
};

// Why a reading that the owner began gave no text: a paste of nothing says so.
[[noreturn]] void OwnerFailed(TOwnerStep step, bool piecesBegun)
{
    const char* reason = step == TOwnerStep::Ended ? (piecesBegun ? "ended before sending all of it" : "has ended")
                                                   : (piecesBegun ? "stopped sending it" : "does not answer");
    throw Exception(std::string("Cannot paste the clipboard's text: the program that copied it ") + reason);
}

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
            const TOwnerStep step = requestor.NextEvent(PropertyNotify, event);
            if (step == TOwnerStep::DisplayLost)
                return std::string();
            if (step != TOwnerStep::Came)
                OwnerFailed(step, true);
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
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    const Atom textType = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom property = XInternAtom(dpy, "PASTED_TEXT", False);
    const Window owner = XGetSelectionOwner(dpy, clipboard);
    if (owner == None)
        return std::string();
    const TRequestorWindow requestor(dpy, owner);
    XConvertSelection(dpy, clipboard, textType, property, requestor.Id(), CurrentTime);
    XEvent answer;
    const TOwnerStep step = requestor.NextEvent(SelectionNotify, answer);
    if (step == TOwnerStep::DisplayLost)
        return std::string();
    if (step != TOwnerStep::Came)
        OwnerFailed(step, false);
    if (answer.xselection.property == None)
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
