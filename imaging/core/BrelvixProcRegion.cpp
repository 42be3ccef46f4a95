// The frame of the selection-aware operations.

#include "imaging/core/BrelvixProc.h"

#include "imaging/core/selection/QkMask.h"

// The undo entry comes once everything the operation needs is there, so
// that an operation that cannot start leaves the undo list as it was, and
// before a format the operation asks for replaces the image's own, so that
// Undo gives that back.
bool TBrelvixProc::BeginRegionOperation(TQkPixelFormatSet allowed, const std::string& caption, TQkRegionWork& work)
{
    std::unique_ptr<TQkBitmap> converted;
    if (!PrepareOperation() || !ConvertedCopy(allowed, converted) ||
        !FindRegionTarget(converted ? *converted : *Bitmap(), work))
        return false;
    return converted ? SaveUndoAndTakeResult(caption, *converted, true) : SaveOperationUndo(caption);
}

// `source` is the work bitmap or the converted copy about to replace it;
// without a selection the target is the work bitmap, which holds that copy
// by the time the operation works on it.
bool TBrelvixProc::FindRegionTarget(TQkBitmap& source, TQkRegionWork& work)
{
    const TPoint* polygon = nullptr;
    int32_t polygonCount = 0;
    GetWorkRegion(work.Rect, work.Mask, polygon, polygonCount);
    work.Target = Bitmap();
    if (!work.Mask || work.Mask->IsEmpty())
        return true;
    const TQkMask& mask = *work.Mask;
    const int32_t width = mask.Right() - mask.Left() + 1;
    const int32_t height = mask.Bottom() - mask.Top() + 1;
    auto box = std::make_unique<TQkBitmap>();
    const bool made = MakeResult([&] {
        if (!box->Allocate(width, height, source.GetPixelFormat()))
            return false;
        source.CopyPaletteTo(box.get());
        source.CopyRectTo(*box, mask.Left(), mask.Top(), 0, 0, width, height);
        if (!source.HasAlphaChannel())
            return true;
        TQkBitmap* alpha = box->GetAlphaChannel();
        if (alpha->IsEmpty())
            return false;
        source.GetAlphaChannel()->CopyRectTo(*alpha, mask.Left(), mask.Top(), 0, 0, width, height);
        return true;
    });
    if (!made)
        return false;
    work.Rect = {0, 0, width, height};
    work.Target = box.get();
    work.OwnedTarget = std::move(box);
    return true;
}

void TBrelvixProc::EndRegionOperation(TQkRegionWork& work)
{
    if (work.OwnedTarget && work.Mask) {
        TQkBitmap& box = *work.OwnedTarget;
        work.Mask->CopyBitmapThroughMask(*Bitmap(), box, false, true, false);
        if (box.HasAlphaChannel() && !box.GetAlphaChannel()->Full()) {
            TQkBitmap& alpha = *Bitmap()->GetAlphaChannel();
            work.Mask->CopyBitmapThroughMask(alpha, *box.GetAlphaChannel(), false, true, false);
            alpha.SetFull(false);
        }
    }
    work.OwnedTarget.reset();
    work.Target = nullptr;
    NotifyImageChanged();
}
