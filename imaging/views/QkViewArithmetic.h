#pragma once
// Arithmetic shared by the views' coordinate code.

#include <cstdint>

#include "imaging/core/support/QkAxisScale.h"

// A zoom as the whole numbers of zoomed pixels that `Image` image pixels
// cover: the mapping between the two goes through ScaleAlongAxis, one exact
// rule in both directions, so that an image pixel taken to the screen and
// back is itself and a screen pixel taken there and back is the first of
// its run, at whole zooms and fractional ones alike. Both are positive.
struct TQkZoomRatio {
    int64_t Zoomed = 1;
    int64_t Image = 1;
    bool operator==(const TQkZoomRatio&) const = default;
};

// The ratio a zoom in percent stands for: the simplest fraction that is the
// zoom up to the last bits of a double (a fit zoom, width x 100 / image
// width, comes out as the fraction it was computed from). Neither term
// exceeds 2^30, so a position of 33 bits times either stays within 64 bits.
// A zoom that is no positive number gives 1:1.
TQkZoomRatio ExactZoomRatio(double zoom);

inline int64_t ZoomedToImage(int64_t zoomed, const TQkZoomRatio& ratio)
{
    return ScaleAlongAxis(zoomed, ratio.Zoomed, ratio.Image);
}

inline int64_t ImageToZoomed(int64_t image, const TQkZoomRatio& ratio)
{
    return ScaleAlongAxis(image, ratio.Image, ratio.Zoomed);
}

// The zoomed pixels `imageSize` image pixels take as the mapping draws
// them: enlarged, to the end of the last pixel's run; reduced, to the
// zoomed pixel the last one lands on, inclusive. The zoomed pixels it
// counts are those that show an image pixel.
inline int64_t ZoomedSize(int64_t imageSize, const TQkZoomRatio& ratio)
{
    if (imageSize <= 0)
        return 0;
    if (ratio.Zoomed >= ratio.Image)
        return ImageToZoomed(imageSize, ratio);
    return ImageToZoomed(imageSize - 1, ratio) + 1;
}
