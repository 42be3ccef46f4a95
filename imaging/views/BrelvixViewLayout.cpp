// The image view's layout pass: the layers' size, the automatic zoom, the
// origin's range and the scroll bars.

#include "imaging/views/BrelvixView.h"
#include "imaging/views/QkViewArithmetic.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Types.h"
#include "platform/ui/ScrollBars.h"

namespace {

// The scroll bars always run over this range; a scale maps it to pixels.
constexpr int32_t ScrollRangeMax = 65535;

// The window style bit that gives a window its horizontal or vertical scroll bar.
constexpr uint32_t BarStyle(int32_t bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

} // namespace

bool TBrelvixView::LayoutAllowed() const
{
    // No layout runs while an update lock is held or while the component is loading, reading,
    // writing or being destroyed.
    return updateLock_ == 0 && (ComponentState() & (csLoading | csReading | csWriting | csDestroying)) == 0;
}

void TBrelvixView::Update()
{
    if (!LayoutAllowed())
        return;
    // A nested Update, such as the one RunLayout makes after the bars change, finds updateRunning_
    // already set and leaves it set on exit; only the outermost pass clears it.
    const bool outerPass = !updateRunning_;
    updateRunning_ = true;
    // The pass runs the view's change handlers, which may destroy it.
    const std::weak_ptr<bool> alive = alive_;
    const TScopeExit endUpdate([&] {
        if (alive.expired())
            return;
        // Every pass that the view survives ends with the reason back at qkurGeneral, so a reason
        // given through Relayout lasts for one pass only.
        UpdateReason = qkurGeneral;
        updateRunning_ = !outerPass;
    });
    RunLayout();
}

void TBrelvixView::RunLayout()
{
    DropRenderCaches();
    BackBufferDirty = true;
    // Layers and client sizes are taken before the automatic zoom, which measures the client area.
    SyncLayers();
    TakeClientSizes();
    const std::weak_ptr<bool> alive = alive_;
    if ((autoFit_ || autoStretch_ || autoShrink_) && geometry_.ImageWidth != 0 && geometry_.ImageHeight != 0)
        ApplyAutoZoom();
    if (alive.expired())
        return;
    // A selection of which the image's new size leaves nothing ends, rather
    // than being shown with an empty mask.
    if (!FitSelectionMask())
        selection_.Clear();
    // Without a window handle there are no bars to set, and the zoomed size and coordinate tables
    // are not rebuilt either.
    if (!HandleAllocated())
        return;
    if (HasParentWindow()) {
        const int32_t width = ClientWidth();
        const int32_t height = ClientHeight();
        // The origin is clamped before the bars are set, since the bars are scaled from the origin
        // and its maximum.
        ClampOrigin();
        if (alive.expired())
            return;
        UpdateScrollBars();
        TakeClientSizes();
        // A bar that came or went changed the client area: once more.
        if ((ClientWidth() != width || ClientHeight() != height) && !updateReentered_) {
            // updateReentered_ lets the client area change cause one nested pass only, so bars
            // that keep coming and going cannot recurse without end.
            updateReentered_ = true;
            Update();
            if (alive.expired())
                return;
            updateReentered_ = false;
        }
    }
    // These run after the bars have settled, so they use the final client size.
    geometry_.UpdateZoomedSize();
    // A mouse point before the next paint converts by this layout.
    geometry_.UpdateVisibleArea();
    geometry_.UpdateCoordinateTables();
    if (HasParentWindow())
        Invalidate();
    if (navigator_ && navigator_->PaintLock() == 0) {
        // The navigator is refreshed only for a general update, but its frame follows every pass.
        if (UpdateReason == qkurGeneral)
            navigator_->Update();
        if (!alive.expired())
            UpdateNavigatorFrame();
    }
}

void TBrelvixView::TakeClientSizes()
{
    // With a client width of 480, a vertical bar present and not always visible, and ScrollBarSize
    // 17, BarlessWidth is 497.
    geometry_.ViewWidth = ClientWidth();
    geometry_.ViewHeight = ClientHeight();
    // A bar that goes when it is not needed gives its width back to the
    // client area; the frame stays.
    const auto givenBack = [&](uint32_t bar) {
        return !ScrollBarsAlwaysVisible && (CreatedStyle() & bar) != 0 ? ScrollBarSize : 0;
    };
    geometry_.BarlessWidth = ClientWidth() + givenBack(WS_VSCROLL);
    geometry_.BarlessHeight = ClientHeight() + givenBack(WS_HSCROLL);
}

void TBrelvixView::GetFitMargins(int32_t& mx, int32_t& my, bool borderX, bool borderY) const
{
    // The cropped and shadow styles use fixed margins; the others use the border frame (0, 1, or 2
    // with Ctl3D) when asked, and otherwise half the non-client size, e.g. a width of 500 with a
    // client width of 480 gives 10.
    switch (background_.Style) {
    case qkbsCropped:
        mx = SystemEdgeWidth;
        my = SystemEdgeHeight;
        return;
    case qkbsCropShadow: mx = my = 5; return;
    case qkbsSoftShadow: mx = my = 9; return;
    default: break;
    }
    const int32_t frame = BorderStyle() == bsNone ? 0 : (Ctl3D() ? 2 : 1);
    mx = borderX ? frame : (Width() - ClientWidth()) / 2;
    my = borderY ? frame : (Height() - ClientHeight()) / 2;
}

double TBrelvixView::GetFitZoom() const
{
    int32_t mx = 0, my = 0;
    GetFitMargins(mx, my, true, true);
    // The zoom is a percentage: a 1000×500 image in an 800×600 control with 2-pixel margins gives
    // 79.6 across and 119.2 down, and the smaller, 79.6, is returned. Callers need both image
    // sides nonzero, as Fit checks.
    const double fitX = (Width() - 2.0 * mx) / (geometry_.ImageWidth / 100.0);
    const double fitY = (Height() - 2.0 * my) / (geometry_.ImageHeight / 100.0);
    return fitX < fitY ? fitX : fitY;
}

void TBrelvixView::Fit()
{
    if (geometry_.ImageWidth == 0 || geometry_.ImageHeight == 0)
        return;
    // The fit is measured from the whole control size, so the bars are hidden first rather than
    // covering the fitted image.
    HideScrollBar(SB_HORZ);
    HideScrollBar(SB_VERT);
    ChangeZoom(GetFitZoom());
}

void TBrelvixView::ApplyAutoZoom()
{
    const std::weak_ptr<bool> alive = alive_;
    // The zoom change is announced first; its handler may destroy the view.
    DoViewChanging(2, ZoomX());
    if (alive.expired())
        return;
    int32_t mx = 0, my = 0;
    GetFitMargins(mx, my, false, false);
    double zoom = 100;
    // A 1×1 image stays at 100 %. Auto fit allows both enlarging and shrinking, and the zoom is
    // never set below 1 %.
    if (geometry_.ImageWidth >= 2 || geometry_.ImageHeight >= 2)
        zoom = GetAutoZoom(geometry_.ImageWidth, geometry_.ImageHeight, ClientWidth() - 2 * mx, ClientHeight() - 2 * my,
                           autoStretch_ || autoFit_, autoShrink_ || autoFit_);
    zoom = std::max(zoom, 1.0);
    geometry_.StoreZoom(zoom, zoom);
    geometry_.UpdateZoomedSize();
    geometry_.UpdateVisibleArea();
    geometry_.UpdateCoordinateTables();
    DoViewChange(1);
    if (alive.expired())
        return;
    // The zoom filter and selection delay counters restart after the automatic zoom.
    zoomFilterDelayCount_ = 0;
    selectionDelayCount_ = 0;
}

// The selection mask follows the image's size: a selection keeps what of
// it the new size holds, and without one the mask is simply made empty
// again.
bool TBrelvixView::FitSelectionMask()
{
    const int32_t width = geometry_.ImageWidth;
    const int32_t height = geometry_.ImageHeight;
    // A mask already the image's size is left alone; a false from FitToSize makes RunLayout end
    // the selection.
    if (selection_.Mask().Width() == width && selection_.Mask().Height() == height)
        return true;
    if (selection_.Selected())
        return selection_.FitToSize(width, height);
    selection_.Mask().AllocateBits(width, height, 1);
    return true;
}

void TBrelvixView::ClampOrigin()
{
    int32_t maxX = 0, maxY = 0;
    // The origin is only ever lowered here: each axis past its maximum is announced and moved
    // back, and the view change fires only when either axis actually moved.
    geometry_.GetMaxViewXY(maxX, maxY);
    int32_t x = ViewX();
    int32_t y = ViewY();
    const std::weak_ptr<bool> alive = alive_;
    if (x > maxX) {
        DoViewChanging(0, maxX);
        x = maxX;
    }
    if (alive.expired())
        return;
    if (y > maxY) {
        DoViewChanging(1, maxY);
        y = maxY;
    }
    if (alive.expired() || (x == ViewX() && y == ViewY()))
        return;
    geometry_.StoreViewXY(x, y);
    DoViewChange(0);
}

void TBrelvixView::GetMaxViewXY(int32_t& maxX, int32_t& maxY)
{
    // The client sizes are taken first, so the maximum reflects the bars as they stand now.
    TakeClientSizes();
    geometry_.GetMaxViewXY(maxX, maxY);
}

bool TBrelvixView::IsScrollable()
{
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    return maxX > 0 || maxY > 0;
}

// ---- Scroll bars ----

bool TBrelvixView::ShowsBar(int32_t bar) const
{
    const TScrollStyle style = scrollBars_;
    // ssBoth answers yes for both bars; ssHorizontal and ssVertical answer yes for their own bar
    // only.
    return style == ssBoth || style == (bar == SB_HORZ ? ssHorizontal : ssVertical);
}

void TBrelvixView::UpdateScrollBars()
{
    // A bar the window system refuses leaves the layout as it is.
    try {
        int32_t maxX = 0, maxY = 0;
        geometry_.GetMaxViewXY(maxX, maxY);
        // Any Exception raised while setting either bar is swallowed, keeping whatever state was
        // reached.
        if (ShowsBar(SB_HORZ))
            UpdateScrollBar(SB_HORZ, maxX, ClientWidth(), ViewX(), hScrollScale_);
        if (ShowsBar(SB_VERT))
            UpdateScrollBar(SB_VERT, maxY, ClientHeight(), ViewY(), vScrollScale_);
    } catch (const Exception&) {}
}

void TBrelvixView::UpdateScrollBar(int32_t bar, int32_t maxOrigin, int32_t viewSize, int32_t origin, double& scale)
{
    bool& shown = bar == SB_HORZ ? horizontalBarShown_ : verticalBarShown_;
    // With nothing to scroll, the bar goes away unless bars are always visible, in which case it
    // stays shown but disabled.
    if (maxOrigin <= 0 && !ScrollBarsAlwaysVisible) {
        HideScrollBar(bar);
        return;
    }
    shown = true;
    ShowScrollBar(bar, true);
    TScrollBarTracker& tracker = WindowScrollBars()->Bar(bar);
    if (maxOrigin <= 0) {
        tracker.SetEnabled(false);
        InvalidateNonClient();
        return;
    }
    // The bar always runs over 0..65535: with a view of 600 and a maximum origin of 1400, the
    // scale is 2000/65536 ≈ 0.0305, the page is 19660, and an origin of 700 sits at 22937.
    scale = (static_cast<double>(viewSize) + maxOrigin) / (ScrollRangeMax + 1);
    TScrollInfo info;
    info.Mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.Min = 0;
    info.Max = ScrollRangeMax;
    info.Page = static_cast<uint32_t>(std::max<int64_t>(Trunc(viewSize / scale), 0));
    info.Pos = SaturateToInt32(Trunc(origin / scale));
    tracker.SetEnabled(true);
    SetScrollInfo(*this, bar, info, true);
}

// The window's own bars come with its style; changing it changes the
// client area at once.
void TBrelvixView::ShowScrollBar(int32_t bar, bool show)
{
    // The bar's style bit lives in createdWith_; only a real change recomputes the non-client
    // insets and repaints.
    const bool has = (createdWith_.Style & BarStyle(bar)) != 0;
    if (has == show)
        return;
    if (show)
        createdWith_.Style |= BarStyle(bar);
    else
        createdWith_.Style &= ~BarStyle(bar);
    UpdateNonClientInsets();
    InvalidateNonClient();
    Invalidate();
}

void TBrelvixView::HideScrollBar(int32_t bar)
{
    bool& shown = bar == SB_HORZ ? horizontalBarShown_ : verticalBarShown_;
    // The shown flag keeps a hide from repeating; without a handle only the flag changes, and
    // CreateParams builds the style from these flags when the window is created.
    if (!shown)
        return;
    shown = false;
    if (HandleAllocated())
        ShowScrollBar(bar, false);
}

void TBrelvixView::SetScrollPositions()
{
    // Positions reuse the scales from the last UpdateScrollBar and touch only bars the window
    // style holds.
    if (ShowsBar(SB_HORZ) && (CreatedStyle() & WS_HSCROLL) != 0)
        SetScrollPos(*this, SB_HORZ, SaturateToInt32(Trunc(ViewX() / hScrollScale_)));
    if (ShowsBar(SB_VERT) && (CreatedStyle() & WS_VSCROLL) != 0)
        SetScrollPos(*this, SB_VERT, SaturateToInt32(Trunc(ViewY() / vScrollScale_)));
}

void TBrelvixView::SetScrollBars(TScrollStyle value)
{
    scrollBars_ = value;
    // Bars the new style excludes are hidden before the relayout that sets the remaining ones.
    if (!ShowsBar(SB_VERT))
        HideScrollBar(SB_VERT);
    if (!ShowsBar(SB_HORZ))
        HideScrollBar(SB_HORZ);
    Relayout(qkurBackground);
}

void TBrelvixView::CreateParams(TCreateParams& params)
{
    TQkView::CreateParams(params);
    if (horizontalBarShown_)
        params.Style |= WS_HSCROLL;
    if (verticalBarShown_)
        params.Style |= WS_VSCROLL;
}

void TBrelvixView::Relayout(TQkUpdateReason reason)
{
    // The reason is set before Update, whose exit puts it back to qkurGeneral.
    UpdateReason = reason;
    Update();
}

void TBrelvixView::SetCenter(bool value)
{
    geometry_.Center = value;
    Relayout(qkurCentring);
}

void TBrelvixView::SetAutoFit(bool value)
{
    autoFit_ = value;
    Relayout(qkurGeneral);
}

void TBrelvixView::SetAutoStretch(bool value)
{
    autoStretch_ = value;
    Relayout(qkurGeneral);
}

void TBrelvixView::SetAutoShrink(bool value)
{
    autoShrink_ = value;
    Relayout(qkurGeneral);
}
