#pragma once
// What the display tests ask of the X display and its window manager: the
// value of a window's property, whether a window manager runs, and the
// command-line tools that drive the desktop (wmctrl, xdotool).

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Last: Xlib's macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace desktop_tools {

// The 32-bit values of a window's property of that type (none when unset).
inline std::vector<unsigned long> WindowProperty(Display* display, Window window, const char* name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        XFree(data);
    }
    return values;
}

// The windows a property of the root window lists (a window manager's
// client list, its check window).
inline std::vector<Window> RootWindowList(Display* display, const char* name)
{
    const std::vector<unsigned long> values = WindowProperty(display, DefaultRootWindow(display), name, XA_WINDOW);
    return {values.begin(), values.end()};
}

inline bool WindowManagerRunning(Display* display)
{
    return !RootWindowList(display, "_NET_SUPPORTING_WM_CHECK").empty();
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

} // namespace desktop_tools
