#pragma once
// What the display tests ask of the X display and its window manager: the
// windows a property of the root lists, and the command-line tools that drive
// the desktop (wmctrl, xdotool).

#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/backend/X11Desktop.h"

// Last: Xlib's macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace desktop_tools {

// The windows a property of the root window lists (a window manager's
// client list, its check window).
inline std::vector<Window> RootWindowList(Display* display, const char* name)
{
    const std::vector<unsigned long> values =
        TX11Desktop::WindowProperty(display, DefaultRootWindow(display), name, XA_WINDOW);
    return {values.begin(), values.end()};
}

// Runs a command-line tool to its end; its exit status.
inline int RunTool(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the window manager takes the desktop's requests (EWMH) that wmctrl
// sends and lists its clients: openbox does, twm knows none.
inline bool ManagerTakesRequests(Display* display) { return TX11Desktop::WindowManagerHandsOnKeyboard(display); }

// Whether a window manager has taken `window` in: every one marks the windows
// it manages with their state (WM_STATE).
inline bool Managed(Display* display, Window window)
{
    const Atom state = XInternAtom(display, "WM_STATE", False);
    return !TX11Desktop::WindowProperty(display, window, "WM_STATE", state).empty();
}

// The window manager's close: wmctrl -c, as Alt+F4 or the task bar's close;
// where the manager takes no such request, the WM_DELETE_WINDOW message it
// sends the window, as twm's f.delete does. The exit status of the tool, 0 for
// the message.
inline int CloseByWindowManager(Display* display, Window window)
{
    if (ManagerTakesRequests(display)) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window);
        return RunTool({"wmctrl", "-i", "-c", id});
    }
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &message);
    XSync(display, False);
    return 0;
}

} // namespace desktop_tools
