/*
 * Tests for TQkCanvas, a drawing object wrapped around a bitmap's TCanvas that is constructed with
 * two flags and, by these tests, uses either an anti-aliased GdiPlus path or a plain path that
 * draws like the TCanvas itself. The fixture resets the static state and loads the library for
 * each test, then unloads it and clears any forced load failure. Tests turn the global switch off
 * or force the load to fail to reach the plain path. They compare pixels either with the same
 * calls made on a plain TCanvas or with pixels the calls must or must not change. They also check
 * how areas are split into scratch tiles and which rectangles a canvas reports it reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "imaging/core/render/QkCanvas.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/CairoScratch.h"
#include "platform/gfx/Pen.h"

namespace {

// Anti-aliased drawing loaded for the test's life.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest()
    {
        // CanvasStaticInit runs before the load because, as
        // UseCountKeepsItLoadedUntilTheLastUnload shows, it leaves the library not loaded; loading
        // after it gives each test a loaded library.
        CanvasStaticInit();
        LoadGdiPlus();
    }
    ~CanvasTest() override
    {
        // The unload balances the constructor's load. Clearing the forced failure keeps a test
        // that set it from breaking the next test's load.
        UnloadGdiPlus();
        SetGdiPlusLoadFails(false);
    }
};

// Gives a square 24-bit bitmap of one colour, 40 by 40 and white unless told otherwise. Tests
// compare against it to see what a drawing changed.
std::unique_ptr<TBitmap> Blank(TColor color = clWhite, int32_t size = 40)
{
    auto bitmap = std::make_unique<TBitmap>(size, size, pf24bit);
    bitmap->Canvas()->FillSolidRect(Rect(0, 0, size, size), color);
    return bitmap;
}

// Copies only the Width * 3 colour bytes of each scan line, row by row. Bitmaps of the same size
// can then be compared byte for byte.
std::vector<uint8_t> Pixels(TBitmap& bitmap)
{
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        bytes.insert(bytes.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width() * 3);
    return bytes;
}

// On a drawing of pure black and white, a channel strictly between 0 and 255 marks a blended edge
// pixel.
bool IsIntermediate(uint8_t value) { return value != 0 && value != 255; }

TEST_F(CanvasTest, UseCountKeepsItLoadedUntilTheLastUnload)
{
    // Calling it again undoes the fixture's load, so the count starts from nothing here.
    CanvasStaticInit();
    EXPECT_FALSE(IsGdiPlusLoaded());
    LoadGdiPlus();
    LoadGdiPlus();
    // Two loads and one unload must leave the library loaded.
    UnloadGdiPlus();
    EXPECT_TRUE(IsGdiPlusLoaded());
    EXPECT_TRUE(IsGdiPlusActive());
    // The switch turns the active state off while the library stays loaded.
    SetGdiPlusSwitch(false);
    EXPECT_FALSE(IsGdiPlusActive());
    SetGdiPlusSwitch(true);
    EXPECT_TRUE(IsGdiPlusActive());
    UnloadGdiPlus();
    EXPECT_FALSE(IsGdiPlusLoaded());
    EXPECT_FALSE(IsGdiPlusActive());
    // An unmatched unload does not let the next load count wrongly.
    UnloadGdiPlus();
    LoadGdiPlus();
    EXPECT_TRUE(IsGdiPlusLoaded());
}

TEST_F(CanvasTest, ChoosesItsPathAtCreation)
{
    auto bitmap = Blank();
    // Only the third flag differs between these two canvases, and only the one with it set uses
    // GdiPlus. The path is fixed when the canvas is built.
    EXPECT_TRUE(TQkCanvas(*bitmap->Canvas(), true, true).UsesGdiPlus());
    EXPECT_FALSE(TQkCanvas(*bitmap->Canvas(), true, false).UsesGdiPlus());
    SetGdiPlusSwitch(false);
    // With the switch off, asking for the anti-aliased path still gives the plain one.
    EXPECT_FALSE(TQkCanvas(*bitmap->Canvas(), true, true).UsesGdiPlus());
    SetGdiPlusSwitch(true);

    CanvasStaticInit();
    // After a reset with the load forced to fail, the library stays unloaded. A canvas that asks
    // for anti-aliasing then falls back to the plain path instead of throwing.
    SetGdiPlusLoadFails(true);
    LoadGdiPlus();
    EXPECT_FALSE(IsGdiPlusLoaded());
    EXPECT_FALSE(TQkCanvas(*bitmap->Canvas(), true, true).UsesGdiPlus());
}

TEST_F(CanvasTest, ACanvasWithoutPixelsCannotDrawAntiAliased)
{
    // A default TBitmap has no pixels. Only the anti-aliased constructor fails on it, and it
    // throws this exact message.
    TBitmap empty;
    try {
        TQkCanvas canvas(*empty.Canvas(), true, true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot create TQkCanvas. GdipCreateFromHDC failed.");
    }
    EXPECT_NO_THROW(TQkCanvas(*empty.Canvas(), true, false));
}

TEST_F(CanvasTest, RectangleCoversTheSamePixelsOnBothPaths)
{
    struct Case {
        bool antiAliased;
        TRect corners;
    };
    // Corners given in reverse order must cover the same pixels, so the rectangle is normalised
    // before drawing.
    const Case cases[] = {{true, {10, 10, 20, 20}}, {true, {20, 20, 10, 10}}, {false, {10, 10, 20, 20}}};
    auto plain = Blank();
    plain->Canvas()->Brush()->SetColor(clRed);
    plain->Canvas()->Rectangle(10, 10, 20, 20);
    for (const Case& c : cases) {
        auto bitmap = Blank();
        TQkCanvas canvas(*bitmap->Canvas(), true, c.antiAliased);
        canvas.Brush().SetColor(clRed);
        // Join style 0 gives mitred, square corners. RoundJoinsSoftenTheCornersOnly shows the
        // default join blends the corner pixel.
        canvas.Pen().SetLineJoin(0);
        canvas.RectangleRect(c.corners);
        TCanvas& drawn = *bitmap->Canvas();
        // The default one-pixel black pen covers columns and rows 10 and 19, with the red fill
        // inside. Rows and columns 9 and 20 stay white, so the right and bottom coordinates are
        // exclusive, as in the plain Rectangle.
        for (const TPoint p : {Point(10, 10), Point(19, 10), Point(10, 19), Point(19, 19), Point(15, 10)})
            EXPECT_EQ(drawn.Pixels(p.X, p.Y), clBlack) << p.X << "," << p.Y;
        EXPECT_EQ(drawn.Pixels(15, 15), clRed);
        for (const TPoint p : {Point(9, 15), Point(20, 15), Point(15, 9), Point(15, 20)})
            EXPECT_EQ(drawn.Pixels(p.X, p.Y), clWhite) << p.X << "," << p.Y;
        // Every byte, not just the sampled points, must match TCanvas::Rectangle.
        EXPECT_EQ(Pixels(*bitmap), Pixels(*plain)) << c.antiAliased;
    }
}

TEST_F(CanvasTest, RoundJoinsSoftenTheCornersOnly)
{
    auto bitmap = Blank();
    TQkCanvas canvas(*bitmap->Canvas(), true, true);
    canvas.Rectangle(10, 10, 20, 20);
    // The default round join leaves the corner not quite black but dark, with red under 32, while
    // the middle of an edge stays pure black.
    const TColor corner = bitmap->Canvas()->Pixels(10, 10);
    EXPECT_NE(corner, clBlack);
    EXPECT_LT(GetRValue(corner), 32);
    EXPECT_EQ(bitmap->Canvas()->Pixels(15, 10), clBlack);
}

using TDraw = std::function<void(TQkCanvas&)>;

// A named drawing call, so one loop can run the same check over every shape.
struct Shape {
    std::string name;
    TDraw draw;
};

const std::vector<Shape>& Shapes()
{
    // Built once on first use and shared by every test that calls Shapes.
    static const std::vector<Shape> shapes = {
        {"rectangle", [](TQkCanvas& c) { c.Rectangle(5, 5, 30, 25); }},
        {"ellipse", [](TQkCanvas& c) { c.Ellipse(5, 5, 33, 27); }},
        {"polygon",
         [](TQkCanvas& c) {
             c.Polygon({{3, 3}, {35, 10}, {12, 34}});
         }},
        {"round rectangle", [](TQkCanvas& c) { c.RoundRect(4, 4, 34, 30, 12, 10); }},
        {"fill", [](TQkCanvas& c) { c.FillRect(Rect(5, 5, 30, 25)); }},
    };
    return shapes;
}

TEST_F(CanvasTest, ClearPenAndBrushDrawNothing)
{
    for (const Shape& shape : Shapes()) {
        auto bitmap = Blank();
        const std::vector<uint8_t> before = Pixels(*bitmap);
        TQkCanvas canvas(*bitmap->Canvas(), true, true);
        // A clear pen changes nothing even at width 3, and with a clear brush no shape may touch a
        // single pixel.
        canvas.Pen().SetStyle(psClear);
        canvas.Pen().SetWidth(3);
        canvas.Brush().SetStyle(bsClear);
        shape.draw(canvas);
        EXPECT_EQ(Pixels(*bitmap), before) << shape.name;
    }
}

TEST_F(CanvasTest, EllipsesWithoutWidthOrHeightDrawNothing)
{
    struct Case {
        bool antiAliased;
        float penWidth;
        TRect box;
    };
    // A pen below one pixel wide collapses a box one pixel wide.
    const Case cases[] = {{true, 1, {10, 10, 10, 30}},
                          {true, 0.5f, {10, 10, 11, 30}},
                          {true, 1, {10, 20, 30, 20}},
                          {false, 1, {10, 10, 10, 30}},
                          {false, 1, {10, 20, 30, 20}}};
    // The cases are a box of zero width, a box one pixel wide under a half-pixel pen, and a box of
    // zero height. None may change a pixel on either path.
    for (const Case& c : cases) {
        auto bitmap = Blank();
        const std::vector<uint8_t> before = Pixels(*bitmap);
        TQkCanvas canvas(*bitmap->Canvas(), true, c.antiAliased);
        canvas.Pen().SetWidth(c.penWidth);
        canvas.EllipseRect(c.box);
        EXPECT_EQ(Pixels(*bitmap), before) << c.antiAliased << " " << c.penWidth;
    }
    // Wider pens widen a box without width or height, on both paths.
    for (const bool antiAliased : {true, false}) {
        auto widened = Blank();
        TQkCanvas canvas(*widened->Canvas(), true, antiAliased);
        canvas.Pen().SetWidth(3);
        // With a 3-pixel pen the zero-width box at x = 10 still marks the pixel halfway down its
        // height.
        canvas.Ellipse(10, 10, 10, 30);
        EXPECT_NE(widened->Canvas()->Pixels(10, 20), clWhite) << antiAliased;
    }
}

TEST_F(CanvasTest, OnlyTheAntiAliasedPathBlendsDiagonalEdges)
{
    for (const bool antiAliased : {true, false}) {
        auto bitmap = Blank(clBlack);
        TQkCanvas canvas(*bitmap->Canvas(), true, antiAliased);
        canvas.Pen().SetColor(clWhite);
        canvas.Brush().SetColor(clWhite);
        // A white triangle on black. Its slanted edges give blended channels only on the
        // anti-aliased path; the plain path gives only 0 and 255.
        canvas.Polygon({{2, 2}, {37, 12}, {9, 36}});
        const std::vector<uint8_t> bytes = Pixels(*bitmap);
        EXPECT_EQ(std::any_of(bytes.begin(), bytes.end(), IsIntermediate), antiAliased);
    }
}

TEST(ScratchTiles, BandsAreAsWideAsTheAreaWhileASurfaceCanBe)
{
    struct Case {
        TRect Area;
        int64_t BandPixels;
        bool Transposed;
        std::vector<TRect> Tiles;
    };
    // By these cases no tile is wider or taller than side, and an area past side in either
    // direction is cut into columns or rows of that size.
    const int32_t side = CairoSurfaceSide;
    // Traced: a 10 by 5 area with 20 band pixels gets 20 / 10 = 2 rows per band, and the last band
    // holds the single row left. With 5 band pixels, less than one row of 10, each band still
    // takes one row. An empty area gives no tiles. The only case reported as transposed is an area
    // one pixel wider than a surface that is 3 rows tall, with room for 3 rows of side pixels.
    const Case cases[] = {
        {{0, 0, 0, 5}, 100, false, {}},
        {{3, 4, 13, 9}, 1000, false, {{3, 4, 13, 9}}},
        {{3, 4, 13, 9}, 20, false, {{3, 4, 13, 6}, {3, 6, 13, 8}, {3, 8, 13, 9}}},
        {{0, 0, 10, 2}, 5, false, {{0, 0, 10, 1}, {0, 1, 10, 2}}},
        {{0, 0, side, 3}, int64_t{side} * 2, false, {{0, 0, side, 2}, {0, 2, side, 3}}},
        {{0, 0, side + 1, 3}, int64_t{side} * 3, true, {{0, 0, side, 3}, {side, 0, side + 1, 3}}},
        {{0, 0, side + 1, side + 1},
         int64_t{side} * side,
         false,
         {{0, 0, side, side}, {0, side, side, side + 1}, {side, 0, side + 1, side}, {side, side, side + 1, side + 1}}},
    };
    for (const Case& c : cases) {
        const TScratchTiling tiling = ScratchTiles(c.Area, c.BandPixels);
        EXPECT_EQ(tiling.Transposed, c.Transposed) << c.Area.Right << " x " << c.Area.Bottom;
        EXPECT_EQ(tiling.Tiles, c.Tiles) << c.Area.Right << " x " << c.Area.Bottom;
    }
}

// A shape larger than a scratch surface is drawn band by band, with the
// whole shape clipped to each: it comes out exactly as drawn on one
// surface, also where a long shallow smoothed line crosses a join.
TEST_F(CanvasTest, AShapeLargerThanAScratchSurfaceComesOutAsDrawnWhole)
{
    static constexpr int32_t width = 3000, height = 1500;
    // The picture must hold more pixels than one band, or the canvas would not tile and the test
    // would prove nothing.
    static_assert(int64_t{width} * height > ScratchBandPixels);
    const auto blank = [] {
        auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
        bitmap->Canvas()->FillSolidRect(Rect(0, 0, width, height), clWhite);
        return bitmap;
    };
    // Down the sides outside the picture, so that the shape covers all of it,
    // and across it in a long shallow line over the first join.
    const int32_t join = static_cast<int32_t>(ScratchBandPixels / width);
    const std::vector<TPoint> points = {{-20, -20},
                                        {-20, join - 100},
                                        {width + 20, join + 100},
                                        {width + 20, height + 20}};
    auto tiled = blank();
    TQkCanvas canvas(*tiled->Canvas(), true, true);
    canvas.Pen().SetColor(clNavy);
    canvas.Pen().SetWidth(3.5f);
    canvas.Polyline(points);

    auto whole = blank();
    // The reference stroke takes its width and colour from a TQkPen applied to the Cairo context,
    // so both drawings use the same stroke settings.
    TPen pen;
    TQkPen line(pen);
    line.SetColor(clNavy);
    line.SetWidth(3.5f);
    TCairoScratch scratch(*whole, Rect(0, 0, width, height));
    cairo_t* cr = scratch.Context();
    // Shifting by half a pixel puts integer coordinates on pixel centres. The canvas must place
    // its points the same way for the bytes to match.
    cairo_translate(cr, 0.5, 0.5);
    for (const TPoint& point : points)
        cairo_line_to(cr, point.X, point.Y);
    line.ApplyTo(cr);
    cairo_stroke(cr);
    // Commit writes the scratch surface back into the bitmap; before it, whole is still blank.
    scratch.Commit();
    const std::vector<uint8_t> drawn = Pixels(*tiled), expected = Pixels(*whole);
    // Sums not_equal_to over the byte pairs, which counts the bytes that differ; the two results
    // must match in every byte.
    EXPECT_EQ(std::inner_product(drawn.begin(), drawn.end(), expected.begin(), std::ptrdiff_t{0}, std::plus<>(),
                                 std::not_equal_to<>()),
              0);
}

// Far outside the picture, as in a view zoomed far in, a shape's ends
// still give its visible part its whole width.
TEST_F(CanvasTest, AShapeReachingFarOutsideIsDrawnAtItsWidth)
{
    auto bitmap = Blank(clWhite, 400);
    TQkCanvas canvas(*bitmap->Canvas(), true, true);
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetWidth(5);
    // Both lines reach 100000 pixels past a 400-pixel bitmap, as in a view zoomed far in.
    canvas.DrawLine(-100000, 200, 100000, 200);
    canvas.DrawLine(100, -100000, 100, 100000);
    // At each edge of the picture the five pixels across the line, offsets -2 to 2, must be black,
    // so the full 5-pixel width survives the far ends.
    for (const TPoint at : {TPoint{0, 200}, TPoint{399, 200}, TPoint{100, 0}, TPoint{100, 399}})
        for (int32_t step = -2; step <= 2; ++step) {
            const TPoint p = at.Y == 200 ? TPoint{at.X, at.Y + step} : TPoint{at.X + step, at.Y};
            EXPECT_EQ(bitmap->Canvas()->Pixels(p.X, p.Y), clBlack) << p.X << "," << p.Y;
        }
    // Row 203 lies 3 from the centre line, past the half-width of 2.5, so it stays white.
    EXPECT_EQ(bitmap->Canvas()->Pixels(50, 203), clWhite);
}

TEST_F(CanvasTest, HighSpeedSmoothingDoesNotBlend)
{
    auto bitmap = Blank(clBlack);
    // Here the second flag is false. The anti-aliased path then draws only pure 0 and 255
    // channels, and the white line must still show.
    TQkCanvas canvas(*bitmap->Canvas(), false, true);
    canvas.Pen().SetColor(clWhite);
    canvas.DrawLine(2, 3, 37, 30);
    const std::vector<uint8_t> bytes = Pixels(*bitmap);
    EXPECT_FALSE(std::any_of(bytes.begin(), bytes.end(), IsIntermediate));
    EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 255; }));
}

TEST_F(CanvasTest, WithoutTheLibraryEveryOperationDrawsLikeTheCanvas)
{
    using TPlain = std::function<void(TCanvas&)>;
    struct Operation {
        std::string name;
        TDraw qk;
        TPlain plain;
    };
    // Five points whose edges cross, so filling depends on how the self-intersections are handled.
    const std::vector<TPoint> star{{5, 5}, {30, 20}, {8, 32}, {20, 2}, {34, 30}};
    const Operation operations[] = {
        {"line to",
         [](TQkCanvas& c) {
             c.MoveTo(3, 4);
             c.LineTo(30, 25);
         },
         [](TCanvas& c) {
             c.MoveTo(3, 4);
             c.LineTo(30, 25);
         }},
        {"draw line", [](TQkCanvas& c) { c.DrawLine(3, 4, 30, 25); },
         [](TCanvas& c) {
             // A plain DrawLine matches a two-point Polygon on the plain canvas, which draws both
             // end pixels.
             c.Polygon({{3, 4}, {30, 25}});
         }},
        {"fill", [](TQkCanvas& c) { c.FillRect(Rect(5, 6, 30, 20)); },
         [](TCanvas& c) { c.FillRect(Rect(5, 6, 30, 20)); }},
        {"rectangle", [](TQkCanvas& c) { c.Rectangle(30, 20, 5, 6); }, [](TCanvas& c) { c.Rectangle(30, 20, 5, 6); }},
        {"ellipse", [](TQkCanvas& c) { c.Ellipse(4, 5, 33, 28); }, [](TCanvas& c) { c.Ellipse(4, 5, 33, 28); }},
        {"polygon", [&](TQkCanvas& c) { c.Polygon(star); }, [&](TCanvas& c) { c.Polygon(star); }},
        {"polyline", [&](TQkCanvas& c) { c.Polyline(star); }, [&](TCanvas& c) { c.Polyline(star); }},
        {"arc", [](TQkCanvas& c) { c.Arc(4, 4, 34, 30, 34, 17, 4, 4); },
         [](TCanvas& c) { c.Arc(4, 4, 34, 30, 34, 17, 4, 4); }},
        {"round rectangle", [](TQkCanvas& c) { c.RoundRect(4, 4, 34, 30, 12, 10); },
         [](TCanvas& c) { c.RoundRect(4, 4, 34, 30, 12, 10); }},
        {"text", [](TQkCanvas& c) { c.TextOut(2, 2, "Qk"); }, [](TCanvas& c) { c.TextOut(2, 2, "Qk"); }},
        {"text without fill", [](TQkCanvas& c) { c.TextRectNoFill(Rect(2, 2, 12, 12), 2, 2, "Qk"); },
         [](TCanvas& c) {
             const TRect clip = Rect(2, 2, 12, 12);
             c.ExtTextOut(2, 2, ETO_CLIPPED, &clip, "Qk");
         }},
    };
    CanvasStaticInit();
    // With the load forced to fail, every canvas below asks for anti-aliasing but draws on the
    // plain path.
    SetGdiPlusLoadFails(true);
    LoadGdiPlus();
    for (const Operation& op : operations) {
        auto drawn = Blank();
        TQkCanvas canvas(*drawn->Canvas(), true, true);
        canvas.Pen().SetColor(clNavy);
        // The width 2.7 must come out the same as the plain pen's integer width of 2.
        canvas.Pen().SetWidth(2.7f);
        canvas.Brush().SetColor(clYellow);
        op.qk(canvas);
        auto expected = Blank();
        TCanvas& plain = *expected->Canvas();
        plain.Pen()->SetColor(clNavy);
        plain.Pen()->SetWidth(2);
        plain.Brush()->SetColor(clYellow);
        op.plain(plain);
        EXPECT_EQ(Pixels(*drawn), Pixels(*expected)) << op.name;
    }
}

// What a canvas tells it reached, whole and in pieces, holds every pixel
// its calls changed, on either path, for shapes of a wide pen, filled or
// only outlined, and for texts, and is the same when the calls fall far
// off a small bitmap. An outline reaches along it only: not the middle of
// a ring.
TEST_F(CanvasTest, WhatACanvasReachedHoldsEveryPixelItsCallsChanged)
{
    const std::vector<TPoint> star{{25, 25}, {60, 40}, {28, 62}, {40, 22}, {64, 60}};
    // A sharp corner inside the shape's box, whose miter reaches far past it.
    const std::vector<TPoint> zigzag{{20, 36}, {60, 45}, {20, 54}, {85, 75}};
    const std::pair<const char*, TDraw> operations[] = {
        {"line to",
         [](TQkCanvas& c) {
             c.MoveTo(23, 24);
             c.LineTo(60, 55);
         }},
        {"draw line", [](TQkCanvas& c) { c.DrawLine(23, 60, 60, 25); }},
        {"fill", [](TQkCanvas& c) { c.FillRect(Rect(25, 26, 60, 50)); }},
        {"rectangle", [](TQkCanvas& c) { c.Rectangle(60, 50, 25, 26); }},
        {"ellipse", [](TQkCanvas& c) { c.Ellipse(24, 25, 63, 58); }},
        {"ring", [](TQkCanvas& c) { c.Ellipse(4, 5, 86, 84); }},
        {"polygon", [&](TQkCanvas& c) { c.Polygon(star); }},
        {"polyline", [&](TQkCanvas& c) { c.Polyline(star); }},
        {"mitred polyline",
         [&](TQkCanvas& c) {
             // Mitred joins make the zigzag's sharp corner reach past the points' box, which the
             // reached area must still cover.
             c.Pen().SetLineJoin(0);
             c.Polyline(zigzag);
         }},
        {"arc", [](TQkCanvas& c) { c.Arc(24, 24, 64, 60, 64, 37, 24, 24); }},
        {"round rectangle", [](TQkCanvas& c) { c.RoundRect(24, 24, 64, 60, 12, 10); }},
        {"text", [](TQkCanvas& c) { c.TextOut(22, 22, "Qjk"); }},
        {"turned text",
         [](TQkCanvas& c) {
             c.GetFont()->SetHeight(-20);
             // Orientation is in tenths of a degree, so 900 turns the text a quarter turn.
             c.GetFont()->SetOrientation(900);
             c.TextOut(30, 60, "Qjk");
         }},
        {"clipped text", [](TQkCanvas& c) { c.TextRectNoFill(Rect(22, 22, 40, 31), 22, 22, "Qjk"); }},
    };
    const auto inAny = [](const std::vector<TRect>& pieces, int32_t x, int32_t y) {
        return std::any_of(pieces.begin(), pieces.end(), [&](const TRect& r) { return PtInRect(r, {x, y}); });
    };
    for (const TBrushStyle brush : {bsSolid, bsClear})
        for (const TPenStyle pen : {psSolid, psDash})
            for (const bool antiAliased : {true, false})
                for (const auto& [name, draw] : operations) {
                    // A fill draws only with the brush, so a clear brush leaves nothing to check.
                    if (brush == bsClear && std::string(name) == "fill")
                        continue; // nothing to see
                    SCOPED_TRACE(testing::Message() << name << (antiAliased ? ", smoothed" : ", plain")
                                                    << (brush == bsClear ? ", outlined" : ", filled")
                                                    << (pen == psDash ? ", dashed" : ""));
                    const auto prepare = [&](TQkCanvas& canvas) {
                        canvas.Pen().SetColor(clNavy);
                        canvas.Pen().SetWidth(6.5f);
                        canvas.Pen().SetStyle(pen);
                        canvas.Brush().SetColor(clYellow);
                        canvas.Brush().SetStyle(brush);
                    };
                    auto bitmap = Blank(clWhite, 90);
                    TQkCanvas canvas(*bitmap->Canvas(), true, antiAliased);
                    canvas.SetTracesOutlines(true);
                    prepare(canvas);
                    draw(canvas);
                    // Grows from an empty rectangle into the box around every pixel that is no
                    // longer white.
                    TRect ink{};
                    int32_t outside = 0;
                    for (int32_t y = 0; y < 90; ++y)
                        for (int32_t x = 0; x < 90; ++x)
                            if (bitmap->Canvas()->Pixels(x, y) != clWhite) {
                                ink = UnionRect(ink, Rect(x, y, x + 1, y + 1));
                                // Counts inked pixels that lie in none of the reported pieces. The
                                // pieces together must hold all the ink.
                                outside += !inAny(canvas.ReachedPieces(), x, y);
                            }
                    ASSERT_FALSE(IsRectEmpty(ink));
                    // The whole reached rectangle must contain the ink box, and each piece must
                    // lie inside it.
                    EXPECT_EQ(IntersectRect(ink, canvas.Reached()), ink);
                    EXPECT_EQ(outside, 0);
                    for (const TRect& piece : canvas.ReachedPieces())
                        EXPECT_EQ(IntersectRect(piece, canvas.Reached()), piece);
                    // On an 8-pixel bitmap nearly every call falls off the picture. Matching
                    // reports show that the reached area follows the calls and is not clipped to
                    // the bitmap.
                    auto small = Blank(clWhite, 8);
                    TQkCanvas far(*small->Canvas(), true, antiAliased);
                    far.SetTracesOutlines(true);
                    prepare(far);
                    draw(far);
                    EXPECT_EQ(far.Reached(), canvas.Reached());
                    EXPECT_TRUE(far.ReachedPieces() == canvas.ReachedPieces());
                    // The ellipse spans 4 to 86 and 5 to 84, so (45, 45) is at its centre. An
                    // outlined ring must not report its empty middle.
                    if (std::string(name) == "ring" && brush == bsClear && antiAliased) {
                        EXPECT_FALSE(inAny(canvas.ReachedPieces(), 45, 45));
                    }
                }
}

TEST_F(CanvasTest, HalfOpacityOverBlackGivesHalfTheChannel)
{
    auto bitmap = Blank(clBlack);
    TQkCanvas canvas(*bitmap->Canvas(), true, true);
    canvas.Brush().SetColor(clWhite);
    canvas.Brush().SetOpacity(128);
    // White at opacity 128 over black gives 255 * 128 / 255 = 128 in each channel. One level lower
    // is allowed for rounding.
    canvas.FillRect(Rect(0, 0, 40, 40));
    const TColor c = bitmap->Canvas()->Pixels(20, 20);
    for (const uint8_t channel : {GetRValue(c), GetGValue(c), GetBValue(c)}) {
        EXPECT_GE(channel, 127);
        EXPECT_LE(channel, 128);
    }
}

TEST_F(CanvasTest, HatchesRepeatEveryEightPixelsLikeThePlainCanvas)
{
    for (const TBrushStyle style : {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross}) {
        auto bitmap = Blank(clGray);
        TQkCanvas canvas(*bitmap->Canvas(), true, true);
        canvas.Brush().SetColor(clBlack);
        canvas.Brush().SetStyle(style);
        canvas.Brush().SetHatchBackColor(clWhite);
        // An opaque white hatch background matches the plain canvas with background colour white
        // and mode OPAQUE.
        canvas.Brush().SetHatchBackOpacity(255);
        canvas.FillRect(Rect(0, 0, 40, 40));
        auto expected = Blank(clGray);
        TCanvas& plain = *expected->Canvas();
        plain.Brush()->SetColor(clBlack);
        plain.Brush()->SetStyle(style);
        plain.SetBackgroundColor(clWhite);
        plain.SetBackgroundMode(OPAQUE);
        plain.FillRect(Rect(0, 0, 40, 40));
        // The 2 to 30 range keeps x + 8 and y + 8 inside the 40-pixel fill, so each sample is also
        // checked against the one a period away on each axis.
        for (int32_t y = 2; y < 30; ++y) {
            for (int32_t x = 2; x < 30; ++x) {
                const TColor c = bitmap->Canvas()->Pixels(x, y);
                ASSERT_EQ(c, expected->Canvas()->Pixels(x, y)) << style << " at " << x << "," << y;
                ASSERT_EQ(c, bitmap->Canvas()->Pixels(x + 8, y));
                ASSERT_EQ(c, bitmap->Canvas()->Pixels(x, y + 8));
            }
        }
    }
}

TEST_F(CanvasTest, PlainDrawLineDrawsBothEnds)
{
    auto bitmap = Blank();
    TQkCanvas canvas(*bitmap->Canvas(), true, false);
    canvas.DrawLine(5, 5, 15, 5);
    EXPECT_EQ(bitmap->Canvas()->Pixels(5, 5), clBlack);
    // The plain DrawLine covers its end pixel at 15, and the pixel after it at 16 stays white.
    EXPECT_EQ(bitmap->Canvas()->Pixels(15, 5), clBlack);
    EXPECT_EQ(bitmap->Canvas()->Pixels(16, 5), clWhite);
}

TEST_F(CanvasTest, DashesAndWidthsOfTheAntiAliasedPen)
{
    auto solid = Blank();
    auto dashed = Blank();
    for (TBitmap* bitmap : {solid.get(), dashed.get()}) {
        TQkCanvas canvas(*bitmap->Canvas(), true, true);
        canvas.Pen().SetWidth(2);
        canvas.Pen().SetStyle(bitmap == dashed.get() ? psDash : psSolid);
        canvas.DrawLine(0, 20, 40, 20);
    }
    // A width-2 dash is 6 pixels on, 2 off.
    EXPECT_EQ(dashed->Canvas()->Pixels(3, 20), clBlack);
    EXPECT_EQ(dashed->Canvas()->Pixels(7, 20), clWhite);
    EXPECT_EQ(solid->Canvas()->Pixels(7, 20), clBlack);
}

} // namespace
