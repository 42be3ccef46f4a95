#pragma once
// The one rule by which a translucent pixel lies over another, shared by
// every compositing loop of the library (layers, flattening, alpha merged
// onto a background, pixels copied through a soft selection).

#include <cstdint>

// A level moved from `under` toward `over` by weight/255, rounded to the
// nearest level: weight 255 gives `over` exactly and 0 leaves `under` as it
// is. The sum stays within 16 bits, and (s + (s >> 8)) >> 8 of s + 128 is
// the rounded quotient by 255 for every such sum.
inline uint8_t BlendLevel(uint8_t under, uint8_t over, uint8_t weight)
{
    const uint32_t sum = uint32_t(over) * weight + uint32_t(under) * (255U - weight) + 128U;
    return static_cast<uint8_t>((sum + (sum >> 8)) >> 8);
}
