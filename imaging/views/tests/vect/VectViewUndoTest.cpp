/*
 * Tests how a vector view records undo snapshots of its objects in two modes. In separated mode
 * the view keeps its own stack, read through ObjUndoCount and LastObjUndo; in shared mode
 * snapshots go onto the processor's undo stack tagged qkuObject. The VectViewUndo fixture starts
 * each test with a red box, object selection, hit tolerance 2 and automatic undo on. Its helpers
 * rebuild a moved-box-and-text scene, take back the newest step in either mode and count snapshots
 * wherever the mode keeps them. The tests drive the view through drags, clicks, keys and double
 * clicks and check which snapshots survive each gesture.
 */
#include <gtest/gtest.h>

#include <memory>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/tests/vect/VectViewTestSupport.h"
#include "imaging/views/textedit/QkEdit.h"
#include "platform/core/Streams.h"

namespace {

class VectViewUndo : public VectViewTest {
protected:
    VectViewUndo()
    {
        box = AddBox(20, 20, 60, 60, clRed);
        view->SetVectInteract({viSelectObjects});
        view->HitSettings().HitTolerance = 2;
        // ObjAutoUndo makes each gesture take its own snapshot, which is what every test here
        // counts.
        view->ObjAutoUndo = true;
    }
    // A text in the view's template, "before", in 100, 100 - 250, 130.
    int32_t AddText()
    {
        TQkVObject text = Shaped(qkvkText, 100, 100, 250, 130);
        text.Text = "before";
        return view->AddObjectRecord(text);
    }
    // Starts over in `mode` with room for 10 snapshots: the box, moved 10
    // to the right, and the text; returns the text.
    int32_t MovedBoxAndText(TQkVUndoMode mode)
    {
        view->RemoveAllObjects();
        view->ObjUndoMode = mode;
        view->ObjUndoLimit = 10;
        // Both limits are set so that either mode has room, whichever one is asked for.
        view->GetProcessor().SetUndoLimit(10);
        box = AddBox(20, 20, 60, 60, clRed);
        const int32_t text = AddText();
        // The drag starts at the box's middle and moves it from X1 20 to 30, the value callers
        // check.
        Drag({40, 40}, {50, 40});
        return text;
    }
    // Takes back the newest snapshot: the processor's Undo, or the newest
    // own snapshot streamed back in.
    void Undo()
    {
        if (view->ObjUndoMode == qkumShared) {
            view->GetProcessor().Undo(false);
            return;
        }
        TMemoryStream* snapshot = view->LastObjUndo();
        ASSERT_NE(snapshot, nullptr);
        // Loading reads from the stream's current position, so the snapshot is rewound to its
        // start first.
        snapshot->SetPosition(0);
        ASSERT_TRUE(view->LoadObjectsFromStream(*snapshot));
    }
    // Snapshots of this view's objects wherever the mode keeps them.
    int32_t Snapshots()
    {
        // Separated mode answers from the view's own stack; in shared mode only processor entries
        // tagged qkuObject count, so image snapshots on the same stack are left out.
        if (view->ObjUndoMode == qkumSeparated)
            return view->ObjUndoCount();
        TBrelvixProc& processor = view->GetProcessor();
        int32_t count = 0;
        for (int32_t i = 0; i < processor.GetUndoCount(); ++i)
            count += processor.GetUndoSource(i) == qkuObject;
        return count;
    }
    // Handle of the red box, replaced when MovedBoxAndText starts over.
    int32_t box = -1;
};

TEST_F(VectViewUndo, TheNewestSnapshotsAreKeptAndAClickThatChangesNothingTakesItsOwnBack)
{
    view->ObjUndoLimit = 3;
    int32_t announced = 0;
    view->OnSaveUndo = [&](TObject*, TQkUndoSource source) { announced += source == qkuObject; };
    // Each drag starts at the box's middle and moves it 10 to the right: X1 goes 20, 30, 40, 50,
    // 60.
    for (int32_t i = 0; i < 4; ++i)
        Drag({40 + 10 * i, 40}, {50 + 10 * i, 40});
    // Limit 3 keeps only the three newest of four snapshots, though OnSaveUndo announced all four.
    EXPECT_EQ(view->ObjUndoCount(), 3);
    EXPECT_EQ(announced, 4);
    EXPECT_EQ(Record(box).X1, 60);

    // The newest snapshot is the box before the last move.
    auto copy = new TBrelvixVect(form.get());
    view->LastObjUndo()->SetPosition(0);
    ASSERT_TRUE(copy->LoadObjectsFromStream(*view->LastObjUndo()));
    // Before the fourth drag the box's X1 was 50.
    EXPECT_EQ(copy->GetObjectRecord(0)->X1, 50);

    // 250, 180 lies outside the box's 20, 20 - 60, 60, so the click changes nothing.
    ClickImage(250, 180);
    EXPECT_EQ(view->ObjUndoCount(), 2) << "the press pushed out the oldest, the release dropped its own";

    // With the limit at 0 the following drag stores nothing, and the two older snapshots stay.
    view->ObjUndoLimit = 0;
    Drag({80, 40}, {90, 40});
    EXPECT_EQ(view->ObjUndoCount(), 2) << "limit 0 takes no snapshots";
}

TEST_F(VectViewUndo, SharedSnapshotsGoToTheProcessorsStackAndUselessOnesLeaveIt)
{
    view->ObjUndoMode = qkumShared;
    TBrelvixProc& processor = view->GetProcessor();
    processor.SetUndoLimit(10);
    // An image entry is pushed first, so index 0 can show that the click's cleanup removes only
    // its own object entry.
    processor.SaveUndo(qkuImage);
    const int32_t before = processor.GetUndoCount();
    Drag({40, 40}, {60, 40});
    ASSERT_EQ(processor.GetUndoCount(), before + 1);
    EXPECT_EQ(processor.GetUndoSource(before), qkuObject);
    // The click hits no object; the press's qkuObject entry is removed again on release.
    ClickImage(250, 180);
    EXPECT_EQ(processor.GetUndoCount(), before + 1) << "the click's own entry is removed again";
    EXPECT_EQ(processor.GetUndoSource(0), qkuImage);
    // In shared mode the view's own stack stays empty.
    EXPECT_EQ(view->ObjUndoCount(), 0);
}

// A text edited after F2 is a gesture of its own, as after a double click:
// one Undo takes back the edit and leaves the move before it. An edit that
// Escape cancels leaves no step.
TEST_F(VectViewUndo, AnEditAfterF2IsUndoneAloneAndACancelledEditLeavesNoStep)
{
    for (const TQkVUndoMode mode : {qkumSeparated, qkumShared}) {
        SCOPED_TRACE(testing::Message() << "undo mode " << int(mode));
        const int32_t text = MovedBoxAndText(mode);
        // The drag in MovedBoxAndText moved X1 from 20 to 30.
        ASSERT_EQ(Record(box).X1, 30);
        // 150, 115 lies inside the text's 100, 100 - 250, 130, so the click selects it and F2 has
        // an object to edit.
        ClickImage(150, 115);
        const int32_t steps = Snapshots();
        Focus(*view);
        Press(VK_F2);
        ASSERT_TRUE(view->IsEditing());
        EXPECT_EQ(Snapshots(), steps + 1) << "F2 takes a snapshot";
        view->TextEditor().SetText("after");
        Press(VK_RETURN);
        ASSERT_EQ(Record(text).Text, "after");
        // One Undo takes back only the F2 snapshot, so the earlier move is kept.
        Undo();
        EXPECT_EQ(Record(text).Text, "before");
        EXPECT_EQ(Record(box).X1, 30) << "the move stays";

        const int32_t kept = Snapshots();
        // The text is selected again through SelectObjectAndNotify before the second F2.
        view->SelectObjectAndNotify(text);
        Focus(*view);
        Press(VK_F2);
        view->TextEditor().SetText("cancelled");
        Press(VK_ESCAPE);
        EXPECT_EQ(Snapshots(), kept) << "Escape after F2";
        // A double click on the text opens the editor without F2; Escape must leave no step here
        // either.
        DoubleClickImage(150, 115);
        ASSERT_TRUE(view->IsEditing());
        view->TextEditor().SetText("cancelled");
        Press(VK_ESCAPE);
        EXPECT_EQ(Record(text).Text, "before");
        EXPECT_EQ(Snapshots(), kept) << "Escape after a double click";
    }
}

// A press or an F2 whose snapshot was not kept (a limit lowered to 0, or no
// memory for it) has nothing to take back when it changes nothing: the older
// snapshots stay.
TEST_F(VectViewUndo, AGestureWithoutASnapshotTakesNoOlderOneBack)
{
    for (const TQkVUndoMode mode : {qkumSeparated, qkumShared}) {
        SCOPED_TRACE(testing::Message() << "undo mode " << int(mode));
        const int32_t text = MovedBoxAndText(mode);
        const int32_t kept = Snapshots();
        ASSERT_GT(kept, 0);
        view->ObjUndoLimit = 0;
        // Both limits go to 0, so neither mode can store a new snapshot whichever one the loop is
        // in.
        view->GetProcessor().SetUndoLimit(0);

        ClickImage(250, 180);
        EXPECT_EQ(Snapshots(), kept) << "a click that changes nothing";
        view->SelectObjectAndNotify(text);
        Focus(*view);
        Press(VK_F2);
        ASSERT_TRUE(view->IsEditing());
        Press(VK_ESCAPE);
        EXPECT_EQ(Snapshots(), kept) << "Escape after F2";
    }
}

TEST_F(VectViewUndo, AssignGivesEachCopiedBitmapObjectAnImageOfItsOwn)
{
    TQkBitmap image(8, 8, qk24RGB);
    image.Fill(clGreen);
    view->RemoveAllObjects();
    for (int32_t i = 0; i < 2; ++i) {
        TQkVObject record = view->Objects().Template();
        record.Kind = qkvkBitmap;
        const int32_t hobj = view->AddObjectRecord(record);
        // Both objects get the same image; the assert below shows they share one bitmap index.
        view->SetObjBitmap(hobj, &image);
    }
    ASSERT_EQ(view->GetObjectRecord(0)->BitmapIndex, view->GetObjectRecord(1)->BitmapIndex) << "shared here";
    // A measure scale is set so the test can check that Assign carries it over.
    view->SetMeasureScale(2.5);

    auto* copy = new TBrelvixVect(form.get());
    copy->Assign(view);
    ASSERT_EQ(copy->ObjectCount(), 2);
    const int32_t first = copy->GetObjectRecord(0)->BitmapIndex, second = copy->GetObjectRecord(1)->BitmapIndex;
    EXPECT_NE(first, second);
    for (const int32_t index : {first, second}) {
        // UseCount 1 shows that each copied object owns its image and shares it with nothing.
        EXPECT_EQ(copy->Objects().SharedBitmaps()[size_t(index)].UseCount, 1);
        EXPECT_EQ(copy->Objects().GetSharedBitmap(index)->GetWidth(), 8);
    }
    EXPECT_EQ(copy->MeasureScale(), 2.5);
}

TEST_F(VectViewUndo, AMovedPolylinePointAndAFreehandPolylineKeepTheirSnapshots)
{
    TQkVObject model = view->Objects().Template();
    model.Kind = qkvkPolyline;
    const int32_t polyline = view->AddObjectRecord(model);
    for (const TPoint& p : {TPoint{20, 100}, TPoint{120, 100}, TPoint{120, 180}})
        view->Objects().AddPolylinePoint(polyline, p.X, p.Y);
    view->SetVectInteract({viEditPolyline});
    view->AddSelObject(polyline);
    Rendered();
    Drag({120, 100}, {140, 90});
    // Moving the point at 120, 100 to 140, 90 makes it the polyline's rightmost point, so X2
    // becomes 140.
    EXPECT_EQ(Record(polyline).X2, 140) << "the point moved";
    EXPECT_EQ(view->ObjUndoCount(), 1) << "the move can be undone";

    view->ObjUndoLimit = 3;
    view->PolylineMode = 2;
    view->SetVectInteract({viNewPolyline});
    Drag({200, 20}, {260, 60});
    // Three objects: the box, the edited polyline and the freehand one.
    EXPECT_EQ(view->ObjectCount(), 3);
    // The count goes from 1 to 2: the freehand drawing added its own snapshot.
    EXPECT_EQ(view->ObjUndoCount(), 2) << "the drawn polyline can be undone";
}

} // namespace
