// A program that copies a file's text to the desktop's clipboard and hands it to every program
// that asks for UTF-8 text in pieces of a given size (an incremental transfer), whatever its
// length, until another program copies. With a count of pieces, it ends as soon as it has sent
// that many pieces of the first transfer, as a program that crashes in the middle of one.
//   incr_clipboard_owner FILE PIECE-BYTES [PIECES-BEFORE-ENDING]

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

struct TTransfer {
    Window Requestor = None;
    Atom Property = None;
    size_t Sent = 0;
    // The empty piece that ends the text has gone.
    bool Ended = true;
};

void Answer(Display* display, const XSelectionRequestEvent& request, Atom property)
{
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    answer.xselection.property = property;
    answer.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &answer);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: incr_clipboard_owner FILE PIECE-BYTES [PIECES-BEFORE-ENDING]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const size_t pieceBytes = std::max<size_t>(1, std::strtoul(argv[2], nullptr, 10));
    const long piecesBeforeEnding = argc > 3 ? std::strtol(argv[3], nullptr, 10) : -1;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || !file)
        return 1;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window)
        return 1;
    TTransfer transfer;
    long pieces = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear)
            return 0;
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            const Atom property = request.property != None ? request.property : request.target;
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8};
                XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
                Answer(display, request, property);
            } else if (request.target == utf8 && transfer.Ended) {
                // The pieces follow the requestor's deletions of the property.
                XSelectInput(display, request.requestor, PropertyChangeMask);
                const long length = static_cast<long>(text.size());
                XChangeProperty(display, request.requestor, property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&length), 1);
                transfer = {request.requestor, property, 0, false};
                Answer(display, request, property);
            } else {
                Answer(display, request, None);
            }
        } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete && !transfer.Ended &&
                   event.xproperty.window == transfer.Requestor && event.xproperty.atom == transfer.Property) {
            const size_t count = std::min(pieceBytes, text.size() - transfer.Sent);
            XChangeProperty(display, transfer.Requestor, transfer.Property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data() + transfer.Sent),
                            static_cast<int>(count));
            transfer.Sent += count;
            transfer.Ended = count == 0;
            if (transfer.Ended)
                XSelectInput(display, transfer.Requestor, NoEventMask);
            XFlush(display);
            if (++pieces == piecesBeforeEnding)
                _exit(0);
        }
    }
}
