#pragma once
// Walks the pixels of a one-pixel line for callers that draw each point
// themselves (dashed outlines whose pattern must not depend on pen styles).

#include <cstdint>
#include <functional>

// Calls `proc` for every point of the line from (x1, y1) to (x2, y2) in
// drawing order; the end point is left out, as a drawn line leaves it out.
void LineDDA(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const std::function<void(int32_t x, int32_t y)>& proc);
