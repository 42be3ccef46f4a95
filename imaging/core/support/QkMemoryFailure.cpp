#include "imaging/core/support/QkMemoryFailure.h"

#include <new>

#include "platform/core/Exceptions.h"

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
