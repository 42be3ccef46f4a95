// A second view that shows this view's whole image, with a frame over the
// part this view shows: the frame follows every change of this view, and
// moving it (or turning the wheel over it) scrolls (or zooms) this view.
// Neither view owns the other; whichever goes first unlinks both.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkDrawing.h"
#include "imaging/views/BrelvixView.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Types.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

void TBrelvixView::SetNavigator(TBrelvixView* view, uint8_t options)
{
    if (view == this)
        return;
    if (navigator_)
        ReleaseNavigator();
    if (!view)
        return;
    // A view serves one view at a time.
    if (view->navigatorMaster_)
        view->navigatorMaster_->SetNavigator(nullptr, 0);
    navigator_.Set(view);
    view->navigatorMaster_ = this;
    view->navigatorFlag_ = true;
    view->navigatorOptions_ = options;
    view->SetEnableAlphaChannel(EnableAlphaChannel());
    view->SetAutoFit(true);
    view->SetMouseInteract({miSelect});
    view->SelectionBase = qksbBitmap;
    view->SetSelectionOptions({qksoMoveable, qksoCanScroll});
    view->AttachBitmap(GetImageBitmap());
    view->OnSelectionChanging = [this](TObject*) { NavigatorFrameMoved(); };
    if (options == 1)
        view->OnMouseWheel = [this](TObject*, TShiftState, int32_t delta, TPoint mousePos, bool& handled) {
            NavigatorMouseWheel(delta, mousePos);
            handled = true;
        };
    // The navigator shows this view's image, which a new current layer or a
    // loaded layer list replaces.
    navigatorImageHandle_ = RegisterBitmapChangeHandler([this](TObject*, bool destroying) {
        if (!destroying)
            FollowImageInNavigator();
    });
    UpdateNavigatorFrame();
}

// The navigator gets an image of its own again and no handler of this view.
void TBrelvixView::ReleaseNavigator()
{
    TBrelvixView& view = *navigator_;
    ForgetNavigator();
    view.OnSelectionChanging = nullptr;
    if (view.navigatorOptions_ == 1)
        view.OnMouseWheel = nullptr;
    view.navigatorMaster_ = nullptr;
    view.navigatorFlag_ = false;
    view.navigatorOptions_ = 0;
    view.navigatorBuffer_.reset();
    view.AttachBitmap(nullptr);
}

void TBrelvixView::ForgetNavigator()
{
    navigator_.Set(nullptr);
    UnregisterBitmapChangeHandler(navigatorImageHandle_);
    navigatorImageHandle_ = 0;
}

void TBrelvixView::Notification(TComponent* component, TOperation operation)
{
    TQkView::Notification(component, operation);
    if (navigator_.Forget(component, operation)) {
        UnregisterBitmapChangeHandler(navigatorImageHandle_);
        navigatorImageHandle_ = 0;
    }
}

void TBrelvixView::FollowImageInNavigator()
{
    if (navigator_ && navigator_->GetImageBitmap() != GetImageBitmap())
        navigator_->AttachBitmap(GetImageBitmap());
}

void TBrelvixView::UpdateNavigatorFrame()
{
    if (!navigator_ || navigatorBusy_ || PaintLock() > 0)
        return;
    navigatorBusy_ = true;
    const TScopeExit endBusy([this] { navigatorBusy_ = false; });
    // What this view shows now, before it has painted it.
    geometry_.UpdateVisibleArea();
    geometry_.UpdateCoordinateTables();
    const TQkViewGeometry& g = geometry_;
    const int32_t x1 = ScreenToBitmapX(g.OffsetX());
    const int32_t y1 = ScreenToBitmapY(g.OffsetY());
    const int32_t x2 = ScreenToBitmapX(g.OffsetX() + g.ExtentX());
    const int32_t y2 = ScreenToBitmapY(g.OffsetY() + g.ExtentY());
    TBrelvixView& view = *navigator_;
    view.SelectionFixedWidth = x2 - x1;
    view.SelectionFixedHeight = y2 - y1;
    view.SetSelectionShapeRatio(0);
    view.SelectRect(x1, y1, x2, y2, false);
}

void TBrelvixView::NavigatorFrameMoved()
{
    if (!navigator_ || navigatorBusy_)
        return;
    navigatorBusy_ = true;
    const TScopeExit endBusy([this] { navigatorBusy_ = false; });
    const TBrelvixView& view = *navigator_;
    // The frame's first column and row begin the view.
    SetViewXY(geometry_.ZoomedStartX(view.GetSelectionLeft()), geometry_.ZoomedStartY(view.GetSelectionTop()));
}

// With the navigator's zoom position, the image point under the mouse
// there is the point this view zooms about.
void TBrelvixView::NavigatorMouseWheel(int32_t delta, TPoint mousePos)
{
    TBrelvixView& view = *navigator_;
    const TPoint p = view.ScreenToClient(mousePos);
    ApplyWheelZoom(view.MouseWheel, delta, BitmapToScreenX(view.ScreenToBitmapX(p.X)),
                   BitmapToScreenY(view.ScreenToBitmapY(p.Y)));
}

TRect TBrelvixView::NavigatorFrameRect()
{
    if (!selection_.Selected() || selection_.Points().empty())
        return TRect{};
    const TPoint a = LayerBitmapToScreen({selection_.Bounds().Left, selection_.Bounds().Top});
    const TPoint c = LayerBitmapToScreen({selection_.Bounds().Right, selection_.Bounds().Bottom});
    return Rect(a.X, a.Y, c.X, c.Y);
}

void TBrelvixView::PaintNavigatorFrame(const TRect& rect)
{
    const int32_t width = ClientWidth();
    const int32_t height = ClientHeight();
    const TRect area =
        Rect(std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, width), std::min(rect.Bottom, height));
    if (area.Right <= area.Left || area.Bottom <= area.Top)
        return;
    const int32_t w = area.Right - area.Left;
    const int32_t h = area.Bottom - area.Top;
    TCanvas& picture = *backBuffer_->GetVclBitmap()->Canvas();
    if (!navigatorBuffer_) {
        navigatorBuffer_ = std::make_unique<TQkBitmap>();
        navigatorBuffer_->SetLocation(qkTBitmap);
    }
    // Without memory for the shaded copy the picture shows unshaded.
    if (!FitsView(*navigatorBuffer_) && !navigatorBuffer_->Allocate(width, height, qk24RGB)) {
        Canvas()->BitBlt(area.Left, area.Top, w, h, &picture, area.Left, area.Top, SRCCOPY);
        return;
    }
    TCanvas& shaded = *navigatorBuffer_->GetVclBitmap()->Canvas();
    shaded.BitBlt(area.Left, area.Top, w, h, &picture, area.Left, area.Top, SRCCOPY);
    const auto& [x, y, drawnWidth, drawnHeight] = CurrentLayer().DrawRect;
    ShadeOutsideRect(shaded, Rect(x, y, x + drawnWidth, y + drawnHeight), NavigatorFrameRect());
    Canvas()->BitBlt(area.Left, area.Top, w, h, &shaded, area.Left, area.Top, SRCCOPY);
}

void TBrelvixView::RefreshAfterSelectionChange()
{
    if (navigatorFlag_) {
        Invalidate();
        return;
    }
    UpdateReason = qkurSelection;
    Update();
}
