#pragma once
// Whole-number arithmetic across a scale: the one mapping between two axes
// of different sizes that everything drawn or picked across it shares.

#include <algorithm>
#include <cstdint>

// A rounded or truncated result narrowed to 32 bits, saturating instead of
// wrapping (the rounding helpers answer INT64_MIN for NaN).
inline int32_t SaturateToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// One axis shown over another of another size, `from` units over `to`
// units (a zoomed image over its pixels, a layer's bitmap over its displayed
// size, a destination rectangle over its source). Each unit of the coarser
// side covers a run of units of the finer. Towards the coarser side a
// position maps to the unit that covers it; towards the finer side, to the
// first unit of the run. A unit mapped there and back is itself again, every
// mouse point lands on the pixel drawn under it, and equal sizes map every
// position to itself. Both sizes are positive.
inline int64_t ScaleAlongAxis(int64_t position, int64_t from, int64_t to)
{
    const int64_t product = position * to;
    int64_t quotient = product / from;
    const bool inexact = quotient * from != product;
    if (to <= from) {
        if (inexact && product < 0)
            --quotient;
    } else if (inexact && product > 0) {
        ++quotient;
    }
    return quotient;
}
