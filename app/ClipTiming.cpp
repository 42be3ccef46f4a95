/*
 * Computes where a clip's conversion enters the input, shifted for negative first time stamps.
 */
#include "app/ClipTiming.h"

int64_t SeekOffset(int64_t firstPTS, int64_t clipStart, int64_t videoDelay)
{
    if (clipStart == UnsetStart)
        return 0;
    if (firstPTS != UnsetStart && firstPTS < 0)
        return clipStart - firstPTS + videoDelay;
    return clipStart + videoDelay;
}
