// Layers dragged with the mouse: moved, resized by their grips, rotated
// around their centre (whose grip moves it), with the hints that show the
// position, size or angle meanwhile.

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/dialogs/QkHintBox.h"
#include "imaging/core/support/QkFloatText.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/cursors/QkViewCursors.h"
#include "platform/core/Types.h"
#include "platform/gfx/Canvas.h"

namespace {

constexpr TCursor crViewMoveLayer = 1790;
// Rotation cursors by the mouse's quadrant around the centre.
constexpr TCursor crViewRotateLeftBelow = 1811;
constexpr TCursor crViewRotateRightAbove = 1812;
constexpr TCursor crViewRotateRightBelow = 1813;
constexpr TCursor crViewRotateLeftAbove = 1814;

TCursor LayerGripCursor(TQkGrip grip)
{
    switch (grip) {
    case TQkGrip::qkTopLeft:
    case TQkGrip::qkBottomRight: return 1786;
    case TQkGrip::qkTopSide:
    case TQkGrip::qkBottomSide: return 1787;
    case TQkGrip::qkTopRight:
    case TQkGrip::qkBottomLeft: return 1788;
    default: return 1789;
    }
}

int32_t TruncTo(double value) { return static_cast<int32_t>(Trunc(value)); }

} // namespace

void TBrelvixView::SetInteractionHint(const std::string& text, int32_t x, const std::string& sizing, int32_t y)
{
    hint_ = {text, sizing, x, y};
}

void TBrelvixView::DrawInteractionHint()
{
    if (!hint_.Text.empty() && EnableInteractionHints) {
        int32_t x = hint_.X;
        int32_t y = hint_.Y;
        DrawAlphaHintBox(*Canvas(), x, y, hint_.Sizing, hint_.Text);
    }
}

bool TBrelvixView::LayerKeepsAspect(bool constrain) const
{
    switch (LayerResizeAspectMode) {
    case 1: return constrain;
    case 2: return true;
    case 3: return drag_.LayerGrip >= 1 && drag_.LayerGrip <= 4;
    default: return false;
    }
}

void TBrelvixView::SaveLayerUndo(TQkUndoSource source)
{
    if (!drag_.UndoSaved && LayerDragUndo)
        GetProcessor().SaveUndo(source);
    drag_.UndoSaved = true;
}

// ---- Press ----

void TBrelvixView::PressLayerMode(int32_t x, int32_t y)
{
    const TQkMouseInteract mi = mouseInteract_;
    const bool moves = mi.Contains(miMoveLayers);
    const bool rotates = mi.Contains(miRotateLayers);
    if (!moves && !rotates && !mi.Contains(miResizeLayers))
        return;
    drag_.UndoSaved = false;
    const TQkGrip grip = mi.Contains(miResizeLayers) ? FindLayerGripAt(x, y) : TQkGrip::qkNone;
    if (grip != TQkGrip::qkNone && grip != TQkGrip::qkRotationCenter) {
        BakeLayerRotations(-1);
        TQkLayer& layer = Layer(currentLayer_);
        drag_.LayerGrip = static_cast<int32_t>(grip);
        drag_.LayerBox = layer.ScreenRect;
        drag_.LayerCorners = layer.Corners;
        DoLayerNotify(currentLayer_, qklBeginResizing);
        return;
    }
    if (!moves && !rotates)
        return;
    if (rotates && FindLayerGripAt(x, y) == TQkGrip::qkRotationCenter) {
        drag_.PivotLayer = currentLayer_;
    } else if (rotates && !IsPointInLayer(x, y, currentLayer_)) {
        drag_.RotatedLayer = currentLayer_;
        drag_.Angle = Layer(currentLayer_).Angle();
    } else if (const int32_t found = FindLayerAt(x, y, true); found >= 0) {
        SetCurrentLayer(found);
        drag_.MovedLayer = currentLayer_;
        DoLayerNotify(currentLayer_, qklSelected);
        DoLayerNotify(currentLayer_, qklBeginMoving);
        if (!Layer(currentLayer_).Locked)
            SetTempCursor(crViewMoveLayer);
    }
}

// ---- Move ----

void TBrelvixView::MoveLayerOperation(TShiftState shift, int32_t x, int32_t y)
{
    if (drag_.MovedLayer >= 0 && !Layer(drag_.MovedLayer).Locked)
        StepMovedLayer(x, y);
    else if (drag_.PivotLayer >= 0 && !Layer(drag_.PivotLayer).Locked)
        StepPivot(Layer(drag_.PivotLayer), x, y);
    else if (drag_.RotatedLayer >= 0 && !Layer(drag_.RotatedLayer).Locked)
        StepRotatedLayer(shift, x, y);
    else if (drag_.LayerGrip != 0 && !Layer(currentLayer_).Locked)
        StepLayerGrip(shift, x, y);
}

void TBrelvixView::StepMovedLayer(int32_t x, int32_t y)
{
    SaveLayerUndo(qkuLayer);
    if (!DragSurvivesAutoScroll())
        return;
    TQkLayer& layer = Layer(drag_.MovedLayer);
    layer.Left += ScreenToBitmapX(x) - ScreenToBitmapX(drag_.PreviousRaw.X);
    layer.Top += ScreenToBitmapY(y) - ScreenToBitmapY(drag_.PreviousRaw.Y);
    drag_.LayerMoved = drag_.LayerMoved || layer.Left != 0 || layer.Top != 0;
    SetInteractionHint("X=" + std::to_string(layer.Left) + " Y=" + std::to_string(layer.Top), x, "X=000 Y=000", y);
    Update();
    DoLayerNotify(currentLayer_, qklMoving);
}

void TBrelvixView::StepPivot(TQkLayer& layer, int32_t x, int32_t y)
{
    TQkBitmap& bitmap = *layer.Bitmap();
    layer.PivotX = double(layer.ScreenToBitmapX(x)) / std::max(bitmap.GetWidth(), 1);
    layer.PivotY = double(layer.ScreenToBitmapY(y)) / std::max(bitmap.GetHeight(), 1);
    SetInteractionHint("X=" + std::to_string(TruncTo(layer.GetWidth() * layer.PivotX)) +
                           " Y=" + std::to_string(TruncTo(layer.GetHeight() * layer.PivotY)),
                       x, "X=000 Y=000", y);
    Update();
}

void TBrelvixView::StepRotatedLayer(TShiftState shift, int32_t x, int32_t y)
{
    SaveLayerUndo(qkuFullLayer);
    TQkLayer& layer = Layer(drag_.RotatedLayer);
    TQkBitmap& bitmap = *layer.Bitmap();
    double dx4 = (ScreenToBitmapX(x) - ScreenToBitmapX(drag_.PreviousRaw.X)) / 4.0;
    double dy4 = (ScreenToBitmapY(y) - ScreenToBitmapY(drag_.PreviousRaw.Y)) / 4.0;
    const int32_t centreX = layer.BitmapToScreenX(TruncTo(layer.PivotX * bitmap.GetWidth()));
    const int32_t centreY = layer.BitmapToScreenY(TruncTo(layer.PivotY * bitmap.GetHeight()));
    if (centreX < x)
        dy4 = -dy4;
    if (y < centreY)
        dx4 = -dx4;
    drag_.Angle += dx4 + dy4;
    const double step = LayerRotationStep;
    layer.SetAngle((shift & ssShift) != 0 && step != 0 ? static_cast<double>(Trunc(drag_.Angle / step)) * step
                                                       : drag_.Angle);
    SetInteractionHint(QkFloatToStrPoint(layer.Angle()) + "\u00B0", x, "0000\u00B0", y);
    Update();
    DoLayerNotify(currentLayer_, qklRotating);
}

void TBrelvixView::StepLayerGrip(TShiftState shift, int32_t x, int32_t y)
{
    TQkLayer& layer = Layer(currentLayer_);
    if (!drag_.UndoSaved)
        drag_.LayerRatio = double(layer.GetHeight()) / std::max(layer.GetWidth(), 1);
    SaveLayerUndo(qkuLayer);
    if (!DragSurvivesAutoScroll())
        return;
    DragLayerGrip(x, y, Constrain(shift));
    SetInteractionHint(std::to_string(layer.GetWidth()) + " x " + std::to_string(layer.GetHeight()), x, "0000 x 0000",
                       y);
    Update();
    DoLayerNotify(currentLayer_, qklResizing);
}

void TBrelvixView::DragLayerGrip(int32_t x, int32_t y, bool constrain)
{
    TQkLayer& layer = Layer(currentLayer_);
    const int32_t w0 = layer.GetWidth();
    const int32_t h0 = layer.GetHeight();
    int32_t f = ScreenToBitmapX(x);
    int32_t g = ScreenToBitmapY(y);
    const int32_t h = ScreenToBitmapX(drag_.PreviousRaw.X);
    const int32_t l = ScreenToBitmapY(drag_.PreviousRaw.Y);
    const TRect box = drag_.LayerBox;
    const double q = drag_.LayerRatio;
    const bool keep = LayerKeepsAspect(constrain);
    int32_t grip = drag_.LayerGrip;
    if (keep) {
        if (grip == 1 || grip == 3 || grip == 6)
            g = ScreenToBitmapY(box.Top + TruncTo((x - box.Left) * q));
        else if (grip == 2)
            g = ScreenToBitmapY(box.Top + TruncTo(q * (box.Right - x)));
        else if (grip == 4 || grip == 5)
            g = ScreenToBitmapY(box.Bottom + TruncTo(q * (box.Left - x)));
        else if ((grip == 7 || grip == 8) && q != 0)
            f = ScreenToBitmapX(box.Left + TruncTo((y - box.Top) / q));
        static constexpr std::array<int32_t, 10> ActsAs{0, 1, 2, 3, 4, 4, 3, 1, 3, 9};
        grip = ActsAs[static_cast<size_t>(std::clamp(grip, 0, 9))];
    }
    auto widthFromLeft = [&] {
        layer.DisplayWidth = std::max(1, layer.Left + w0 - f);
        if (layer.DisplayWidth > 1)
            layer.Left = f;
    };
    auto heightFromTop = [&] {
        layer.DisplayHeight = std::max(1, layer.Top + h0 - g);
        if (layer.DisplayHeight > 1)
            layer.Top = g;
    };
    auto widthFromBox = [&] { layer.DisplayWidth = std::max(1, f - ScreenToBitmapX(box.Left)); };
    auto heightFromBox = [&] { layer.DisplayHeight = std::max(1, g - ScreenToBitmapY(box.Top)); };
    switch (grip) {
    case 1: widthFromLeft(), heightFromTop(); break;
    case 2: layer.DisplayWidth = std::max(1, f - layer.Left), heightFromTop(); break;
    case 3: widthFromBox(), heightFromBox(); break;
    case 4: widthFromLeft(), heightFromBox(); break;
    case 5:
        layer.DisplayWidth = std::max(1, w0 + h - f);
        if (layer.DisplayWidth > 1)
            layer.Left += f - h;
        break;
    case 6: widthFromBox(); break;
    case 7: heightFromTop(); break;
    case 8: layer.DisplayHeight = std::max(1, h0 + g - l); break;
    default: return;
    }
    if (!keep)
        drag_.LayerRatio = double(layer.GetHeight()) / std::max(layer.GetWidth(), 1);
}

// ---- Hover ----

void TBrelvixView::HoverLayerCursor(int32_t x, int32_t y)
{
    const TQkMouseInteract mi = mouseInteract_;
    TQkLayer& layer = Layer(currentLayer_);
    if (mi.Contains(miRotateLayers)) {
        if (IsPointInLayer(x, y, currentLayer_)) {
            RestoreCursor();
            return;
        }
        TQkBitmap& bitmap = *layer.Bitmap();
        const int32_t cx = layer.BitmapToScreenX(TruncTo(layer.PivotX * bitmap.GetWidth()));
        const int32_t cy = layer.BitmapToScreenY(TruncTo(layer.PivotY * bitmap.GetHeight()));
        if (x == cx || y == cy)
            return;
        if (x < cx)
            SetTempCursor(y > cy ? crViewRotateLeftBelow : crViewRotateLeftAbove);
        else
            SetTempCursor(y > cy ? crViewRotateRightBelow : crViewRotateRightAbove);
    } else if (mi.Contains(miResizeLayers) || mi.Contains(miMoveLayers)) {
        const TQkGrip grip = mi.Contains(miResizeLayers) && !layer.Locked ? FindLayerGripAt(x, y) : TQkGrip::qkNone;
        if (grip == TQkGrip::qkRotationCenter)
            return;
        if (grip != TQkGrip::qkNone) {
            SetTempCursor(LayerGripCursor(grip));
            return;
        }
        const int32_t found = mi.Contains(miMoveLayers) ? FindLayerAt(x, y, true) : -1;
        if (found >= 0 && !Layer(found).Locked)
            SetTempCursor(crViewMoveLayer);
        else
            RestoreCursor();
    }
}

// ---- Release ----

void TBrelvixView::ReleaseLayerOperations(bool click, int32_t x, int32_t y)
{
    if (drag_.MovedLayer >= 0) {
        RestoreCursor();
        if (drag_.LayerMoved)
            DoLayerNotify(currentLayer_, qklMoved);
        Invalidate();
    } else if (drag_.RotatedLayer >= 0) {
        if (!click)
            DoLayerNotify(currentLayer_, qklRotated);
        Invalidate();
    }
    if (mouseInteract_.Contains(miRotateLayers) && click) {
        if (const int32_t found = FindLayerAt(x, y, true); found >= 0) {
            SetCurrentLayer(found);
            DoLayerNotify(currentLayer_, qklSelected);
        }
    }
    if (drag_.LayerGrip != 0) {
        if (!click)
            DoLayerNotify(currentLayer_, qklResized);
        Update();
    }
}
