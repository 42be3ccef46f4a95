/*
 * Blocks on an event counter and, while the X connection holds, on its socket, so an X event, the
 * timeout or Wake from any thread ends the wait; Wait empties the counter, so several Wakes before
 * it end just one wait.
 */
#include "platform/backend/X11EventWait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/backend/X11Desktop.h"
#include "platform/backend/X11Display.h"
#include "platform/core/Exceptions.h"

TX11EventWait::TX11EventWait() : wakeCounter_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (wakeCounter_ < 0)
        throw CreateFmt<EInvalidOperation>("Cannot make an event counter: %s", std::strerror(errno));
}

TX11EventWait::~TX11EventWait() { close(wakeCounter_); }

void TX11EventWait::Wait(void* display, std::optional<int64_t> timeoutMs)
{
    // A descriptor of -1 is skipped by poll, so a lost or absent display watches the counter
    // alone.
    std::array<pollfd, 2> watched{{{wakeCounter_, POLLIN, 0}, {-1, POLLIN, 0}}};
    if (display && !TX11Desktop::DisplayLost()) {
        // Events already read off the connection, while a reply was awaited, leave nothing to read.
        if (XEventsQueued(Dpy(display), QueuedAfterFlush) > 0 || TX11Desktop::DisplayLost())
            return;
        watched[1].fd = ConnectionNumber(Dpy(display));
    }
    // Clamped to 0 through 2^30 ms to fit poll's int; none gives -1, no limit.
    const int timeout = timeoutMs ? static_cast<int>(std::clamp<int64_t>(*timeoutMs, 0, 1 << 30)) : -1;
    if (poll(watched.data(), watched.size(), timeout) > 0 && (watched[0].revents & POLLIN)) {
        uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t got = read(wakeCounter_, &wakes, sizeof wakes);
    }
}

void TX11EventWait::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(wakeCounter_, &one, sizeof one);
}
