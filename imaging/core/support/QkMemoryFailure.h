#pragma once
// Where a public call of the library ends, a failed allocation ends it as
// its other failures do, with a reason: what the allocation raised is caught
// there. That is the standard library's std::bad_alloc and the class
// library's EOutOfMemory, which the library's own buffers raise (libjpeg's
// allocator too, through the JPEG code, zlib's through the zlib glue, and
// the temporary files when their folder cannot take them); nothing else is
// caught.

#include <cstdint>

// What the library's temporary files raise, as EOutOfMemory, when their
// folder cannot take what they hold (full, read-only, over a quota or the
// process's file size limit): running out of temporary file space is
// running out of memory.
constexpr char NoTemporaryFileSpace[] = "There is not enough temporary file space";
// What a step raises, as EOutOfMemory, when a bitmap it needs finds neither.
constexpr char NoMemoryOrFileSpace[] = "There is not enough memory or temporary file space";

// Called in a handler: whether a failed allocation raised the exception
// handled.
bool HandlingMemoryFailure();

// Runs `work`; false when an allocation inside it failed. The work is
// called as it is given, so that no copy of it needs memory before the
// failures are caught.
template <typename Work>
bool FinishesWithinMemory(Work&& work)
{
    try {
        work();
    } catch (...) {
        if (!HandlingMemoryFailure())
            throw;
        return false;
    }
    return true;
}

// For code whose failures travel as exceptions (readers, writers, the
// rendering): raises what a failed allocation raises, with the reason
// NoMemoryOrFileSpace, when a step that answers whether it found room did
// not.
void RequireRoom(bool found);

// Called in a handler that takes every exception as damaged data: raises
// the exception handled again when a failed allocation raised it, so that
// the load or save it ends says why.
void PassOnMemoryFailure();
// Called in a handler that may let nothing through (a C library's
// callback): notes a shortage (below) when a failed allocation raised the
// exception handled, so that the load or save it ends says why.
void NoteMemoryFailure();

// A shortage that a call answers with false rather than an exception (a
// bitmap whose pixels find neither memory nor temporary file space) is
// noted for the thread, so that the load or save that made the call fails
// with the reason, whatever its reader or writer made of the false.
void NoteShortage();

// Whether the thread noted a shortage since the watch was made.
class TQkShortageWatch {
public:
    TQkShortageWatch();
    bool Noted() const;

private:
    uint64_t notesAtStart_;
};
