// Layers dragged with the mouse as the view runs them: what a press takes,
// the steps with their undo, repaints and notifications, the cursors over
// the layers and the release. The drag's own state, steps and hints are
// TQkViewLayerDrag's.

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/dialogs/QkHintBox.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/cursors/QkViewCursors.h"
#include "platform/gfx/Canvas.h"

void TBrelvixView::SetInteractionHint(const std::string& text, int32_t x, const std::string& sizing, int32_t y)
{
    layerDrag_.SetHint({text, sizing, x, y});
}

void TBrelvixView::DrawInteractionHint()
{
    const TQkViewLayerDrag::THint& hint = layerDrag_.Hint();
    if (!hint.Text.empty() && EnableInteractionHints) {
        int32_t x = hint.X;
        int32_t y = hint.Y;
        DrawAlphaHintBox(*Canvas(), x, y, hint.Sizing, hint.Text);
    }
}

// A drag goes on when its undo entry runs out of memory: it moves, sizes or
// turns the layer's frame, no pixel, and the user can drag it back.
bool TBrelvixView::SaveLayerUndo(TQkUndoSource source)
{
    // Undo is saved only on the drag's first step, and only when LayerDragUndo is set. SaveUndo
    // may run code that destroys the view, so a false result tells the step to stop. The step is
    // counted even when no entry is saved, so later steps never save one.
    if (layerDrag_.FirstStep() && LayerDragUndo) {
        const std::weak_ptr<bool> alive = alive_;
        GetProcessor().SaveUndo(source);
        if (alive.expired())
            return false;
    }
    layerDrag_.StepTaken();
    return true;
}

// ---- Press ----

void TBrelvixView::PressLayerMode(int32_t x, int32_t y)
{
    // The checks run in a fixed order: a resize grip wins over moving and turning, and the
    // rotation-center grip is left to the turning branch below.
    const TQkMouseInteract mi = mouseInteract_;
    const bool moves = mi.Contains(miMoveLayers);
    const bool rotates = mi.Contains(miRotateLayers);
    if (!moves && !rotates && !mi.Contains(miResizeLayers))
        return;
    layerDrag_.ResetSteps();
    const TQkGrip grip = mi.Contains(miResizeLayers) ? FindLayerGripAt(x, y) : TQkGrip::qkNone;
    // The layout passes and the handlers may destroy the view.
    const std::weak_ptr<bool> alive = alive_;
    if (grip != TQkGrip::qkNone && grip != TQkGrip::qkRotationCenter) {
        // Every turned layer has its angle and display size baked into its bitmap first, so the
        // grip sizes a plain, unturned rectangle.
        BakeLayerRotations(-1);
        if (alive.expired())
            return;
        layerDrag_.BeginResize(grip, Layer(currentLayer_).ScreenRect);
        DoLayerNotify(currentLayer_, qklBeginResizing);
        return;
    }
    if (!moves && !rotates)
        return;
    // With turning on, the pivot grip starts a pivot drag. A press outside the current layer turns
    // it from its present angle. Only a press on a layer selects that layer and moves it.
    if (rotates && FindLayerGripAt(x, y) == TQkGrip::qkRotationCenter) {
        layerDrag_.BeginPivot(currentLayer_);
    } else if (rotates && !IsPointInLayer(x, y, currentLayer_)) {
        layerDrag_.BeginTurn(currentLayer_, Layer(currentLayer_).Angle());
    } else if (const int32_t found = FindLayerAt(x, y, true); found >= 0) {
        SetCurrentLayer(found);
        if (alive.expired())
            return;
        layerDrag_.BeginMove(currentLayer_);
        // The move cursor shows only when both notifications return true and the layer is not
        // locked.
        if (NotifyLayer(qklSelected) && NotifyLayer(qklBeginMoving) && !Layer(currentLayer_).Locked)
            SetTempCursor(crViewMove);
    }
}

// ---- Move ----

void TBrelvixView::MoveLayerOperation(TShiftState shift, int32_t x, int32_t y)
{
    // At most one of these drags answers, checked in this order, and a locked layer ignores the
    // mouse.
    if (layerDrag_.MovedLayer() >= 0 && !Layer(layerDrag_.MovedLayer()).Locked) {
        StepMovedLayer(x, y);
    } else if (layerDrag_.PivotLayer() >= 0 && !Layer(layerDrag_.PivotLayer()).Locked) {
        layerDrag_.PlacePivot(Layer(layerDrag_.PivotLayer()), {x, y});
        Update();
    } else if (layerDrag_.TurnedLayer() >= 0 && !Layer(layerDrag_.TurnedLayer()).Locked) {
        StepTurnedLayer(shift, x, y);
    } else if (layerDrag_.Grip() != 0 && !Layer(currentLayer_).Locked) {
        StepLayerGrip(shift, x, y);
    }
}

void TBrelvixView::StepMovedLayer(int32_t x, int32_t y)
{
    // A move or grip step stops when the undo save or the auto-scroll check returns false, before
    // the layer is touched.
    if (!SaveLayerUndo(qkuLayer) || !DragSurvivesAutoScroll())
        return;
    layerDrag_.Move(Layer(layerDrag_.MovedLayer()), drag_.PreviousRaw, {x, y});
    UpdateAndNotifyLayer(qklMoving);
}

void TBrelvixView::StepTurnedLayer(TShiftState shift, int32_t x, int32_t y)
{
    if (!SaveLayerUndo(qkuFullLayer))
        return;
    // Holding Shift snaps the turn to LayerRotationStep; 0 leaves the angle free.
    const double snap = (shift & ssShift) != 0 ? LayerRotationStep : 0;
    layerDrag_.Turn(Layer(layerDrag_.TurnedLayer()), drag_.PreviousRaw, {x, y}, snap);
    UpdateAndNotifyLayer(qklRotating);
}

void TBrelvixView::StepLayerGrip(TShiftState shift, int32_t x, int32_t y)
{
    TQkLayer& layer = Layer(currentLayer_);
    // The aspect is taken once, before the first step changes the layer, so every later step keeps
    // the proportions the layer had at the press.
    if (layerDrag_.FirstStep())
        layerDrag_.TakeAspect(layer);
    if (!SaveLayerUndo(qkuLayer) || !DragSurvivesAutoScroll())
        return;
    DragLayerGrip(x, y, Constrain(shift));
    // The hint follows the pointer and shows the size after this step.
    layerDrag_.HintSize(layer, {x, y});
    UpdateAndNotifyLayer(qklResizing);
}

// The layout pass may destroy the view before the step is told.
void TBrelvixView::UpdateAndNotifyLayer(TQkLayerEvent event)
{
    const std::weak_ptr<bool> alive = alive_;
    Update();
    if (!alive.expired())
        DoLayerNotify(currentLayer_, event);
}

void TBrelvixView::DragLayerGrip(int32_t x, int32_t y, bool constrain)
{
    layerDrag_.Resize(Layer(currentLayer_), drag_.PreviousRaw, {x, y}, LayerResizeAspectMode, constrain);
}

// ---- Hover ----

void TBrelvixView::HoverLayerCursor(int32_t x, int32_t y)
{
    const TQkMouseInteract mi = mouseInteract_;
    TQkLayer& layer = Layer(currentLayer_);
    // In turning mode the cursor over the layer is the normal one. Outside it, the turn cursor
    // appears unless TurnCursor returns crDefault.
    if (mi.Contains(miRotateLayers)) {
        if (IsPointInLayer(x, y, currentLayer_))
            RestoreCursor();
        else if (const TCursor cursor = TQkViewLayerDrag::TurnCursor(layer, x, y); cursor != crDefault)
            SetTempCursor(cursor);
    } else if (mi.Contains(miResizeLayers) || mi.Contains(miMoveLayers)) {
        // A locked layer shows no grip. Over the rotation center the cursor is left as it is.
        const TQkGrip grip = mi.Contains(miResizeLayers) && !layer.Locked ? FindLayerGripAt(x, y) : TQkGrip::qkNone;
        if (grip == TQkGrip::qkRotationCenter)
            return;
        if (grip != TQkGrip::qkNone) {
            SetTempCursor(TQkViewLayerDrag::GripCursor(grip));
            return;
        }
        // A layer under the pointer is looked for only when moving is allowed, and a locked one
        // gets no move cursor.
        const int32_t found = mi.Contains(miMoveLayers) ? FindLayerAt(x, y, true) : -1;
        if (found >= 0 && !Layer(found).Locked)
            SetTempCursor(crViewMove);
        else
            RestoreCursor();
    }
}

// ---- Release ----

// Each cursor change, layout pass and notification may destroy the view;
// the caller looks before it goes on.
void TBrelvixView::ReleaseLayerOperations(bool click, int32_t x, int32_t y)
{
    const std::weak_ptr<bool> alive = alive_;
    // Releasing a moved layer restores the cursor first. qklMoved is sent only if the layer really
    // moved, and a false answer ends the release.
    if (layerDrag_.MovedLayer() >= 0) {
        RestoreCursor();
        if (alive.expired() || (layerDrag_.Moved() && !NotifyLayer(qklMoved)))
            return;
        Invalidate();
    } else if (layerDrag_.TurnedLayer() >= 0) {
        // A turn that was only a click sends no qklRotated.
        if (!click && !NotifyLayer(qklRotated))
            return;
        Invalidate();
    }
    // In turning mode a press outside the layer begins a turn, so a plain click there is what
    // selects the layer under the pointer.
    if (mouseInteract_.Contains(miRotateLayers) && click) {
        if (const int32_t found = FindLayerAt(x, y, true); found >= 0) {
            SetCurrentLayer(found);
            if (alive.expired() || !NotifyLayer(qklSelected))
                return;
        }
    }
    // A grip release sends qklResized only after a real drag, then runs a full update.
    if (layerDrag_.Grip() != 0) {
        if (!click && !NotifyLayer(qklResized))
            return;
        Update();
    }
}
