// Waits until a window manager runs on the X display, as the program itself tells it (a client
// redirects the root window's map requests), for 60 s at most: a display test's desktop is ready
// then, whether its manager announces itself (openbox) or not (twm). Status 0 once it runs, 1
// when the time ran out or no display could be opened.
//   await_window_manager

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/backend/X11Desktop.h"

int main()
{
    const std::unique_ptr<TX11Desktop> desktop = TX11Desktop::Open();
    if (!desktop) {
        std::fputs("await_window_manager: no X display\n", stderr);
        return 1;
    }
    for (int tick = 0; tick < 1200; ++tick) {
        if (TX11Desktop::WindowManagerRunning(desktop->Display()))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fputs("await_window_manager: no window manager took the screen within 60 s\n", stderr);
    return 1;
}
