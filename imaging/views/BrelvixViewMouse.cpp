// What the mouse does in the view: zoom clicks, drag scrolling, the
// selection shapes and the hover feedback. Layer drags are in
// BrelvixViewLayerDrag.cpp.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkGeometry.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/cursors/QkViewCursors.h"
#include "platform/core/Types.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Pen.h"
#include "platform/ui/Form.h"

namespace {

// The zooms a click steps through below 100 %.
constexpr std::array<double, 8> ZoomSteps{2, 5, 10, 25, 33, 50, 75, 100};

// Grip 0 is no grip, 1–4 are the corners, 5–6 the horizontal grips and 7–8 the vertical ones;
// other values are clamped into 0–8.
TCursor SelectionGripCursor(int32_t grip)
{
    static constexpr std::array<TCursor, 9> Cursors{crDefault,
                                                    crViewGripDiagonalDown,
                                                    crViewGripDiagonalUp,
                                                    crViewGripDiagonalDown,
                                                    crViewGripDiagonalUp,
                                                    crViewGripHorizontal,
                                                    crViewGripHorizontal,
                                                    crViewGripVertical,
                                                    crViewGripVertical};
    return Cursors[static_cast<size_t>(std::clamp(grip, 0, 8))];
}

// At 100 % or more each step adds 100; below that it moves to the next table value, e.g. 30 → 33
// and 75 → 100.
double ZoomInStep(double zoom)
{
    if (zoom >= 100)
        return zoom + 100;
    for (double step : ZoomSteps)
        if (step > zoom)
            return step;
    return zoom;
}

// From 200 % up each step takes off 100; below that it moves to the largest table value under the
// zoom, e.g. 150 → 100 and 100 → 75, and at or under 2 it returns 2.
double ZoomOutStep(double zoom)
{
    if (zoom >= 200)
        return zoom - 100;
    double result = ZoomSteps.front();
    for (double step : ZoomSteps)
        if (step < zoom)
            result = step;
    return result;
}

// True in any of the five selection modes; the move and layer code treats every other mode as a
// layer mode.
bool AnySelectionMode(TQkMouseInteract mi)
{
    return mi.Contains(miSelect) || mi.Contains(miSelectPolygon) || mi.Contains(miSelectCircle) ||
        mi.Contains(miSelectMagicWand) || mi.Contains(miSelectLasso);
}

} // namespace

// ---- Events seen with the caller's SelectionBase ----

bool TBrelvixView::FireSelectionChanging()
{
    // Without a handler the answer is true; with one it is whatever WithCallerSelectionBase gives
    // back for the call.
    return !OnSelectionChanging || WithCallerSelectionBase([&] { OnSelectionChanging(this); });
}

bool TBrelvixView::FireBeforeSelectionChange()
{
    return !OnBeforeSelectionChange || WithCallerSelectionBase([&] { OnBeforeSelectionChange(this); });
}

void TBrelvixView::DoLayerNotify(int32_t layer, TQkLayerEvent event)
{
    if (OnLayerNotify)
        WithCallerSelectionBase([&] { OnLayerNotify(this, layer, event); });
}

bool TBrelvixView::NotifyLayer(TQkLayerEvent event)
{
    // True only while the view outlives the handler.
    const std::weak_ptr<bool> alive = alive_;
    DoLayerNotify(currentLayer_, event);
    return !alive.expired();
}

// Rotated layers are baked before a selection starts on them.
bool TBrelvixView::AnnounceSelectionPress()
{
    const std::weak_ptr<bool> alive = alive_;
    BakeLayerRotations(-1);
    // The press goes on only if the view survives the baking and the before-change event lets the
    // selection start.
    return !alive.expired() && FireBeforeSelectionChange();
}

// A shape drawn as an addition, or after shapes it was added to, joins
// what the mask holds; otherwise it replaces it.
void TBrelvixView::ApplyDragResult(bool add)
{
    // The mask is fitted to the image first, so the shape is added to a mask of the right size.
    FitSelectionMask();
    selection_.AddLastShapeToMask(!add && !selection_.HasEarlierShape());
}

// The rectangle's grip stretches the whole mask with the rectangle; a
// rectangle never filled into a mask is filled at its new size.
void TBrelvixView::ApplyGripResult()
{
    // Emptiness is read before the mask is fitted, since fitting may reallocate it.
    const bool unfilled = selection_.Mask().IsEmpty();
    FitSelectionMask();
    if (unfilled) {
        ApplySelectionToMask();
        return;
    }
    selection_.StretchMask(drag_.BoundsAtPress, selection_.Bounds());
    selection_.EndIfMaskEmpty();
}

TPoint TBrelvixView::ClampToLayerScreen(int32_t x, int32_t y)
{
    const TRect& box = Layer(currentLayer_).ScreenRect;
    // The upper bounds are at least the lower ones, as std::clamp requires, even for an inverted
    // rectangle.
    return {std::clamp(x, box.Left, std::max(box.Left, box.Right)),
            std::clamp(y, box.Top, std::max(box.Top, box.Bottom))};
}

// Snaps a polygon's next vertex to 45 degrees around the last one.
void TBrelvixView::SnapPolygonPoint(TPoint& point)
{
    // No snap for the first point, or right after a separator, which starts a new sub-polygon.
    if (selection_.Points().empty() || selection_.Points().back().X == MaskPolygonSeparator)
        return;
    const TPoint last = LayerBitmapToScreen(selection_.Points().back());
    SnapTo45Degrees(last.X, last.Y, point.X, point.Y);
}

// ---- Press ----

void TBrelvixView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // Every handler that the press runs may destroy the view, the focus
    // change's included.
    const std::weak_ptr<bool> alive = alive_;
    // The base handler runs first.
    TQkView::MouseDown(button, shift, x, y);
    if (alive.expired())
        return;
    TCustomForm* form = GetParentForm(this);
    if (form && form->Visible() && CanFocus())
        SetFocus();
    // A right press while the left button is held is ignored.
    if (alive.expired() || (button == mbRight && (shift & ssLeft) != 0))
        return;
    layerDrag_.NewPress();
    // Buttons other than the left go on only in zoom mode or when the right button selects layers.
    const bool rightSelectsLayers = button == mbRight && SelectionOptions.Contains(qksoRightButtonSelectLayers);
    if (button != mbLeft && !mouseInteract_.Contains(miZoom) && !rightSelectsLayers)
        return;
    // Drags draw unfiltered; the field is set directly so that the user's
    // filter, not this one, comes back at the release.
    if (!mouseInteract_.Contains(miScroll) && DelayZoomFilter && !drag_.FilterLowered) {
        drag_.SavedZoomFilter = ZoomFilter;
        drag_.FilterLowered = true;
        ZoomFilter = rfNone;
    }
    drag_.SavedSelectionBase = SelectionBase;
    // Handlers that fire during the press see the client-area base; the caller's base comes back
    // at the end.
    SelectionBase = qksbClientArea;
    const TPoint clamped = ClampToLayerScreen(x, y);
    RecordPress(x, y, clamped);
    // Only a left press can start or change a selection; a press no selection mode claims goes to
    // the layers.
    const bool selecting = button == mbLeft && PressSelectionMode(shift, x, y, clamped);
    if (alive.expired())
        return;
    if (!selecting && (button == mbLeft || rightSelectsLayers))
        PressLayerMode(x, y);
    if (alive.expired())
        return;
    if (button == mbLeft && mouseInteract_.Contains(miScroll) && IsScrollable())
        SetTempCursor(crViewHand);
    if (alive.expired())
        return;
    // A double click ends the polygon unless the press landed on a movable selection.
    if (button == mbLeft && (shift & ssDouble) != 0 && drag_.MoveState != 0)
        EndPolygonSelection((shift & ssShift) != 0, true);
    if (!alive.expired())
        SelectionBase = drag_.SavedSelectionBase;
}

void TBrelvixView::RecordPress(int32_t x, int32_t y, TPoint clamped)
{
    const int32_t left = geometry_.OffsetX();
    const int32_t top = geometry_.OffsetY();
    // PressInImage is clamped to the drawn image, while PressClamped is clamped to the current
    // layer's box.
    drag_.PressInImage = {std::clamp(x, left, left + geometry_.ExtentX()),
                          std::clamp(y, top, top + geometry_.ExtentY())};
    drag_.PressClamped = clamped;
    drag_.PressRaw = {x, y};
    drag_.PreviousRaw = {x, y};
    drag_.PreviousClamped = clamped;
    drag_.RubberEnd = clamped;
    drag_.OriginAtPress = {ViewX(), ViewY()};
    drag_.CountAtPress = GetSelectionPolygonCount();
}

void TBrelvixView::PressPolygonPoint(TShiftState shift, TPoint clamped)
{
    if (!AnnounceSelectionPress())
        return;
    // MoveState 0 means the press is on a selection that can be moved; then no point is added.
    drag_.MoveState = CanMoveSelectionAt(clamped.X, clamped.Y, shift);
    if (drag_.MoveState != -1)
        return;
    if (Constrain(shift))
        SnapPolygonPoint(clamped);
    if (!drag_.PolygonInProgress) {
        // The first point of a new polygon either starts a sub-polygon, when adding, or clears the
        // old selection.
        const std::weak_ptr<bool> alive = alive_;
        if (Adds(shift))
            BeginSubPolygon();
        else
            Deselect();
        if (alive.expired())
            return;
    }
    AppendSelectionPoint(clamped.X, clamped.Y);
    drag_.PolygonInProgress = true;
    drag_.Lasso = mouseInteract_.Contains(miSelectLasso);
    FireSelectionChanging();
}

bool TBrelvixView::PressSelectionMode(TShiftState shift, int32_t x, int32_t y, TPoint clamped)
{
    const TQkMouseInteract mi = mouseInteract_;
    if (mi.Contains(miSelectPolygon) || mi.Contains(miSelectLasso)) {
        PressPolygonPoint(shift, clamped);
    } else if (mi.Contains(miSelect)) {
        if (!AnnounceSelectionPress())
            return true;
        // A grip is looked for first; the move test runs only when no grip is under the point.
        drag_.Grip = FindSelectionGrip(x, y, shift);
        if (drag_.Grip == 0)
            drag_.MoveState = CanMoveSelectionAt(x, y, shift);
        if (drag_.Grip != 0) {
            drag_.BoundsAtPress = selection_.Bounds();
        } else if (drag_.MoveState != 0) {
            drag_.RectDrag = true;
            const std::weak_ptr<bool> alive = alive_;
            // With a shape ratio of 0 the rectangle starts at the press point at once; with a
            // ratio set, the first move starts it.
            if (SelectionShapeRatio == 0)
                DragRectSelection(clamped.X, clamped.Y, shift);
            if (!alive.expired())
                FireSelectionChanging();
        }
    } else if (mi.Contains(miSelectZoom)) {
        drag_.RectDrag = true;
        // The selection pushed here is popped on release once the view has zoomed to the
        // rectangle.
        if (FireSelectionChanging())
            PushSelection();
    } else if (mi.Contains(miSelectCircle)) {
        if (!AnnounceSelectionPress())
            return true;
        drag_.MoveState = CanMoveSelectionAt(clamped.X, clamped.Y, shift);
        if (drag_.MoveState == -1) {
            drag_.EllipseDrag = true;
            ShowSelectionPolygon(false);
            const std::weak_ptr<bool> alive = alive_;
            if (SelectionShapeRatio == 0)
                DragCircleSelection(clamped.X, clamped.Y, shift);
            if (!alive.expired())
                FireSelectionChanging();
        }
    } else if (mi.Contains(miSelectMagicWand)) {
        if (AnnounceSelectionPress())
            drag_.MoveState = CanMoveSelectionAt(clamped.X, clamped.Y, shift);
    } else {
        // False leaves the press to the layer handling.
        return false;
    }
    return true;
}

// ---- Move ----

void TBrelvixView::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    // Every step below can run a handler that destroys the view.
    const std::weak_ptr<bool> alive = alive_;
    TQkView::MouseMove(shift, x, y);
    if (alive.expired())
        return;
    // The caller's base is kept for the move and put back at the end.
    drag_.SavedSelectionBase = SelectionBase;
    SelectionBase = qksbClientArea;
    const TPoint clamped = ClampToLayerScreen(x, y);
    // A captured mouse drags; an uncaptured click-by-click polygon draws its rubber line; anything
    // else only updates the hover feedback.
    if (MouseCapture())
        MoveCaptured(shift, x, y, clamped);
    else if (!drag_.PolygonInProgress || drag_.Lasso)
        MoveHover(shift, x, y);
    else
        MoveRubberLine(shift, clamped);
    if (alive.expired())
        return;
    // Moving scroll follows the pointer only without capture and only when the pointer actually
    // moved.
    if (mouseInteract_.Contains(miMovingScroll) && !MouseCapture() && TPoint{x, y} != drag_.PreviousRaw)
        MovingScrollTowards(x, y);
    if (alive.expired())
        return;
    const TPoint p = ToLayerBitmap(x, y, false);
    if (OnMouseInSel && selection_.Mask().IsPointInside(p.X, p.Y))
        WithCallerSelectionBase([&] { OnMouseInSel(this); });
    if (alive.expired())
        return;
    // A click-by-click polygon keeps the end that MoveRubberLine set, which may have been snapped.
    if (!drag_.PolygonInProgress || drag_.Lasso || MouseCapture())
        drag_.RubberEnd = clamped;
    drag_.PreviousClamped = clamped;
    drag_.PreviousRaw = {x, y};
    SelectionBase = drag_.SavedSelectionBase;
}

void TBrelvixView::MoveCaptured(TShiftState shift, int32_t x, int32_t y, TPoint clamped)
{
    if (mouseInteract_.Contains(miScroll)) {
        // The origin follows the pointer in reverse from where it stood at the press: with a
        // factor of 1, dragging 30 pixels right lowers ViewX by 30.
        SetViewXY(drag_.OriginAtPress.X - static_cast<int32_t>(Trunc((x - drag_.PressRaw.X) * MouseScrollFactor)),
                  drag_.OriginAtPress.Y - static_cast<int32_t>(Trunc((y - drag_.PressRaw.Y) * MouseScrollFactor)));
    } else if (drag_.Grip != 0) {
        if (!DragSurvivesAutoScroll())
            return;
        // The drag may hand back a different grip, and that one is kept for the next move.
        drag_.Grip = DragSelectionGrip(drag_.Grip, clamped.X, Constrain(shift) || SelectionShapeRatio > 0, clamped.Y);
        FireSelectionChanging();
    } else if (drag_.MoveState == 0) {
        if (SelectionOptions.Contains(qksoCanScroll) && !DragSurvivesAutoScroll())
            return;
        // The selection moves by the bitmap distance between the previous and current pointer
        // points, not from the press.
        const TPoint now = ToLayerBitmap(clamped.X, clamped.Y, false);
        const TPoint before = ToLayerBitmap(drag_.PreviousClamped.X, drag_.PreviousClamped.Y, false);
        OffsetSelection(now.X - before.X, now.Y - before.Y, SelectionOptions.Contains(qksoCutBorders));
        FireSelectionChanging();
    } else if (drag_.RectDrag) {
        DragRectSelection(clamped.X, clamped.Y, shift);
    } else if (drag_.PolygonInProgress) {
        if (!DragSurvivesAutoScroll())
            return;
        const TPoint p = ToLayerBitmap(clamped.X, clamped.Y, false);
        // A lasso or dragged polygon gains a bitmap point on each move.
        AddPolygonPoint(p.X, p.Y);
        if (PaintLock() == 0)
            Repaint();
        FireSelectionChanging();
    } else if (drag_.EllipseDrag) {
        DragCircleSelection(clamped.X, clamped.Y, shift);
    } else {
        // With no selection drag under way, the move goes to the layer operation.
        MoveLayerOperation(shift, x, y);
    }
}

void TBrelvixView::MoveHover(TShiftState shift, int32_t x, int32_t y)
{
    if (AnySelectionMode(mouseInteract_))
        HoverSelectionCursor(shift, x, y);
    else
        HoverLayerCursor(x, y);
}

void TBrelvixView::HoverSelectionCursor(TShiftState shift, int32_t x, int32_t y)
{
    const int32_t grip = FindSelectionGrip(x, y, shift);
    // The grip handler runs before the cursor is chosen and may destroy the view.
    const std::weak_ptr<bool> alive = alive_;
    if (OnMouseInResizingGrip)
        WithCallerSelectionBase([&] { OnMouseInResizingGrip(this, grip); });
    if (alive.expired())
        return;
    if (grip != 0)
        SetTempCursor(SelectionGripCursor(grip));
    else if (CanMoveSelectionAt(x, y, shift) == 0)
        SetTempCursor(crViewMove);
    else if (Adds(shift) && (Cursor() == crViewSelect || Cursor() == crViewPolygon))
        SetTempCursor(Cursor() == crViewSelect ? crViewSelectAdd : crViewPolygonAdd);
    else if (!Adds(shift))
        RestoreCursor();
}

void TBrelvixView::MoveRubberLine(TShiftState shift, TPoint clamped)
{
    // The line is drawn inverted: the first call erases the old line, and the second draws the new
    // one to the updated end.
    DrawPolygonRubberLine();
    if (Constrain(shift))
        SnapPolygonPoint(clamped);
    drag_.RubberEnd = clamped;
    DrawPolygonRubberLine();
    FireSelectionChanging();
}

void TBrelvixView::DrawPolygonRubberLine()
{
    if (!drag_.PolygonInProgress || drag_.Lasso || selection_.Points().empty() || !HandleAllocated() ||
        selection_.Points().back().X == MaskPolygonSeparator)
        return;
    TCanvas& canvas = *Canvas();
    // pmNot makes a second drawing undo the first; the pen goes back to pmCopy afterwards.
    canvas.Pen()->SetMode(pmNot);
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetStyle(psSolid);
    const TPoint last = LayerBitmapToScreen(selection_.Points().back());
    canvas.MoveTo(drag_.RubberEnd.X, drag_.RubberEnd.Y);
    canvas.LineTo(last.X, last.Y);
    canvas.Pen()->SetMode(pmCopy);
}

void TBrelvixView::MovingScrollTowards(int32_t x, int32_t y)
{
    int32_t maxX = 0;
    int32_t maxY = 0;
    GetMaxViewXY(maxX, maxY);
    const int32_t width = std::max(ClientWidth(), 1);
    const int32_t height = std::max(ClientHeight(), 1);
    // A pointer at x 500 of 1000 with maxX 2000 targets (0.5 − 0.02) × 1.05 × 2000 = 1008; near
    // the left edge the target goes below 0, e.g. −42 at x 0.
    const auto targetX =
        static_cast<int32_t>(Trunc((double(std::clamp(x, 0, width - 1)) / width - 0.02) * 1.05 * maxX));
    const auto targetY =
        static_cast<int32_t>(Trunc((double(std::clamp(y, 0, height - 1)) / height - 0.02) * 1.05 * maxY));
    SmoothScrollTo(targetX, targetY);
}

// ---- Release ----

void TBrelvixView::ZoomClick(TMouseButton button, int32_t x, int32_t y)
{
    // The step is computed from the current zoom, and the zoom handlers are given it before ZoomAt
    // applies it; no change means no ZoomAt.
    double zoom = ZoomX();
    const std::weak_ptr<bool> alive = alive_;
    if (button == mbLeft) {
        if (mouseInteract_.Contains(miScroll))
            RestoreCursor();
        if (alive.expired())
            return;
        zoom = ZoomInStep(ZoomX());
        if (OnZoomIn)
            WithCallerSelectionBase([&] { OnZoomIn(this, zoom); });
    } else if (button == mbRight) {
        zoom = ZoomOutStep(ZoomX());
        if (OnZoomOut)
            WithCallerSelectionBase([&] { OnZoomOut(this, zoom); });
    }
    if (alive.expired())
        return;
    // A zoom click ends any click-by-click polygon.
    drag_.PolygonInProgress = false;
    if (zoom != ZoomX() || zoom != ZoomY())
        ZoomAt(x, y, false, zoom);
}

// Answers whether the selection changed.
bool TBrelvixView::ReleaseSelectionMode(TShiftState shift, int32_t x, int32_t y, bool click)
{
    const TQkMouseInteract mi = mouseInteract_;
    const bool add = Adds(shift);
    // moved means the press was on a movable selection, so the release ends a move.
    const bool moved = drag_.MoveState == 0;
    // Deselecting, zooming and the cursors run handlers that may destroy the
    // view; the caller looks before it goes on.
    const std::weak_ptr<bool> alive = alive_;
    if (mi.Contains(miSelectZoom)) {
        // The view zooms to the drawn rectangle, and the selection pushed at the press comes back.
        ZoomSelection(SelectZoomUniform, true);
        if (alive.expired())
            return false;
        drag_.RectDrag = false;
        PopSelection(true, 0);
        return false;
    }
    if (mi.Contains(miSelect)) {
        // A drag, grip or move applies its result; a plain click on the image removes an existing
        // selection.
        if (!click || drag_.Grip != 0 || moved) {
            if (drag_.Grip != 0)
                ApplyGripResult();
            else if (drag_.RectDrag)
                ApplyDragResult(add);
            drag_.RectDrag = false;
            drag_.Grip = 0;
            drag_.MoveState = -1;
        } else if (selection_.Selected()) {
            Deselect();
            return true;
        } else {
            return false;
        }
    } else if (mi.Contains(miSelectCircle)) {
        // A click with a fixed shape ratio removes the selection, since no ellipse was started.
        if (click && !moved && SelectionShapeRatio != 0)
            Deselect();
        else if (drag_.EllipseDrag)
            ApplyDragResult(add);
        if (alive.expired())
            return true;
        drag_.EllipseDrag = false;
        drag_.MoveState = -1;
    } else if (mi.Contains(miSelectPolygon)) {
        // A polygon release only repaints the selection and leaves the polygon open for more
        // clicks.
        if (!moved) {
            UpdateReason = qkurSelection;
            Update();
            return false;
        }
        drag_.MoveState = -1;
    } else if (mi.Contains(miSelectMagicWand)) {
        if (!moved) {
            // The wand runs under the hourglass cursor.
            SetTempCursor(crHourGlass);
            if (alive.expired())
                return true;
            WandSelect(x, y, add);
            RestoreCursor();
            if (alive.expired())
                return true;
        }
        drag_.MoveState = -1;
    } else if (mi.Contains(miSelectLasso)) {
        if (click && !moved)
            Deselect();
        else if (drag_.Lasso)
            ApplyDragResult(add);
        if (alive.expired())
            return true;
        drag_.Lasso = false;
        drag_.PolygonInProgress = false;
        drag_.MoveState = -1;
    } else {
        return false;
    }
    // Reached only when the selection may have changed.
    RefreshAfterSelectionChange();
    return true;
}

void TBrelvixView::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // The handlers that the release runs may destroy the view.
    const std::weak_ptr<bool> alive = alive_;
    TQkView::MouseUp(button, shift, x, y);
    if (alive.expired())
        return;
    layerDrag_.ClearHint();
    const TPoint clamped = ClampToLayerScreen(x, y);
    drag_.SavedSelectionBase = SelectionBase;
    SelectionBase = qksbClientArea;
    // A click is a release at the same clamped point as the press.
    const bool click = clamped == drag_.PressClamped;
    bool changed = false;
    // Zoom clicks take precedence but are ignored on an empty image.
    if (mouseInteract_.Contains(miZoom) && click && !IsImageEmpty()) {
        ZoomClick(button, x, y);
    } else if (button == mbLeft && mouseInteract_.Contains(miScroll) && IsScrollable()) {
        // The scroll release applies the last move before restoring the cursor.
        MoveCaptured(shift, x, y, clamped);
        if (!alive.expired())
            RestoreCursor();
    } else if (button == mbLeft) {
        changed = ReleaseSelectionMode(shift, x, y, click);
    }
    if (alive.expired())
        return;
    if (button == mbLeft) {
        // The layer's own box clamps the point, and a resize moves that box:
        // a layer drag compares the raw points.
        ReleaseLayerOperations(TPoint{x, y} == drag_.PressRaw, x, y);
        if (alive.expired())
            return;
    }
    // The drag state is reset, but an open click-by-click polygon and the caller's base carry
    // over; the filter values are read first so they can be restored afterwards.
    const bool polygon = drag_.PolygonInProgress && !drag_.Lasso;
    const TQkSelectionBase savedBase = drag_.SavedSelectionBase;
    const TResampleFilter savedFilter = drag_.SavedZoomFilter;
    const bool filterLowered = drag_.FilterLowered;
    drag_ = TDragState{};
    drag_.PolygonInProgress = polygon;
    drag_.SavedSelectionBase = savedBase;
    layerDrag_.Release();
    // OnSelectionChange fires only when the release changed the selection.
    if (changed && OnSelectionChange)
        OnSelectionChange(this);
    if (alive.expired())
        return;
    // With this option a right release closes the polygon.
    if (button == mbRight && SelectionOptions.Contains(qksoRightButtonTerminatePolySelect))
        EndPolygonSelection((shift & ssShift) != 0, false);
    if (alive.expired())
        return;
    if (filterLowered)
        ZoomFilter = savedFilter;
    SelectionBase = savedBase;
}
