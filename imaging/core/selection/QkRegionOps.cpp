/*
 * Clips the requested rectangle to the image as a half-open area and then rewrites it row by row
 * through ForEachRow. ForEachRow holds read-write access to the bitmap for the whole loop and
 * reports progress after each row. Gray conversion works only on 24-bit RGB. The fill writes
 * 1-bit, 8-bit gray and 24-bit rows directly and leaves every other format to the bitmap's
 * FillRect, which reports no progress.
 */
#include "imaging/core/selection/QkRegionOps.h"

#include "imaging/core/support/QkProgressReporter.h"

#include <algorithm>

namespace {

struct TClippedArea {
    int32_t Left;
    int32_t Top;
    int32_t Right; // exclusive
    int32_t Bottom; // exclusive
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

TClippedArea Limited(TQkBitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Zero limits only the near edges and the image size only the far ones, so a rectangle lying
    // wholly outside comes out with Right <= Left or Bottom <= Top, which Empty catches.
    return {std::max(x1, 0), std::max(y1, 0), std::min(x2, bitmap.GetWidth()), std::min(y2, bitmap.GetHeight())};
}

// Calls work(row) for each row of the region, reporting progress after it.
template <class Work>
void ForEachRow(TQkBitmap& bitmap, const TClippedArea& region, TObject* sender, const TQkProgressEvent& onProgress,
                Work work)
{
    const TQkAccessGuard access(bitmap, qkaRead | qkaWrite);
    TQkProgressReporter progress(sender, &onProgress);
    const int32_t rows = region.Bottom - region.Top;
    for (int32_t y = region.Top; y < region.Bottom; ++y) {
        work(bitmap.GetScanline(y));
        // Dividing by rows + 0.5 keeps every reported percentage below 100: for 4 rows the reports
        // are about 22, 44, 67 and 89.
        progress.Report((y - region.Top + 1) * 100 / (rows + 0.5));
    }
}

} // namespace

void ConvertRegionToGray(TQkBitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TObject* sender,
                         const TQkProgressEvent& onProgress)
{
    const TClippedArea region = Limited(bitmap, x1, y1, x2, y2);
    if (bitmap.GetPixelFormat() != qk24RGB || region.Empty())
        return;
    ForEachRow(bitmap, region, sender, onProgress, [&](uint8_t* row) {
        for (int32_t x = region.Left; x < region.Right; ++x) {
            // Three bytes per pixel, so pixel x starts at byte 3x of the scanline.
            uint8_t* pixel = row + 3 * x;
            const uint8_t gray = RGBPixelToGray({pixel[0], pixel[1], pixel[2]});
            pixel[0] = pixel[1] = pixel[2] = gray;
        }
    });
}

void FillRegion(TQkBitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, TObject* sender,
                const TQkProgressEvent& onProgress)
{
    const TClippedArea region = Limited(bitmap, x1, y1, x2, y2);
    if (region.Empty())
        return;
    const TRGBPixel pixel = PackedToRGBPixel(colour);
    // The bitmap's own fill value for the colour: the 1-bit case tests it against zero, the 8-bit
    // case narrows it to a gray level, and the default case hands it to FillRect as it is.
    const double value = bitmap.ColorFillValue(RGBPixelToColor(pixel));
    switch (bitmap.GetPixelFormat()) {
    case qk1g:
        ForEachRow(bitmap, region, sender, onProgress, [&](uint8_t* row) {
            for (int32_t x = region.Left; x < region.Right; ++x)
                SetBit(row, x, value != 0);
        });
        break;
    case qk8g: {
        const auto gray = static_cast<uint8_t>(value);
        ForEachRow(bitmap, region, sender, onProgress,
                   [&](uint8_t* row) { std::fill(row + region.Left, row + region.Right, gray); });
        break;
    }
    case qk24RGB:
        ForEachRow(bitmap, region, sender, onProgress, [&](uint8_t* row) {
            for (int32_t x = region.Left; x < region.Right; ++x) {
                // The 24-bit fill stores blue, green, red in byte order, although the packed
                // colour holds red in its highest byte.
                row[3 * x] = pixel.b;
                row[3 * x + 1] = pixel.g;
                row[3 * x + 2] = pixel.r;
            }
        });
        break;
    // FillRect takes inclusive corners, hence one is taken off the exclusive Right and Bottom.
    default: bitmap.FillRect(region.Left, region.Top, region.Right - 1, region.Bottom - 1, value); break;
    }
}
