#pragma once
// The built converter program on the X display, driven as a user drives it:
// the program is started as a process of its own, its windows are found as
// the window manager lists them (as the X server stacks them when none
// runs), the mouse and the keys are real X input through xdotool, and the
// screen is kept as screenshots.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controls/png/pngimage.h"
#include "platform/backend/X11Desktop.h"
#include "platform/gfx/Canvas.h"

// Last: Xlib's macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/backend/display/DesktopTools.h"

namespace desktop_driver {

using namespace desktop_tools;

// Seconds a window, a file or the program may take, however slow the machine.
constexpr int WaitSeconds = 120;

// Polls `done` every tenth of a second until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, int seconds = WaitSeconds)
{
    for (int tick = 0; tick < seconds * 10; ++tick) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

class TDesktopDriver {
public:
    TDesktopDriver() : desktop_(TX11Desktop::Open())
    {
        // Opening it installs an X error handler that ignores windows already gone.
        if (desktop_)
            display_ = static_cast<Display*>(desktop_->Display());
    }
    ~TDesktopDriver() { Stop(); }

    bool Ready() const { return display_ != nullptr; }
    Display* XDisplay() const { return display_; }
    TX11Desktop& X11() const { return *desktop_; }
    bool WindowManagerRunning() const { return TX11Desktop::WindowManagerRunning(display_); }

    // Starts the program with `environment` added to this process's own, and the signals the
    // tests send at their default action, as from a terminal, whatever this process ignores.
    void Start(const std::string& program, const std::vector<std::string>& environment)
    {
        std::vector<std::string> variables(environment);
        for (char** variable = environ; *variable; ++variable)
            variables.emplace_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        for (int signal : {SIGHUP, SIGINT, SIGTERM})
            sigaddset(&signals, signal);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        const int spawned = posix_spawn(&child_, path.c_str(), nullptr, &attributes, argv, envp.data());
        posix_spawnattr_destroy(&attributes);
        ASSERT_EQ(spawned, 0);
    }
    bool Running() { return child_ > 0 && waitpid(child_, &status_, WNOHANG) == 0; }
    pid_t Pid() const { return child_; }
    // The program's exit status once it ended by itself within the time
    // given; nothing when it still runs or was killed.
    std::optional<int> ExitStatus()
    {
        if (!WaitUntil([this] { return !Running(); }))
            return std::nullopt;
        const int status = status_;
        child_ = 0;
        if (!WIFEXITED(status))
            return std::nullopt;
        return WEXITSTATUS(status);
    }
    void Stop()
    {
        if (child_ <= 0)
            return;
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        child_ = 0;
    }

    // The program's windows that show, bottom of the stack first: the window
    // manager's client list, or the X server's stacking where no manager
    // lists its clients (none runs, or twm, which frames them).
    std::vector<Window> Windows() const
    {
        std::vector<Window> stack = RootWindowList(display_, "_NET_CLIENT_LIST_STACKING");
        if (!ManagerTakesRequests(display_)) {
            stack.clear();
            for (Window window : Children(DefaultRootWindow(display_)))
                if (const Window own = ProgramWindowIn(window))
                    stack.push_back(own);
        }
        std::vector<Window> windows;
        for (Window window : stack)
            if (IsProgramWindow(window) && Viewable(window))
                windows.push_back(window);
        return windows;
    }
    // The program's window of that client size, 0 when none shows.
    Window WindowOfSize(int32_t width, int32_t height) const
    {
        for (Window window : Windows())
            if (Bounds(window).Width() == width && Bounds(window).Height() == height)
                return window;
        return 0;
    }
    // The topmost window of the program that belongs to `owner`.
    Window OwnedBy(Window owner) const
    {
        const std::vector<Window> windows = Windows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (TransientFor(*it) == owner)
                return *it;
        return 0;
    }
    Window Topmost() const
    {
        const std::vector<Window> windows = Windows();
        return windows.empty() ? 0 : windows.back();
    }
    bool HasFocus(Window window) const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus == window;
    }
    // Whether the window shows, or the frame a window manager put around it
    // still does: the manager takes the frame away only a moment after the
    // program hid the window, and until then what the window showed may stay
    // on the screen, over the windows beneath.
    bool Shows(Window window) const
    {
        const std::vector<Window> windows = Windows();
        if (std::find(windows.begin(), windows.end(), window) != windows.end())
            return true;
        const Window frame = TX11Desktop::RootChildOf(display_, window);
        return frame != window && Viewable(frame);
    }

    // The window's client area on the screen.
    TRect Bounds(Window window) const
    {
        XWindowAttributes attributes;
        int left = 0;
        int top = 0;
        Window unused = 0;
        if (!XGetWindowAttributes(display_, window, &attributes) ||
            !XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &left, &top, &unused))
            return {};
        return ::Bounds(left, top, attributes.width, attributes.height);
    }
    // Whether the whole window lies on the screen, where its pixels can be read: a window
    // manager may show a window before it has moved it to its place.
    bool OnScreen(Window window) const
    {
        const TRect bounds = Bounds(window);
        return !IsRectEmpty(bounds) && bounds.Left >= 0 && bounds.Top >= 0 &&
            bounds.Right <= DisplayWidth(display_, DefaultScreen(display_)) &&
            bounds.Bottom <= DisplayHeight(display_, DefaultScreen(display_));
    }
    Window TransientFor(Window window) const
    {
        Window owner = 0;
        return XGetTransientForHint(display_, window, &owner) ? owner : 0;
    }
    bool HasState(Window window, const char* state) const
    {
        const std::vector<unsigned long> states = Property(window, "_NET_WM_STATE", XA_ATOM);
        const Atom wanted = XInternAtom(display_, state, False);
        return std::find(states.begin(), states.end(), wanted) != states.end();
    }
    // The width and height of the first icon of _NET_WM_ICON, 0 x 0 for none.
    TSize IconSize(Window window) const
    {
        const std::vector<unsigned long> icon = Property(window, "_NET_WM_ICON", XA_CARDINAL);
        return icon.size() < 2 ? TSize{0, 0} : TSize{static_cast<int32_t>(icon[0]), static_cast<int32_t>(icon[1])};
    }

    // Real input at a point of a window's client area.
    void Click(Window window, TPoint client) const
    {
        const TRect bounds = Bounds(window);
        // No --sync: it waits for the pointer to move, and when it already rests on the spot (the
        // same button clicked twice) that wait lasted seconds. The server keeps the move before
        // the click anyway.
        RunTool({"xdotool", "mousemove", std::to_string(bounds.Left + client.X), std::to_string(bounds.Top + client.Y),
                 "click", "1"});
    }
    // The pointer moved to a point of a window's client area.
    void MoveTo(Window window, TPoint client) const
    {
        const TRect bounds = Bounds(window);
        RunTool(
            {"xdotool", "mousemove", std::to_string(bounds.Left + client.X), std::to_string(bounds.Top + client.Y)});
    }
    // A click during which another program destroys `destroyed`: the press,
    // the destroys and the release reach the server in that order, so the
    // program learns of the destroys before it acts on the click. The tool's
    // exit status.
    int ClickAroundDestroys(Window window, TPoint client, const std::vector<Window>& destroyed) const
    {
        const TRect bounds = Bounds(window);
        std::vector<std::string> command = {
            "xdotool",   "mousemove", std::to_string(bounds.Left + client.X), std::to_string(bounds.Top + client.Y),
            "mousedown", "1"};
        AppendDestroys(command, destroyed);
        command.insert(command.end(), {"mouseup", "1"});
        return RunTool(command);
    }
    // Another program destroys the windows in one burst, as task switchers and scripts do. The
    // tool's exit status.
    static int Destroy(const std::vector<Window>& destroyed)
    {
        std::vector<std::string> command = {"xdotool"};
        AppendDestroys(command, destroyed);
        return RunTool(command);
    }
    void Type(const std::string& text) const { RunTool({"xdotool", "type", "--delay", "20", text}); }
    void Key(const std::string& key) const { RunTool({"xdotool", "key", key}); }

    // The pixels of a rectangle of a window's client area as shown now, to
    // tell when they change.
    std::string Pixels(Window window, const TRect& client) const
    {
        XSync(display_, False);
        const TRect bounds = Bounds(window);
        std::unique_ptr<TBitmap> screen = desktop_->CaptureScreen();
        std::string pixels;
        for (int32_t y = client.Top; y < client.Bottom; ++y) {
            const uint8_t* row = screen->ScanLine(bounds.Top + y) + 4 * (bounds.Left + client.Left);
            pixels.append(reinterpret_cast<const char*>(row), static_cast<size_t>(4 * client.Width()));
        }
        return pixels;
    }

    // The whole screen, as the user sees it, into gallery-<name>.png.
    void Screenshot(const std::string& folder, const std::string& name) const
    {
        XSync(display_, False);
        std::unique_ptr<TBitmap> screen = desktop_->CaptureScreen();
        TBitmap shot(screen->Width(), screen->Height());
        shot.Canvas()->CopyRect(Rect(0, 0, screen->Width(), screen->Height()), screen->Canvas(),
                                Rect(0, 0, screen->Width(), screen->Height()));
        TPNGObject png;
        png.AssignBitmap(shot, false, clNone);
        png.SaveToFile(folder + "/gallery-" + name + ".png");
    }

private:
    static void AppendDestroys(std::vector<std::string>& command, const std::vector<Window>& destroyed)
    {
        for (const Window gone : destroyed)
            command.insert(command.end(), {"windowclose", std::to_string(gone)});
    }
    std::vector<unsigned long> Property(Window window, const char* name, Atom type) const
    {
        return TX11Desktop::WindowProperty(display_, window, name, type);
    }
    std::vector<Window> Children(Window window) const
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> list;
        if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
            list.assign(children, children + count);
            XFree(children);
        }
        return list;
    }
    bool IsProgramWindow(Window window) const
    {
        return Cardinal(window, "_NET_WM_PID") == static_cast<unsigned long>(child_);
    }
    // `window` itself when it is the program's, else the program's window a
    // window manager's frame holds; 0 for none.
    Window ProgramWindowIn(Window window) const
    {
        if (IsProgramWindow(window))
            return window;
        for (const Window inside : Children(window))
            if (const Window own = ProgramWindowIn(inside))
                return own;
        return 0;
    }
    unsigned long Cardinal(Window window, const char* name) const
    {
        const std::vector<unsigned long> values = Property(window, name, XA_CARDINAL);
        return values.empty() ? 0 : values[0];
    }
    bool Viewable(Window window) const
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
    }

    std::unique_ptr<TX11Desktop> desktop_;
    Display* display_ = nullptr;
    pid_t child_ = 0;
    int status_ = 0;
};

} // namespace desktop_driver
