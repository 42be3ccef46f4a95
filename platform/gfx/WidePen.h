#pragma once
// The pixels a pen wider than one pixel covers along a polyline: a disc of
// the pen's width around every pixel of each segment's one-pixel line and
// around the last point, each pixel counted once.

#include "platform/gfx/Shapes.h"

#include <span>
#include <vector>

// The covered pixels inside `clip` as spans sorted by row and column, none
// overlapping or touching another.
std::vector<TSpan> WidePenSpans(std::span<const TPoint> points, int32_t width, const TRect& clip);
