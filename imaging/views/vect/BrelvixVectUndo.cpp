/*
 * Keeps undo snapshots of the vector objects and copies objects between views. Snapshots go either
 * as serialized object streams on the view's own stack or as entries in the processor's undo list,
 * chosen by ObjUndoMode. SaveUndoAuto records whether a snapshot was really taken, and
 * DoVectorialChanged marks the gesture as having changed something. DropUselessSnapshot uses both
 * flags to take the snapshot back when nothing changed. Where an event handler might destroy the
 * view, a weak pointer from Lifetime() is checked before any member is written.
 */
#include <memory>

#include "imaging/core/BrelvixProc.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "platform/core/Streams.h"

// ---- Undo ----

// Only a snapshot that was pushed counts as taken: dropping one that was not
// would drop an older, unrelated entry.
void TBrelvixVect::SaveUndoAuto()
{
    // Cleared first so that a disabled or failed save never leaves an older flag standing.
    snapshotTaken_ = false;
    if (!ObjAutoUndo)
        return;
    // The save's event may destroy the view.
    const std::weak_ptr<bool> alive = Lifetime();
    const bool taken = ObjUndoMode == qkumSeparated ? SaveObjUndo() : GetProcessor().SaveUndoEntry(qkuObject);
    if (!alive.expired())
        snapshotTaken_ = taken;
}

bool TBrelvixVect::SaveObjUndo()
{
    // A limit of zero keeps no snapshots; returning false keeps DropUselessSnapshot from removing
    // anything later.
    if (ObjUndoLimit == 0)
        return false;
    auto snapshot = std::make_unique<TMemoryStream>();
    SaveObjectsToStream(*snapshot);
    PushObjUndo(std::move(snapshot));
    if (OnSaveUndo)
        OnSaveUndo(this, qkuObject);
    return true;
}

void TBrelvixVect::PushObjUndo(std::unique_ptr<TMemoryStream> stream)
{
    // The oldest entries at the front go until there is room. With a limit of 3 and three held,
    // one is erased, and the new one makes three again.
    while (!undo_.empty() && ObjUndoCount() >= ObjUndoLimit)
        undo_.erase(undo_.begin());
    undo_.push_back(std::move(stream));
}

void TBrelvixVect::DropLastObjUndo()
{
    if (!undo_.empty())
        undo_.pop_back();
}

void TBrelvixVect::ClearObjUndo() { undo_.clear(); }

// A gesture that changed nothing takes back the snapshot its press made.
void TBrelvixVect::DropUselessSnapshot()
{
    if (!changed_ && ObjAutoUndo && snapshotTaken_)
        DropSnapshot();
}

void TBrelvixVect::DropSnapshot()
{
    if (ObjUndoMode == qkumSeparated) {
        DropLastObjUndo();
        return;
    }
    TBrelvixProc& processor = GetProcessor();
    const int32_t count = processor.GetUndoCount();
    // The scan starts at the newest entry and works back, stopping after the first deletion, so at
    // most one entry is removed.
    for (int32_t fromNewest = 0; fromNewest < count; ++fromNewest)
        if (processor.GetUndoSource(count - 1 - fromNewest) == qkuObject) {
            processor.DeleteUndoAt(fromNewest);
            return;
        }
}

void TBrelvixVect::DoVectorialChanged()
{
    changed_ = true;
    // Clearing announced_ lets DoVectorialChangedOnce fire again after this change.
    announced_ = false;
    if (OnVectorialChanged)
        OnVectorialChanged(this);
}

void TBrelvixVect::DoVectorialChangedOnce()
{
    const std::weak_ptr<bool> alive = Lifetime();
    if (!announced_ && OnVectorialChanged)
        OnVectorialChanged(this);
    if (!alive.expired())
        announced_ = true;
}

// ---- Copying ----

void TBrelvixVect::Assign(const TPersistent* source)
{
    // Clearing first would leave nothing to copy.
    if (source == this)
        return;
    TBrelvixView::Assign(source);
    const auto* other = dynamic_cast<const TBrelvixVect*>(source);
    // A source of another type leaves this view's objects untouched; a null source still has them
    // cleared below.
    if (source && !other)
        return;
    const std::weak_ptr<bool> alive = Lifetime();
    RemoveAllObjects();
    if (!other || alive.expired())
        return;
    // Copying reads the source's records; it changes nothing there.
    auto& from = const_cast<TBrelvixVect&>(*other);
    from.CopyObjectsTo(*this);
    SetMeasureScale(other->MeasureScale());
    DoVectorialChanged();
    Update();
}

void TBrelvixVect::CopyObjectsTo(TBrelvixVect& destination)
{
    KeepTypedText();
    // Copies are added in z-order, so the destination keeps the source's stacking.
    for (const int32_t hobj : objects_.ZOrder())
        destination.AddCopyOf(*GetObjectRecord(hobj), objects_);
    destination.Update();
}

int32_t TBrelvixVect::CopyObjectTo(int32_t hobj, TBrelvixVect& destination)
{
    KeepTypedText();
    const TQkVObject* record = GetObjectRecord(hobj);
    if (!record)
        return qkvNoObject;
    const int32_t copy = destination.AddCopyOf(*record, objects_);
    destination.Update();
    return copy;
}

// The copy's image gets an entry of its own in the destination's table.
int32_t CopyRecordBetweenSets(const TQkVObject& record, TQkVObjectSet& from, TQkVObjectSet& to)
{
    TQkVObject source = record;
    TQkBitmap* image = nullptr;
    if (record.Kind == qkvkBitmap || (record.Kind == qkvkMemo && record.MemoHasBitmap))
        image = from.GetSharedBitmap(record.BitmapIndex);
    // The index refers to from's table, so the added record starts without an image.
    source.BitmapIndex = -1;
    const int32_t hobj = to.AddObjectRecord(source);
    if (image) {
        const bool sharing = to.ShareBitmaps;
        // Sharing is turned off only around SetObjBitmap and restored afterwards, so the
        // destination keeps its own setting.
        to.ShareBitmaps = false;
        to.SetObjBitmap(hobj, image);
        to.ShareBitmaps = sharing;
    }
    return hobj;
}

int32_t TBrelvixVect::AddCopyOf(const TQkVObject& record, TQkVObjectSet& from)
{
    const int32_t hobj = CopyRecordBetweenSets(record, from, objects_);
    // A copied user object gets this view as its owner.
    if (TQkVUserObject* user = objects_.GetObjectRecord(hobj)->UserObject.get())
        user->Owner = this;
    return hobj;
}
