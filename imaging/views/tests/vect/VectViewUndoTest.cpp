#include <gtest/gtest.h>

#include <memory>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/tests/vect/VectViewTestSupport.h"

namespace {

class VectViewUndo : public VectViewTest {
protected:
    VectViewUndo()
    {
        box = AddBox(20, 20, 60, 60, clRed);
        view->SetVectInteract({viSelectObjects});
        view->HitSettings().HitTolerance = 2;
        view->ObjAutoUndo = true;
    }
    int32_t box = -1;
};

TEST_F(VectViewUndo, TheNewestSnapshotsAreKeptAndAClickThatChangesNothingTakesItsOwnBack)
{
    view->ObjUndoLimit = 3;
    int32_t announced = 0;
    view->OnSaveUndo = [&](TObject*, TQkUndoSource source) { announced += source == qkuObject; };
    for (int32_t i = 0; i < 4; ++i)
        Drag({40 + 10 * i, 40}, {50 + 10 * i, 40});
    EXPECT_EQ(view->ObjUndoCount(), 3);
    EXPECT_EQ(announced, 4);
    EXPECT_EQ(Record(box).X1, 60);

    // The newest snapshot is the box before the last move.
    auto copy = new TBrelvixVect(form.get());
    view->LastObjUndo()->SetPosition(0);
    ASSERT_TRUE(copy->LoadObjectsFromStream(*view->LastObjUndo()));
    EXPECT_EQ(copy->GetObjectRecord(0)->X1, 50);

    ClickImage(250, 180);
    EXPECT_EQ(view->ObjUndoCount(), 2) << "the press pushed out the oldest, the release dropped its own";

    view->ObjUndoLimit = 0;
    Drag({80, 40}, {90, 40});
    EXPECT_EQ(view->ObjUndoCount(), 2) << "limit 0 takes no snapshots";
}

TEST_F(VectViewUndo, SharedSnapshotsGoToTheProcessorsStackAndUselessOnesLeaveIt)
{
    view->ObjUndoMode = qkumShared;
    TBrelvixProc& processor = view->GetProcessor();
    processor.SetUndoLimit(10);
    processor.SaveUndo(qkuImage);
    const int32_t before = processor.GetUndoCount();
    Drag({40, 40}, {60, 40});
    ASSERT_EQ(processor.GetUndoCount(), before + 1);
    EXPECT_EQ(processor.GetUndoSource(before), qkuObject);
    ClickImage(250, 180);
    EXPECT_EQ(processor.GetUndoCount(), before + 1) << "the click's own entry is removed again";
    EXPECT_EQ(processor.GetUndoSource(0), qkuImage);
    EXPECT_EQ(view->ObjUndoCount(), 0);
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
        view->SetObjBitmap(hobj, &image);
    }
    ASSERT_EQ(view->GetObjectRecord(0)->BitmapIndex, view->GetObjectRecord(1)->BitmapIndex) << "shared here";
    view->SetMeasureScale(2.5);

    auto* copy = new TBrelvixVect(form.get());
    copy->Assign(view);
    ASSERT_EQ(copy->ObjectCount(), 2);
    const int32_t first = copy->GetObjectRecord(0)->BitmapIndex, second = copy->GetObjectRecord(1)->BitmapIndex;
    EXPECT_NE(first, second);
    for (const int32_t index : {first, second}) {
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
    EXPECT_EQ(Record(polyline).X2, 140) << "the point moved";
    EXPECT_EQ(view->ObjUndoCount(), 1) << "the move can be undone";

    view->ObjUndoLimit = 3;
    view->PolylineMode = 2;
    view->SetVectInteract({viNewPolyline});
    Drag({200, 20}, {260, 60});
    EXPECT_EQ(view->ObjectCount(), 3);
    EXPECT_EQ(view->ObjUndoCount(), 2) << "the drawn polyline can be undone";
}

} // namespace
