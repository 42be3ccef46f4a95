/*
 * Maps between ramp indices and 8-bit gray levels by rounded integer division done in 64 bits.
 */
#include "imaging/core/colour/QkGrayRamp.h"

uint8_t GrayRampLevel(uint32_t index, uint32_t levels)
{
    if (levels < 2)
        return 0;
    const uint64_t steps = levels - 1;
    // With 4 levels, steps is 3 and index 1 gives (255 + 1) / 3 = 85.
    return static_cast<uint8_t>((uint64_t(index) * 255 + steps / 2) / steps);
}

uint32_t GrayRampIndex(uint8_t level, uint32_t levels)
{
    if (levels < 2)
        return 0;
    const uint64_t steps = levels - 1;
    return static_cast<uint32_t>((uint64_t(level) * steps + 127) / 255);
}
