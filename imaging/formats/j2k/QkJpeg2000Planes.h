#pragma once
// One decoded component laid over the image's pixel grid: components
// subsampled more than the grid repeat their samples, and pixels past a
// component's edge take its last sample. Signed samples are moved into the
// unsigned range and every sample is clamped to the component's depth.

#include <openjpeg.h>

#include <cstdint>
#include <vector>

// The image's pixels on the reference grid: every point of it, or every
// Step-th when all components are subsampled alike, the image then having
// the components' size (as OpenJPEG's own tools show it).
struct TJ2kGrid {
    uint32_t X0 = 0;
    uint32_t Y0 = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t StepX = 1;
    uint32_t StepY = 1;
};
TJ2kGrid J2kImageGrid(const opj_image_t& image);

class TJ2kPlane {
public:
    TJ2kPlane(const TJ2kGrid& grid, const opj_image_comp_t& component);

    int32_t Precision() const { return precision_; }
    // The sample as stored (unsigned, clamped).
    int32_t Sample(int32_t x, int32_t y) const;
    // Depths below 8 bits scaled to full range, deeper ones cut to their
    // top 8 bits.
    uint8_t Byte(int32_t x, int32_t y) const;
    // Depths up to 16 bits scaled to the whole 16-bit range.
    uint16_t Word(int32_t x, int32_t y) const;

private:
    const OPJ_INT32* data_;
    uint32_t width_;
    int32_t precision_;
    int32_t offset_;
    int32_t largest_;
    std::vector<uint32_t> rows_;
    std::vector<uint32_t> columns_;
};

// A sample of a depth below 8 bits, whose largest value is `largest`, as
// the nearest of 256 levels.
inline uint8_t SpreadToByte(int64_t value, int64_t largest) { return uint8_t((value * 255 + largest / 2) / largest); }

// Depths OpenJPEG may hand over that the planes can hold.
inline bool IsPlaneUsable(const opj_image_comp_t& component)
{
    return component.data && component.w > 0 && component.h > 0 && component.dx > 0 && component.dy > 0 &&
        component.prec >= 1 && component.prec <= 31;
}
