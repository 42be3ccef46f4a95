// The selection on the view: the coordinate conversions of the selection
// operations, the polygon's edits with their repaints, moving it, the magic
// wand and the hit tests of its grips.

#include <cmath>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkGeometry.h"
#include "imaging/core/selection/QkMagicWand.h"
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
    // With a client-area base the input is a screen point and goes through the current layer's
    // mapping; otherwise it is taken as bitmap coordinates already.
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

// The range includes the width and height themselves, so a point may sit on the right or bottom
// edge: with an image 640 wide, x = 700 becomes 640 and x = -5 becomes 0.
void TBrelvixView::ClampToImage(int32_t& x, int32_t& y)
{
    TQkBitmap& image = *GetImageBitmap();
    x = std::clamp(x, 0, image.GetWidth());
    y = std::clamp(y, 0, image.GetHeight());
}

TRect TBrelvixView::SelectionBox() const
{
    // While the selection is being changed, the box is the bounds with right and bottom lowered by
    // one: bounds (10, 5, 20, 15) give (10, 5, 19, 14); otherwise it is the mask's edges as they
    // stand.
    if (SelectionBeingChanged()) {
        const TRect& bounds = selection_.Bounds();
        return Rect(bounds.Left, bounds.Top, bounds.Right - 1, bounds.Bottom - 1);
    }
    const TQkMask& mask = selection_.Mask();
    return Rect(mask.Left(), mask.Top(), mask.Right(), mask.Bottom());
}

// ---- The point list ----

bool TBrelvixView::SelectionIsRectangle() const { return selection_.IsRectangle(); }

void TBrelvixView::AddPolygonPoint(int32_t x, int32_t y) { selection_.AddPoint(x, y); }

void TBrelvixView::AddPolygonSeparator() { selection_.AddSeparator(); }

void TBrelvixView::BeginSubPolygon() { selection_.BeginSubPolygon(); }

// Unlike AddSelectionPoint, this does not repaint first; the outline is only drawn again.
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
    // A held paint lock skips the repaint; the outline is drawn either way.
    if (PaintLock() == 0)
        Repaint();
    ShowSelectionPolygon(true);
}

void TBrelvixView::ClearSelectionPolygon()
{
    selection_.ClearPolygon();
    if (PaintLock() == 0)
        Repaint();
}

void TBrelvixView::RemoveLastSubPolygon()
{
    selection_.RemoveLastSubPolygon();
    if (PaintLock() == 0)
        Repaint();
}

void TBrelvixView::DropLastSelectionPoint() { selection_.DropLastPoint(); }

void TBrelvixView::TranslateSelectionPolygon(int32_t dx, int32_t dy)
{
    TQkBitmap& image = *GetImageBitmap();
    // The image size goes along so that the translation can be bounded by the image.
    selection_.Translate(dx, dy, image.GetWidth(), image.GetHeight());
}

void TBrelvixView::ShowSelectionPolygon(bool redraw)
{
    // Visibility is set even without a redraw, so the next paint shows the outline.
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

// The mask and the polygon move by one offset, whatever made them: a
// rectangle may hold a magic-wand region added to it, which its corners
// alone would lose, and a polygon's points may reach a row past its mask's.
void TBrelvixView::OffsetSelection(int32_t dx, int32_t dy, bool cutBorders)
{
    if (dx == 0 && dy == 0)
        return;
    // The repaint comes before the move, and the outline is drawn at its new place only after the
    // move succeeds.
    if (PaintLock() == 0)
        Repaint();
    TQkBitmap& image = *GetImageBitmap();
    // A move that reports false draws nothing more.
    if (!selection_.Move(dx, dy, cutBorders, image.GetWidth(), image.GetHeight()))
        return;
    // A navigator's darkening follows its frame; its picture stays.
    if (navigatorFlag_)
        Invalidate();
    DrawSelections(this, true);
}

// The moved mask is the selection; only points never filled into a mask
// are filled at their new place.
void TBrelvixView::ShiftSelection(int32_t dx, int32_t dy)
{
    // Read before the move, because the move changes the mask.
    const bool unfilled = selection_.Mask().IsEmpty();
    OffsetSelection(dx, dy, SelectionOptions.Contains(qksoCutBorders));
    if (unfilled) {
        FitSelectionMask();
        ApplySelectionToMask();
    } else {
        selection_.EndIfMaskEmpty();
    }
}

// ---- The magic wand ----

void TBrelvixView::WandFillMask(int32_t x, int32_t y, bool add)
{
    // Without add, both the polygon and the mask are emptied before the wand fills.
    if (!add) {
        ClearSelectionPolygon();
        // A new wand selection replaces the old one.
        selection_.Mask().Empty();
    }
    // The mask is fitted before either fill writes into it.
    FitSelectionMask();
    TQkBitmap& image = *GetImageBitmap();
    // Mode 1 floods outward from the point with the neighbour filter; mode 2, the only other mode
    // routed here, matches colours across the image.
    if (WandMode == 1)
        MagicWandFloodFill(image, x, y, WandMaskValue, selection_.Mask(), WandTolerance, WandNeighbourFilter);
    else
        MagicWandColorMatch(image, x, y, WandMaskValue, selection_.Mask(), WandTolerance);
    // The bounds are recomputed after the fill, and the selection counts as made only if the mask
    // gained any pixel.
    selection_.Mask().UpdateBounds();
    selection_.SetSelected(!selection_.Mask().IsEmpty());
    ShowSelectionPolygon(true);
}

void TBrelvixView::WandTraceOutline(int32_t x, int32_t y, bool add)
{
    const std::vector<TPoint> outline = MagicWandOutline(*GetImageBitmap(), x, y, WandTolerance, WandNeighbourFilter);
    // When no outline is found, the old selection stays as it was.
    if (outline.empty())
        return;
    selection_.SetSelected(true);
    // When adding to existing points, a separator keeps the old polygon and starts a new one;
    // otherwise the traced outline replaces the points.
    if (add && !selection_.Points().empty())
        AddPolygonSeparator();
    else
        ClearSelectionPolygon();
    for (TPoint p : outline) {
        ClampToImage(p.X, p.Y);
        AddPolygonPoint(p.X, p.Y);
    }
    ApplyDragResult(add);
    ShowSelectionPolygon(true);
}

void TBrelvixView::WandSelect(int32_t x, int32_t y, bool add)
{
    // Left unclamped so that a click off the image is rejected rather than moved onto its edge;
    // the test lets x equal the width, so with an image 100 wide x = 100 passes and x = 101
    // returns.
    const TPoint p = ToLayerBitmap(x, y, false);
    TQkBitmap& image = *GetImageBitmap();
    if (p.X < 0 || p.Y < 0 || p.X > image.GetWidth() || p.Y > image.GetHeight())
        return;
    if (WandMode == 1 || WandMode == 2)
        WandFillMask(p.X, p.Y, add);
    else
        WandTraceOutline(p.X, p.Y, add);
    // The back buffer is marked dirty before the repaint so that it is rebuilt with the new
    // selection.
    BackBufferDirty = true;
    if (PaintLock() == 0)
        Repaint();
}

// ---- Hit tests ----

int32_t TBrelvixView::GetSelectionGripAt(int32_t x, int32_t y)
{
    // Grips exist only for a visible, sizeable rectangle that is not being dragged as a rectangle;
    // 0 means no grip.
    if (!outline_.Visible || !outline_.Sizeable || !SelectionIsRectangle() || drag_.RectDrag)
        return 0;
    const int32_t half = SelectionGripHalfSize;
    const std::vector<TPoint>& points = selection_.Points();
    // Corner grips are numbered from 1 in point order, each a square of half-size
    // SelectionGripHalfSize: with half 4 and a corner at screen (100, 50), any x from 96 to 104
    // and y from 46 to 54 hits it.
    for (size_t i = 0; i < points.size(); ++i) {
        const TPoint s = LayerBitmapToScreen(points[i]);
        if (std::abs(s.X - x) <= half && std::abs(s.Y - y) <= half)
            return static_cast<int32_t>(i) + 1;
    }
    // Corners are tested first, so a point near a corner takes the corner; the sides, left, right,
    // top and bottom, come back as 5 to 8 when closer than 3 pixels.
    const TRect& bounds = selection_.Bounds();
    const TPoint lt = LayerBitmapToScreen({bounds.Left, bounds.Top});
    const TPoint rb = LayerBitmapToScreen({bounds.Right, bounds.Bottom});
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
    // With Shift held no grip is reported.
    return (shift & ssShift) != 0 ? 0 : GetSelectionGripAt(x, y);
}

int32_t TBrelvixView::CanMoveSelectionAt(int32_t x, int32_t y, TShiftState shift)
{
    // -1 means the selection cannot be moved from here, and 0 means it can.
    if ((shift & ssShift) != 0 || selection_.Mask().IsEmpty() || ShapeBeingDrawn())
        return -1;
    const TPoint p = ToLayerBitmap(x, y, false);
    return selection_.Mask().IsPointInside(p.X, p.Y) && SelectionOptions.Contains(qksoMoveable) ? 0 : -1;
}

// ---- Ending a polygon, zooming to the selection ----

void TBrelvixView::EndPolygonSelection(bool keepMask, bool dropLastPoint)
{
    // Only a polygon still in progress ends here; a lasso does not.
    if (!drag_.PolygonInProgress || drag_.Lasso)
        return;
    if (dropLastPoint)
        DropLastSelectionPoint();
    // The mask is kept only when both the caller and ShiftAddsSelection ask for it.
    ApplyDragResult(keepMask && ShiftAddsSelection);
    UpdateReason = qkurSelection;
    // Update may destroy the view, so no member is touched after it unless the view is still
    // alive.
    const std::weak_ptr<bool> alive = alive_;
    Update();
    if (alive.expired())
        return;
    drag_.PolygonInProgress = false;
    if (OnSelectionChange)
        OnSelectionChange(this);
}

void TBrelvixView::ZoomSelection(bool keepAspect, bool fireZoomIn)
{
    if (!selection_.Selected())
        return;
    // A shape still being dragged has no mask yet: its points decide.
    TRect box = selection_.Bounds();
    // Without points, the mask's edges give the box, and an empty mask leaves nothing to zoom to.
    if (selection_.Points().empty()) {
        if (selection_.Mask().IsEmpty())
            return;
        box = Rect(selection_.Mask().Left(), selection_.Mask().Top(), selection_.Mask().Right(),
                   selection_.Mask().Bottom());
    }
    const int32_t left = box.Left;
    const int32_t top = box.Top;
    // Width and height count both edges: a box from 10 to 19 is 10 wide.
    const int32_t w = box.Right - left + 1;
    const int32_t h = box.Bottom - top + 1;
    if (left < 0 || top < 0 || w < 2 || h < 2)
        return;
    // Deselecting, zooming and the zoom's handler may each destroy the view.
    const std::weak_ptr<bool> alive = alive_;
    Deselect();
    if (alive.expired())
        return;
    // The percent that fits each side: a client 800 wide and a box 200 wide give 400; keeping the
    // aspect takes the smaller of the two.
    const double zoomX = ClientWidth() / (w / 100.0);
    const double zoomY = ClientHeight() / (h / 100.0);
    double zoom = std::min(zoomX, zoomY);
    // The handler gets the zoom by reference and may change it; a false result from the wrapper
    // stops the zoom.
    if (fireZoomIn && OnZoomIn && !WithCallerSelectionBase([&] { OnZoomIn(this, zoom); }))
        return;
    if (keepAspect) {
        ChangeZoom(zoom);
    } else {
        ChangeZoomX(zoomX);
        // The first axis's change may destroy the view, so the second waits for this check.
        if (!alive.expired())
            ChangeZoomY(zoomY);
    }
    if (alive.expired())
        return;
    // The origin centres the box: with left 50, w 200 and zoom 400, the box starts at 200 zoomed
    // pixels and is 800 wide; a client 1000 wide gives x = 200 - 100 = 100.
    const double zx = ZoomX() / 100;
    const double zy = ZoomY() / 100;
    SetViewXY(static_cast<int32_t>(Trunc(left * zx)) - (ClientWidth() - static_cast<int32_t>(Trunc(w * zx))) / 2,
              static_cast<int32_t>(Trunc(top * zy)) - (ClientHeight() - static_cast<int32_t>(Trunc(h * zy))) / 2);
}
