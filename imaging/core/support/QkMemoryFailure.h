#pragma once
// Where a public call of the library ends, a failed allocation ends it as
// its other failures do, with a reason: what the allocation raised is caught
// there. That is the standard library's std::bad_alloc and the class
// library's EOutOfMemory, which the library's own buffers raise (libjpeg's
// allocator too, through the JPEG code); nothing else is caught.

#include <functional>

// Runs `work`; false when an allocation inside it failed.
bool FinishesWithinMemory(const std::function<void()>& work);

// Called in a handler that takes every exception as damaged data: raises
// the exception handled again when a failed allocation raised it, so that
// the load or save it ends says why.
void PassOnMemoryFailure();
