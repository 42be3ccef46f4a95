// The view's mouse interaction driven by injected input: zoom clicks, drag
// scrolling, clicks on selections, polygons, layer drags with their hints,
// and auto-scrolling.

#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging/views/tests/ViewMouseTestSupport.h"
#include "platform/ui/ExtCtrls.h"

namespace {

using MouseTest = MouseViewTest;

TEST_F(MouseTest, ZoomClicksStepInAndOut)
{
    // Starting zoom, the button clicked, and the zoom both axes must show afterwards.
    struct TZoomCase {
        double From;
        int32_t Button;
        double To;
    };
    view->SetMouseInteract({miZoom});
    // Each case sets a starting zoom, clicks once at (20, 20) and checks both axes: a left click
    // steps in (60 to 75, 100 to 200), a right click steps out (250 to 150), and a right click at
    // 2 leaves the zoom at 2.
    for (const TZoomCase& c : {TZoomCase{60, Left, 75}, TZoomCase{100, Left, 200}, TZoomCase{150, Right, 100},
                               TZoomCase{250, Right, 150}, TZoomCase{2, Right, 2}, TZoomCase{1, Left, 2}}) {
        SCOPED_TRACE(c.From);
        view->ChangeZoom(c.From);
        Pump();
        Click({20, 20}, c.Button);
        EXPECT_EQ(view->ZoomX(), c.To);
        EXPECT_EQ(view->ZoomY(), c.To);
    }
    // A handler that answers the current zoom prevents the step.
    view->ChangeZoom(100);
    // The handler gets the asked-for zoom by reference and overwrites it with the current one, so
    // the click ends where it began.
    view->OnZoomIn = [&](TObject*, double& zoom) { zoom = view->ZoomX(); };
    Click({20, 20});
    EXPECT_EQ(view->ZoomX(), 100);
}

TEST_F(MouseTest, ScrollDragOnlyScrolls)
{
    SetImage(1000, 1000);
    Pump();
    // With scroll, select and zoom all enabled, a drag must only scroll and a plain click must
    // only zoom.
    view->SetMouseInteract({miScroll, miSelect, miZoom});
    Down({200, 200});
    Move({150, 120});
    Move({140, 110});
    Pump();
    // The mouse went from (200, 200) to (140, 110), a move of (-60, -90), so at 100 % the origin
    // moved the other way, to (60, 90).
    EXPECT_EQ(view->ViewX(), 60);
    EXPECT_EQ(view->ViewY(), 90);
    Up({140, 110});
    Pump();
    EXPECT_EQ(view->GetSelectionPolygonCount(), 0);
    EXPECT_FALSE(view->Selected());
    EXPECT_EQ(view->ZoomX(), 100);
    // A click still zooms.
    Click({50, 50});
    // A click without motion zooms from 100 to 200.
    EXPECT_EQ(view->ZoomX(), 200);
}

TEST_F(MouseTest, ClickDeselectsOrMakesAFixedRectangle)
{
    view->SetMouseInteract({miSelect});
    Drag({10, 10}, {50, 30});
    ASSERT_TRUE(view->Selected());
    int32_t changes = 0;
    // Counting starts here, so the selection made by the drag above is not counted.
    view->OnSelectionChange = [&](TObject*) { ++changes; };
    Click({120, 60});
    // A click outside the selection clears it and reports exactly one change.
    EXPECT_FALSE(view->Selected());
    EXPECT_EQ(changes, 1);
    // With ratio 0 the press makes a fixed-size rectangle centred on it.
    view->SelectionShapeRatio = 0;
    Click({100, 50});
    EXPECT_TRUE(view->Selected());
    // A press at (100, 50) gives a 100 x 100 rectangle from (50, 0) to (150, 100).
    EXPECT_EQ(view->SelectionPolygonBounds(), Rect(50, 0, 150, 100));
    // The mask covers (50, 0) through (149, 99), so the right and bottom bounds are exclusive.
    EXPECT_TRUE(view->SelectionMask().IsPointInside(50, 0));
    EXPECT_TRUE(view->SelectionMask().IsPointInside(149, 99));
}

TEST_F(MouseTest, DoubleClickClosesAPolygonWithoutItsSecondPress)
{
    view->SetMouseInteract({miSelectPolygon});
    Click({10, 10});
    Click({60, 10});
    Click({60, 40});
    Click({20, 40});
    // The repeated click at (20, 40) is the double click, and it must add no fifth point.
    Click({20, 40});
    EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {60, 10}, {60, 40}, {20, 40}}));
    EXPECT_TRUE(view->SelectionMask().IsPointInside(30, 20));
    // The left edge runs from (10, 10) to (20, 40) and is near x = 19.3 at y = 38, so (12, 38) is
    // outside while (30, 20) is inside.
    EXPECT_FALSE(view->SelectionMask().IsPointInside(12, 38));
    // The polygon has ended: the next press starts a new one.
    Click({150, 80});
    EXPECT_EQ(Points(), (std::vector<TPoint>{{150, 80}}));
}

TEST_F(MouseTest, HoverCursorsFollowGripsAndTheSelection)
{
    view->SetMouseInteract({miSelect});
    Drag({10, 10}, {50, 30});
    // Corners, edge middles, the inside and a far point of the rectangle (10, 10)-(50, 30), each
    // paired with the cursor value the view must show there.
    const std::vector<std::pair<TPoint, TCursor>> cases{{{10, 10}, 1786}, {{50, 10}, 1788}, {{30, 10}, 1787},
                                                        {{50, 20}, 1789}, {{30, 20}, 1790}, {{120, 70}, 1785}};
    for (auto [at, cursor] : cases) {
        Move(at);
        Pump();
        EXPECT_EQ(view->Cursor(), cursor) << at.X << "," << at.Y;
    }
    // With Shift held, a point outside the selection shows another cursor.
    backend.KeyDown(VK_SHIFT);
    Move({121, 70});
    Pump();
    EXPECT_EQ(view->Cursor(), 1791);
    backend.KeyUp(VK_SHIFT);
    // The top-left grip dragged past the right edge is the top-right one.
    Drag({10, 10}, {80, 10});
    // The top-left grip dragged from x = 10 to 80 crosses the right edge at 50, so the rectangle
    // becomes (50, 10)-(80, 30), listed again from its top-left.
    EXPECT_EQ(Points(), (std::vector<TPoint>{{50, 10}, {80, 10}, {80, 30}, {50, 30}}));
    Move({80, 10});
    Pump();
    // The dragged grip now sits on the top-right corner, with the cursor the top-right grip showed
    // at (50, 10).
    EXPECT_EQ(view->Cursor(), 1788);
}

TEST_F(MouseTest, WithoutAModeAPressOnlyFocuses)
{
    // No interaction mode is set here, so the selection (10, 10)-(50, 30) is built in code and
    // written to the mask.
    view->SelectionBase = qksbBitmap;
    view->BuildRectSelection(10, 10, false, false, false, 50, 30);
    view->ApplySelectionToMask();
    int32_t inSelection = 0;
    view->OnMouseInSel = [&](TObject*) {
        ++inSelection;
        EXPECT_EQ(view->SelectionBase, qksbBitmap);
    };
    Drag({20, 20}, {60, 60});
    Move({30, 20});
    Pump();
    EXPECT_TRUE(view->Focused());
    // The drag leaves the selection as it was; only the hover at (30, 20), inside it, fires
    // OnMouseInSel, and only once.
    EXPECT_EQ(inSelection, 1);
    EXPECT_EQ(view->SelectionPolygonBounds(), Rect(10, 10, 50, 30));
    EXPECT_EQ(view->SelectionBase, qksbBitmap);
}

TEST_F(MouseTest, LassoFollowsTheDragAndAClickDeselects)
{
    view->SetMouseInteract({miSelectLasso});
    Down({10, 10});
    Move({60, 10});
    Move({60, 50});
    Up({60, 50});
    Pump();
    // The press and each move become vertices, giving the triangle (10, 10), (60, 10), (60, 50).
    EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {60, 10}, {60, 50}}));
    // At y = 20 the slanted side from (10, 10) to (60, 50) lies at x = 22.5, so (55, 20) is
    // inside.
    EXPECT_TRUE(view->SelectionMask().IsPointInside(55, 20));
    Click({150, 80});
    EXPECT_FALSE(view->Selected());
}

TEST_F(MouseTest, ZoomSelectZoomsToTheRectangleAndKeepsTheSelection)
{
    view->SetMouseInteract({miSelect});
    // A plain selection first, which the zoom-select drag must leave in place.
    Drag({100, 60}, {140, 90});
    view->SetMouseInteract({miSelectZoom});
    Drag({10, 10}, {50, 30});
    // 400 x 300 over 41 x 21 pixels: the narrower fit wins.
    EXPECT_NEAR(view->ZoomX(), 400 / 0.41, 0.01);
    EXPECT_EQ(view->SelectionPolygonBounds(), Rect(100, 60, 140, 90));
    EXPECT_TRUE(view->Selected());
}

TEST_F(MouseTest, RotationSnapsByTruncationAndHintsWithAPoint)
{
    // This numeric locale uses a comma as its decimal separator, yet the hints below expect a
    // point.
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    TQkLayer& layer = AddSquareLayer();
    view->CropLayerBordersOnRotate = false;
    view->SetMouseInteract({miRotateLayers});
    Pump();
    // Left of and below the centre (150, 150): a move right turns by a
    // quarter of the image pixels moved.
    Down({50, 250});
    Move({100, 250});
    Pump();
    // A move of 50 pixels gives 50 / 4 = 12.5 degrees.
    EXPECT_EQ(view->InteractionHint(), "12.5\u00B0");
    EXPECT_DOUBLE_EQ(layer.Angle(), 12.5);
    Up({100, 250});
    Pump();
    EXPECT_EQ(view->InteractionHint(), "");

    // Shift snaps the angle down to a multiple of 45: 179 pixels give 44.75 degrees, which
    // truncates to 0, while 180 give exactly 45.
    backend.KeyDown(VK_SHIFT);
    layer.SetAngle(0);
    Down({50, 250});
    Move({229, 250}); // 44.75 degrees
    Pump();
    EXPECT_EQ(layer.Angle(), 0);
    Move({230, 250});
    Pump();
    EXPECT_EQ(layer.Angle(), 45);
    EXPECT_EQ(view->InteractionHint(), "45\u00B0");
    Up({230, 250});
    backend.KeyUp(VK_SHIFT);
    Pump();
    // Cleared so that the locale does not reach later tests.
    unsetenv("LC_NUMERIC");
}

// A grip number, an aspect mode, and the layer's expected box after the drag.
struct TGripCase {
    int32_t Grip;
    int32_t AspectMode;
    TRect Expected; // left, top, width, height
};

TEST_F(MouseTest, LayerGripsResizeWithTheirAspectModes)
{
    // Each grip is dragged by (+20, +10) from its place on the box
    // (100, 100)-(200, 200).
    const std::vector<TGripCase> cases{
        {1, 0, {120, 110, 80, 90}},   {2, 0, {100, 110, 120, 90}},  {3, 0, {100, 100, 120, 110}},
        {4, 0, {120, 100, 80, 110}},  {5, 0, {120, 100, 80, 100}},  {6, 0, {100, 100, 120, 100}},
        {7, 0, {100, 110, 100, 90}},  {8, 0, {100, 100, 100, 110}}, {1, 2, {120, 120, 80, 80}},
        {2, 2, {100, 80, 120, 120}},  {3, 2, {100, 100, 120, 120}}, {4, 2, {120, 100, 80, 80}},
        {5, 2, {120, 100, 80, 80}},   {6, 2, {100, 100, 120, 120}}, {7, 2, {110, 110, 90, 90}},
        {8, 2, {100, 100, 110, 110}}, {5, 3, {120, 100, 80, 100}},  {1, 3, {120, 120, 80, 80}},
    };
    // Indexed by grip number, with slot 0 unused: 1 to 4 are the corners clockwise from the
    // top-left, 5 and 6 the left and right middles, and 7 and 8 the top and bottom middles.
    const std::array<TPoint, 9> places{TPoint{0, 0}, {100, 100}, {200, 100}, {200, 200}, {100, 200},
                                       {100, 150},   {200, 150}, {150, 100}, {150, 200}};
    TQkLayer& layer = AddSquareLayer();
    view->SetMouseInteract({miResizeLayers});
    std::vector<TQkLayerEvent> events;
    view->OnLayerNotify = [&](TObject*, int32_t, TQkLayerEvent event) { events.push_back(event); };
    for (const TGripCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "grip " << c.Grip << " mode " << c.AspectMode);
        layer.Left = layer.Top = 100;
        layer.DisplayWidth = layer.DisplayHeight = 100;
        view->Update();
        Pump();
        view->LayerResizeAspectMode = c.AspectMode;
        events.clear();
        const TPoint at = places[static_cast<size_t>(c.Grip)];
        Drag(at, {at.X + 20, at.Y + 10});
        // For example, grip 1 in mode 0 puts the top-left corner at (120, 110), leaving 80 x 90;
        // in mode 2 the same drag gives 80 x 80 with the bottom-right corner fixed.
        EXPECT_EQ((TRect{layer.Left, layer.Top, layer.GetWidth(), layer.GetHeight()}), c.Expected);
        // Each drag fires one begin event, two resizing events and one resized event.
        EXPECT_EQ(events, (std::vector<TQkLayerEvent>{qklBeginResizing, qklResizing, qklResizing, qklResized}));
    }
}

TEST_F(MouseTest, LayerGripsFollowTheMousePastTheViewsEdges)
{
    struct TEdgeCase {
        int32_t Grip;
        int32_t AspectMode;
        TPoint To; // beyond one or two of the view's edges
    };
    // The view lies inside its form with room around it, so that the mouse
    // can leave it on every side; the layer shows as (100, 50)-(300, 250).
    view->SetBounds(50, 50, 400, 300);
    TQkLayer& layer = AddSquareLayer();
    view->SetMouseInteract({miResizeLayers});
    const TPoint before{-20, -20};
    const TPoint after{420, 320};
    const std::vector<TEdgeCase> cases{
        {1, 0, before},          {2, 0, {after.X, before.Y}}, {3, 0, after},           {4, 0, {before.X, after.Y}},
        {5, 0, {before.X, 150}}, {6, 0, {after.X, 150}},      {7, 0, {200, before.Y}}, {8, 0, {200, after.Y}},
        {3, 2, after},
    };
    for (const TEdgeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "grip " << c.Grip << " mode " << c.AspectMode);
        layer.Left = layer.Top = 100;
        layer.DisplayWidth = layer.DisplayHeight = 50;
        view->LayerResizeAspectMode = c.AspectMode;
        // At 400 % the 50 x 50 layer covers 200 x 200 screen pixels, and this origin puts it at
        // (100, 50).
        view->ChangeZoom(400);
        view->SetViewXY(300, 350);
        view->Update();
        Pump();
        const TRect box = layer.ScreenRect;
        const int32_t midX = (box.Left + box.Right) / 2;
        const int32_t midY = (box.Top + box.Bottom) / 2;
        const std::array<TPoint, 9> places{
            TPoint{0, 0},           {box.Left, box.Top}, {box.Right, box.Top}, {box.Right, box.Bottom},
            {box.Left, box.Bottom}, {box.Left, midY},    {box.Right, midY},    {midX, box.Top},
            {midX, box.Bottom}};
        // The scroll runs to its end before the release.
        Down(places[static_cast<size_t>(c.Grip)]);
        Move(c.To);
        Pump();
        Up(c.To);
        Pump();
        // The edges the grip holds end on the image pixel under the mouse.
        const int32_t mouseX = view->ScreenToBitmapX(c.To.X);
        const int32_t mouseY = view->ScreenToBitmapY(c.To.Y);
        // Grips 7 and 8 leave the left and right edges alone, and 5 and 6 the top and bottom; in
        // mode 2 the height follows the width, so only x is checked against the mouse.
        const bool movesX = c.Grip != 7 && c.Grip != 8;
        const bool movesY = c.AspectMode == 0 && c.Grip != 5 && c.Grip != 6;
        // Grips 1, 4 and 5 hold the left edge and grips 1, 2 and 7 the top edge; the others hold
        // the right or the bottom edge.
        const bool fromLeft = c.Grip == 1 || c.Grip == 4 || c.Grip == 5;
        const bool fromTop = c.Grip == 1 || c.Grip == 2 || c.Grip == 7;
        if (movesX) {
            EXPECT_EQ(fromLeft ? layer.Left : layer.Left + layer.GetWidth(), mouseX);
        }
        if (movesY) {
            EXPECT_EQ(fromTop ? layer.Top : layer.Top + layer.GetHeight(), mouseY);
        }
        if (c.AspectMode == 2) {
            EXPECT_EQ(layer.GetHeight(), layer.GetWidth());
        }
    }
}

TEST_F(MouseTest, MovingALayerHintsItsPlace)
{
    TQkLayer& layer = AddSquareLayer();
    view->SetMouseInteract({miMoveLayers});
    std::vector<TQkLayerEvent> events;
    view->OnLayerNotify = [&](TObject*, int32_t, TQkLayerEvent event) { events.push_back(event); };
    Down({150, 150});
    Move({170, 140});
    Pump();
    // The move of (+20, -10) from the press puts the layer's corner at (120, 90), and the hint
    // shows it during the drag.
    EXPECT_EQ(view->InteractionHint(), "X=120 Y=90");
    Up({170, 140});
    Pump();
    EXPECT_EQ(layer.Left, 120);
    EXPECT_EQ(layer.Top, 90);
    // The press selects the layer before the move begins.
    EXPECT_EQ(events, (std::vector<TQkLayerEvent>{qklSelected, qklBeginMoving, qklMoving, qklMoved}));
}

TEST_F(MouseTest, UsersZoomFilterComesBackAfterADrag)
{
    view->DelayZoomFilter = true;
    view->ZoomFilter = rfTriangle;
    view->SetMouseInteract({miSelect});
    TResampleFilter during = rfTriangle;
    view->OnSelectionChanging = [&](TObject*) { during = view->ZoomFilter; };
    Drag({10, 10}, {50, 30});
    // With the delay on, no filter is used during the drag, and the chosen filter returns on
    // release.
    EXPECT_EQ(during, rfNone);
    EXPECT_EQ(view->ZoomFilter, rfTriangle);
}

TEST_F(MouseTest, AFilterChosenDuringADragStaysAfterIt)
{
    view->DelayZoomFilter = true;
    view->SetMouseInteract({miSelect});
    Down({10, 10});
    Move({30, 20});
    Pump();
    // A filter set mid-drag is held back: the view keeps rfNone until the release, then takes the
    // new filter.
    view->SetZoomFilter(rfBicubic);
    EXPECT_EQ(view->ZoomFilter, rfNone);
    Up({30, 20});
    Pump();
    EXPECT_EQ(view->ZoomFilter, rfBicubic);
}

TEST_F(MouseTest, LeavingPolygonModeClosesTheOpenPolygon)
{
    view->SetMouseInteract({miSelectPolygon});
    for (TPoint at : {TPoint{10, 10}, TPoint{60, 10}, TPoint{60, 40}, TPoint{20, 40}, TPoint{90, 90}})
        Click(at);
    view->SetMouseInteract({miSelect});
    // Switching modes ends the open polygon; the test expects the four corners and a mask that
    // leaves (80, 80) outside.
    EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {60, 10}, {60, 40}, {20, 40}}));
    EXPECT_TRUE(view->SelectionMask().IsPointInside(30, 20));
    EXPECT_FALSE(view->SelectionMask().IsPointInside(80, 80));
    // Back in polygon mode a press starts a new polygon.
    view->SetMouseInteract({miSelectPolygon});
    Click({150, 80});
    EXPECT_EQ(Points(), (std::vector<TPoint>{{150, 80}}));
}

class AutoScrollTest : public MouseTest {
protected:
    AutoScrollTest()
    {
        SetImage(1000, 1000);
        Pump();
        view->SetMouseInteract({miSelect});
    }
    // Press inside, then leave the view on the right: each step scrolls by
    // the distance past the last shown column.
    void DragOutRight()
    {
        Down({350, 100});
        Move({450, 150});
    }
    int32_t FirstStep() const
    {
        const TQkViewGeometry& g = view->Geometry();
        // For an offset of 0 and an extent of 380, this gives 450 - 380 + 1 = 71.
        return 450 - (g.OffsetX() + g.ExtentX()) + 1;
    }
};

TEST_F(AutoScrollTest, RunsToTheEdgeWhileTheButtonIsHeld)
{
    DragOutRight();
    Pump();
    int32_t maxX = 0;
    int32_t maxY = 0;
    view->GetMaxViewXY(maxX, maxY);
    // While the button is held, the pump lets the steps run until the origin reaches its maximum.
    EXPECT_EQ(view->ViewX(), maxX);
    Up({450, 150});
    Pump();
    // The rectangle runs from the press, scrolled away, to the image's end.
    EXPECT_EQ(view->SelectionPolygonBounds(), Rect(350, 100, 1000, 150));
}

TEST_F(AutoScrollTest, EndsOnRelease)
{
    DragOutRight();
    Up({450, 150});
    Pump();
    // Released before any further step, the view keeps only the step the move took.
    EXPECT_EQ(view->ViewX(), FirstStep());
}

TEST_F(AutoScrollTest, EndsWhenTheCaptureIsLost)
{
    // The first scroll drops the capture, so only that step happens.
    view->OnViewChange = [&](TObject*, int32_t) { view->SetMouseCapture(false); };
    DragOutRight();
    Pump();
    EXPECT_EQ(view->ViewX(), FirstStep());
}

TEST_F(AutoScrollTest, EndsWhenAHandlerDestroysTheView)
{
    // It fires once, mid-scroll, and disables itself before it deletes the view.
    TTimer killer(nullptr);
    killer.SetInterval(30);
    killer.OnTimer = [&](TObject*) {
        killer.SetEnabled(false);
        delete view;
        view = nullptr;
    };
    DragOutRight();
    Pump();
    EXPECT_EQ(view, nullptr);
}

TEST_F(AutoScrollTest, EndsWhenItsViewChangeHandlerDestroysTheView)
{
    // The first scroll step deletes the view, and the pump must then stop the auto-scroll.
    view->OnViewChange = [&](TObject*, int32_t) {
        delete view;
        view = nullptr;
    };
    DragOutRight();
    Pump();
    EXPECT_EQ(view, nullptr);
}

// The press announces the rectangle too; the step after the scroll ends the
// view.
TEST_F(AutoScrollTest, ADragStepSurvivesItsSelectionHandlerDestroyingTheView)
{
    view->OnSelectionChanging = [&](TObject*) {
        // At origin 0 this is the press announcing its rectangle, which leaves the view in place.
        if (view->ViewX() == 0)
            return;
        delete view;
        view = nullptr;
    };
    DragOutRight();
    Pump();
    EXPECT_EQ(view, nullptr);
}

} // namespace
