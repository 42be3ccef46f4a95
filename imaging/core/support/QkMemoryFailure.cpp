#include "imaging/core/support/QkMemoryFailure.h"

#include <new>

#include "platform/core/Exceptions.h"

namespace {

thread_local uint64_t shortagesNoted = 0;

} // namespace

bool FinishesWithinMemory(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const EOutOfMemory&) {
        return false;
    }
    return true;
}

void RequireRoom(bool found)
{
    if (!found)
        throw EOutOfMemory(NoMemoryOrFileSpace);
}

void NoteMemoryFailure()
{
    try {
        PassOnMemoryFailure();
    } catch (...) {
        NoteShortage();
    }
}

void PassOnMemoryFailure()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const EOutOfMemory&) {
        throw;
    } catch (...) {}
}

void NoteShortage() { ++shortagesNoted; }

TQkShortageWatch::TQkShortageWatch() : notesAtStart_(shortagesNoted) {}

bool TQkShortageWatch::Noted() const { return shortagesNoted != notesAtStart_; }
