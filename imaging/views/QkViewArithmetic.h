#pragma once
// Arithmetic shared by the views' coordinate code.

#include <cmath>
#include <cstdint>

#include "imaging/core/support/QkAxisScale.h"
#include "platform/core/Types.h"

// ScaleAlongAxis for a zoom in percent, `from` percent over `to` percent:
// the product is exact and the one division rounds correctly, so a whole
// quotient comes out whole.
inline int64_t ScaleAlongZoom(int64_t position, double from, double to)
{
    const double exact = static_cast<double>(position) * to / from;
    return Trunc(to <= from ? std::floor(exact) : std::ceil(exact));
}
