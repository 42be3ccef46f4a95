// The selection polygon: its point list with separators between shapes,
// the coordinate conversions of the selection operations, moving it, the
// magic wand and the hit tests of its grips.

#include <cmath>

#include "imaging/core/QkBitmap.h"
#include "imaging/core/QkGeometry.h"
#include "imaging/core/QkMagicWand.h"
#include "imaging/views/BrelvixView.h"
#include "platform/core/Types.h"

void TBrelvixView::SetSelectionOptions(TQkSelectionOptions value)
{
    SelectionOptions = value;
    outline_.Animated = value.Contains(qksoAnimated);
    outline_.Sizeable = value.Contains(qksoSizeable);
    UpdateReason = qkurSelection;
    Update();
}

// ---- Coordinates ----

TPoint TBrelvixView::ToLayerBitmap(int32_t x, int32_t y, bool clamp)
{
    TPoint p{x, y};
    if (SelectionBase == qksbClientArea) {
        const TQkLayer& layer = Layer(currentLayer_);
        p = {layer.ScreenToBitmapX(x), layer.ScreenToBitmapY(y)};
    }
    if (clamp)
        ClampToImage(p.X, p.Y);
    return p;
}

TPoint TBrelvixView::LayerBitmapToScreen(TPoint point)
{
    const TQkLayer& layer = Layer(currentLayer_);
    return {layer.BitmapToScreenX(point.X), layer.BitmapToScreenY(point.Y)};
}

void TBrelvixView::ClampToImage(int32_t& x, int32_t& y)
{
    TQkBitmap& image = *GetImageBitmap();
    x = std::clamp(x, 0, image.GetWidth());
    y = std::clamp(y, 0, image.GetHeight());
}

TRect TBrelvixView::SelectionBox() const
{
    if (SelectionBeingChanged())
        return Rect(selectionBounds_.Left, selectionBounds_.Top, selectionBounds_.Right - 1,
                    selectionBounds_.Bottom - 1);
    const TQkMask& mask = selectionMask_;
    return Rect(mask.Left(), mask.Top(), mask.Right(), mask.Bottom());
}

// ---- The point list ----

bool TBrelvixView::SelectionIsRectangle() const
{
    if (selectionPoints_.size() != 4)
        return false;
    const TPoint* p = selectionPoints_.data();
    const bool horizontalFirst = p[0].Y == p[1].Y && p[1].X == p[2].X && p[2].Y == p[3].Y && p[3].X == p[0].X;
    const bool verticalFirst = p[0].X == p[1].X && p[1].Y == p[2].Y && p[2].X == p[3].X && p[3].Y == p[0].Y;
    return horizontalFirst || verticalFirst;
}

// Separators stay out of the bounds, which would otherwise reach 0xFFFFF.
void TBrelvixView::IncludeInBounds(TPoint point)
{
    const bool first = std::none_of(selectionPoints_.begin(), selectionPoints_.end() - 1,
                                    [](const TPoint& p) { return !IsMaskPolygonSeparator(p); });
    if (first) {
        selectionBounds_ = Rect(point.X, point.Y, point.X, point.Y);
        return;
    }
    selectionBounds_.Left = std::min(selectionBounds_.Left, point.X);
    selectionBounds_.Top = std::min(selectionBounds_.Top, point.Y);
    selectionBounds_.Right = std::max(selectionBounds_.Right, point.X);
    selectionBounds_.Bottom = std::max(selectionBounds_.Bottom, point.Y);
}

void TBrelvixView::AddPolygonPoint(int32_t x, int32_t y)
{
    selectionPoints_.push_back({x, y});
    IncludeInBounds({x, y});
    selected_ = true;
}

void TBrelvixView::AddPolygonSeparator()
{
    if (!selectionPoints_.empty() && IsMaskPolygonSeparator(selectionPoints_.back()))
        return;
    selectionPoints_.push_back({MaskPolygonSeparator, SelectionSeparatorY});
    selected_ = true;
}

void TBrelvixView::BeginSubPolygon()
{
    if (!selectionPoints_.empty())
        AddPolygonSeparator();
}

void TBrelvixView::AppendSelectionPoint(int32_t x, int32_t y)
{
    const TPoint p = ToLayerBitmap(x, y, true);
    AddPolygonPoint(p.X, p.Y);
    ShowSelectionPolygon(true);
}

void TBrelvixView::AddSelectionPoint(int32_t x, int32_t y)
{
    const TPoint p = ToLayerBitmap(x, y, true);
    AddPolygonPoint(p.X, p.Y);
    if (PaintLock() == 0)
        Repaint();
    ShowSelectionPolygon(true);
}

void TBrelvixView::ClearSelectionPolygon()
{
    selectionPoints_.clear();
    selectionPoints_.shrink_to_fit();
    selectionBounds_ = TRect{};
    if (PaintLock() == 0)
        Repaint();
}

void TBrelvixView::RemoveLastSubPolygon()
{
    const auto last = std::find_if(selectionPoints_.rbegin(), selectionPoints_.rend(), IsMaskPolygonSeparator);
    if (last == selectionPoints_.rend()) {
        ClearSelectionPolygon();
        return;
    }
    selectionPoints_.erase(std::prev(last.base()), selectionPoints_.end());
    SetSelectionPolygon(std::move(selectionPoints_));
    if (PaintLock() == 0)
        Repaint();
}

void TBrelvixView::DropLastSelectionPoint()
{
    if (selectionPoints_.empty())
        return;
    selectionPoints_.pop_back();
    while (!selectionPoints_.empty() && IsMaskPolygonSeparator(selectionPoints_.back()))
        selectionPoints_.pop_back();
    SetSelectionPolygon(std::move(selectionPoints_));
}

void TBrelvixView::TranslateSelectionPolygon(int32_t dx, int32_t dy)
{
    for (TPoint& p : selectionPoints_) {
        if (IsMaskPolygonSeparator(p))
            continue;
        p.X += dx;
        p.Y += dy;
        ClampToImage(p.X, p.Y);
    }
    selectionBounds_ = Rect(selectionBounds_.Left + dx, selectionBounds_.Top + dy, selectionBounds_.Right + dx,
                            selectionBounds_.Bottom + dy);
    ClampToImage(selectionBounds_.Left, selectionBounds_.Top);
    ClampToImage(selectionBounds_.Right, selectionBounds_.Bottom);
}

void TBrelvixView::ShowSelectionPolygon(bool redraw)
{
    outline_.Visible = true;
    if (redraw)
        DrawSelections(this, true);
}

void TBrelvixView::HideSelectionPolygon(bool repaint)
{
    outline_.Visible = false;
    if (repaint && PaintLock() == 0)
        Repaint();
}

// ---- Moving ----

// Without cutting, the bounds stay inside the image; with it, only a move
// that would take them wholly outside is limited. False when the bounds
// cannot be brought inside.
bool TBrelvixView::LimitSelectionOffset(int32_t& dx, int32_t& dy, bool cutBorders)
{
    TQkBitmap& image = *GetImageBitmap();
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    const TRect& b = selectionBounds_;
    if (cutBorders && b.Left + dx < width && b.Top + dy < height && b.Right + dx > 0 && b.Bottom + dy > 0)
        return true;
    if (b.Left + dx < 0)
        dx = -b.Left;
    if (b.Top + dy < 0)
        dy = -b.Top;
    if (b.Right + dx > width)
        dx = width - b.Right;
    if (b.Bottom + dy > height)
        dy = height - b.Bottom;
    return b.Left + dx >= 0 && b.Top + dy >= 0 && b.Right + dx <= width && b.Bottom + dy <= height;
}

void TBrelvixView::OffsetSelection(int32_t dx, int32_t dy, bool cutBorders)
{
    if (SelectionIsRectangle()) {
        // The mask of a moved rectangle is rebuilt at the release.
        selectionMask_.Empty();
        drag_.RectMoved = true;
    } else {
        selectionMask_.Translate(dx, dy, cutBorders);
    }
    if (dx == 0 && dy == 0)
        return;
    if (PaintLock() == 0)
        Repaint();
    if (!LimitSelectionOffset(dx, dy, cutBorders))
        return;
    TranslateSelectionPolygon(dx, dy);
    // A navigator's darkening follows its frame; its picture stays.
    if (navigatorFlag_)
        Invalidate();
    DrawSelections(this, true);
}

void TBrelvixView::ShiftSelection(int32_t dx, int32_t dy)
{
    OffsetSelection(dx, dy, SelectionOptions.Contains(qksoCutBorders));
    ApplySelectionToMask();
}

// ---- The magic wand ----

void TBrelvixView::WandFillMask(int32_t x, int32_t y, bool add)
{
    if (!add) {
        ClearSelectionPolygon();
        // A new wand selection replaces the old one.
        selectionMask_.Empty();
    }
    FitSelectionMask();
    TQkBitmap& image = *GetImageBitmap();
    if (WandMode == 1)
        MagicWandFloodFill(image, x, y, WandMaskValue, selectionMask_, WandTolerance, WandNeighbourFilter);
    else
        MagicWandColorMatch(image, x, y, WandMaskValue, selectionMask_, WandTolerance);
    selectionMask_.UpdateBounds();
    selected_ = !selectionMask_.IsEmpty();
    ShowSelectionPolygon(true);
}

void TBrelvixView::WandTraceOutline(int32_t x, int32_t y, bool add)
{
    const std::vector<TPoint> outline = MagicWandOutline(*GetImageBitmap(), x, y, WandTolerance, WandNeighbourFilter);
    if (outline.empty())
        return;
    selected_ = true;
    if (add && !selectionPoints_.empty())
        AddPolygonSeparator();
    else
        ClearSelectionPolygon();
    for (TPoint p : outline) {
        ClampToImage(p.X, p.Y);
        AddPolygonPoint(p.X, p.Y);
    }
    if (!add)
        selectionMask_.Empty();
    FitSelectionMask();
    ApplySelectionToMask();
    ShowSelectionPolygon(true);
}

void TBrelvixView::WandSelect(int32_t x, int32_t y, bool add)
{
    const TPoint p = ToLayerBitmap(x, y, false);
    TQkBitmap& image = *GetImageBitmap();
    if (p.X < 0 || p.Y < 0 || p.X > image.GetWidth() || p.Y > image.GetHeight())
        return;
    if (WandMode == 1 || WandMode == 2)
        WandFillMask(p.X, p.Y, add);
    else
        WandTraceOutline(p.X, p.Y, add);
    BackBufferDirty = true;
    if (PaintLock() == 0)
        Repaint();
}

// ---- Hit tests ----

int32_t TBrelvixView::GetSelectionGripAt(int32_t x, int32_t y)
{
    if (!outline_.Visible || !outline_.Sizeable || !SelectionIsRectangle() || drag_.RectDrag)
        return 0;
    const int32_t half = SelectionGripHalfSize;
    for (size_t i = 0; i < selectionPoints_.size(); ++i) {
        const TPoint s = LayerBitmapToScreen(selectionPoints_[i]);
        if (std::abs(s.X - x) <= half && std::abs(s.Y - y) <= half)
            return static_cast<int32_t>(i) + 1;
    }
    const TPoint lt = LayerBitmapToScreen({selectionBounds_.Left, selectionBounds_.Top});
    const TPoint rb = LayerBitmapToScreen({selectionBounds_.Right, selectionBounds_.Bottom});
    const std::array<std::array<int32_t, 4>, 4> sides{
        {{lt.X, rb.Y, lt.X, lt.Y}, {rb.X, rb.Y, rb.X, lt.Y}, {lt.X, lt.Y, rb.X, lt.Y}, {lt.X, rb.Y, rb.X, rb.Y}}};
    for (size_t i = 0; i < sides.size(); ++i) {
        const auto& [x1, y1, x2, y2] = sides[i];
        if (PointToSegmentDistance(x, y, x1, y1, x2, y2) < 3)
            return static_cast<int32_t>(i) + 5;
    }
    return 0;
}

int32_t TBrelvixView::FindSelectionGrip(int32_t x, int32_t y, TShiftState shift)
{
    return (shift & ssShift) != 0 ? 0 : GetSelectionGripAt(x, y);
}

int32_t TBrelvixView::CanMoveSelectionAt(int32_t x, int32_t y, TShiftState shift)
{
    if ((shift & ssShift) != 0 || selectionMask_.IsEmpty() || ShapeBeingDrawn())
        return -1;
    const TPoint p = ToLayerBitmap(x, y, false);
    return selectionMask_.IsPointInside(p.X, p.Y) && SelectionOptions.Contains(qksoMoveable) ? 0 : -1;
}

// ---- Ending a polygon, zooming to the selection ----

void TBrelvixView::EndPolygonSelection(bool keepMask, bool dropLastPoint)
{
    if (!drag_.PolygonInProgress || drag_.Lasso)
        return;
    if (dropLastPoint)
        DropLastSelectionPoint();
    if (!keepMask || !ShiftAddsSelection)
        selectionMask_.Empty();
    FitSelectionMask();
    ApplySelectionToMask();
    UpdateReason = qkurSelection;
    Update();
    drag_.PolygonInProgress = false;
    if (OnSelectionChange)
        OnSelectionChange(this);
}

void TBrelvixView::ZoomSelection(bool keepAspect, bool fireZoomIn)
{
    if (!selected_)
        return;
    // A shape still being dragged has no mask yet: its points decide.
    TRect box = selectionBounds_;
    if (selectionPoints_.empty()) {
        if (selectionMask_.IsEmpty())
            return;
        box = Rect(selectionMask_.Left(), selectionMask_.Top(), selectionMask_.Right(), selectionMask_.Bottom());
    }
    const int32_t left = box.Left;
    const int32_t top = box.Top;
    const int32_t w = box.Right - left + 1;
    const int32_t h = box.Bottom - top + 1;
    if (left < 0 || top < 0 || w < 2 || h < 2)
        return;
    Deselect();
    const double zoomX = ClientWidth() / (w / 100.0);
    const double zoomY = ClientHeight() / (h / 100.0);
    double zoom = std::min(zoomX, zoomY);
    if (fireZoomIn && OnZoomIn)
        WithCallerSelectionBase([&] { OnZoomIn(this, zoom); });
    if (keepAspect) {
        ChangeZoom(zoom);
    } else {
        ChangeZoomX(zoomX);
        ChangeZoomY(zoomY);
    }
    const double zx = ZoomX() / 100;
    const double zy = ZoomY() / 100;
    SetViewXY(static_cast<int32_t>(Trunc(left * zx)) - (ClientWidth() - static_cast<int32_t>(Trunc(w * zx))) / 2,
              static_cast<int32_t>(Trunc(top * zy)) - (ClientHeight() - static_cast<int32_t>(Trunc(h * zy))) / 2);
}
