#include "imaging/views/QkViewArithmetic.h"

#include <cmath>

namespace {

constexpr int64_t RatioTermLimit = int64_t{1} << 30;
// Closer than this, relative to the zoom, a fraction is the zoom: a double
// computed as a quotient misses the fraction by a few units of its last bit.
constexpr double SameZoom = 1e-13;

} // namespace

// The convergents of the zoom's continued fraction, each the closest
// fraction of its size, until one is the zoom or the next would pass the
// limit.
TQkZoomRatio ExactZoomRatio(double zoom)
{
    const double value = zoom / 100;
    if (!(value > 0) || !std::isfinite(value))
        return {};
    int64_t zoomed = 1, image = 0;
    int64_t zoomedBefore = 0, imageBefore = 1;
    double rest = value;
    for (;;) {
        const double whole = std::floor(rest);
        if (whole > static_cast<double>(RatioTermLimit))
            break;
        const auto term = static_cast<int64_t>(whole);
        const int64_t nextZoomed = term * zoomed + zoomedBefore;
        const int64_t nextImage = term * image + imageBefore;
        if (nextZoomed > RatioTermLimit || nextImage > RatioTermLimit)
            break;
        zoomedBefore = zoomed;
        imageBefore = image;
        zoomed = nextZoomed;
        image = nextImage;
        const double fraction = rest - whole;
        if (std::abs(static_cast<double>(zoomed) / static_cast<double>(image) - value) <= value * SameZoom ||
            fraction <= 0)
            break;
        rest = 1 / fraction;
    }
    // Zooms beyond the limit's either way are held at it.
    if (image == 0)
        return {RatioTermLimit, 1};
    if (zoomed == 0)
        return {1, RatioTermLimit};
    return {zoomed, image};
}
