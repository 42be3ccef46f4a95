/*
 * Owns the vector objects: the records in a deque, the handle lists for the drawing order and the
 * selection, a template, and a table of images with use counts. A record refers to the table by
 * BitmapIndex, and each reference takes one use. Releasing the last use empties the entry, which
 * NewSharedBitmapSlot later reuses; PackSharedBitmaps removes the empty entries and renumbers the
 * references. Adding a record copies it and then takes its image use through SetObjBitmapIndex.
 * Clearing or exchanging the records first asks BeforeRecordsGo.
 */
#include "imaging/views/vect/QkVObjectSet.h"

#include <algorithm>
#include <utility>

#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/render/QkGeometry.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "platform/gfx/Bitmap.h"
#include "platform/ui/DialogIcons.h"

namespace {

bool UsesBitmap(const TQkVObject& record)
{
    // A memo uses an image only when it has a bitmap background.
    return record.Kind == qkvkBitmap || (record.Kind == qkvkMemo && record.MemoHasBitmap);
}

// What a new object keeps of its source's owned parts depends on its kind;
// the rest starts empty.
void KeepOwnedPartsOfKind(TQkVObject& copy, const TQkVObject& source)
{
    // Every owned part is emptied first, and only what the source's kind uses is copied back.
    copy.Text.reset();
    copy.Font.reset();
    copy.CharRuns.reset();
    copy.FontRuns.clear();
    copy.CurvePoints.clear();
    if (HasLineText(source.Kind)) {
        // Line-text kinds always get a text, empty when the source has none.
        copy.Text = source.Text.value_or(std::string());
        copy.Font = source.Font;
        copy.CurvePoints = source.CurvePoints;
    } else if (source.Kind == qkvkMemo) {
        copy.Text = source.Text;
        copy.Font = source.Font;
        if (source.CharRuns) {
            // A memo's per-byte runs are sized to the text length plus one and padded with 0: a
            // 3-byte text with 5 source entries keeps the first 3 and ends in 0. Font runs come
            // along only with per-byte runs.
            const size_t length = copy.Text ? copy.Text->size() : 0;
            std::vector<int32_t> runs(length + 1, 0);
            std::copy_n(source.CharRuns->begin(), std::min(length, source.CharRuns->size()), runs.begin());
            copy.CharRuns = std::move(runs);
            copy.FontRuns = source.FontRuns;
        }
    } else if (source.Kind == qkvkRuler || source.Kind == qkvkAngle) {
        copy.Font = source.Font;
    }
    // Name is always present on the copy, empty when the source has none.
    copy.Name = source.Name.value_or(std::string());
    // Only polylines keep their points and base frame.
    if (source.Kind != qkvkPolyline) {
        copy.Points.clear();
        copy.BaseX1 = copy.BaseY1 = copy.BaseX2 = copy.BaseY2 = 0;
    }
}

void OrderCorners(TQkVObject& record)
{
    if (record.X1 > record.X2)
        std::swap(record.X1, record.X2);
    if (record.Y1 > record.Y2)
        std::swap(record.Y1, record.Y2);
}

} // namespace

TQkVObject* TQkVObjectSet::GetObjectRecord(int32_t hobj)
{
    // Pointers stay valid while records are appended, because a deque's push_back does not move
    // its elements.
    if (hobj == qkvTemplate)
        return &template_;
    if (hobj == qkvLastObject)
        return records_.empty() ? nullptr : &records_.back();
    if (hobj < 0 || hobj >= ObjectCount())
        return nullptr;
    return &records_[static_cast<size_t>(hobj)];
}

int32_t TQkVObjectSet::AddObjectRecord(const TQkVObject& source)
{
    // The handle is the index the new record will have.
    const int32_t handle = ObjectCount();
    TQkVObject copy = source; // the user object, if any, is cloned here
    // Cleared so that SetObjBitmapIndex below does not release the source's use or skip taking its
    // own as an unchanged index.
    copy.BitmapIndex = -1;
    copy.UserData.clear();
    copy.ScreenPoints.clear();
    KeepOwnedPartsOfKind(copy, source);
    if (!KeepsCornerOrder(source.Kind))
        OrderCorners(copy);
    records_.push_back(std::move(copy));
    // A new object goes on top of the drawing order.
    zOrder_.push_back(handle);
    TQkVObject& added = records_.back();
    if (added.UserObject) {
        // The user object points back at its record, which stays put in the deque.
        added.UserObject->Record = &added;
        added.UserObject->SetHandle(handle);
    }
    // Kinds without an image end with BitmapIndex -1.
    if (UsesBitmap(source))
        SetObjBitmapIndex(handle, source.BitmapIndex);
    return handle;
}

void TQkVObjectSet::FreeObjectRecordData(TQkVObject& record)
{
    // Gives back this record's single use of its image entry; the record stays in the set.
    ReleaseSharedBitmap(record.BitmapIndex);
    record.BitmapIndex = -1;
    record.Name.reset();
    record.Font.reset();
    record.Text.reset();
    record.CharRuns.reset();
    record.FontRuns.clear();
    record.CurvePoints.clear();
    ClearPolylinePoints(record);
    record.ScreenPoints.clear();
    record.SoftShadow = {};
    record.UserObject = {};
    record.UserData.clear();
}

bool TQkVObjectSet::RecordsMayGo() const
{
    if (!BeforeRecordsGo)
        return true;
    // The call may destroy this set, and the hook with it.
    const std::function<bool()> hook = BeforeRecordsGo;
    return hook();
}

bool TQkVObjectSet::RemoveAllObjects()
{
    if (!RecordsMayGo())
        return false;
    records_.clear(); // the records' images go with the table below
    zOrder_.clear();
    selection_.clear();
    // The template's image is moved out before the table is cleared. It is then stored again as a
    // copy in a fresh entry with one use, and the moved-out image is freed on return.
    std::unique_ptr<TQkBitmap> kept;
    if (ValidSharedIndex(template_.BitmapIndex))
        kept = std::move(sharedBitmaps_[static_cast<size_t>(template_.BitmapIndex)].Bitmap);
    sharedBitmaps_.clear();
    template_.BitmapIndex = -1;
    if (kept)
        SetObjBitmap(qkvTemplate, kept.get());
    return true;
}

TQkBitmap* TQkVObjectSet::GetSharedBitmap(int32_t index)
{
    return ValidSharedIndex(index) ? sharedBitmaps_[static_cast<size_t>(index)].Bitmap.get() : nullptr;
}

int32_t TQkVObjectSet::FindSharedBitmap(TQkBitmap& bitmap)
{
    // Searches from the newest entry down and skips empty entries.
    for (int32_t index = static_cast<int32_t>(sharedBitmaps_.size()) - 1; index >= 0; --index) {
        TQkBitmap* entry = sharedBitmaps_[static_cast<size_t>(index)].Bitmap.get();
        if (entry && SameBitmaps(*entry, bitmap))
            return index;
    }
    return -1;
}

int32_t TQkVObjectSet::NewSharedBitmapSlot()
{
    // The first empty entry is reused, and the table grows only when none is left; the caller
    // fills the returned entry.
    const auto free = std::find_if(sharedBitmaps_.begin(), sharedBitmaps_.end(),
                                   [](const TQkVSharedBitmap& entry) { return !entry.Bitmap; });
    if (free != sharedBitmaps_.end())
        return static_cast<int32_t>(free - sharedBitmaps_.begin());
    sharedBitmaps_.emplace_back();
    return static_cast<int32_t>(sharedBitmaps_.size()) - 1;
}

void TQkVObjectSet::ReleaseSharedBitmap(int32_t index)
{
    if (!ValidSharedIndex(index))
        return;
    TQkVSharedBitmap& entry = sharedBitmaps_[static_cast<size_t>(index)];
    // A count of 1 or less, including the 0 of entries filled by PutSharedBitmap, frees the entry
    // and leaves its slot for reuse.
    if (entry.UseCount <= 1)
        entry = {};
    else
        --entry.UseCount;
}

void TQkVObjectSet::SetObjBitmap(int32_t hobj, TQkBitmap* bitmap)
{
    TQkVObject* record = GetObjectRecord(hobj);
    if (!record)
        return;
    // The old use is released before any lookup; the passed image is never kept, only compared or
    // copied.
    ReleaseSharedBitmap(record->BitmapIndex);
    record->BitmapIndex = -1;
    if (!bitmap)
        return;
    // With sharing off, every call stores a new copy.
    const int32_t found = ShareBitmaps ? FindSharedBitmap(*bitmap) : -1;
    if (found >= 0)
        UseSharedBitmap(*record, found);
    else
        record->BitmapIndex = StoreCopy(*bitmap);
}

void TQkVObjectSet::SetObjBitmapIndex(int32_t hobj, int32_t index)
{
    TQkVObject* record = GetObjectRecord(hobj);
    // With sharing on and the same index, nothing changes; releasing first would free an entry
    // with one use before it could be taken again.
    if (!record || (ShareBitmaps && index == record->BitmapIndex))
        return;
    // Copied before the release, which may empty the entry asked for.
    std::unique_ptr<TQkBitmap> copy;
    if (!ShareBitmaps && ValidSharedIndex(index))
        copy = CopyOf(*GetSharedBitmap(index));
    ReleaseSharedBitmap(record->BitmapIndex);
    // A negative index is stored as given; a valid one is taken below, and an invalid non-negative
    // one leaves -1.
    record->BitmapIndex = index < 0 ? index : -1;
    if (copy)
        record->BitmapIndex = StoreCopy(*copy);
    else if (ShareBitmaps && ValidSharedIndex(index))
        UseSharedBitmap(*record, index);
}

void TQkVObjectSet::SetObjBitmapIcon(int32_t hobj, int32_t iconId, int32_t width, int32_t height)
{
    // Each size is at least 1, and zeroing 3 bytes per pixel of a 24-bit image makes the
    // background black.
    TBitmap drawn(std::max(width, 1), std::max(height, 1), pf24bit);
    for (int32_t y = 0; y < drawn.Height(); ++y)
        std::fill_n(drawn.ScanLine(y), drawn.Width() * 3, uint8_t(0));
    // The icon is drawn square at the top-left, its size set by the shorter side.
    DrawSystemIcon(*drawn.Canvas(), 0, 0, iconId, std::min(drawn.Width(), drawn.Height()));
    TQkBitmap image;
    image.CopyFromTBitmap(drawn);
    SetObjBitmap(hobj, &image);
}

void TQkVObjectSet::PackSharedBitmaps()
{
    // newIndex maps each old entry to its packed position, or -1 for a dropped one; kept entries
    // keep their order.
    std::vector<int32_t> newIndex(sharedBitmaps_.size(), -1);
    std::vector<TQkVSharedBitmap> packed;
    for (size_t index = 0; index < sharedBitmaps_.size(); ++index)
        if (sharedBitmaps_[index].Bitmap) {
            newIndex[index] = static_cast<int32_t>(packed.size());
            packed.push_back(std::move(sharedBitmaps_[index]));
        }
    sharedBitmaps_ = std::move(packed);
    const auto renumber = [&](TQkVObject& record) {
        if (record.BitmapIndex >= 0)
            record.BitmapIndex = static_cast<size_t>(record.BitmapIndex) < newIndex.size()
                ? newIndex[static_cast<size_t>(record.BitmapIndex)]
                : -1;
    };
    renumber(template_);
    // Records are reached through the drawing order.
    for (const int32_t handle : zOrder_)
        renumber(records_[static_cast<size_t>(handle)]);
}

void TQkVObjectSet::ResetSharedBitmaps(size_t count)
{
    sharedBitmaps_.clear();
    // Entries start empty with a use count of 0.
    sharedBitmaps_.resize(count);
}

void TQkVObjectSet::PutSharedBitmap(int32_t index, std::unique_ptr<TQkBitmap> bitmap)
{
    // An index outside the table is ignored; an existing image is replaced without changing its
    // use count.
    if (index >= 0 && static_cast<size_t>(index) < sharedBitmaps_.size())
        sharedBitmaps_[static_cast<size_t>(index)].Bitmap = std::move(bitmap);
}

void TQkVObjectSet::AddPolylinePoint(int32_t hobj, int32_t x, int32_t y)
{
    TQkVObject* record = GetObjectRecord(hobj);
    if (!record)
        return;
    // Only a point equal to the previous one is skipped.
    if (!record->Points.empty() && record->Points.back() == TPoint{x, y})
        return;
    record->Points.push_back({x, y});
    TRect box{record->X1, record->Y1, record->X2, record->Y2};
    IncludePointInRect(box, x, y);
    record->X1 = box.Left;
    record->Y1 = box.Top;
    record->X2 = box.Right;
    record->Y2 = box.Bottom;
    // The base frame is set equal to the box, so the scale stays 1 and points map to themselves.
    record->BaseX1 = record->X1;
    record->BaseY1 = record->Y1;
    record->BaseX2 = record->X2;
    record->BaseY2 = record->Y2;
}

void TQkVObjectSet::ClearPolylinePoints(TQkVObject& record)
{
    record.Points.clear();
    // shrink_to_fit also gives back the points' storage.
    record.Points.shrink_to_fit();
    record.BaseX1 = record.BaseY1 = record.BaseX2 = record.BaseY2 = 0;
}

bool TQkVObjectSet::SwapObjects(TQkVObjectSet& other)
{
    // Both hooks are asked before anything changes, so a refusal leaves both sets as they were.
    if (!RecordsMayGo() || !other.RecordsMayGo())
        return false;
    std::swap(records_, other.records_);
    std::swap(zOrder_, other.zOrder_);
    std::swap(selection_, other.selection_);
    std::swap(sharedBitmaps_, other.sharedBitmaps_);
    // The template indexes are swapped along with the tables, because an index only means
    // something in its own table, so each template takes the other's image.
    std::swap(template_.BitmapIndex, other.template_.BitmapIndex);
    std::swap(MeasureScale, other.MeasureScale);
    return true;
}

int32_t TQkVObjectSet::StoreCopy(TQkBitmap& bitmap)
{
    const int32_t slot = NewSharedBitmapSlot();
    // The new entry holds a copy of the image with one use.
    sharedBitmaps_[static_cast<size_t>(slot)] = {CopyOf(bitmap), 1};
    return slot;
}

std::unique_ptr<TQkBitmap> TQkVObjectSet::CopyOf(TQkBitmap& bitmap)
{
    auto copy = std::make_unique<TQkBitmap>();
    copy->Assign(&bitmap);
    return copy;
}

void TQkVObjectSet::UseSharedBitmap(TQkVObject& record, int32_t index)
{
    // Adds a use without releasing the record's previous one, so callers release first.
    ++sharedBitmaps_[static_cast<size_t>(index)].UseCount;
    record.BitmapIndex = index;
}

bool TQkVObjectSet::ValidSharedIndex(int32_t index) const
{
    // Empty entries count as invalid.
    return index >= 0 && static_cast<size_t>(index) < sharedBitmaps_.size() &&
        sharedBitmaps_[static_cast<size_t>(index)].Bitmap;
}
