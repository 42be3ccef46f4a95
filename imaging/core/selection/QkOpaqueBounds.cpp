/*
 * Finds the inclusive box around every nonzero alpha byte by scanning each row of the alpha
 * channel once. The first and last nonzero byte of a row widen Left and Right, and any row that
 * has one widens Top and Bottom. Starting from the inverted box (width, height, -1, -1) lets the
 * first hit set all four sides.
 */
#include "imaging/core/selection/QkOpaqueBounds.h"

#include "imaging/core/bitmap/QkRowTable.h"

#include <algorithm>

TRect GetOpaqueBounds(TQkBitmap& bitmap)
{
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    TRect bounds{0, 0, width - 1, height - 1};
    if (!bitmap.HasAlphaChannel())
        return bounds;
    bounds = {width, height, -1, -1};
    const TQkRowTable rows(*bitmap.GetAlphaChannel(), qkaRead);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows[y];
        const uint8_t* first = std::find_if(row, row + width, [](uint8_t a) { return a != 0; });
        if (first == row + width)
            continue;
        const auto last = std::find_if(std::make_reverse_iterator(row + width), std::make_reverse_iterator(row),
                                       [](uint8_t a) { return a != 0; });
        bounds.Left = std::min(bounds.Left, static_cast<int32_t>(first - row));
        // last.base() points one past the last nonzero byte, hence the -1: for a row 0 0 5 7 0,
        // base is row + 4 and Right becomes 3.
        bounds.Right = std::max(bounds.Right, static_cast<int32_t>(last.base() - row) - 1);
        bounds.Top = std::min(bounds.Top, y);
        bounds.Bottom = std::max(bounds.Bottom, y);
    }
    return bounds;
}
