// Drawing the selection on a canvas.

#include "imaging/core/selection/QkMask.h"

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkBlendLevel.h"

#include "platform/gfx/Canvas.h"

#include <algorithm>

namespace {

// Only the even squares of the checkerboard take this gray; the odd ones keep the image.
constexpr TRGBPixel CheckerGray{97, 97, 97};

// The first of `count` screen positions whose plane coordinate (rising
// with the position) reaches `target`; `count` when none does.
template <typename TPlaneOf>
int32_t FirstReaching(int32_t count, int64_t target, TPlaneOf planeOf)
{
    // A binary search, so the plane coordinates must not fall as the position rises. For columns
    // {0, 0, 1, 1, 2} it returns 2 for target 1, and 5 for target 3.
    int32_t low = 0;
    int32_t high = count;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (planeOf(middle) >= target)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Calls `visit(pixel, column, row)` for the screen columns and rows of
// `screen` (inclusive) of an area shown at `position` in a qk24RGB view
// bitmap, leaving out those beyond the bitmap.
template <typename TVisit>
void ForEachViewPixel(TQkBitmap& view, TPoint position, const TRect& screen, TVisit visit)
{
    // Clips the screen area to the bitmap. With position.Y = -3 the first row is 3, which lands on
    // bitmap row 0. The ends are worked in 64 bits so that adding 1 or subtracting the position
    // cannot overflow.
    const int32_t firstRow = std::max(screen.Top, -position.Y);
    const int32_t endRow =
        static_cast<int32_t>(std::min<int64_t>(int64_t{screen.Bottom} + 1, int64_t{view.GetHeight()} - position.Y));
    const int32_t firstColumn = std::max(screen.Left, -position.X);
    const int32_t endColumn =
        static_cast<int32_t>(std::min<int64_t>(int64_t{screen.Right} + 1, int64_t{view.GetWidth()} - position.X));
    for (int32_t row = firstRow; row < endRow; ++row) {
        auto* pixels = reinterpret_cast<TRGBPixel*>(view.GetScanline(position.Y + row));
        for (int32_t column = firstColumn; pixels && column < endColumn; ++column)
            visit(pixels[position.X + column], column, row);
    }
}

} // namespace

// Rebuilds the sampled copy only when the sampling, the box or the plane version has changed. Any
// writable GetScanline raises the version, so a write through a row always forces a fresh sample.
// samplesTaken_ grows only on a rebuild.
const TQkMask::TScaledPlane& TQkMask::ScaledPlane(const TQkMaskSampling& sampling)
{
    const TRect box = Rect(FLeft, FTop, FRight, FBottom);
    TScaledPlane& scaled = FScaled;
    if (scaled.Sampling == sampling && scaled.Box == box && scaled.PlaneVersion == FPlaneVersion)
        return scaled;
    scaled.Sampling = sampling;
    scaled.Box = box;
    scaled.PlaneVersion = FPlaneVersion;
    SampleScaledPlane(scaled);
    samplesTaken_ += scaled.Values.size();
    return scaled;
}

void TQkMask::SampleScaledPlane(TScaledPlane& scaled) const
{
    const auto planeX = [&](int32_t column) { return scaled.PlaneX(column); };
    const auto planeY = [&](int32_t row) { return scaled.PlaneY(row); };
    const int32_t width = scaled.Sampling.Width();
    const int32_t height = scaled.Sampling.Height();
    // The screen columns whose plane column lies in FLeft..FRight. For columns {0, 0, 1, 1, 2, 2}
    // and a box of 1..1, that is 2 through 4 - 1 = 3. A box off screen leaves first > last, so
    // there is no area.
    scaled.FirstColumn = FirstReaching(width, FLeft, planeX);
    scaled.LastColumn = FirstReaching(width, int64_t{FRight} + 1, planeX) - 1;
    scaled.FirstRow = FirstReaching(height, FTop, planeY);
    scaled.LastRow = FirstReaching(height, int64_t{FBottom} + 1, planeY) - 1;
    scaled.Values.clear();
    if (!scaled.HasArea())
        return;
    scaled.Values.reserve(static_cast<size_t>(scaled.LastColumn - scaled.FirstColumn + 1) *
                          static_cast<size_t>(scaled.LastRow - scaled.FirstRow + 1));
    for (int32_t row = scaled.FirstRow; row <= scaled.LastRow; ++row) {
        // Sampled plane coordinates may lie outside the plane, where GetPixel reads 0.
        const int32_t y = scaled.PlaneY(row);
        for (int32_t column = scaled.FirstColumn; column <= scaled.LastColumn; ++column)
            scaled.Values.push_back(GetPixel(scaled.PlaneX(column), y) != 0 ? 1 : 0);
    }
}

// The box's edge columns and rows are outline where the selection ends
// inside the view, not where it only leaves the view; everywhere else a
// selected pixel beside an unselected one is.
bool TQkMask::IsOutlinePixel(const TScaledPlane& scaled, int32_t column, int32_t row) const
{
    // Visible is right and bottom exclusive. Each edge test decides the pixel on its own, without
    // looking at neighbours; the caller has already checked that the pixel is set.
    const TRect visible = scaled.Visible();
    if (column == scaled.FirstColumn)
        return FLeft >= visible.Left;
    if (column == scaled.LastColumn)
        return FRight < visible.Right || visible.Right >= FWidth;
    if (row == scaled.FirstRow)
        return FTop >= visible.Top;
    if (row == scaled.LastRow)
        return FBottom < visible.Bottom || visible.Bottom >= FHeight;
    // All eight neighbours are checked, diagonals included. A neighbour outside the sampled area
    // counts as unselected.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (!scaled.IsSet(column + dx, row + dy))
                return true;
    return false;
}

// Down a column (outline above or below, none beside) the dashes follow the
// rows, elsewhere the columns: a pattern of x + y alone would be solid along
// every line rising at 45 degrees, and one of x alone along a column.
bool TQkMask::OutlineRunsDown(const TScaledPlane& scaled, int32_t column, int32_t row) const
{
    // A neighbour counts only if it lies inside the sampled area, is set and is itself outline.
    const auto outline = [&](int32_t c, int32_t r) {
        return c >= scaled.FirstColumn && c <= scaled.LastColumn && r >= scaled.FirstRow && r <= scaled.LastRow &&
            scaled.IsSet(c, r) && IsOutlinePixel(scaled, c, r);
    };
    return !outline(column - 1, row) && !outline(column + 1, row) &&
        (outline(column, row - 1) || outline(column, row + 1));
}

void TQkMask::DrawOutline(TCanvas& canvas, TPoint origin, TRect* outline, TColor first, TColor second,
                          const TQkMaskSampling& sampling, int32_t phase)
{
    if (sampling.Width() < 1 || sampling.Height() < 1 || IsEmpty())
        return;
    const TScaledPlane& scaled = ScaledPlane(sampling);
    if (!scaled.HasArea())
        return;
    if (outline)
        *outline = Rect(origin.X + scaled.FirstColumn, origin.Y + scaled.FirstRow, origin.X + scaled.LastColumn + 1,
                        origin.Y + scaled.LastRow + 1);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetMode(pmCopy);
    for (int32_t row = scaled.FirstRow; row <= scaled.LastRow; ++row) {
        for (int32_t column = scaled.FirstColumn; column <= scaled.LastColumn; ++column) {
            if (!scaled.IsSet(column, row) || !IsOutlinePixel(scaled, column, row))
                continue;
            const int32_t x = origin.X + column;
            const int32_t y = origin.Y + row;
            // With phase 0 and a run along x, x from 0 to 3 gives `second` and 4 to 7 gives
            // `first`. Adding 4 to the phase flips bit 2, which swaps the two colours.
            const int32_t along = OutlineRunsDown(scaled, column, row) ? y : x;
            canvas.SetPixel(x, y, ((along + phase) & 4) != 0 ? first : second);
        }
    }
}

void TQkMask::ShadeOutside(TQkBitmap& view, TPoint position, TColor colour, int32_t opacity,
                           const TQkMaskSampling& sampling)
{
    if (view.GetPixelFormat() != qk24RGB || sampling.Width() < 1 || sampling.Height() < 1 || IsEmpty())
        return;
    const TScaledPlane& scaled = ScaledPlane(sampling);
    const TColor rgb = ColorToRGB(colour);
    const TRGBPixel tint = MakeRGBPixel(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    // Any opacity other than -1 is clamped into 0..255, so 300 blends like 255 and -5 leaves the
    // pixel as it is.
    const bool checkerboard = opacity == -1;
    const auto strength = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
    // The whole sampled area is visited, not only the box, because IsSet is false outside the
    // box's area and those pixels are tinted too.
    const TRect screen = Rect(0, 0, sampling.Width() - 1, sampling.Height() - 1);
    ForEachViewPixel(view, position, screen, [&](TRGBPixel& pixel, int32_t column, int32_t row) {
        if (scaled.IsSet(column, row))
            return;
        if (checkerboard) {
            // The parity comes from view bitmap coordinates, so the squares stay fixed to the
            // bitmap's pixel grid.
            if ((position.X + column + position.Y + row) % 2 == 0)
                pixel = CheckerGray;
        } else {
            pixel = MakeRGBPixel(BlendLevel(pixel.r, tint.r, strength), BlendLevel(pixel.g, tint.g, strength),
                                 BlendLevel(pixel.b, tint.b, strength));
        }
    });
}

void TQkMask::DrawInverted(TQkBitmap& view, TPoint position, const TQkMaskSampling& sampling)
{
    if (FBitsPerPixel != 1 || view.GetPixelFormat() != qk24RGB || sampling.Width() < 1 || sampling.Height() < 1 ||
        IsEmpty())
        return;
    const TScaledPlane& scaled = ScaledPlane(sampling);
    if (!scaled.HasArea())
        return;
    // Only the box's screen area can hold set pixels, so the visit is limited to it, with
    // inclusive bounds as ForEachViewPixel expects.
    const TRect box = Rect(scaled.FirstColumn, scaled.FirstRow, scaled.LastColumn, scaled.LastRow);
    ForEachViewPixel(view, position, box, [&](TRGBPixel& pixel, int32_t column, int32_t row) {
        if (scaled.IsSet(column, row))
            pixel = MakeRGBPixel(255 - pixel.r, 255 - pixel.g, 255 - pixel.b);
    });
}
