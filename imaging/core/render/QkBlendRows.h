#pragma once
// The blend of 24-bit colour pixels by a weight per pixel, the inner loop of
// every translucent or alpha-carrying drawing: each channel moves from the
// destination toward the source by weight/256, rounding toward minus
// infinity, so that it never quite reaches the source.

#include <cstdint>

// Pixel i's weight is min(alpha[i], limit), or `limit` for every pixel
// without an alpha row; `limit` lies in 0..255.
void BlendRgbPixels(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint8_t limit, int32_t count);
