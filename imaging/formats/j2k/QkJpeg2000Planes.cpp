/*
 * Lays OpenJPEG's decoded components over the image's pixel grid and reads their samples at their
 * own depth, 8 bits or 16 bits. J2kImageGrid picks the grid. Each TJ2kPlane builds tables that
 * give, for every pixel row and column, the component sample that covers it. Sample is then two
 * table lookups and one index into the component's data. Byte and Word scale that clamped sample.
 */
#include "imaging/formats/j2k/QkJpeg2000Planes.h"

#include <algorithm>

namespace {

// For each pixel along one axis (grid points start, start + 1, ... in
// units of `gridStep`), the component sample that covers it.
std::vector<uint32_t> SampleIndices(uint32_t gridStart, uint32_t pixels, uint32_t gridStep, uint32_t componentStart,
                                    uint32_t step, uint32_t samples)
{
    std::vector<uint32_t> indices(pixels);
    for (uint32_t i = 0; i < pixels; ++i) {
        // Example with grid step 1, component step 2 and component start 0: pixels 0, 1, 2, 3 map
        // to samples 0, 0, 1, 1. The clamp holds pixels before the component at sample 0 and
        // pixels past its edge at the last sample.
        const int64_t index = (int64_t(gridStart) + i) * gridStep / step - componentStart;
        indices[i] = uint32_t(std::clamp<int64_t>(index, 0, int64_t(samples) - 1));
    }
    return indices;
}

uint32_t CeilDivide(uint32_t value, uint32_t divisor) { return uint32_t((uint64_t(value) + divisor - 1) / divisor); }

} // namespace

TJ2kGrid J2kImageGrid(const opj_image_t& image)
{
    TJ2kGrid grid;
    const opj_image_comp_t* first = image.comps;
    // The grid takes the components' step only when every component shares it. Otherwise the steps
    // stay 1 and the grid is the reference grid.
    const bool alike = std::all_of(image.comps, image.comps + image.numcomps, [first](const opj_image_comp_t& c) {
        return c.dx == first->dx && c.dy == first->dy;
    });
    if (alike && first->dx > 0 && first->dy > 0) {
        grid.StepX = first->dx;
        grid.StepY = first->dy;
    }
    // Rounded up at both ends: x0 3, x1 10 and step 2 give X0 2 and a width of 5 - 2 = 3.
    grid.X0 = CeilDivide(image.x0, grid.StepX);
    grid.Y0 = CeilDivide(image.y0, grid.StepY);
    grid.Width = CeilDivide(image.x1, grid.StepX) - grid.X0;
    grid.Height = CeilDivide(image.y1, grid.StepY) - grid.Y0;
    return grid;
}

// Signed samples are moved up by half the range: at 8 bits, -128..127 becomes 0..255. The 64-bit
// shift keeps the largest value exact up to 31 bits.
TJ2kPlane::TJ2kPlane(const TJ2kGrid& grid, const opj_image_comp_t& component)
    : data_(component.data), width_(component.w), precision_(int32_t(component.prec)),
      offset_(component.sgnd ? int32_t(1u << (component.prec - 1)) : 0),
      largest_(int32_t((uint64_t(1) << component.prec) - 1)),
      rows_(SampleIndices(grid.Y0, grid.Height, grid.StepY, component.y0, component.dy, component.h)),
      columns_(SampleIndices(grid.X0, grid.Width, grid.StepX, component.x0, component.dx, component.w))
{}

int32_t TJ2kPlane::Sample(int32_t x, int32_t y) const
{
    const int64_t value = int64_t(data_[size_t(rows_[size_t(y)]) * width_ + columns_[size_t(x)]]) + offset_;
    return int32_t(std::clamp<int64_t>(value, 0, largest_));
}

uint8_t TJ2kPlane::Byte(int32_t x, int32_t y) const
{
    const int32_t value = Sample(x, y);
    // Below 8 bits the level is scaled and rounded: at 4 bits, 15 gives 255 and 7 gives (1785 + 7)
    // / 15 = 119.
    if (precision_ < 8)
        return SpreadToByte(value, largest_);
    // Deeper samples keep their top 8 bits: at 12 bits, 4095 >> 4 = 255.
    return uint8_t(value >> (precision_ - 8));
}

uint16_t TJ2kPlane::Word(int32_t x, int32_t y) const
{
    // Scaled to full range, so the largest value at any depth gives 65535.
    return uint16_t(uint64_t(Sample(x, y)) * 65535 / uint64_t(largest_));
}
