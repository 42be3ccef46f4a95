#pragma once
// A ramp of n grays from black to white: the levels a gray sample of fewer
// than 8 bits stands for, and the palette the writers give a gray image.
// Level i is 255 x i / (n - 1), rounded, so that 2, 4 and 16 levels hold
// white as their last entry.

#include <cstdint>

// Entry `index` of a ramp of `levels` grays; 0 for a ramp of one level.
uint8_t GrayRampLevel(uint32_t index, uint32_t levels);
// The entry of a ramp of `levels` grays nearest to `level`.
uint32_t GrayRampIndex(uint8_t level, uint32_t levels);
