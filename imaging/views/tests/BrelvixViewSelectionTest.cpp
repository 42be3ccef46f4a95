// The selection shapes, moves, the magic wand and the outline drawing, on a
// view whose image is drawn from its top-left corner at 100 %.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "imaging/core/BrelvixProc.h"
#include "imaging/views/tests/ViewMouseTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/ExtCtrls.h"

namespace {

// The point that Points() holds between two shapes, as the Shift case expects it between the first
// rectangle's four corners and the second's.
constexpr TPoint Sep{MaskPolygonSeparator, SelectionSeparatorY};

class SelectionTest : public MouseViewTest {
protected:
    // SelectionBase is set to qksbBitmap first so the coordinates are read as image pixels. A
    // caller that then needs client coordinates sets the base back itself, as the grip test does.
    void SelectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        view->SelectionBase = qksbBitmap;
        view->SelectRect(x1, y1, x2, y2, false);
    }
};

// One drag of the rectangle tool: a Ratio below zero leaves the shape free, Alt holds VK_MENU
// through the drag, and Expected lists the corners clockwise from the top-left.
struct TRectCase {
    const char* Name;
    double Ratio;
    bool Alt;
    TPoint To;
    std::vector<TPoint> Expected;
};

TEST_F(SelectionTest, RectangleDragsFollowConstrainAndRatio)
{
    // Ratio 0.5 on a width of 40 gives a height of 20, so the bottom is 30 whatever the drag's 90.
    // Alt takes the width of 40 as the side, so the bottom is 50. A drag up and left still lists
    // the top-left first. A drag to 300,200 stops at 200,100.
    const std::vector<TRectCase> cases{
        {"free", -1, false, {50, 30}, {{10, 10}, {50, 10}, {50, 30}, {10, 30}}},
        {"alt makes a square", -1, true, {50, 30}, {{10, 10}, {50, 10}, {50, 50}, {10, 50}}},
        {"ratio sets the height", 0.5, false, {50, 90}, {{10, 10}, {50, 10}, {50, 30}, {10, 30}}},
        // 2 x 40 + 10 passes the height of 100: the width shrinks to fit.
        {"ratio past the bottom", 2, false, {60, 30}, {{10, 10}, {54, 10}, {54, 100}, {10, 100}}},
        {"dragged up and left", -1, false, {2, 4}, {{2, 4}, {10, 4}, {10, 10}, {2, 10}}},
        {"clamped at the image", -1, false, {300, 200}, {{10, 10}, {200, 10}, {200, 100}, {10, 100}}},
    };
    view->SetMouseInteract({miSelect});
    for (const TRectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case begins from no selection, so the press at 10,10 starts a new shape instead of
        // moving the last one.
        view->Deselect();
        view->SelectionShapeRatio = c.Ratio;
        Drag({10, 10}, c.To, c.Alt ? std::vector<uint16_t>{VK_MENU} : std::vector<uint16_t>{});
        EXPECT_EQ(Points(), c.Expected);
        // The bounds come from corners 0 and 2 of Expected, its top-left and bottom-right.
        EXPECT_EQ(view->SelectionPolygonBounds(),
                  Rect(c.Expected[0].X, c.Expected[0].Y, c.Expected[2].X, c.Expected[2].Y));
        EXPECT_TRUE(view->Selected());
    }
}

TEST_F(SelectionTest, ShiftAddsASecondRectangleAndKeepsTheMask)
{
    view->SetMouseInteract({miSelect});
    Drag({10, 10}, {50, 30});
    ASSERT_TRUE(view->SelectionMask().IsPointInside(20, 20));
    // Shift makes the second drag add a rectangle instead of replacing the first. Its press at
    // 100,50 lies outside the first rectangle, so nothing is moved.
    Drag({100, 50}, {120, 70}, {VK_SHIFT});
    EXPECT_EQ(
        Points(),
        (std::vector<TPoint>{{10, 10}, {50, 10}, {50, 30}, {10, 30}, Sep, {100, 50}, {120, 50}, {120, 70}, {100, 70}}));
    EXPECT_TRUE(view->SelectionMask().IsPointInside(20, 20));
    EXPECT_TRUE(view->SelectionMask().IsPointInside(110, 60));
    // The bounds span both shapes: the least left, 10, to the greatest right, 120.
    EXPECT_EQ(view->SelectionPolygonBounds(), Rect(10, 10, 120, 70));
}

TEST_F(SelectionTest, EllipsePointCountFollowsTheRadius)
{
    // A bigger image lets a circle of radius 100 about 150,150 fit, since 50..250 lies within 400
    // by 300.
    SetImage(400, 300);
    Pump();
    view->SetMouseInteract({miSelectCircle});
    // 628 is 2π × 100 rounded down. Radius 5 gives 50 points, more than the 31 that 2π × 5 would
    // give.
    for (auto [radius, count] : {std::pair{5, 50}, std::pair{100, 628}}) {
        SCOPED_TRACE(radius);
        // A press inside a selection would move it.
        view->Deselect();
        // With Alt held, the drag runs from the centre out to the radius, and the outline starts
        // at the drag's end.
        Drag({150, 150}, {150 + radius, 150}, {VK_MENU});
        ASSERT_EQ(view->GetSelectionPolygonCount(), count);
        EXPECT_EQ(Points().front(), (TPoint{150 + radius, 150}));
        EXPECT_EQ(view->SelectionPolygonBounds(), Rect(150 - radius, 150 - radius, 150 + radius, 150 + radius));
    }
    // Only the last circle, of radius 100, is left after the loop.
    EXPECT_TRUE(view->SelectionMask().IsPointInside(150, 150));
}

TEST_F(SelectionTest, GripDraggedPastTheOppositeEdgeMirrors)
{
    SelectRect(10, 10, 50, 30);
    // Grips are driven in client coordinates. At 100 % from the corner these equal the image's.
    view->SelectionBase = qksbClientArea;
    // Top-left dragged right of the right edge becomes the top-right grip.
    EXPECT_EQ(view->DragSelectionGrip(1, 70, false, 20), 2);
    EXPECT_EQ(Points(), (std::vector<TPoint>{{50, 20}, {70, 20}, {70, 30}, {50, 30}}));
    // Bottom side dragged above the top becomes the top side.
    EXPECT_EQ(view->DragSelectionGrip(8, 60, false, 5), 7);
    EXPECT_EQ(Points(), (std::vector<TPoint>{{50, 6}, {70, 6}, {70, 20}, {50, 20}}));
    // Not a rectangle: nothing changes.
    view->SetSelectionPolygon({{0, 0}, {10, 0}, {5, 5}});
    // A three-point polygon is no rectangle: the grip number comes back as given, and the points
    // stay as they were.
    EXPECT_EQ(view->DragSelectionGrip(1, 70, false, 20), 1);
    EXPECT_EQ(view->GetSelectionPolygonCount(), 3);
}

TEST_F(SelectionTest, GripHitTestsFindCornersThenSides)
{
    SelectRect(10, 10, 50, 30);
    // Grips are numbered as corners 1..4 clockwise from top-left, then sides left, right, top,
    // bottom as 5..8. A corner still hits 4 or 5 pixels outside it, e.g. 55,5 and 14,34. A side
    // point 4 below the bottom, 30,34, gives 0, while one pixel off, 30,31, gives 8. The centre
    // gives 0.
    const std::vector<std::pair<TPoint, int32_t>> cases{{{10, 10}, 1}, {{55, 5}, 2},  {{50, 30}, 3}, {{14, 34}, 4},
                                                        {{9, 20}, 5},  {{51, 20}, 6}, {{30, 11}, 7}, {{30, 31}, 8},
                                                        {{30, 20}, 0}, {{30, 34}, 0}};
    for (auto [at, grip] : cases)
        EXPECT_EQ(view->GetSelectionGripAt(at.X, at.Y), grip) << at.X << "," << at.Y;
    // With Shift held, even the exact corner finds no grip.
    EXPECT_EQ(view->FindSelectionGrip(10, 10, ssShift), 0);
    // 0 means the selection can be moved from here. Shift, or a point outside the selection, gives
    // -1.
    EXPECT_EQ(view->CanMoveSelectionAt(30, 20, 0), 0);
    EXPECT_EQ(view->CanMoveSelectionAt(30, 20, ssShift), -1);
    EXPECT_EQ(view->CanMoveSelectionAt(80, 80, 0), -1);
}

TEST_F(SelectionTest, MovesStopAtTheEdgeUnlessBordersMayBeCut)
{
    struct TMoveCase {
        const char* Name;
        bool Cut;
        int32_t Dx;
        TRect Expected;
    };
    // The rectangle is 10..50, width 40. Moving it by -30 without cutting stops at 0 and keeps the
    // width, giving 0..40. With cutting, the part left of 0 is dropped, giving 0..20. A move of
    // -300 still keeps the full 0..40 inside the image.
    const std::vector<TMoveCase> cases{
        {"stops at the left edge", false, -30, Rect(0, 10, 40, 30)},
        {"inside moves freely", false, 20, Rect(30, 10, 70, 30)},
        {"hangs over the edge, cut", true, -30, Rect(0, 10, 20, 30)},
        {"never leaves the image", true, -300, Rect(0, 10, 40, 30)},
    };
    for (const TMoveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SelectRect(10, 10, 50, 30);
        // The options are copied, changed, and written back through SetSelectionOptions.
        TQkSelectionOptions options = view->SelectionOptions;
        if (c.Cut)
            options.Include(qksoCutBorders);
        else
            options.Exclude(qksoCutBorders);
        view->SetSelectionOptions(options);
        view->ShiftSelection(c.Dx, 0);
        EXPECT_EQ(view->SelectionPolygonBounds(), c.Expected);
        EXPECT_TRUE(view->SelectionMask().IsPointInside(c.Expected.Left, c.Expected.Top));
        // The right bound is exclusive: its column is not selected.
        EXPECT_FALSE(view->SelectionMask().IsPointInside(c.Expected.Right, c.Expected.Top));
    }
}

TEST_F(SelectionTest, WandSelectsByOutlineRegionOrColour)
{
    // In a 40 by 30 image are two red patches that don't touch: the square 10..20 and the patch
    // 30..35 by 5..10.
    SetImage(40, 30);
    TCanvas& image = *view->GetLegacyBitmap()->Canvas();
    image.FillSolidRect(Rect(10, 10, 20, 20), clRed);
    image.FillSolidRect(Rect(30, 5, 35, 10), clRed);
    // Update makes the view take in the canvas changes before the wand reads them.
    view->Update();
    view->SelectionBase = qksbBitmap;
    // Mode 0 outlines the clicked region with a polygon. Mode 1 selects the region as a mask only.
    // Mode 2 takes every pixel of that colour, so it also reaches the second patch at 32,7. Each
    // call replaces the last, since add is false.
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        view->WandMode = mode;
        view->WandTolerance = 10;
        view->WandSelect(15, 15, false);
        const TQkMask& mask = view->SelectionMask();
        EXPECT_TRUE(view->Selected());
        EXPECT_TRUE(mask.IsPointInside(10, 10));
        EXPECT_TRUE(mask.IsPointInside(19, 19));
        EXPECT_FALSE(mask.IsPointInside(20, 15));
        EXPECT_EQ(mask.IsPointInside(32, 7), mode == 2);
        EXPECT_EQ(view->GetSelectionPolygonCount() > 0, mode == 0);
        if (mode == 0) {
            EXPECT_EQ(view->SelectionPolygonBounds(), Rect(10, 10, 20, 20));
        }
    }
    // Outside the image nothing changes.
    view->WandSelect(100, 15, false);
    EXPECT_TRUE(view->SelectionMask().IsPointInside(32, 7));
}

TEST_F(SelectionTest, PolygonOutlineIsAFourAndThreeDash)
{
    TQkSelectionOptions options = view->SelectionOptions;
    // Without qksoSizeable, no grips or grid are drawn over the dashes that are sampled.
    options.Exclude(qksoSizeable);
    view->SetSelectionOptions(options);
    Pump();
    view->SelectionBase = qksbBitmap;
    view->BuildRectSelection(10, 10, false, false, false, 60, 30);
    std::string dashes;
    // The dashes are read along the top edge from x 10. They run 4 black, then 3 white, a period
    // of 7.
    for (int32_t x = 10; x < 25; ++x)
        dashes += ViewPixel(x, 10) == clBlack ? 'B' : ViewPixel(x, 10) == clWhite ? 'W' : '?';
    EXPECT_EQ(dashes, "BBBBWWWBBBBWWWB");
    // The right edge runs down the last selected column.
    EXPECT_EQ(ViewPixel(59, 10), dashes[static_cast<size_t>(49 % 7)] == 'B' ? clBlack : clWhite);
    // Column 60, just past the selection, is expected white.
    EXPECT_EQ(ViewPixel(60, 15), clWhite);
}

TEST_F(SelectionTest, TheOutlineIsDrawnOverWhatOnDrawCanvasPaints)
{
    // The handler fills the whole rectangle it is given with lime.
    view->OnDrawCanvas = [](TObject*, TCanvas* canvas, const TRect& rect) { canvas->FillSolidRect(rect, clLime); };
    SelectRect(10, 10, 60, 30);
    view->Invalidate();
    Pump();
    // A point away from the outline keeps the handler's lime. Points on the corner and on the left
    // edge do not, so the outline is drawn after the handler.
    EXPECT_EQ(ViewPixel(100, 80), clLime);
    EXPECT_NE(ViewPixel(10, 10), clLime);
    EXPECT_NE(ViewPixel(10, 20), clLime);
}

// Every read of the time moves it on: the outline's drawing time.
class TSteppingClock : public IClock {
public:
    // Each Monotonic call adds one to reads_ and returns reads_ × stepMs_ in microseconds. Two
    // reads around one drawing therefore differ by exactly stepMs_, and a step of 0 always returns
    // 0.
    explicit TSteppingClock(int64_t stepMs) : stepMs_(stepMs) {}
    TMicroseconds Monotonic() const override { return (++reads_) * stepMs_ * MicrosecondsPerMillisecond; }
    TSystemTime LocalTime() const override { return {}; }

private:
    int64_t stepMs_;
    // This is mutable because Monotonic is const yet counts its reads.
    mutable int64_t reads_ = 0;
};

TEST_F(SelectionTest, OutlineTimerStretchesToFiveTimesTheDrawingTime)
{
    view->SetMouseInteract({miSelect});
    Drag({10, 10}, {50, 30});
    ASSERT_NE(view->SelectionTimer(), nullptr);
    EXPECT_TRUE(view->SelectionTimer()->Enabled());
    // A drawing of 100 ms gives 5 × 100 = 500. Drawings of 30 ms, which would give 150, and of 0
    // ms both come out at 210.
    for (auto [drawMs, interval] : {std::pair{100, 500u}, std::pair{30, 210u}, std::pair{0, 210u}}) {
        SCOPED_TRACE(drawMs);
        TSteppingClock clock(drawMs);
        SetClock(&clock);
        // The drawing is timed with the stepping clock. The test clock is put back before the
        // check, so later waits run on it.
        view->DrawSelections(view->SelectionTimer(), true);
        SetClock(&backend.TestClock());
        EXPECT_EQ(view->SelectionTimer()->Interval(), interval);
    }
    // The dashes march on the timer.
    const int32_t phase = view->SelectionPhase();
    // 420 ms is twice the 210 ms interval, so the timer fires and moves the phase on.
    Wait(420);
    EXPECT_NE(view->SelectionPhase(), phase);
    // Deselecting disables the timer once the view has pumped.
    view->Deselect();
    Pump();
    EXPECT_FALSE(view->SelectionTimer()->Enabled());
}

// The outline's timer draws outside painting: the grips and the grid of a
// sizeable rectangle share one canvas (a second one freed the first while it
// was drawn on).
TEST_F(SelectionTest, TheTimerDrawsTheGridOfARectangleOnTheViewsCanvas)
{
    // Three cells split the rectangle into thirds.
    view->SelectionGridCells = 3;
    view->SetMouseInteract({miSelect});
    Drag({10, 10}, {50, 30});
    ASSERT_NE(view->SelectionTimer(), nullptr);
    const int32_t phase = view->SelectionPhase();
    // The wait lets the timer draw the grid outside painting.
    Wait(420);
    EXPECT_NE(view->SelectionPhase(), phase);
    // Grid lines at a third and two thirds of 10..50 and 10..30.
    EXPECT_EQ(ViewPixel(30, 16), TColor(0xA0A0A0));
    EXPECT_EQ(ViewPixel(30, 23), TColor(0xA0A0A0));
    EXPECT_EQ(ViewPixel(23, 20), TColor(0xA0A0A0));
    EXPECT_EQ(ViewPixel(36, 20), TColor(0xA0A0A0));
}

} // namespace

namespace view_selection_edit_test {

// The selected pixels, row by row.
std::vector<TPoint> SelectedPixels(const TQkMask& mask)
{
    // The pixels are listed by y, then by x. Union and the comparisons depend on that order.
    std::vector<TPoint> pixels;
    for (int32_t y = 0; y < mask.Height(); ++y)
        for (int32_t x = 0; x < mask.Width(); ++x)
            if (mask.IsPointInside(x, y))
                pixels.push_back({x, y});
    return pixels;
}

std::vector<TPoint> Moved(std::vector<TPoint> pixels, int32_t dx, int32_t dy)
{
    // The copy is shifted with nothing clipped, so points may land outside an image.
    for (TPoint& p : pixels)
        p = {p.X + dx, p.Y + dy};
    return pixels;
}

// What the polygons fill in a width x height mask, row by row.
std::vector<TPoint> Filled(const std::vector<TPoint>& points, int32_t width, int32_t height)
{
    TQkMask mask;
    // A one-bit mask of the given size, filled with value 1 by the polygons.
    mask.AllocateBits(width, height, 1);
    mask.DrawPolygons(1, points.data(), static_cast<int32_t>(points.size()));
    return SelectedPixels(mask);
}

// Both sets of pixels, row by row.
std::vector<TPoint> Union(const std::vector<TPoint>& a, const std::vector<TPoint>& b)
{
    // std::set_union needs both inputs sorted by this same order. SelectedPixels gives that order,
    // and a pixel held by both appears once.
    const auto rowByRow = [](const TPoint& p, const TPoint& q) { return p.Y != q.Y ? p.Y < q.Y : p.X < q.X; };
    std::vector<TPoint> both;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both), rowByRow);
    return both;
}

// Each pixel as the 2 x 2 block a stretch to twice the size about `anchor`
// makes of it, within a width x height image, row by row.
std::vector<TPoint> Doubled(const std::vector<TPoint>& pixels, TPoint anchor, int32_t width, int32_t height)
{
    TQkMask mask;
    mask.AllocateBits(width, height, 1);
    for (const TPoint& p : pixels)
        for (int32_t k = 0; k < 4; ++k) {
            // k from 0 to 3 gives the offsets (0,0), (1,0), (0,1) and (1,1). With anchor 10,10,
            // pixel 12,11 becomes x 14..15 and y 12..13.
            const int32_t x = anchor.X + 2 * (p.X - anchor.X) + k % 2;
            const int32_t y = anchor.Y + 2 * (p.Y - anchor.Y) + k / 2;
            // Only the right and bottom are clipped. Reading the result back through the mask
            // sorts it row by row and merges repeats.
            if (x < width && y < height)
                mask.SetPixel(x, y, 1);
        }
    return SelectedPixels(mask);
}

// A red L on the white image for the magic wand, 1800 pixels.
class SelectionEditTest : public MouseViewTest {
protected:
    SelectionEditTest()
    {
        TCanvas& image = *view->GetLegacyBitmap()->Canvas();
        // 40 × 40 = 1600 here, plus 20 × 10 = 200 in the arm beside it, gives the L's 1800.
        image.FillSolidRect(Rect(120, 40, 160, 80), clRed);
        image.FillSolidRect(Rect(160, 40, 180, 50), clRed);
        view->Update();
    }
    void WandClick(TPoint at, int32_t mode, bool add)
    {
        view->WandMode = mode;
        view->SetMouseInteract({miSelectMagicWand});
        // Holding Shift through the click adds the wand's pixels to the selection instead of
        // replacing it.
        if (add)
            backend.KeyDown(VK_SHIFT);
        Click(at);
        if (add)
            backend.KeyUp(VK_SHIFT);
    }
    void RectangleDrag(bool add)
    {
        view->SetMouseInteract({miSelect});
        // 10,10 to 50,40 selects 40 × 30 = 1200 pixels, left of the L at x 120.
        Drag({10, 10}, {50, 40}, add ? std::vector<uint16_t>{VK_SHIFT} : std::vector<uint16_t>{});
    }
};

} // namespace view_selection_edit_test

using view_selection_edit_test::SelectionEditTest;

// A rectangle and a magic-wand region selected together move as one: the
// mask moves, not only the rectangle's corners.
TEST_F(SelectionEditTest, ARectangleWithAWandRegionMovesWhole)
{
    using namespace view_selection_edit_test;
    struct TCase {
        const char* Name;
        int32_t WandMode;
        bool WandFirst;
        TPoint Press;
    };
    const TCase cases[] = {
        {"flood wand added, pressed in the rectangle", 1, false, {20, 20}},
        {"flood wand added, pressed in the wand's region", 1, false, {130, 50}},
        {"global wand added", 2, false, {20, 20}},
        {"rectangle added to a flood wand's region", 1, true, {130, 50}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        view->Deselect();
        if (c.WandFirst) {
            WandClick({130, 50}, c.WandMode, false);
            RectangleDrag(true);
        } else {
            RectangleDrag(false);
            WandClick({130, 50}, c.WandMode, true);
        }
        const std::vector<TPoint> selected = SelectedPixels(view->SelectionMask());
        // The rectangle and the L don't overlap, so the counts add: 1200 + 1800.
        ASSERT_EQ(selected.size(), 1200u + 1800u);
        view->SetMouseInteract({miSelect});
        // A press in either part drags the whole selection by 10,5.
        Drag(c.Press, {c.Press.X + 10, c.Press.Y + 5});
        EXPECT_EQ(SelectedPixels(view->SelectionMask()), Moved(selected, 10, 5));
        // The rectangle's first corner goes from 10,10 to 20,15.
        EXPECT_EQ(Points().front(), (TPoint{20, 15}));
        view->SelectionBase = qksbBitmap;
        // The move back uses image coordinates, and the client base is restored for the next case.
        view->ShiftSelection(-10, -5);
        view->SelectionBase = qksbClientArea;
        EXPECT_EQ(SelectedPixels(view->SelectionMask()), selected);
    }
}

// A crop keeps what of the selection the smaller image holds, and a fill
// then paints only that; a crop that leaves nothing of it deselects.
TEST_F(SelectionEditTest, ACropKeepsTheSelectionItLeavesOrDeselects)
{
    using namespace view_selection_edit_test;
    TBrelvixProc& processor = view->GetProcessor();
    view->SelectionBase = qksbBitmap;
    // The selection is 20..60 by 60..90, reaching past the crop's 79.
    view->SelectRect(20, 60, 60, 90, false);
    ASSERT_TRUE(processor.Crop(0, 0, 39, 79));
    ASSERT_TRUE(view->Selected());
    const TQkMask& mask = view->SelectionMask();
    // The mask is trimmed to the crop's inclusive bounds, 39 and 79. The points hold the exclusive
    // 40 and 80.
    EXPECT_EQ(Rect(mask.Left(), mask.Top(), mask.Right(), mask.Bottom()), Rect(20, 60, 39, 79));
    EXPECT_EQ(Points(), (std::vector<TPoint>{{20, 60}, {40, 60}, {40, 80}, {20, 80}}));
    ASSERT_TRUE(processor.Fill(0xFF0000));
    TQkBitmap& image = *view->GetImageBitmap();
    // Both inside corners turn red. One pixel left, one pixel above, and the origin stay white.
    for (const TPoint p : {TPoint{20, 60}, {39, 79}, {19, 60}, {20, 59}, {0, 0}}) {
        const bool selected = p.X >= 20 && p.Y >= 60;
        EXPECT_TRUE(
            SameRGBPixel(image.GetPixel24(p.X, p.Y), selected ? MakeRGBPixel(255, 0, 0) : MakeRGBPixel(255, 255, 255)))
            << p.X << "," << p.Y;
    }

    // Only x 0..9 is left, while the selection began at 20, so nothing of it remains.
    ASSERT_TRUE(processor.Crop(0, 0, 9, 49));
    EXPECT_FALSE(view->Selected());
    EXPECT_TRUE(view->SelectionMask().IsEmpty());
    EXPECT_EQ(view->GetSelectionPolygonCount(), 0);
}

// The view's own processor keeps undo: an operation on the selection of a
// 16-bit gray image is undone to its words.
TEST_F(SelectionEditTest, TheViewsProcessorUndoesToTheImagesOwnFormat)
{
    using namespace view_selection_edit_test;
    TBrelvixProc& processor = view->GetProcessor();
    EXPECT_TRUE(processor.AutoUndo());
    // The view stops using the legacy bitmap, so its image can be given the 16-bit gray format.
    view->SetLegacyBitmap(false);
    TQkBitmap& image = *view->GetImageBitmap();
    ASSERT_TRUE(image.Allocate(60, 40, qk16g));
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x)
            image.SetPixel16(x, y, static_cast<uint16_t>(12887 + 257 * x + 3 * y));
    view->Update();
    view->SelectionBase = qksbBitmap;
    view->SelectRect(10, 10, 30, 20, false);
    ASSERT_TRUE(processor.ConvertToGray());
    // The conversion leaves 24-bit RGB. Undo must bring back both the format and each word.
    ASSERT_EQ(image.GetPixelFormat(), qk24RGB);
    processor.Undo(false);
    ASSERT_EQ(image.GetPixelFormat(), qk16g);
    EXPECT_EQ(image.GetPixel16(0, 0), 12887);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x)
            ASSERT_EQ(image.GetPixel16(x, y), 12887 + 257 * x + 3 * y) << x << "," << y;
}

// A grip stretches all that the selection holds with its rectangle: a
// magic-wand region added beside it, or taken out of it, as well.
TEST_F(SelectionEditTest, AGripStretchesAllTheSelectionHolds)
{
    using namespace view_selection_edit_test;
    SetImage(400, 300);
    TCanvas& image = *view->GetLegacyBitmap()->Canvas();
    // The red patch of 20 × 10 = 200 lies beside the rectangle 10..50 by 10..40. The blue 10 × 5 =
    // 50 lies inside it.
    image.FillSolidRect(Rect(60, 20, 80, 30), clRed);
    image.FillSolidRect(Rect(20, 20, 30, 25), clBlue);
    view->Update();
    struct TCase {
        const char* Name;
        int32_t WandMode;
        int32_t WandMaskValue;
        TPoint Wand;
        size_t Selected;
    };
    const TCase cases[] = {
        {"flood region added beside", 1, 1, {70, 25}, 1200 + 200},
        {"colour match added beside", 2, 1, {70, 25}, 1200 + 200},
        {"flood region taken out", 1, 0, {25, 22}, 1200 - 50},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        view->Deselect();
        RectangleDrag(false);
        // A value of 0 takes the wand's pixels out. It is set back to 1 at once so later clicks
        // add again.
        view->WandMaskValue = c.WandMaskValue;
        WandClick(c.Wand, c.WandMode, true);
        view->WandMaskValue = 1;
        const std::vector<TPoint> before = SelectedPixels(view->SelectionMask());
        ASSERT_EQ(before.size(), c.Selected);
        // The bottom-right grip doubles the rectangle from its top-left.
        view->SetMouseInteract({miSelect});
        // The bottom-right grip at 50,40 dragged to 89,69 doubles the width to 80 and the height
        // to 60. The whole mask is stretched the same way, as Doubled gives it.
        Drag({50, 40}, {89, 69});
        EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {90, 10}, {90, 70}, {10, 70}}));
        EXPECT_EQ(SelectedPixels(view->SelectionMask()), Doubled(before, {10, 10}, 400, 300));
    }
}

// A polygon moved against each edge keeps its mask on its points, so a
// shape or a move next adds no row or column it never held.
TEST_F(SelectionEditTest, APolygonMovedToAnEdgeStaysWhatItsPointsFill)
{
    using namespace view_selection_edit_test;
    // The top point's row fills nothing: the mask begins a row lower.
    const std::vector<TPoint> diamond{{60, 20}, {80, 40}, {60, 60}, {40, 40}};
    struct TCase {
        const char* Name;
        TPoint To;
        TPoint Moved;
        TPoint Back;
    };
    // The diamond spans 40..80 by 20..60 in the 200 by 100 image. Each drag stops at an edge: 20
    // up to the top, 40 down to the bottom at 100, 40 left to 0, 120 right to 200.
    const TCase cases[] = {
        {"top", {60, -50}, {0, -20}, {0, 5}},
        {"bottom", {60, 400}, {0, 40}, {0, -5}},
        {"left", {-50, 40}, {-40, 0}, {5, 0}},
        {"right", {400, 40}, {120, 0}, {-5, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        view->SelectionBase = qksbBitmap;
        view->Deselect();
        view->SetSelectionPolygon(diamond);
        // The mask is built from the polygon before the drag, which presses at the diamond's
        // centre.
        view->ApplySelectionToMask();
        view->SetMouseInteract({miSelect});
        Drag({60, 40}, c.To);
        const std::vector<TPoint> moved = Moved(diamond, c.Moved.X, c.Moved.Y);
        ASSERT_EQ(Points(), moved);
        EXPECT_EQ(SelectedPixels(view->SelectionMask()), Filled(moved, 200, 100));
        view->SelectionBase = qksbBitmap;
        // A move back inward, then an added rectangle, must each leave the mask equal to what the
        // points fill.
        view->ShiftSelection(c.Back.X, c.Back.Y);
        EXPECT_EQ(SelectedPixels(view->SelectionMask()), Filled(Points(), 200, 100));
        RectangleDrag(true);
        EXPECT_EQ(SelectedPixels(view->SelectionMask()), Filled(Points(), 200, 100));
    }
}

// A magic-wand region taken out of the selection stays out when the
// selection moves or another shape is added to it.
TEST_F(SelectionEditTest, ARegionTakenOutStaysOut)
{
    using namespace view_selection_edit_test;
    // This is the rectangle RectangleDrag makes, and polygon is the shape clicked out in the last
    // case.
    const std::vector<TPoint> rectangle{{10, 10}, {50, 10}, {50, 40}, {10, 40}};
    const std::vector<TPoint> polygon{{10, 10}, {60, 10}, {60, 40}, {20, 40}};
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        std::function<std::vector<TPoint>(const std::vector<TPoint>&)> Expected;
    };
    const TCase cases[] = {
        {"moved across the left edge by a program, cut there",
         [this] {
             TQkSelectionOptions options = view->SelectionOptions;
             options.Include(qksoCutBorders);
             view->SetSelectionOptions(options);
             view->SelectionBase = qksbBitmap;
             // The selection at 110..190 moves to -10..70. Its part left of 0 is cut, as the
             // erase_if in the expectation drops it.
             view->ShiftSelection(-120, 5);
         },
         [](const std::vector<TPoint>& holed) {
             std::vector<TPoint> moved = Moved(holed, -120, 5);
             std::erase_if(moved, [](const TPoint& p) { return p.X < 0; });
             return moved;
         }},
        {"moved by the mouse",
         [this] {
             // The press at 117,37 is inside the selection but outside the removed L, which starts
             // at x 120. The drag moves by -20,+5.
             Drag({117, 37}, {97, 42});
         },
         [](const std::vector<TPoint>& holed) { return Moved(holed, -20, 5); }},
        {"a rectangle added", [this] { RectangleDrag(true); },
         [&](const std::vector<TPoint>& holed) { return Union(holed, Filled(rectangle, 200, 100)); }},
        {"a polygon added",
         [&] {
             view->SetMouseInteract({miSelectPolygon});
             backend.KeyDown(VK_SHIFT);
             for (const TPoint& p : polygon)
                 Click(p);
             // Clicking the last point a second time closes the polygon.
             Click(polygon.back());
             backend.KeyUp(VK_SHIFT);
         },
         [&](const std::vector<TPoint>& holed) { return Union(holed, Filled(polygon, 200, 100)); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The options are reset in every case, without qksoCutBorders, so the first case's cutting
        // does not carry over.
        view->SetSelectionOptions(TQkSelectionOptions{qksoAnimated, qksoSizeable, qksoMoveable, qksoCanScroll});
        view->SelectionBase = qksbBitmap;
        // 80 × 60 = 4800 pixels, from which the 1800 of the L are then removed.
        view->SelectRect(110, 30, 190, 90, false);
        view->SelectionBase = qksbClientArea;
        view->WandMaskValue = 0;
        // A press in the L with mask value 0 takes its flood region out of the rectangle.
        WandClick({130, 50}, 1, true);
        view->WandMaskValue = 1;
        const std::vector<TPoint> holed = SelectedPixels(view->SelectionMask());
        ASSERT_EQ(holed.size(), 4800u - 1800u);
        view->SetMouseInteract({miSelect});
        c.Change();
        view->SelectionBase = qksbClientArea;
        EXPECT_EQ(SelectedPixels(view->SelectionMask()), c.Expected(holed));
    }
}
