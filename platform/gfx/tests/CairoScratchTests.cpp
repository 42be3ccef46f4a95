/*
 * Tests TCairoScratch, which lends a cairo context for drawing into one rectangle of a TBitmap.
 * Drawing coordinates start at that rectangle's top-left corner, and the tests expect committed
 * drawing to reach the bitmap and uncommitted drawing to be dropped when the scratch goes out of
 * scope. The cases cover antialiased edges in a 24-bit bitmap, alpha kept in premultiplied mode,
 * and a 32-bit bitmap drawn on in place that must match a 24-bit copy pixel for pixel.
 */
#include "platform/gfx/CairoScratch.h"
#include "platform/gfx/tests/GfxTestSupport.h"

#include <gtest/gtest.h>

TEST(CairoScratch, DrawsAntialiasedShapesIntoTheArea)
{
    auto bitmap = MakeBitmap(20, 20, pf24bit, clWhite);
    {
        TCairoScratch scratch(*bitmap, Rect(5, 5, 15, 15));
        cairo_t* cr = scratch.Context();
        cairo_set_source_rgb(cr, 1, 0, 0);
        // The arc's centre (5, 5) is relative to the area, so it lands at bitmap pixel (10, 10),
        // which the first expectation below checks.
        cairo_arc(cr, 5, 5, 4, 0, 6.2832);
        cairo_fill(cr);
        scratch.Commit();
    }
    EXPECT_EQ(bitmap->Canvas()->Pixels(10, 10), clRed) << "the circle's centre";
    EXPECT_EQ(bitmap->Canvas()->Pixels(2, 2), clWhite) << "outside the area";
    bool partial = false;
    // Row 7 is 2 below the area's top, so it cuts the disc of radius 4 off its centre line and its
    // ends fall on partly covered pixels.
    for (int32_t x = 5; x < 15; ++x) {
        const TColor c = bitmap->Canvas()->Pixels(x, 7);
        partial |= c != clRed && c != clWhite;
    }
    EXPECT_TRUE(partial) << "edges are blended";
}

TEST(CairoScratch, PremultipliedModeKeepsAlphaAndUncommittedDrawingIsDropped)
{
    TBitmap bitmap(4, 4, pf32bit);
    for (int32_t y = 0; y < 4; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(bitmap.ScanLine(y)), 4, 0u);
    {
        TCairoScratch scratch(bitmap, Rect(0, 0, 4, 4), saPremultiplied);
        cairo_set_source_rgba(scratch.Context(), 0, 0, 1, 0.5);
        cairo_paint(scratch.Context());
        scratch.Commit();
    }
    // Half-transparent blue, premultiplied: alpha and blue each come out as 0x80 and red and green
    // stay 0, read as one raw 32-bit word.
    EXPECT_EQ(ReadRaw(bitmap.ScanLine(0), 0, 32), 0x80000080u);
    {
        TCairoScratch scratch(bitmap, Rect(0, 0, 4, 4), saPremultiplied);
        // Painted with cairo's default source but never committed, so the expectation below finds
        // the earlier value unchanged.
        cairo_paint(scratch.Context());
    }
    EXPECT_EQ(ReadRaw(bitmap.ScanLine(0), 0, 32), 0x80000080u);
}

// A 32-bit bitmap whose fourth byte holds nothing is drawn on in place, and
// shows the colours a 24-bit bitmap gets through its scratch copy: smoothed
// translucent shapes over a picture, in an area away from the corner, so
// that rows and columns have to fall in their places.
TEST(CairoScratch, AnUnusedFourthByteIsDrawnOnInPlaceAsACopyIsDrawnOn)
{
    // Every pixel gets its own colour from its coordinates, so a row or column shifted by the
    // scratch shows as a mismatch.
    const auto paint = [](TBitmap& bitmap) {
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            for (int32_t x = 0; x < bitmap.Width(); ++x)
                bitmap.Canvas()->SetPixel(x, y, RGB(uint8_t(x * 5), uint8_t(y * 7), uint8_t(x ^ y)));
    };
    const auto draw = [](TBitmap& bitmap, TScratchAlpha alpha) {
        TCairoScratch scratch(bitmap, Rect(7, 5, 37, 29), alpha);
        cairo_t* cr = scratch.Context();
        cairo_set_source_rgba(cr, 0.9, 0.2, 0.1, 0.6);
        cairo_arc(cr, 12.3, 10.6, 9.2, 0, 6.2832);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0.1, 0.3, 1, 0.4);
        cairo_set_line_width(cr, 3.5);
        cairo_move_to(cr, 0.5, 22.5);
        cairo_line_to(cr, 29.5, 1.2);
        cairo_stroke(cr);
        scratch.Commit();
    };
    TBitmap copied(40, 30, pf24bit), inPlace(40, 30, pf32bit);
    paint(copied);
    paint(inPlace);
    draw(copied, saOpaque);
    draw(inPlace, saUnused);
    int32_t changed = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            ASSERT_EQ(inPlace.Canvas()->Pixels(x, y), copied.Canvas()->Pixels(x, y)) << x << "," << y;
            changed += copied.Canvas()->Pixels(x, y) != RGB(uint8_t(x * 5), uint8_t(y * 7), uint8_t(x ^ y));
        }
    // More than 300 changed pixels show the shapes were drawn at all, so the equality above cannot
    // pass on two untouched pictures.
    EXPECT_GT(changed, 300);
}
