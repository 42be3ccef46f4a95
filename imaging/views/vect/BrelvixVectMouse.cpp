/*
 * Turns mouse and key input into vector-object gestures. MouseDown picks the gesture from
 * vectInteract_: starting a drag creation by setting CreationKind, adding an angle or polyline
 * point, picking a polyline point or segment, or selecting and grabbing a grip. MouseMove hands
 * off to DragCreation, DragGrip, DragPolylinePoint, DragBand or Hover, and MouseUp finishes the
 * creation or the gesture. All of them share the TVectGesture state, the template and the
 * selection in objects_, and the undo flags changed_ and snapshotTaken_. Nearly every handler call
 * can destroy the view, so each step checks a weak_ptr from Lifetime() before it touches members
 * again.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "imaging/core/render/QkGeometry.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "imaging/views/vect/VectGesture.h"
#include "platform/core/Types.h"
#include "platform/ui/Messages.h"

namespace {

// Unset corners that any first point replaces.
constexpr TRect GrowingBox{1000000, 1000000, -1000000, -1000000};
// Half the side of the square that picks a polyline point, screen pixels.
constexpr int32_t PointPickHalfSide = 3;
// Mouse distance, in screen pixels, from a polyline segment that must be undercut for the segment
// to be picked.
constexpr double SegmentPickDistance = 1.5;

// Cursor identifiers used by GripCursor and Hover. The first five mark grips, the last two mark
// polyline segments and point deletion.
constexpr TCursor CursorCornerGrip = 1786;
constexpr TCursor CursorTopBottomGrip = 1787;
constexpr TCursor CursorOtherGrip = 1788;
constexpr TCursor CursorSideGrip = 1789;
constexpr TCursor CursorMoveGrip = 1790;
constexpr TCursor CursorSegment = 1791;
constexpr TCursor CursorDeletePoint = 1792;

// These items are removed from vectInteract_ when the base view gets a non-empty mouse mode, so a
// press is not claimed by both.
const TQkVectInteract CreationAndEditItems{viNewLine,       viNewBox,       viNewEllipse,   viNewBitmap,    viNewText,
                                           viSelectObjects, viMeasureDrag,  viNewRuler,     viNewPolyline,  viNewAngle,
                                           viNewMemo,       viNewLabelLine, viEditPolyline, viNewUserObject};

bool IsTextKind(TQkVObjKind kind) { return kind == qkvkText || kind == qkvkMemo; }

bool IsLineKind(TQkVObjKind kind) { return kind == qkvkLine || kind == qkvkRuler || kind == qkvkLabelLine; }

// The box is copied as given, without ordering, so an inverted box keeps its direction.
void PlaceBox(TQkVObject& record, const TRect& box)
{
    record.X1 = box.Left;
    record.Y1 = box.Top;
    record.X2 = box.Right;
    record.Y2 = box.Bottom;
}

// Which corner coordinates a grip drags: X1, Y1, X2, Y2.
std::array<bool, 4> GripMoves(int32_t grip)
{
    // Example: qkvgTopRight moves Y1 and X2, the top edge and the right edge. The body and
    // angle-point grips move no corner here, and DragGrip handles them separately.
    switch (grip) {
    case qkvgFirstCorner: return {true, true, false, false};
    case qkvgSecondCorner: return {false, false, true, true};
    case qkvgTopRight: return {false, true, true, false};
    case qkvgBottomLeft: return {true, false, false, true};
    case qkvgLeftSide: return {true, false, false, false};
    case qkvgRightSide: return {false, false, true, false};
    case qkvgTopSide: return {false, true, false, false};
    case qkvgBottomSide: return {false, false, false, true};
    default: return {false, false, false, false};
    }
}

// The top-right and bottom-left grips, and the angle points, fall back to CursorOtherGrip.
TCursor GripCursor(int32_t grip)
{
    switch (grip) {
    case qkvgFirstCorner:
    case qkvgSecondCorner: return CursorCornerGrip;
    case qkvgBody: return CursorMoveGrip;
    case qkvgLeftSide:
    case qkvgRightSide: return CursorSideGrip;
    case qkvgTopSide:
    case qkvgBottomSide: return CursorTopBottomGrip;
    default: return CursorOtherGrip;
    }
}

} // namespace

// ---- Settings ----

void TBrelvixVect::SetVectInteract(TQkVectInteract value)
{
    vectInteract_ = value;
    // Changing the mode drops any creation, grip or band in progress and ends an in-place edit.
    ResetInteraction();
    Update();
}

void TBrelvixVect::SetMouseInteract(TQkMouseInteract value)
{
    TBrelvixView::SetMouseInteract(value);
    // An empty mouse mode leaves the vector items as they are.
    if (value == TQkMouseInteract{})
        return;
    vectInteract_ = vectInteract_ - CreationAndEditItems;
    ResetInteraction();
}

void TBrelvixVect::ResetInteraction()
{
    TVectGesture& g = *gesture_;
    // Clears every gesture field that a press or a creation sets, so the next press starts fresh.
    g.HoveredUser = -1;
    g.CreationKind = 0;
    g.Creating = qkvNoObject;
    g.Grip = qkvgNone;
    g.PickedPoint = g.PickedSegment = -1;
    g.BandVisible = false;
    if (IsEditing()) {
        // Ending the edit runs handlers that may destroy the view, so the redraw runs only if the
        // view is still alive.
        const std::weak_ptr<bool> alive = Lifetime();
        EndTextEdit();
        if (!alive.expired())
            Update();
    }
}

// ---- Where things are ----

TPoint TBrelvixVect::ClampToImage(int32_t x, int32_t y) const
{
    const TRect area = ImageScreenArea();
    // std::clamp needs the low bound no higher than the high one. The max keeps that true when the
    // image area is empty or inverted. Example: an area of 10..209 with x = 300 gives 209.
    return {std::clamp(x, area.Left, std::max(area.Left, area.Right)),
            std::clamp(y, area.Top, std::max(area.Top, area.Bottom))};
}

TPoint TBrelvixVect::ToBitmap(TPoint screen) const { return {ScreenToBitmapX(screen.X), ScreenToBitmapY(screen.Y)}; }

bool TBrelvixVect::IsPointInGrip(int32_t gripX, int32_t gripY, int32_t x, int32_t y) const
{
    // The test square is half-open, 2 * GripSize wide. Example: GripSize 4 with a grip at 100
    // accepts x from 96 to 103.
    return x >= gripX - GripSize && x < gripX + GripSize && y >= gripY - GripSize && y < gripY + GripSize;
}

// A corner grip first, then the body, then the sides; the later side test
// wins. Objects that cannot be resized only move.
int32_t TBrelvixVect::GripOf(const TQkVObject& record, int32_t x, int32_t y)
{
    const TRect box = MappedBox(record);
    const TRect area = ImageScreenArea();
    // Objects wholly off the image's screen area have no grips.
    if (!RectsOverlap(box.Left, box.Top, box.Right, box.Bottom, area.Left, area.Top, area.Right, area.Bottom))
        return qkvgNone;
    const TPoint at = ToBitmap({x, y});
    // The body test measures distance in bitmap pixels from the object's outline, not its box.
    const bool onBody = ObjectDistance(objects_, record, at.X, at.Y, hitSettings_) < BodyHitDistance;
    int32_t grip = qkvgNone;
    if (record.Kind == qkvkAngle) {
        for (int32_t i = 0; i < 3; ++i) {
            const TPoint& p = record.AnglePoints[size_t(i)];
            // Because grip must still be qkvgNone, the first point hit wins. The codes run on from
            // qkvgAnglePoint1 in point order.
            if (grip == qkvgNone && p.X != UnsetAnglePoint &&
                IsPointInGrip(BitmapToScreenX(p.X), BitmapToScreenY(p.Y), x, y))
                grip = qkvgAnglePoint1 + i;
        }
        if (grip == qkvgNone && onBody)
            grip = qkvgBody;
    } else {
        const int32_t midX = (box.Left + box.Right) / 2;
        const int32_t midY = (box.Top + box.Bottom) / 2;
        // Corners are tested first, then the body. With CenterGripOnly the body can be grabbed
        // only at the centre grip.
        if (IsPointInGrip(box.Left, box.Top, x, y))
            grip = qkvgFirstCorner;
        else if (IsPointInGrip(box.Right, box.Bottom, x, y))
            grip = qkvgSecondCorner;
        else if (CenterGripOnly ? IsPointInGrip(midX, midY, x, y) : onBody)
            grip = qkvgBody;
        if (!IsLineKind(record.Kind)) {
            const std::pair<TPoint, int32_t> sides[] = {
                {{box.Right, box.Top}, qkvgTopRight}, {{box.Left, box.Bottom}, qkvgBottomLeft},
                {{box.Left, midY}, qkvgLeftSide},     {{box.Right, midY}, qkvgRightSide},
                {{midX, box.Top}, qkvgTopSide},       {{midX, box.Bottom}, qkvgBottomSide}};
            // The side tests can overwrite a corner or body hit, and a later side in the list
            // beats an earlier one. Example: on a box small enough that several grips overlap, the
            // bottom side wins.
            for (const auto& [point, code] : sides)
                if (IsPointInGrip(point.X, point.Y, x, y))
                    grip = code;
        }
        const TRect& label = record.LabelRect;
        // LabelRect is tested in bitmap coordinates. A hit on a label line's label drags the
        // second corner.
        if (record.Kind == qkvkLabelLine && IsPointInRect(at.X, at.Y, label.Left, label.Top, label.Right, label.Bottom))
            grip = qkvgSecondCorner;
    }
    if (grip != qkvgNone && !(record.Flags & qkvfResizable))
        grip = qkvgBody;
    return grip;
}

int32_t TBrelvixVect::GetGripAt(int32_t x, int32_t y, int32_t& grip)
{
    const std::vector<int32_t>& selection = objects_.Selection();
    for (size_t index = 0; index < selection.size(); ++index) {
        // The first selected object with a hit wins. The return value is its index in the
        // selection, not its handle.
        grip = GripOf(*GetObjectRecord(selection[index]), x, y);
        if (grip != qkvgNone)
            return int32_t(index);
    }
    grip = qkvgNone;
    return qkvNoObject;
}

int32_t TBrelvixVect::PolylinePointAt(int32_t x, int32_t y)
{
    const TQkVObject* record = SingleSelectedPolyline();
    if (!record)
        return -1;
    for (size_t i = 0; i < record->ScreenPoints.size(); ++i) {
        const TPoint& p = record->ScreenPoints[i];
        // Picks the first point within a 7x7 square around the mouse, inclusive on each side.
        if (std::abs(p.X - x) <= PointPickHalfSide && std::abs(p.Y - y) <= PointPickHalfSide)
            return int32_t(i);
    }
    return -1;
}

int32_t TBrelvixVect::PolylineSegmentAt(int32_t x, int32_t y)
{
    const TQkVObject* record = SingleSelectedPolyline();
    if (!record)
        return -1;
    const std::vector<TPoint>& p = record->ScreenPoints;
    const auto near = [&](size_t a, size_t b) {
        return PointToSegmentDistance(x, y, p[a].X, p[a].Y, p[b].X, p[b].Y) < SegmentPickDistance;
    };
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (near(i, i + 1))
            return int32_t(i);
    // A closed polyline also tests its closing segment, which is reported under the index of the
    // last point.
    if (record->Closed && p.size() > 2 && near(p.size() - 1, 0))
        return int32_t(p.size() - 1);
    return -1;
}

// ---- Selecting by click ----

bool TBrelvixVect::DeselectOthers(int32_t keep)
{
    const std::weak_ptr<bool> alive = Lifetime();
    // Works on a copy because the deselect handlers may change the selection. It returns false as
    // soon as the view is gone, and keep is never notified.
    const std::vector<int32_t> selected = objects_.Selection();
    for (const int32_t hobj : selected) {
        if (hobj != keep)
            DoUserDeselectObject(hobj);
        if (alive.expired())
            return false;
    }
    return true;
}

void TBrelvixVect::SelectOnly(int32_t hobj)
{
    objects_.Selection().clear();
    SelectObjectAndNotify(hobj);
}

// The selection's handlers may destroy the view; the caller looks before
// it goes on.
void TBrelvixVect::SelectAt(TShiftState shift, int32_t x, int32_t y, bool atPress)
{
    double distance = 0;
    const TPoint at = ToBitmap({x, y});
    const int32_t hobj = FindObjectAt(at.X, at.Y, true, distance);
    const bool adding = (shift & ssShift) != 0;
    if (hobj < 0) {
        // A click on empty space without Shift deselects everything, after notifying each object.
        if (!adding && DeselectOthers(qkvNoObject))
            UnSelAllObjectsAndRefresh();
        return;
    }
    const bool selected = IsSelObject(hobj);
    // With SelectOnMouseDown, a press on an object that is already selected waits for the release.
    // A drag of a multi-selection therefore keeps all of it, and FinishGesture settles a plain
    // click.
    if (selected && SelectOnMouseDown && atPress) {
        gesture_->PressOnSelected = true;
        return;
    }
    const std::weak_ptr<bool> alive = Lifetime();
    // An unselected object is selected, added to the selection with Shift. A selected one is
    // dropped with Shift, and otherwise becomes the only one selected.
    if (!selected) {
        if (!adding)
            objects_.Selection().clear();
        SelectObjectAndNotify(hobj);
        if (!alive.expired())
            DoUserSelectObject(hobj);
    } else if (adding) {
        DoUserDeselectObject(hobj);
        if (!alive.expired())
            UnSelObject(hobj);
    } else if (DeselectOthers(hobj)) {
        SelectOnly(hobj);
    }
    if (!alive.expired())
        Update();
}

// ---- Press ----

int32_t TBrelvixVect::CreationKindFor(TQkVectInteract interact) const
{
    // When several items are set, the first one in this list sets the kind. A measuring drag
    // creates a line.
    static constexpr std::pair<TQkVectInteractItem, int32_t> order[] = {
        {viNewLine, qkvkLine},       {viNewLabelLine, qkvkLabelLine},  {viNewRuler, qkvkRuler}, {viNewBox, qkvkBox},
        {viNewEllipse, qkvkEllipse}, {viNewBitmap, qkvkBitmap},        {viNewText, qkvkText},   {viNewMemo, qkvkMemo},
        {viMeasureDrag, qkvkLine},   {viNewUserObject, qkvkUserObject}};
    for (const auto& [item, kind] : order)
        if (interact.Contains(item))
            return kind;
    return 0;
}

void TBrelvixVect::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    const std::weak_ptr<bool> alive = Lifetime();
    TBrelvixView::MouseDown(button, shift, x, y);
    if (alive.expired())
        return;
    TVectGesture& g = *gesture_;
    g.DoubleClick = (shift & ssDouble) != 0;
    // A double-click's press skips the next mouse move.
    g.SkipMove = g.DoubleClick;
    const TPoint clamped = ClampToImage(x, y);
    // Cleared for each gesture. SelectPress and StartEditGesture read it later to learn whether
    // this gesture's snapshot exists.
    snapshotTaken_ = false;
    TQkBitmap* image = GetImageBitmap();
    // Only the left button acts, and only on an image at least 2x2 pixels.
    if (button != mbLeft || !image || image->GetWidth() < 2 || image->GetHeight() < 2)
        return;
    g.LeftDown = true;
    g.PressOnSelected = false;
    g.Moved = false;
    if (IsEditing()) {
        // An edit in progress ends before the press does anything else, and the view may be gone
        // afterwards.
        EndTextEdit();
        if (alive.expired())
            return;
        Update();
        if (alive.expired())
            return;
    }
    g.PickedSegment = -1;
    g.PickedPoint = -1;
    // Between the clicks of a polyline or angle creation, no new snapshot is taken. The first
    // press's snapshot covers the whole object.
    if (g.CreationKind == 0) {
        changed_ = false;
        SaveUndoAuto();
        if (alive.expired())
            return;
    }
    g.Press = clamped;
    if (g.CreationKind == 0 && CreationKindFor(vectInteract_) != 0) {
        g.CreationKind = CreationKindFor(vectInteract_);
        // A measuring drag only comes after every kind but user objects.
        g.Measuring = vectInteract_.Contains(viMeasureDrag) &&
            CreationKindFor(vectInteract_ - TQkVectInteract{viMeasureDrag, viNewUserObject}) == 0;
    } else if (vectInteract_.Contains(viNewAngle) && !g.DoubleClick)
        AngleClick(shift, clamped);
    else if (vectInteract_.Contains(viNewPolyline))
        PolylineClick(shift, PointsOutsideImage ? TPoint{x, y} : clamped);
    else if (vectInteract_.Contains(viEditPolyline)) {
        const TPoint at = PointsOutsideImage ? TPoint{x, y} : clamped;
        // A point under the mouse takes priority; only if none is hit is a segment picked for a
        // click that inserts a point.
        g.PickedPoint = PolylinePointAt(at.X, at.Y);
        if (g.PickedPoint < 0)
            g.PickedSegment = PolylineSegmentAt(at.X, at.Y);
    } else if (vectInteract_.Contains(viSelectObjects)) {
        SelectPress(shift, x, y);
        if (!alive.expired())
            PassToUserObject(x, y, [&](TQkVUserObject& user) { user.MouseDown(button, shift, x, y); });
    }
    if (alive.expired())
        return;
    // The drag starts here: Current is set to the press and the accumulated step to zero, for
    // StepOffset.
    g.Current = clamped;
    g.MovedSoFar = {0, 0};
}

// The handlers may destroy the view; the caller looks before it goes on.
void TBrelvixVect::SelectPress(TShiftState shift, int32_t x, int32_t y)
{
    TVectGesture& g = *gesture_;
    const std::weak_ptr<bool> alive = Lifetime();
    if (g.DoubleClick) {
        double distance = 0;
        const TPoint at = ToBitmap({x, y});
        const int32_t hobj = FindObjectAt(at.X, at.Y, true, distance);
        if (hobj < 0)
            return;
        DoObjectDblClick(hobj);
        // Editing starts only on a text or memo object hit exactly, at distance 0, and only if
        // deselecting the others did not destroy the view.
        if (alive.expired() || !IsTextKind(GetObjectRecord(hobj)->Kind) || distance != 0 || !DeselectOthers(hobj))
            return;
        const bool wasSelected = IsSelObject(hobj);
        SelectOnly(hobj);
        if (!alive.expired() && !wasSelected)
            DoUserSelectObject(hobj);
        // The press took this gesture's snapshot, before the edit.
        if (!alive.expired())
            BeginTextEdit(hobj, snapshotTaken_);
        return;
    }
    int32_t grip = qkvgNone;
    GetGripAt(x, y, grip);
    // Selection on press runs when nothing is grabbed, or when the body is grabbed outside
    // CenterGripOnly mode. The grip is then asked for again because the selection may have
    // changed.
    if ((grip == qkvgNone || (grip == qkvgBody && !CenterGripOnly)) && SelectOnMouseDown) {
        SelectAt(shift, x, y, true);
        if (alive.expired())
            return;
        GetGripAt(x, y, grip);
    }
    g.Grip = grip;
    if (grip != qkvgNone)
        for (const int32_t hobj : objects_.Selection()) {
            TQkVObject& record = *GetObjectRecord(hobj);
            // Each selected object's box at the press is kept, so DragGrip can snap a line end
            // around its other end.
            record.SavedRect = {record.X1, record.Y1, record.X2, record.Y2};
        }
}

// Three clicks: the first leg's end, the vertex, the second leg's end.
void TBrelvixVect::AngleClick(TShiftState shift, TPoint clamped)
{
    TVectGesture& g = *gesture_;
    TPoint at = ToBitmap(clamped);
    if (g.CreationKind != qkvkAngle) {
        TQkVObject& model = objects_.Template();
        model.Kind = qkvkAngle;
        // The template's box is set to the growing box before it is copied, and the second and
        // third points start unset.
        PlaceBox(model, GrowingBox);
        TQkVObject angle = model;
        angle.AnglePoints = {at, TPoint{UnsetAnglePoint, 0}, TPoint{UnsetAnglePoint, 0}};
        g.Creating = AddObjectRecord(angle);
        objects_.Selection().clear();
        const std::weak_ptr<bool> alive = Lifetime();
        FireSelectObject();
        if (alive.expired())
            return;
        changed_ = true;
        g.CreationKind = qkvkAngle;
        Update();
        return;
    }
    TQkVObject& angle = *GetObjectRecord(g.Creating);
    const int32_t set = CountAnglePoints(angle.AnglePoints);
    if (shift & ssCtrl) {
        // With Ctrl, the new point snaps to 45 degrees from the previous point, and the press
        // moves to where the snapped point falls on the screen.
        const TPoint& from = angle.AnglePoints[size_t(set - 1)];
        SnapTo45Degrees(from.X, from.Y, at.X, at.Y);
        g.Press = {BitmapToScreenX(at.X), BitmapToScreenY(at.Y)};
    }
    angle.AnglePoints[size_t(set)] = at;
    // After the third point, the bounds are worked out from the points and copied to the template
    // before creation finishes.
    if (set + 1 < 3) {
        Update();
        return;
    }
    AngleGaugeBounds(angle);
    PlaceBox(objects_.Template(), {angle.X1, angle.Y1, angle.X2, angle.Y2});
    FinishClickCreation(g.Creating);
}

void TBrelvixVect::PolylineClick(TShiftState shift, TPoint point)
{
    TVectGesture& g = *gesture_;
    if (g.CreationKind == qkvkPolyline) {
        if (shift & ssCtrl)
            SnapTo45Degrees(g.LastPoint.X, g.LastPoint.Y, point.X, point.Y);
        const TPoint at = ToBitmap(point);
        objects_.AddPolylinePoint(g.Creating, at.X, at.Y);
        g.LastPoint = point;
        // With PolylineMode 0, a double-click adds its point and ends the polyline.
        if (g.DoubleClick && PolylineMode == 0)
            FinishPolyline();
        else
            Update();
        return;
    }
    TQkVObject& model = objects_.Template();
    // A new polyline starts from the template with its points cleared and its box growing. The
    // first click gives its first point.
    TQkVObjectSet::ClearPolylinePoints(model);
    model.Kind = qkvkPolyline;
    PlaceBox(model, GrowingBox);
    changed_ = true;
    g.Creating = AddObjectRecord(model);
    const TPoint at = ToBitmap(point);
    objects_.AddPolylinePoint(g.Creating, at.X, at.Y);
    g.LastPoint = point;
    g.CreationKind = qkvkPolyline;
    objects_.Selection().clear();
    const std::weak_ptr<bool> alive = Lifetime();
    FireSelectObject();
    if (!alive.expired())
        Update();
}

void TBrelvixVect::FinishPolyline()
{
    const TQkVObject& polyline = *GetObjectRecord(gesture_->Creating);
    // The template takes the finished polyline's bounds.
    PlaceBox(objects_.Template(), {polyline.X1, polyline.Y1, polyline.X2, polyline.Y2});
    const std::weak_ptr<bool> alive = Lifetime();
    FinishClickCreation(gesture_->Creating);
    // changed_ is cleared here, and MouseUp sets it again for a freehand polyline.
    if (!alive.expired())
        changed_ = false;
}

// An object made by clicks is complete: it is selected and announced. Each
// handler may destroy the view.
void TBrelvixVect::FinishClickCreation(int32_t hobj)
{
    TVectGesture& g = *gesture_;
    // Creation state is cleared before any handler runs, so a handler that starts a new gesture is
    // not undone afterwards.
    g.CreationKind = 0;
    g.Creating = qkvNoObject;
    g.BandVisible = false;
    const std::weak_ptr<bool> alive = Lifetime();
    SelectObjectAndNotify(hobj);
    if (alive.expired())
        return;
    DoVectorialChanged();
    if (alive.expired())
        return;
    DoNewObject(hobj);
    if (!alive.expired())
        Update();
}

// ---- Move ----

void TBrelvixVect::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TVectGesture& g = *gesture_;
    if (g.SkipMove) {
        // This is the move that follows a double-click's press.
        g.SkipMove = false;
        return;
    }
    // The view's own drag, a step's scrolling (with the messages it pumps)
    // and the handlers may each destroy the view.
    const std::weak_ptr<bool> alive = Lifetime();
    TBrelvixView::MouseMove(shift, x, y);
    // A move to the position already seen does nothing.
    if (alive.expired() || g.LastMouse == TPoint{x, y})
        return;
    g.LastMouse = {x, y};
    const TPoint clamped = ClampToImage(x, y);
    // Moved is compared against the clamped position, so a drag held outside the image at the same
    // edge pixel does not count.
    if (g.LeftDown && g.Press != clamped)
        g.Moved = true;
    // Creation comes first, then a grip drag, then a polyline point drag, then a band selection.
    // Hover runs only when the button is up.
    if (g.LeftDown && g.CreationKind != 0)
        DragCreation(shift, x, y);
    else if (g.LeftDown && g.Grip != qkvgNone)
        DragGrip(shift, clamped.X, clamped.Y);
    else if (g.LeftDown && vectInteract_.Contains(viEditPolyline) && g.PickedPoint >= 0)
        DragPolylinePoint(clamped.X, clamped.Y);
    else if (g.LeftDown && vectInteract_.Contains(viSelectObjects) && RubberBandSelect)
        DragBand(shift, x, y);
    else if (!g.LeftDown)
        Hover(shift, x, y);
    if (alive.expired())
        return;
    // The hint is turned on for a measuring drag, for a polyline being created while the measuring
    // drag is enabled, and for area or length measuring once a selection polygon exists.
    if ((g.LeftDown && g.Measuring) ||
        (!g.LeftDown && g.CreationKind == qkvkPolyline && vectInteract_.Contains(viMeasureDrag)) ||
        ((vectInteract_.Contains(viMeasureArea) || vectInteract_.Contains(viMeasurePolyLength)) &&
         GetSelectionPolygonCount() > 0))
        gesture_->HintVisible = true;
    DrawMeasureHint(x, y);
    // User objects are tracked only while nothing is being created.
    if (!alive.expired() && g.CreationKind == 0)
        TrackUserObject(shift, x, y);
}

void TBrelvixVect::DragCreation(TShiftState shift, int32_t x, int32_t y)
{
    TVectGesture& g = *gesture_;
    const TQkVObject& model = objects_.Template();
    // Reset to 0 by MouseUp.
    painter_.FastDrawStep = 1;
    const int32_t kind = g.CreationKind;
    // The release, or a handler destroying the view, may come while it
    // scrolls.
    if (!DragSurvivesAutoScroll() || !g.LeftDown || g.CreationKind != kind)
        return;
    TPoint p = ClampToImage(x, y);
    // While an angle is being made, a drag only moves the band; the points come from clicks.
    if (kind == qkvkAngle) {
        g.Current = p;
        g.BandVisible = true;
        Update();
        return;
    }
    if (kind == qkvkPolyline) {
        // A drag adds a freehand point on each move, and points may lie outside the image when
        // PointsOutsideImage is set.
        const TPoint point = PointsOutsideImage ? TPoint{x, y} : p;
        const TPoint at = ToBitmap(point);
        objects_.AddPolylinePoint(g.Creating, at.X, at.Y);
        g.LastPoint = point;
        Update();
        return;
    }
    if (!(model.Flags & qkvfResizable)) {
        // A template that cannot be resized only follows the mouse. At the release the mouse is
        // back on the press, so FinishCreation treats it as a click and places the template's own
        // size there.
        g.Press = g.Current = p;
        return;
    }
    // Offsets in screen pixels from the press.
    const int32_t dx = p.X - g.Press.X, dy = p.Y - g.Press.Y;
    if (kind == qkvkLine || kind == qkvkLabelLine || kind == qkvkRuler) {
        // A measuring line ignores the image edge.
        if (g.Measuring)
            p = {x, y};
        if (shift & ssCtrl)
            SnapTo45Degrees(g.Press.X, g.Press.Y, p.X, p.Y);
    } else if ((kind == qkvkBox || kind == qkvkEllipse || kind == qkvkUserObject) && (shift & ssCtrl)) {
        // The square takes the offset with the larger magnitude, sign included, for both axes.
        // Example: dx 30 and dy -10 give d 30, a square down and to the right.
        const int32_t d = std::abs(dy) < std::abs(dx) ? dx : dy;
        p = {g.Press.X + d, g.Press.Y + d};
    } else if (kind == qkvkBitmap && (KeepsAspect(shift) || model.KeepAspect)) {
        if (TQkBitmap* image = objects_.GetSharedBitmap(model.BitmapIndex); image && image->GetWidth() > 0)
            p.Y = g.Press.Y + int32_t(dx * (double(image->GetHeight()) / image->GetWidth()));
    }
    g.Current = p;
    g.BandVisible = true;
    Update();
}

// The press and the band's points stay on their image pixels while the view
// scrolls under them.
void TBrelvixVect::ShiftInteractionPoints(int32_t dx, int32_t dy)
{
    TBrelvixView::ShiftInteractionPoints(dx, dy);
    TVectGesture& g = *gesture_;
    // When the view scrolls by dx, the screen points move the opposite way, so they stay on the
    // same bitmap pixels.
    for (TPoint* point : {&g.Press, &g.Current, &g.LastPoint})
        *point = {point->X - dx, point->Y - dy};
}

// The step since the previous move, in bitmap pixels, from the pixels
// under the press and under the mouse now.
TPoint TBrelvixVect::StepOffset(int32_t x, int32_t y)
{
    TVectGesture& g = *gesture_;
    const TPoint at = ToBitmap({x, y}), pressed = ToBitmap(g.Press);
    const TPoint total{at.X - pressed.X, at.Y - pressed.Y};
    // Example: press at bitmap x 10, mouse now at 15, MovedSoFar.X 3 gives a step of 2, and
    // MovedSoFar becomes 5.
    const TPoint step{total.X - g.MovedSoFar.X, total.Y - g.MovedSoFar.Y};
    g.MovedSoFar = total;
    return step;
}

bool TBrelvixVect::StaysInsideImage(int32_t dx, int32_t dy)
{
    TQkBitmap* image = GetImageBitmap();
    const TRect b = GetSelectionBounds();
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    // Tested on the whole selection's bounds in bitmap pixels, so a move is rejected if any edge
    // would leave the image.
    return b.Left + dx >= 0 && b.Top + dy >= 0 && b.Left + dx < w && b.Right + dx < w && b.Top + dy < h &&
        b.Bottom + dy < h;
}

void TBrelvixVect::DragGrip(TShiftState shift, int32_t x, int32_t y)
{
    TVectGesture& g = *gesture_;
    // Each handler may destroy the view.
    const std::weak_ptr<bool> alive = Lifetime();
    DoVectorialChangedOnce();
    if (alive.expired())
        return;
    painter_.FastDrawStep = 1;
    // Works on a copy because the handlers may change the selection.
    const std::vector<int32_t> selection = objects_.Selection();
    if (selection.empty())
        return;
    const TQkVObject& first = *GetObjectRecord(selection.front());
    // Ctrl on a line's end grip snaps the mouse to 45 degrees around the other end, as stored at
    // the press, before the step is taken.
    if ((shift & ssCtrl) && IsLineKind(first.Kind) && (g.Grip == qkvgFirstCorner || g.Grip == qkvgSecondCorner)) {
        const bool dragsFirst = g.Grip == qkvgFirstCorner;
        const TPoint other{BitmapToScreenX(dragsFirst ? first.SavedRect.Right : first.SavedRect.Left),
                           BitmapToScreenY(dragsFirst ? first.SavedRect.Bottom : first.SavedRect.Top)};
        SnapTo45Degrees(other.X, other.Y, x, y);
    }
    // One step is shared by all selected objects. The handler may change dx and dy for each
    // object.
    const TPoint step = StepOffset(x, y);
    for (const int32_t hobj : selection) {
        TQkVObject& record = *GetObjectRecord(hobj);
        const bool keepAspect = KeepsAspect(shift) || record.KeepAspect;
        int32_t dx = step.X, dy = step.Y;
        DoObjectMoveResize(hobj, g.Grip, dx, dy);
        if (alive.expired())
            return;
        const auto moves = GripMoves(g.Grip);
        // Resizable objects move the corners their grip drags. An angle point grip moves that
        // point alone. A body grip moves a movable object, only inside the image unless
        // AllowMoveOutside is set.
        if ((record.Flags & qkvfResizable) && (moves[0] || moves[1] || moves[2] || moves[3]))
            ::ResizeObject(record, moves[0] ? dx : 0, moves[1] ? dy : 0, moves[2] ? dx : 0, moves[3] ? dy : 0,
                           keepAspect, g.Grip);
        else if ((record.Flags & qkvfResizable) && g.Grip >= qkvgAnglePoint1) {
            TPoint& point = record.AnglePoints[size_t(g.Grip - qkvgAnglePoint1)];
            point = {point.X + dx, point.Y + dy};
        } else if ((record.Flags & qkvfMovable) && g.Grip == qkvgBody && (AllowMoveOutside || StaysInsideImage(dx, dy)))
            ::MoveObject(record, dx, dy);
    }
    Update();
}

void TBrelvixVect::DragPolylinePoint(int32_t x, int32_t y)
{
    TQkVObject* record = SingleSelectedPolyline();
    // The step is taken before the checks, so MovedSoFar keeps up even on a move that is ignored.
    const TPoint step = StepOffset(x, y);
    // A PickedPoint of -1 becomes a huge size_t and fails the bounds test.
    if (!record || size_t(gesture_->PickedPoint) >= record->Points.size())
        return;
    TPoint& point = record->Points[size_t(gesture_->PickedPoint)];
    point = {point.X + step.X, point.Y + step.Y};
    // Called after every point change.
    NormalizePolyline(*record);
    const std::weak_ptr<bool> alive = Lifetime();
    DoVectorialChangedOnce();
    if (alive.expired())
        return;
    // The press's snapshot is the only way back to where the point was.
    changed_ = true;
    Update();
}

void TBrelvixVect::DragBand(TShiftState shift, int32_t x, int32_t y)
{
    TVectGesture& g = *gesture_;
    g.Current = {x, y};
    g.BandVisible = true;
    // Without Shift, the band replaces the selection on each move; with Shift, it adds to it.
    if (!(shift & ssShift))
        objects_.Selection().clear();
    const TPoint a = ToBitmap(g.Press), b = ToBitmap(g.Current);
    SelectObjectsInRect(objects_, qkvAllObjects, std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X),
                        std::max(a.Y, b.Y));
    const std::weak_ptr<bool> alive = Lifetime();
    FireSelectObject();
    if (!alive.expired())
        Update();
}

void TBrelvixVect::Hover(TShiftState shift, int32_t x, int32_t y)
{
    TVectGesture& g = *gesture_;
    // Between clicks of a polyline or angle, the band follows the mouse, snapped from the last
    // polyline point with Ctrl.
    if (g.CreationKind == qkvkPolyline || g.CreationKind == qkvkAngle) {
        TPoint p = ClampToImage(x, y);
        if (g.CreationKind == qkvkPolyline && (shift & ssCtrl))
            SnapTo45Degrees(g.LastPoint.X, g.LastPoint.Y, p.X, p.Y);
        g.Current = p;
        g.BandVisible = true;
        Update();
        return;
    }
    if (OnObjectOver) {
        double distance = 0;
        const int32_t hobj = ObjectAtScreen(x, y, distance);
        const std::weak_ptr<bool> alive = Lifetime();
        if (hobj >= 0)
            DoObjectOver(hobj);
        if (alive.expired())
            return;
    }
    if (vectInteract_.Contains(viEditPolyline)) {
        // Over a polyline point, the cursor shows a move, or a delete with Ctrl. Over a segment it
        // shows an insert, and elsewhere the usual cursor comes back.
        if (PolylinePointAt(x, y) >= 0)
            SetTempCursor((shift & ssCtrl) ? CursorDeletePoint : CursorMoveGrip);
        else if (PolylineSegmentAt(x, y) >= 0)
            SetTempCursor(CursorSegment);
        else
            RestoreCursor();
    } else if (vectInteract_.Contains(viSelectObjects)) {
        int32_t grip = qkvgNone;
        GetGripAt(x, y, grip);
        if (grip != qkvgNone)
            SetTempCursor(GripCursor(grip));
        else
            RestoreCursor();
    }
}

// ---- Release ----

void TBrelvixVect::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    const std::weak_ptr<bool> alive = Lifetime();
    TBrelvixView::MouseUp(button, shift, x, y);
    if (alive.expired())
        return;
    TVectGesture& g = *gesture_;
    // Only a left release that ends a left press handled here goes on.
    if (button != mbLeft || !g.LeftDown)
        return;
    g.LeftDown = false;
    g.DoubleClick = (shift & ssDouble) != 0;
    // A click is a release on the press's clamped pixel.
    const bool click = ClampToImage(x, y) == g.Press;
    // An angle, and a polyline outside PolylineMode 2, are built over several clicks, so a release
    // does not finish them.
    const bool clicking = (g.CreationKind == qkvkPolyline && PolylineMode != 2) || g.CreationKind == qkvkAngle;
    const bool measuring =
        vectInteract_ * TQkVectInteract{viSelectObjects, viMeasurePolyLength, viMeasureArea} != TQkVectInteract{};
    // With viDragOnly and none of the select or measuring items, a plain click finishes nothing.
    if (!clicking && !(click && vectInteract_.Contains(viDragOnly) && !measuring)) {
        // An edit started during this gesture, such as by a double-click, ends the release here.
        if (IsEditing())
            return;
        if (g.CreationKind == qkvkPolyline) {
            FinishPolyline();
            // A freehand polyline was started by this gesture's own press,
            // whose snapshot undoes it.
            if (!alive.expired())
                changed_ = true;
        } else if (g.CreationKind != 0)
            FinishCreation(click);
        else
            FinishGesture(shift, x, y, click);
        if (alive.expired())
            return;
    }
    g.Grip = qkvgNone;
    g.BandVisible = false;
    // A click-built object keeps its kind until its last click.
    if (!clicking)
        g.CreationKind = 0;
    painter_.FastDrawStep = 0;
    Update();
    if (alive.expired())
        return;
    if (vectInteract_.Contains(viSelectObjects)) {
        double distance = 0;
        const int32_t hobj = ObjectAtScreen(x, y, distance);
        if (hobj >= 0)
            DoObjectClick(hobj);
        if (alive.expired())
            return;
    }
    // Runs after the click handlers, so their changes count toward the snapshot's use.
    DropUselessSnapshot();
    PassToUserObject(x, y, [&](TQkVUserObject& user) { user.MouseUp(button, shift, x, y); });
    if (!alive.expired())
        DrawMeasureHint(x, y);
}

void TBrelvixVect::FinishCreation(bool click)
{
    TVectGesture& g = *gesture_;
    // A measuring drag leaves the template as it was.
    // Each handler, the layout pass's included, may destroy the view; the
    // caller looks before it goes on.
    const std::weak_ptr<bool> alive = Lifetime();
    // A measuring drag creates no object. It hides the hint and reports the last length measured.
    if (g.Measuring) {
        ShowMeasureHint(false);
        if (!alive.expired() && OnDragLenEnd)
            OnDragLenEnd(this, g.LastMeasured);
        return;
    }
    TQkVObject& model = objects_.Template();
    const TPoint press = ToBitmap(g.Press);
    // Example for a click: a template of 40x20 at press (100,50), with CreateCentered set, gives
    // the box 80,40,120,60.
    if (click) {
        const int32_t w = model.X2 - model.X1, h = model.Y2 - model.Y1;
        const TPoint corner = CreateCentered ? TPoint{press.X - w / 2, press.Y - h / 2} : press;
        PlaceBox(model, {corner.X, corner.Y, corner.X + w, corner.Y + h});
    } else {
        const TPoint current = ToBitmap(g.Current);
        // A drag spans from the press to the mouse and may be inverted.
        PlaceBox(model, {press.X, press.Y, current.X, current.Y});
    }
    model.Kind = TQkVObjKind(g.CreationKind);
    DoVectorialChangedOnce();
    if (alive.expired())
        return;
    const int32_t hobj = AddObjectRecord(model);
    // The new object becomes the only selection, and is announced before it is selected.
    objects_.Selection().clear();
    DoNewObject(hobj);
    if (alive.expired())
        return;
    SelectObjectAndNotify(hobj);
    if (alive.expired())
        return;
    changed_ = true;
    // A text created with EditAfterCreate goes straight into editing; otherwise the change is
    // reported.
    if (EditAfterCreate && IsTextKind(model.Kind))
        StartTextEdit(hobj);
    else
        DoVectorialChanged();
}

// The handlers may destroy the view; the caller looks before it goes on.
void TBrelvixVect::FinishGesture(TShiftState shift, int32_t x, int32_t y, bool click)
{
    TVectGesture& g = *gesture_;
    // A body grab that never moved does not count as a resize.
    const bool resized = g.Grip != qkvgNone && (g.Moved || g.Grip != qkvgBody);
    const std::weak_ptr<bool> alive = Lifetime();
    if (resized) {
        OrderSelectedCorners();
        DoVectorialChanged();
    } else if (click && vectInteract_.Contains(viSelectObjects) && (!SelectOnMouseDown || g.PressOnSelected)) {
        SelectAt(shift, x, y, false);
    }
    if (alive.expired())
        return;
    TQkVObject* polyline = SingleSelectedPolyline();
    if (!polyline || !vectInteract_.Contains(viEditPolyline))
        return;
    // Ctrl-click on a point deletes it, as long as more than two points would remain.
    if (g.PickedPoint >= 0 && (shift & ssCtrl) && polyline->PointCount() > 2) {
        polyline->Points.erase(polyline->Points.begin() + g.PickedPoint);
        NormalizePolyline(*polyline);
        DoVectorialChanged();
    } else if (g.PickedSegment >= 0) {
        double sx = 1, sy = 1;
        GetPolylineScale(*polyline, sx, sy);
        const TPoint at = ToBitmap({x, y});
        // Undoes the polyline's scale to get base coordinates. Example: X1 100, BaseX1 0 and sx 2
        // with the mouse at bitmap x 140 give 20.
        const TPoint base{int32_t(Round((at.X + polyline->BaseX1 * sx - polyline->X1) / sx)),
                          int32_t(Round((at.Y + polyline->BaseY1 * sy - polyline->Y1) / sy))};
        // The new point goes after the segment's first point, splitting that segment.
        polyline->Points.insert(polyline->Points.begin() + g.PickedSegment + 1, base);
        DoVectorialChanged();
    }
}

// Boxes keep their first corner top-left after a resize; lines keep their
// direction.
void TBrelvixVect::OrderSelectedCorners()
{
    for (const int32_t hobj : objects_.Selection()) {
        TQkVObject& record = *GetObjectRecord(hobj);
        // Lines and polylines keep their corner order, because it gives their direction.
        if (IsLineKind(record.Kind) || record.Kind == qkvkPolyline)
            continue;
        PlaceBox(record,
                 {std::min(record.X1, record.X2), std::min(record.Y1, record.Y2), std::max(record.X1, record.X2),
                  std::max(record.Y1, record.Y2)});
    }
}

// ---- User objects and keys ----

void TBrelvixVect::PassToUserObject(int32_t x, int32_t y, const std::function<void(TQkVUserObject&)>& call)
{
    double distance = 0;
    const int32_t hobj = ObjectAtScreen(x, y, distance);
    // The user object gets the call only when the mouse is exactly on it.
    if (hobj < 0 || distance != 0)
        return;
    const TQkVObject& record = *GetObjectRecord(hobj);
    if (record.Kind == qkvkUserObject && record.UserObject)
        call(*record.UserObject.get());
}

void TBrelvixVect::TrackUserObject(TShiftState shift, int32_t x, int32_t y)
{
    double distance = 0;
    int32_t hobj = ObjectAtScreen(x, y, distance);
    const TQkVObject* record = hobj >= 0 && distance == 0 ? GetObjectRecord(hobj) : nullptr;
    if (!record || record->Kind != qkvkUserObject || !record->UserObject)
        hobj = -1;
    TVectGesture& g = *gesture_;
    // The objects' calls may destroy the view.
    const std::weak_ptr<bool> alive = Lifetime();
    // When the hovered user object changes, the old one gets a leave and the new one an enter,
    // each followed by a check that the view still exists.
    if (hobj != g.HoveredUser) {
        if (const TQkVObject* left = g.HoveredUser >= 0 ? GetObjectRecord(g.HoveredUser) : nullptr)
            if (left->UserObject)
                left->UserObject->MouseLeave();
        if (alive.expired())
            return;
        if (hobj >= 0)
            record->UserObject->MouseEnter();
        if (alive.expired())
            return;
        g.HoveredUser = hobj;
    }
    if (hobj >= 0)
        record->UserObject->MouseMove(shift, x, y);
}

// A key whose handler destroyed the view is used up: the window layer must
// not pass it on to what was the view.
void TBrelvixVect::KeyDown(uint16_t& key, TShiftState shift)
{
    const std::weak_ptr<bool> alive = Lifetime();
    // Escape ends an edit. F2 starts editing the first selected object if it is a text or memo.
    if (key == VK_ESCAPE && IsEditing()) {
        EndTextEdit();
        if (!alive.expired())
            Update();
    } else if (key == VK_F2 && !objects_.Selection().empty()) {
        const int32_t first = objects_.Selection().front();
        if (IsTextKind(GetObjectRecord(first)->Kind))
            StartEditGesture(first);
    }
    // A single selected user object also gets the key.
    if (!alive.expired() && objects_.Selection().size() == 1) {
        const TQkVObject& record = *GetObjectRecord(objects_.Selection().front());
        if (record.Kind == qkvkUserObject && record.UserObject)
            record.UserObject->KeyDown(key, shift);
    }
    if (alive.expired())
        key = 0;
    else
        TBrelvixView::KeyDown(key, shift);
}

// ---- Notifications ----

void TBrelvixVect::DoObjectMoveResize(int32_t hobj, int32_t grip, int32_t& dx, int32_t& dy)
{
    // The handler may change dx and dy, which DragGrip then applies.
    if (OnObjectMoveResize)
        OnObjectMoveResize(this, hobj, grip, dx, dy);
}

void TBrelvixVect::DoObjectClick(int32_t hobj)
{
    if (OnObjectClick)
        OnObjectClick(this, hobj);
}

void TBrelvixVect::DoObjectDblClick(int32_t hobj)
{
    if (OnObjectDblClick)
        OnObjectDblClick(this, hobj);
}

void TBrelvixVect::DoObjectOver(int32_t hobj)
{
    if (OnObjectOver)
        OnObjectOver(this, hobj);
}

// Called when a dragged or click-built object is finished.
void TBrelvixVect::DoNewObject(int32_t hobj)
{
    if (OnNewObject)
        OnNewObject(this, hobj);
}

void TBrelvixVect::DoUserSelectObject(int32_t hobj)
{
    if (OnUserSelectObject)
        OnUserSelectObject(this, hobj);
}

void TBrelvixVect::DoUserDeselectObject(int32_t hobj)
{
    if (OnUserDeselectObject)
        OnUserDeselectObject(this, hobj);
}
