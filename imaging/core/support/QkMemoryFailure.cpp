/*
 * Tells whether the exception being handled came from a failed allocation by rethrowing it inside
 * a nested try. It also keeps a per-thread count of noted shortages, which TQkShortageWatch
 * compares with a snapshot taken when the watch is made.
 */
#include "imaging/core/support/QkMemoryFailure.h"

#include <new>

#include "platform/core/Exceptions.h"

namespace {

// thread_local, so a watch sees only notes made on its own thread.
thread_local uint64_t shortagesNoted = 0;

} // namespace

bool HandlingMemoryFailure()
{
    try {
        // With no exception being handled, a bare throw calls std::terminate.
        throw;
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const EOutOfMemory&) {
        return true;
    } catch (...) {
        return false;
    }
}

void RequireRoom(bool found)
{
    if (!found)
        throw EOutOfMemory(NoMemoryOrFileSpace);
}

void NoteMemoryFailure()
{
    if (HandlingMemoryFailure())
        NoteShortage();
}

void PassOnMemoryFailure()
{
    if (HandlingMemoryFailure())
        throw;
}

void NoteShortage() { ++shortagesNoted; }

TQkShortageWatch::TQkShortageWatch() : notesAtStart_(shortagesNoted) {}

bool TQkShortageWatch::Noted() const { return shortagesNoted != notesAtStart_; }
