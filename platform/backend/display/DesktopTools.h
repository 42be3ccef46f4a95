#pragma once
// What the display tests ask of the X display and its window manager: the
// windows a property of the root lists, and the command-line tools that drive
// the desktop (wmctrl, xdotool).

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

} // namespace desktop_tools
