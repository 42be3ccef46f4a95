/*
 * Checks that RenderToTQkBitmapEx, when given a resampling filter, draws what the standalone
 * resamplers produce for the same source rectangle. Each test first computes the expected pixels
 * by calling the resamplers directly on the part of the source the render is asked for, then
 * renders and compares. The cases cover a colour source, an enlarged bilevel source with alpha,
 * and a reduced bilevel source without alpha.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkRender.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/tests/QkRenderTestSupport.h"
#include "imaging/core/transform/QkFastResample.h"
#include "imaging/core/transform/QkResample.h"

namespace {

// Default render options with only the filter changed.
TQkRenderOptions Filtered(TResampleFilter filter)
{
    TQkRenderOptions options;
    options.Filter = filter;
    return options;
}

} // namespace

// Case A: a colour source is resampled with the filter, then drawn 1:1.
TEST(RenderFiltered, ColourSourceDrawsTheResamplersOutput)
{
    TQkBitmap source(12, 9, qk24RGB);
    FillPattern(source);
    TQkBitmap part(8, 6, qk24RGB);
    // Copies just the source rectangle (x 2, y 1, 8 by 6) so the resampler sees the same pixels
    // the render is given.
    source.CopyRectTo(part, 2, 1, 0, 0, 8, 6);
    TQkBitmap expected(21, 14, qk24RGB);
    ResampleFiltered(part, expected, rfTriangle, nullptr, TQkProgressEvent());

    TQkBitmap destination(30, 20, qk24RGB);
    TQkRenderTables tables;
    ASSERT_TRUE(RenderToTQkBitmapEx(source, destination, tables, {4, 3, 21, 14}, {2, 1, 8, 6}, Filtered(rfTriangle)));
    ExpectDrawnAt(destination, expected, 4, 3);
}

// Case A for a bilevel source enlarged with its alpha channel: the colour
// and the alpha are resampled apart and blended after.
TEST(RenderFiltered, EnlargedBilevelSourceCarriesItsAlpha)
{
    TQkBitmap source;
    MakeChecker(source, 9, 6);
    TQkBitmap& alpha = *source.GetAlphaChannel();
    // Clears row 2 of the alpha channel; marking the channel not full makes the render read it.
    for (int32_t x = 0; x < 9; ++x)
        alpha.SetPixel8(x, 2, 0);
    alpha.SetFull(false);
    TQkBitmap colour(20, 13, qk24RGB);
    ResampleMonoFiltered(source, colour, rfBSpline);
    TQkBitmap weights(20, 13, qk8g);
    ResampleGrayFiltered(alpha, weights, rfBSpline);

    TQkBitmap destination(20, 13, qk24RGB);
    TQkRenderTables tables;
    ASSERT_TRUE(RenderToTQkBitmapEx(source, destination, tables, {0, 0, 20, 13}, {0, 0, 9, 6}, Filtered(rfBSpline)));
    for (int32_t y = 0; y < 13; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const int32_t s = colour.GetPixel24(x, y).g;
            // Over a black destination, the drawn green is the resampled colour weighted by the
            // resampled alpha, rounded: s = 255, w = 128 gives 32767 / 255 = 128.
            ASSERT_EQ(destination.GetPixel24(x, y).g, (s * weights.GetPixel8(x, y) + 127) / 255) << x << "," << y;
        }
}

// Case B: a bilevel source reduced without alpha is averaged to gray.
TEST(RenderFiltered, ReducedBilevelSourceIsBoxAveraged)
{
    TQkBitmap source;
    MakeChecker(source, 40, 30);
    TQkBitmap expected(13, 11, qk24RGB);
    // The corners are inclusive: source rectangle x 5, width 30 ends at column 34, and y 2, height
    // 25 ends at row 26.
    BoxAverageMonoToGray(source, 5, 2, 34, 26, expected);

    TQkBitmap destination(16, 16, qk24RGB);
    TQkRenderTables tables;
    // Lanczos3 is requested, yet the expected pixels are the box average.
    ASSERT_TRUE(RenderToTQkBitmapEx(source, destination, tables, {2, 4, 13, 11}, {5, 2, 30, 25}, Filtered(rfLanczos3)));
    ExpectDrawnAt(destination, expected, 2, 4);
}
