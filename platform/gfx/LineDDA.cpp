/*
 * Hands each point LinePoints yields for the segment to the callback, one call per point.
 */
#include "platform/gfx/LineDDA.h"

#include "platform/gfx/Shapes.h"

void LineDDA(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const std::function<void(int32_t x, int32_t y)>& proc)
{
    for (const TPoint& p : LinePoints(x1, y1, x2, y2))
        proc(p.X, p.Y);
}
