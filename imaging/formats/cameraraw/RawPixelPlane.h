#pragma once
// The sensor's pixels as a decode holds them, four samples each, all 0
// until a loader writes them. The memory is taken a page at a time as it is
// written, so a file that announces more sensor than its data covers costs
// the rows its data really reaches.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/core/bitmap/QkPixelBlock.h"

using TRawPixel = std::array<uint16_t, 4>;

class TRawPixelPlane {
public:
    // `count` pixels of 0 in place of the plane's pixels; false (and no
    // pixels) when the memory cannot be had.
    bool Allocate(size_t count);
    void Free();

    std::span<TRawPixel> Pixels() { return {reinterpret_cast<TRawPixel*>(block_.Data()), count_}; }
    TRawPixel& operator[](size_t index) { return Pixels()[index]; }

private:
    TQkPixelBlock block_;
    size_t count_ = 0;
};
