#pragma once
// The blend of 24-bit colour rows by a weight per pixel, the inner loop of
// every translucent or alpha-carrying drawing: each channel moves from the
// destination toward the source by weight/256, rounding toward minus
// infinity, so that it never quite reaches the source.

#include <cstdint>

// `weights` holds one weight (0..255) per byte of the row: three per pixel.
void BlendBytesByWeights(uint8_t* destination, const uint8_t* source, const uint8_t* weights, int32_t bytes);
