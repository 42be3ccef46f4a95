// The frame of the selection-aware operations.

#include "imaging/core/BrelvixProc.h"

#include "imaging/core/selection/QkMask.h"

// The undo entry comes last, so that an operation that cannot start leaves
// the undo list as it was.
bool TBrelvixProc::BeginRegionOperation(TQkPixelFormatSet allowed, const std::string& caption, TQkRegionWork& work)
{
    if (!PrepareOperation(allowed) || !FindRegionTarget(work))
        return false;
    if (FAutoUndo)
        SaveUndoWithCaption(caption, qkuImage);
    return true;
}

bool TBrelvixProc::FindRegionTarget(TQkRegionWork& work)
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
        if (!box->Allocate(width, height, Bitmap()->GetPixelFormat()))
            return false;
        Bitmap()->CopyPaletteTo(box.get());
        Bitmap()->CopyRectTo(*box, mask.Left(), mask.Top(), 0, 0, width, height);
        if (!Bitmap()->HasAlphaChannel())
            return true;
        TQkBitmap* alpha = box->GetAlphaChannel();
        if (alpha->IsEmpty())
            return false;
        Bitmap()->GetAlphaChannel()->CopyRectTo(*alpha, mask.Left(), mask.Top(), 0, 0, width, height);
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
