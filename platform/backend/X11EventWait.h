#pragma once
// Waiting for the X server's next event or for a wake from another thread.
// SDL's own wait wakes through a second connection of its own, which ends the
// process from the waking thread when the server has gone, and keeps watching
// a broken connection, which is always ready to read, so that it spins; this
// one wakes through an event counter and stops watching the connection once
// it broke.

#include <cstdint>
#include <optional>

class TX11EventWait {
public:
    // Raises EInvalidOperation when the system has no event counter to spare.
    TX11EventWait();
    ~TX11EventWait();
    TX11EventWait(const TX11EventWait&) = delete;
    TX11EventWait& operator=(const TX11EventWait&) = delete;

    // Returns once an event of `display` (nullptr: none to watch) is ready,
    // `timeoutMs` passed (nothing: no limit) or Wake was called.
    void Wait(void* display, std::optional<int64_t> timeoutMs);
    // Any thread: ends the current or the next Wait.
    void Wake();

private:
    int wakeCounter_;
};
