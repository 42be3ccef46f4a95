/*
 * The image view control. Its window style follows its border settings, it raises mouse enter and
 * leave events after normal dispatch, it keeps bitmap-change handlers addressed by ever-growing
 * handles, and it counts paint locks. The second half gives IBrelvixView's layer methods defaults
 * that throw, keeps one process-wide factory for temporary views, and provides helpers that
 * collect a view's layers and the rectangle their boxes cover.
 */
#include "imaging/core/QkView.h"

#include <algorithm>

#include "imaging/core/QkTurnedLayer.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "platform/core/Exceptions.h"

TQkView::TQkView(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque | csReplicatable);
}

TQkView::~TQkView() { ReleaseBitmapChangeHandlers(); }

// Handlers are told of destruction here and again from the destructor. The first call empties the
// list, so the second finds nothing to call.
void TQkView::Destroying() { ReleaseBitmapChangeHandlers(); }

void TQkView::ReleaseBitmapChangeHandlers()
{
    CallHandlers(true);
    handlers_.clear();
}

void TQkView::SetBorderStyle(TBorderStyle value)
{
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    // The border is set when the window is created, so changing it rebuilds the window.
    RecreateWnd();
}

void TQkView::SetCtl3D(bool value)
{
    if (value == ctl3D_)
        return;
    ctl3D_ = value;
    RecreateWnd();
}

void TQkView::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    if (borderStyle_ == bsSingle) {
        if (ctl3D_)
            params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            params.Style |= WS_BORDER;
    }
    // The view repaints what a resize uncovers itself.
    params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TQkView::Dispatch(TMessage& message)
{
    TCustomControl::Dispatch(message);
    // The events fire after the base dispatch, so the control has finished handling the message
    // first.
    if (message.Msg == CM_MOUSEENTER && OnMouseEnter)
        OnMouseEnter(this);
    else if (message.Msg == CM_MOUSELEAVE && OnMouseLeave)
        OnMouseLeave(this);
}

TBitmapChangeHandle TQkView::RegisterBitmapChangeHandler(TBitmapChangeEvent handler)
{
    // Handles only ever grow, so an old handle never matches a newer registration.
    handlers_.push_back({++lastHandle_, std::move(handler)});
    return lastHandle_;
}

void TQkView::UnregisterBitmapChangeHandler(TBitmapChangeHandle handle)
{
    // An unknown handle removes nothing.
    std::erase_if(handlers_, [handle](const THandlerRecord& record) { return record.Handle == handle; });
}

void TQkView::CallBitmapChangeHandlers() { CallHandlers(false); }

void TQkView::CallHandlers(bool destroying)
{
    // A copy, so that handlers may unregister while the list is walked.
    const std::vector<THandlerRecord> records = handlers_;
    for (const THandlerRecord& record : records) {
        // Each handler is checked against the live list, so one that an earlier handler
        // unregistered in this pass is skipped. Handlers added during the pass are not called
        // until the next call.
        const bool stillRegistered = std::any_of(handlers_.begin(), handlers_.end(),
                                                 [&](const THandlerRecord& r) { return r.Handle == record.Handle; });
        if (stillRegistered && record.Handler)
            record.Handler(this, destroying);
    }
}

int32_t TQkView::EndPaintLock()
{
    const int32_t count = EndPaintLockNoRefresh();
    // The view refreshes only when the last lock is released.
    if (count == 0)
        Update();
    return count;
}

int32_t TQkView::EndPaintLockNoRefresh()
{
    // The count is clamped at zero, so an unmatched end leaves it at 0 and EndPaintLock still
    // refreshes.
    paintLock_ = std::max(paintLock_ - 1, 0);
    return paintLock_;
}

TCanvas* GetViewCanvas(TQkView& view) { return view.Canvas(); }

void TQkView::SetDpiX(int32_t value)
{
    // A value of zero leaves the current DPI unchanged.
    if (value != 0)
        dpiX_.store(value, std::memory_order_relaxed);
}

void TQkView::SetDpiY(int32_t value)
{
    if (value != 0)
        dpiY_.store(value, std::memory_order_relaxed);
}

void TQkView::SetDpi(int32_t x, int32_t y)
{
    SetDpiX(x);
    SetDpiY(y);
}

// ---- The image view's layered-file steps ----

namespace {

[[noreturn]] void NoLayerList() { throw Exception("The view has no layer list"); }

// Never destroyed: loads of layered pictures on workers make their views through it while the
// process ends.
TQkTemporaryViewFactory& TemporaryViewFactory()
{
    static auto& factory = *new TQkTemporaryViewFactory;
    return factory;
}

} // namespace

// These defaults always throw; [[noreturn]] on NoLayerList lets these value-returning methods end
// without a return statement.
int32_t IBrelvixView::AddLayer(std::unique_ptr<TQkBitmap>) { NoLayerList(); }

void IBrelvixView::RemoveAllLayers() { NoLayerList(); }

void IBrelvixView::FlattenLayersTo(TQkBitmap&) { NoLayerList(); }

void IBrelvixView::FlattenLayers() { NoLayerList(); }

bool IBrelvixView::LoadLayersFromFile(const std::string&) { NoLayerList(); }

void SetTemporaryViewFactory(TQkTemporaryViewFactory factory) { TemporaryViewFactory() = std::move(factory); }

std::unique_ptr<TQkView> CreateTemporaryView()
{
    const TQkTemporaryViewFactory& factory = TemporaryViewFactory();
    // If no factory has been set, this returns nullptr instead of throwing.
    return factory ? factory() : nullptr;
}

TQkLayerRefs LayersOf(IBrelvixView& view)
{
    TQkLayerRefs layers;
    for (int32_t i = 0; i < view.GetLayerCount(); ++i)
        layers.push_back(view.GetLayer(i));
    return layers;
}

TRect LayersCanvas(const TQkLayerRefs& layers)
{
    TRect canvas;
    for (size_t i = 0; i < layers.size(); ++i) {
        const IQkLayer& layer = *layers[i];
        // Layers after the first that have PsdBaseClipping set are left out of the canvas; the
        // first layer always counts.
        if (i > 0 && layer.PsdBaseClipping())
            continue;
        // Each counted layer's box, turned or not, widens the canvas through the min and max of
        // its edges.
        const TRect box = LayerPlace(layer).Box;
        canvas.Left = std::min(canvas.Left, box.Left);
        canvas.Top = std::min(canvas.Top, box.Top);
        canvas.Right = std::max(canvas.Right, box.Right);
        canvas.Bottom = std::max(canvas.Bottom, box.Bottom);
    }
    return canvas;
}
