/*
 * Exercises the vector view's mouse and keyboard handling through simulated input: creating,
 * selecting, moving and resizing objects, editing polylines, texts and memos, measuring, rough
 * drawing while a button is held, and scrolling during a drag. `VectViewInteraction` adds helpers
 * on top of `VectViewTest` that read back an object's corners and add polylines and texts.
 * `VectViewDestroyedDuringADrag` enlarges the image and drags past the view's right edge so that
 * the view scrolls, then deletes the view from a timer or from one of its own handlers.
 * `TTallyObject` counts the presses and releases a user object receives, through a counter shared
 * with its clones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "imaging/core/selection/QkMask.h"
#include "imaging/views/tests/vect/VectViewTestSupport.h"
#include "imaging/views/textedit/QkEdit.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "platform/ui/ExtCtrls.h"

namespace {

// A user object that counts the mouse calls it receives; its copies count
// into the same tally.
class TTallyObject : public TQkVUserObject {
public:
    // The counts live here, outside the object, so the test can read them after the view has taken
    // and copied the object.
    struct TTally {
        int32_t Downs = 0, Ups = 0;
    };
    // The tally is shared, so this object and every copy made from it add to one count.
    explicit TTallyObject(std::shared_ptr<TTally> tally) : tally_(std::move(tally)) {}
    void SaveToStream(TStream&) override {}
    void LoadFromStream(TStream&) override {}
    // Copying the object copies the shared pointer, so a clone made by the view counts into the
    // test's tally.
    std::unique_ptr<TQkVUserObject> Clone() const override { return std::make_unique<TTallyObject>(*this); }
    void MouseDown(TMouseButton, TShiftState, int32_t, int32_t) override { ++tally_->Downs; }
    void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { ++tally_->Ups; }
    // Draws nothing; only the mouse calls matter to these tests.
    void Draw(TBitmap&, int32_t, int32_t, int32_t, int32_t, double, double, bool) override {}

private:
    std::shared_ptr<TTally> tally_;
};

class VectViewInteraction : public VectViewTest {
protected:
    // The record's two corners as a rectangle; they are the first and last pixels covered, so a
    // 64-pixel-wide box reads 100 to 163.
    TRect Box(int32_t hobj)
    {
        const TQkVObject& r = Record(hobj);
        return {r.X1, r.Y1, r.X2, r.Y2};
    }
    int32_t AddPolyline(const std::vector<TPoint>& points)
    {
        // Starting from the set's template gives the new polyline the default values for every
        // field except its kind.
        TQkVObject polyline = view->Objects().Template();
        polyline.Kind = qkvkPolyline;
        const int32_t hobj = view->AddObjectRecord(polyline);
        // Points are added only after the record exists, because adding a point needs the object's
        // handle.
        for (const TPoint& p : points)
            view->Objects().AddPolylinePoint(hobj, p.X, p.Y);
        return hobj;
    }
    // The text lies over (40, 40)-(200, 70), so a double click at (100, 55) lands inside it.
    int32_t AddText(const std::string& text)
    {
        TQkVObject record = Shaped(qkvkText, 40, 40, 200, 70);
        record.Text = text;
        return view->AddObjectRecord(record);
    }
};

TEST_F(VectViewInteraction, AClickCreatesABoxOfTheTemplatesSizeAtTheClickOrAroundIt)
{
    std::vector<int32_t> announced;
    // Each created object's handle is collected, so the test can check that click and drag
    // creation both announce it.
    view->OnNewObject = [&](TObject*, int32_t hobj) { announced.push_back(hobj); };
    view->SetVectInteract({viNewBox});
    ClickImage(100, 50);
    ASSERT_EQ(view->ObjectCount(), 1);
    EXPECT_EQ(Box(0), (TRect{100, 50, 163, 113})) << "64 x 64 with its first corner at the click";
    EXPECT_EQ(Record(0).Kind, qkvkBox);
    EXPECT_EQ(view->Selection(), std::vector<int32_t>{0});

    view->CreateCentered = true;
    ClickImage(100, 50);
    // The extent is 63 and half of it is 31.5, cut to 31, so the corners are 100 - 31 = 69 and 50
    // - 31 = 19.
    EXPECT_EQ(Box(1), (TRect{69, 19, 132, 82})) << "offsets of half the extent, cut toward zero";

    view->CreateCentered = false;
    Drag({10, 120}, {60, 140});
    EXPECT_EQ(Box(2), (TRect{10, 120, 60, 140}));
    EXPECT_EQ(announced, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(VectViewInteraction, CtrlSnapsANewLineToFortyFiveDegrees)
{
    view->SetVectInteract({viNewLine});
    // A 60 x 55 drag with Ctrl is snapped to a diagonal; the test checks only that the two sides
    // are equal and not zero.
    Drag({20, 20}, {80, 75}, {VK_CONTROL});
    // A 70 x 4 drag lies close to horizontal, so Ctrl makes the line flat.
    Drag({20, 100}, {90, 104}, {VK_CONTROL});
    Drag({200, 20}, {230, 75});
    ASSERT_EQ(view->ObjectCount(), 3);
    const TRect diagonal = Box(0), flat = Box(1), free = Box(2);
    EXPECT_EQ(std::abs(diagonal.Right - diagonal.Left), std::abs(diagonal.Bottom - diagonal.Top));
    EXPECT_NE(diagonal.Right, diagonal.Left);
    EXPECT_EQ(flat.Bottom, flat.Top) << "nearly horizontal becomes horizontal";
    EXPECT_EQ(free, (TRect{200, 20, 230, 75}));
}

TEST_F(VectViewInteraction, ClicksShiftClicksAndBandsSelect)
{
    const int32_t a = AddBox(10, 10, 50, 50, clRed);
    const int32_t b = AddBox(100, 10, 140, 50, clRed);
    const int32_t c = AddBox(200, 100, 240, 140, clRed);
    std::vector<std::string> events;
    // The select and deselect events record the order in which the user's clicks change the
    // selection.
    view->OnUserSelectObject = [&](TObject*, int32_t h) { events.push_back("select " + std::to_string(h)); };
    view->OnUserDeselectObject = [&](TObject*, int32_t h) { events.push_back("deselect " + std::to_string(h)); };
    view->SetVectInteract({viSelectObjects});
    view->HitSettings().HitTolerance = 2;

    ClickImage(30, 30);
    EXPECT_EQ(view->Selection(), std::vector<int32_t>{a});
    ClickImage(120, 30, {VK_SHIFT});
    EXPECT_EQ(view->Selection(), (std::vector<int32_t>{a, b}));
    ClickImage(120, 30, {VK_SHIFT});
    EXPECT_EQ(view->Selection(), std::vector<int32_t>{a});
    ClickImage(280, 180);
    EXPECT_TRUE(view->Selection().empty()) << "a click on nothing clears";
    EXPECT_EQ(events, (std::vector<std::string>{"select 0", "select 1", "deselect 1", "deselect 0"}));

    // The band covers x 90 to 260 and y 5 to 160, so it holds b (100 to 140) and c (200 to 240)
    // but not a, which starts at x 10.
    Drag({90, 5}, {260, 160});
    EXPECT_EQ(view->Selection(), (std::vector<int32_t>{b, c})) << "only boxes wholly inside the band";
}

TEST_F(VectViewInteraction, PressingOnASelectedObjectKeepsTheSelectionForMovingAndAClickNarrowsIt)
{
    AddBox(10, 10, 50, 50, clRed);
    AddBox(100, 10, 140, 50, clRed);
    view->SetVectInteract({viSelectObjects});
    view->AddSelObject(0);
    view->AddSelObject(1);
    // The press lands on box 0, which is already selected, so both boxes move by (10, 15).
    Drag({30, 30}, {40, 45});
    EXPECT_EQ(Box(0), (TRect{20, 25, 60, 65}));
    EXPECT_EQ(Box(1), (TRect{110, 25, 150, 65})) << "both selected boxes moved";
    // Box 0 now covers (20, 25)-(60, 65); a click without a drag on it leaves it as the only
    // selected object.
    ClickImage(40, 40);
    EXPECT_EQ(view->Selection(), std::vector<int32_t>{0});
}

TEST_F(VectViewInteraction, MovingOutOfTheImageDependsOnAllowMoveOutside)
{
    const int32_t box = AddBox(250, 150, 290, 190, clRed);
    view->SetVectInteract({viSelectObjects});
    view->AddSelObject(box);
    view->AllowMoveOutside = false;
    // Moving by +30 would put the right edge at 320, past column 299 of the 300-pixel-wide image,
    // so the box does not move.
    Drag({270, 170}, {300, 170});
    EXPECT_EQ(Box(box).Left, 250) << "each step would take the right edge past the image's last column";
    Drag({270, 170}, {260, 160});
    EXPECT_EQ(Box(box), (TRect{240, 140, 280, 180})) << "moves inside stay allowed";
    view->AllowMoveOutside = true;
    // With moving outside allowed, the right edge reaches 315 beyond the image.
    Drag({260, 160}, {295, 160});
    EXPECT_EQ(Box(box), (TRect{275, 140, 315, 180}));
}

TEST_F(VectViewInteraction, GripsResizeAndTheTopmostOfTwoBoxesIsFound)
{
    const int32_t lower = AddBox(20, 20, 120, 100, clRed);
    const int32_t upper = AddBox(60, 40, 160, 140, clBlue);
    double distance = -1;
    // (80, 60) lies inside both boxes; the box added later is on top, and a point inside a box is
    // at distance 0.
    EXPECT_EQ(view->FindObjectAt(80, 60, false, distance), upper);
    EXPECT_EQ(distance, 0);
    view->SetVectInteract({viSelectObjects});
    view->AddSelObject(lower);
    int32_t grip = 0;
    // The grip is looked up in view coordinates, so the image offset is added; the lower box is
    // handle 0 and its corner (120, 100) is the second-corner grip.
    EXPECT_EQ(view->GetGripAt(120 + ImageLeft, 100 + ImageTop, grip), 0);
    EXPECT_EQ(grip, qkvgSecondCorner);
    Drag({120, 100}, {150, 110});
    EXPECT_EQ(Box(lower), (TRect{20, 20, 150, 110}));
    // (20, 60) is the middle of the left side, so dragging it moves only the left edge.
    Drag({20, 60}, {0, 60});
    EXPECT_EQ(Box(lower), (TRect{0, 20, 150, 110})) << "the left side's grip";
}

TEST_F(VectViewInteraction, PolylinePointsAreDeletedWithCtrlDownToTwoAndInsertedOnSegments)
{
    const int32_t polyline = AddPolyline({{20, 20}, {120, 20}, {120, 120}});
    view->SetVectInteract({viEditPolyline});
    view->AddSelObject(polyline);
    Rendered();
    // A Ctrl click on the point (120, 20) removes it, leaving the segment (20, 20)-(120, 120).
    ClickImage(120, 20, {VK_CONTROL});
    EXPECT_EQ(Record(polyline).PointCount(), 2);
    Rendered();
    ClickImage(20, 20, {VK_CONTROL});
    EXPECT_EQ(Record(polyline).PointCount(), 2) << "two points stay";

    Rendered();
    // (70, 70) lies on the remaining segment from (20, 20) to (120, 120), so a plain click there
    // inserts a point at index 1.
    ClickImage(70, 70);
    ASSERT_EQ(Record(polyline).PointCount(), 3);
    EXPECT_EQ(Record(polyline).Points[1], (TPoint{70, 70})) << "inserted after the segment's first point";
}

TEST_F(VectViewInteraction, ADoubleClickEditsATextThatEscapeRestoresAndEnterCommits)
{
    const int32_t text = AddText("before");
    view->SetVectInteract({viSelectObjects});
    int32_t activations = 0;
    view->OnActivateTextEdit = [&](TObject*) { ++activations; };
    DoubleClickImage(100, 55);
    ASSERT_TRUE(view->IsEditing());
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(view->TextEditor().Text(), "before");
    view->TextEditor().SetText("changed");
    // Escape drops the typed "changed" and keeps the record's text.
    Press(VK_ESCAPE);
    EXPECT_FALSE(view->IsEditing());
    EXPECT_EQ(Record(text).Text, "before");

    view->StartTextEdit(text);
    view->TextEditor().SetText("after");
    // Enter writes the editor's text into the record and ends the edit.
    Press(VK_RETURN);
    EXPECT_FALSE(view->IsEditing());
    EXPECT_EQ(Record(text).Text, "after");
}

TEST_F(VectViewInteraction, MeasuresUseTheUnitAtTheViewsResolution)
{
    view->SetDpiX(300);
    view->SetDpiY(300);
    view->SetMUnit(qkuCENTIMETERS);
    // One pixel at 300 dpi is 2.54 / 300 cm.
    EXPECT_DOUBLE_EQ(view->UnitFactors().X, 2.54 / 300);
    view->SetMUnit(qkuPIXELS);
    // Two 10 x 10 squares, one drawn clockwise and one the other way round.
    view->SetSelectionPolygon(
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {MaskPolygonSeparator, 0}, {50, 50}, {50, 60}, {60, 60}, {60, 50}});
    // Each square has area 100; the two windings do not cancel, so the total is 200, and the two
    // perimeters of 40 add up to 80.
    EXPECT_DOUBLE_EQ(view->MeasureArea(), 200);
    EXPECT_DOUBLE_EQ(view->MeasurePolyLength(), 80);
    view->SetMeasureScale(2);
    // A scale of 2 doubles lengths, so the area grows four times, from 200 to 800.
    EXPECT_DOUBLE_EQ(view->MeasureArea(), 800);
}

// Three sides of a 30 x 40 rectangle clicked, the mouse on the fourth
// corner: the path is open until the polygon is finished.
TEST_F(VectViewInteraction, APolygonStillBeingDrawnIsMeasuredOpenWithItsLiveSegment)
{
    view->SetMouseInteract({miSelectPolygon});
    view->SetVectInteract({viMeasurePolyLength});
    ClickImage(10, 10);
    ClickImage(40, 10);
    ClickImage(40, 50);
    // Moving the mouse with no click makes the live segment end at the pointer.
    backend.MouseMove(Screen(10, 50));
    Pump();
    EXPECT_DOUBLE_EQ(view->MeasurePolyLength(), 30 + 40 + 30) << "on to the mouse, not back to the start";
    view->IncludeLiveSegment = false;
    EXPECT_DOUBLE_EQ(view->MeasurePolyLength(), 30 + 40);
    DoubleClickImage(10, 50);
    EXPECT_DOUBLE_EQ(view->MeasurePolyLength(), 30 + 40 + 30 + 40) << "finished, so closed";
}

TEST_F(VectViewInteraction, AMeasuringDragShowsItsLengthAndCreatesNothing)
{
    std::vector<std::string> hints;
    double ended = -1;
    view->OnMeasureHint = [&](TObject*, std::string& text, double) { hints.push_back(text); };
    view->OnDragLenEnd = [&](TObject*, double value) { ended = value; };
    view->SetVectInteract({viMeasureDrag});
    Drag({10, 10}, {40, 50});
    EXPECT_EQ(view->ObjectCount(), 0);
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back(), "51.40 pixels") << "both ends counted: 31 x 41 pixels";
    EXPECT_DOUBLE_EQ(ended, std::hypot(31.0, 41.0));
    // The hint is hidden again once the drag has ended.
    EXPECT_FALSE(view->MeasureHintVisible());
}

TEST_F(VectViewInteraction, TheAreaHintShowsThePreviousAreaWhenThereIsNone)
{
    std::vector<std::string> hints;
    view->OnPresentMeasure = [&](TObject*, std::string& text, double, TQkVValType type) {
        hints.push_back(text + (type == qkvtAREA ? " (area)" : ""));
    };
    view->SetVectInteract({viMeasureArea});
    // A 10 x 10 polygon gives an area of 100, which is shown on the next mouse move.
    view->SetSelectionPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    backend.MouseMove(Screen(100, 100));
    Pump();
    view->SetSelectionPolygon({});
    backend.MouseMove(Screen(110, 100));
    Pump();
    // After the polygon is cleared there is no area, so the second move shows the previous 100
    // again.
    EXPECT_EQ(hints, (std::vector<std::string>{"100.00 pixels² (area)", "100.00 pixels² (area)"}));
    EXPECT_TRUE(view->MeasureHintVisible());
}

TEST_F(VectViewInteraction, AMemoIsEditedByTheTextControlAndTakesItsTextBack)
{
    TQkVObject memo = Shaped(qkvkMemo, 40, 40, 200, 120);
    memo.Text = "memo";
    const int32_t hobj = view->AddObjectRecord(memo);
    view->StartTextEdit(hobj);
    ASSERT_TRUE(view->MemoEditor().Visible());
    EXPECT_EQ(view->MemoEditor().Text(), "memo");
    // Focus has to be on the memo editor before the typed text reaches it.
    Focus(view->MemoEditor());
    Type("!");
    Press(VK_ESCAPE);
    EXPECT_FALSE(view->IsEditing());
    EXPECT_FALSE(view->MemoEditor().Visible());
    EXPECT_EQ(Record(hobj).Text, "!memo") << "typed at the caret, at the start";
}

// A memo without a box fill shows the view's picture under its text, and
// the view replaces the buffer that picture is in when its size changes.
TEST_F(VectViewInteraction, AClearMemoShowsThePictureUnderItAfterTheViewIsResized)
{
    view->GetLegacyBitmap()->Canvas()->FillSolidRect(Rect(0, 0, 300, 200), clRed);
    view->Update();
    TQkVObject memo = Shaped(qkvkMemo, 40, 40, 200, 120);
    memo.Text = "memo";
    memo.BrushStyle = bsClear;
    memo.MemoCharBackStyle = bsClear;
    view->StartTextEdit(view->AddObjectRecord(memo));
    ASSERT_TRUE(view->MemoEditor().Visible());
    Pump();
    view->SetBounds(0, 0, 380, 290);
    Pump();
    view->MemoEditor().Repaint();
    Pump();
    // Near the editor's lower right corner, where no text is.
    TQkTextControl& editor = view->MemoEditor();
    const TPoint blank = At(*view, editor.Left() + editor.Width() - 10, editor.Top() + editor.Height() - 10);
    // Red appears here only if the memo editor draws the view's picture from the replaced buffer.
    EXPECT_EQ(StorePixel(*form, blank.X, blank.Y), clRed);
}

TEST_F(VectViewInteraction, TheViewsMouseInteractionEndsCreatingButNotMeasuring)
{
    view->SetVectInteract({viNewBox, viSelectObjects, viMeasureArea, viDragOnly});
    view->SetMouseInteract({});
    // An empty mouse interaction leaves every vector mode as it was.
    EXPECT_EQ(view->VectInteract(), (TQkVectInteract{viNewBox, viSelectObjects, viMeasureArea, viDragOnly}));
    view->SetMouseInteract({miZoom});
    // Zooming drops the creation and selection modes, but the measuring and drag-only modes stay.
    EXPECT_EQ(view->VectInteract(), (TQkVectInteract{viMeasureArea, viDragOnly}));
}

TEST_F(VectViewInteraction, ObjectsAreDrawnRoughlyWhileTheButtonIsHeld)
{
    AddBox(20, 20, 60, 60, clRed);
    view->SetVectInteract({viSelectObjects});
    backend.MouseDown(Screen(40, 40));
    backend.MouseMove(Screen(50, 50));
    Pump();
    view->Repaint();
    // During a drag with the button held, the view draws objects roughly.
    EXPECT_TRUE(view->FastDrawing());
    Wait(VectViewTest::FastDrawWait);
    // The wait alone does not end rough drawing while the button stays down.
    EXPECT_TRUE(view->FastDrawing()) << "the button is still down";
    backend.MouseUp(Screen(50, 50));
    Pump();
    Wait(VectViewTest::FastDrawWait);
    // Only after the release and another wait does the view draw fully again.
    EXPECT_FALSE(view->FastDrawing());
}

// A band dragged past the shown part of a large image scrolls the view; the
// press keeps its image pixel and the box ends under the mouse.
TEST_F(VectViewInteraction, ACreationDragLeavingTheViewScrollsItAndEndsUnderTheMouse)
{
    TBitmap& image = *view->GetLegacyBitmap();
    image.SetSize(1000, 1000);
    image.Canvas()->FillSolidRect(Rect(0, 0, 1000, 1000), clWhite);
    view->Update();
    Pump();
    view->SetVectInteract({viNewBox});
    backend.TestClock().AdvanceMs(1000);
    backend.MouseMove(At(*view, 350, 100));
    backend.MouseDown(At(*view, 350, 100));
    backend.MouseMove(At(*view, 450, 150));
    Pump();
    int32_t maxX = 0, maxY = 0;
    view->GetMaxViewXY(maxX, maxY);
    ASSERT_GT(maxX, 0);
    // The drag ran past the right edge, so the view scrolled as far right as it can; y = 150 is
    // still visible, so it did not scroll down.
    EXPECT_EQ(view->ViewX(), maxX);
    EXPECT_EQ(view->ViewY(), 0);
    backend.MouseUp(At(*view, 450, 150));
    Pump();
    ASSERT_EQ(view->ObjectCount(), 1);
    const TRect box = Box(0);
    EXPECT_EQ(box.Left, 350);
    EXPECT_EQ(box.Top, 100);
    // The box's right edge is cut to the last column the view shows, while the other three edges
    // stay where the press and the mouse put them.
    EXPECT_EQ(box.Right, view->ScreenToBitmapX(view->ClientWidth() - 1)) << "the last shown column";
    EXPECT_EQ(box.Bottom, 150);
}

// A drag leaving a view of a large image, which then scrolls; whatever
// destroys the view meanwhile leaves nothing that touches it.
class VectViewDestroyedDuringADrag : public VectViewInteraction {
protected:
    VectViewDestroyedDuringADrag()
    {
        TBitmap& image = *view->GetLegacyBitmap();
        image.SetSize(1000, 1000);
        view->Update();
        Pump();
    }
    void Destroy()
    {
        // Clearing the pointer lets each test check that the view was really deleted during the
        // drag.
        delete view;
        view = nullptr;
    }
    void DragOutRight()
    {
        backend.TestClock().AdvanceMs(1000);
        backend.MouseMove(At(*view, 350, 100));
        backend.MouseDown(At(*view, 350, 100));
        // (450, 150) lies beyond the view's right edge, which starts the scrolling.
        backend.MouseMove(At(*view, 450, 150));
        Pump();
    }
};

TEST_F(VectViewDestroyedDuringADrag, ByATimerWhileItScrolls)
{
    view->SetVectInteract({viNewBox});
    TTimer killer(nullptr);
    killer.SetInterval(30);
    killer.OnTimer = [&](TObject*) {
        // The timer is disabled first, so it deletes the view only once.
        killer.SetEnabled(false);
        Destroy();
    };
    DragOutRight();
    EXPECT_EQ(view, nullptr);
}

TEST_F(VectViewDestroyedDuringADrag, ByItsViewChangeHandler)
{
    view->SetVectInteract({viNewBox});
    view->OnViewChange = [&](TObject*, int32_t) { Destroy(); };
    DragOutRight();
    EXPECT_EQ(view, nullptr);
}

TEST_F(VectViewDestroyedDuringADrag, ByItsSelectionHandler)
{
    view->SetMouseInteract({miSelect});
    view->OnSelectionChanging = [&](TObject*) {
        // The handler also runs at the press, before any scrolling; checking `ViewX` makes it
        // delete the view only once the drag has scrolled it.
        if (view->ViewX() != 0)
            Destroy();
    };
    DragOutRight();
    EXPECT_EQ(view, nullptr);
}

TEST_F(VectViewInteraction, ConstrainAlwaysKeepsProportionsAsAltDoes)
{
    view->ConstrainAlways = true;
    view->SetVectInteract({viNewBitmap});
    // A 60 x 20 drag becomes a 60 x 60 square because the width decides the size.
    Drag({10, 10}, {70, 30});
    // The bitmap just created is the last object in the set.
    const int32_t bitmap = view->ObjectCount() - 1;
    EXPECT_EQ(Box(bitmap), (TRect{10, 10, 70, 70})) << "the band follows the square stop icon";

    view->SetVectInteract({viSelectObjects});
    view->AddSelObject(bitmap);
    EXPECT_EQ(view->Selection().size(), 1u) << "the new object was selected already: it is not added twice";
    // Dragging the corner from (70, 70) to (90, 75) makes the width 80, and the height follows it
    // to 80.
    Drag({70, 70}, {90, 75});
    EXPECT_EQ(Box(bitmap), (TRect{10, 10, 90, 90})) << "the height follows the width of a resize";
}

TEST_F(VectViewInteraction, UserObjectsGetPressesOnlyWhenObjectsAreSelected)
{
    auto tally = std::make_shared<TTallyObject::TTally>();
    TQkVObject user = Shaped(qkvkUserObject, 20, 20, 100, 100);
    // The holder owns the object; the test keeps only the shared tally.
    user.UserObject = TQkVUserObjectHolder(std::make_unique<TTallyObject>(tally));
    view->AddObjectRecord(user);

    view->SetVectInteract({viNewBox});
    Drag({40, 40}, {60, 60});
    EXPECT_EQ(tally->Downs, 0) << "a press that creates a box is the box's";
    EXPECT_EQ(tally->Ups, 0) << "the release is on the new box";

    view->SetVectInteract({viSelectObjects});
    // The press and the release both fall inside (20, 20)-(100, 100), so the user object receives
    // one of each.
    ClickImage(50, 50);
    EXPECT_EQ(tally->Downs, 1);
    EXPECT_EQ(tally->Ups, 1);
}

TEST_F(VectViewInteraction, MeasuringSettingsAndFontsRedrawTheView)
{
    const int32_t ruler = view->AddObjectRecord(Shaped(qkvkRuler, 20, 100, 220, 100));
    // The rendered pixels before any setting changes, compared against the back buffer after each
    // change.
    const std::vector<uint8_t> before = Pixels(Rendered());
    // Only what the setter asked for is shown: nothing renders here.
    const auto changed = [&] {
        Pump();
        return Pixels(view->BackBuffer()) != before;
    };
    view->SetFloatDigits(0);
    EXPECT_TRUE(changed()) << "the label loses its decimals";
    view->SetFloatDigits(2);
    view->SetFloatPrecision(15);
    // Setting the unit also changes the unit that new rulers get from the template.
    view->SetMUnit(qkuINCHES);
    EXPECT_EQ(view->Objects().Template().RulerUnit, qkuINCHES);

    TFont font;
    font.SetName("Arial");
    font.SetColor(clRed);
    // The font is applied to this single object, not to the template.
    view->SetObjFont(ruler, font);
    EXPECT_EQ(Record(ruler).PenColor, clRed) << "the font's colour is the pen's";
    EXPECT_EQ(Record(ruler).Font->lfFaceName, "Arial");
}

} // namespace
