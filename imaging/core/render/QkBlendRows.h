#pragma once
// The blend of 24-bit colour pixels by a weight per pixel, the inner loop of
// every translucent or alpha-carrying drawing: each channel lies over the
// destination by BlendLevel, so that weight 255 gives the source exactly.

#include <cstdint>

#include "imaging/core/support/QkBlendLevel.h"

// Two levels of coverage that both weigh a pixel (its alpha and a whole
// picture's transparency, a layer's opacity, or a mask's level): their
// product, as every compositor takes it, rounded to the nearest level.
// Either one at 255 leaves the other as it is.
inline uint8_t AlphaProduct(uint8_t alpha, uint8_t coverage)
{
    const int32_t product = int32_t(alpha) * coverage + 128;
    return static_cast<uint8_t>((product + (product >> 8)) >> 8);
}

// Pixel i's weight is AlphaProduct(alpha[i], limit), or `limit`
// for every pixel without an alpha row; `limit` lies in 0..255.
void BlendRgbPixels(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint8_t limit, int32_t count);

// Where a row of alpha lets its picture through, found once for a picture
// drawn many times (a turned layer): alpha is 0 before Begin and from End
// on, and 255 from OpaqueBegin up to OpaqueEnd, the longest such run inside
// [Begin, End); other columns may hold any value. A clear row has Begin ==
// End.
struct TQkAlphaRun {
    int32_t Begin = 0;
    int32_t End = 0;
    int32_t OpaqueBegin = 0;
    int32_t OpaqueEnd = 0;
};

TQkAlphaRun FindAlphaRun(const uint8_t* alpha, int32_t count);

// BlendRgbPixels over a row whose alpha has `run`, in the columns of the
// pointers: the clear ends are left alone and the opaque run is blended
// without reading its alpha, to the same bytes.
void BlendRgbPixelsInRun(uint8_t* destination, const uint8_t* source, const uint8_t* alpha, uint8_t limit,
                         int32_t count, const TQkAlphaRun& run);
