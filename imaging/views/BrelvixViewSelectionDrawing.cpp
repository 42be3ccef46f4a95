// The selection drawn over the view: the marching outline (dashes walked a
// pixel at a time, or the mask's own outline), the grips of a rectangle and
// its grid, and the timer that animates the dashes.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkCanvas.h"
#include "imaging/views/BrelvixView.h"
#include "platform/core/Clock.h"
#include "platform/core/Types.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/LineDDA.h"
#include "platform/gfx/Pen.h"
#include "platform/ui/ExtCtrls.h"

namespace {

// The outline animation's slowest period; a slow mask outline stretches it
// so that drawing takes at most a fifth of it.
constexpr uint32_t SelectionTimerMs = 210;
// Dash counters 0..3 draw the first colour, 4..6 the second.
constexpr int32_t DashFirstLength = 4;
// The counter wraps to 0 after reaching this value, so one dash period spans seven pixels.
constexpr int32_t DashPeriodEnd = 6;

} // namespace

// The timer is passed as the sender, which is the only way DrawSelections advances the dash phase.
void TBrelvixView::SelectionTimerTick() { DrawSelections(selectionTimer_.get(), true); }

// The platform's canvases are not shared between threads, so none is ever
// locked and `honourCanvasLock` has nothing to wait for.
void TBrelvixView::DrawSelections(TObject* sender, [[maybe_unused]] bool honourCanvasLock)
{
    // This early return also skips UpdateSelectionTimer, so the timer keeps whatever state it had.
    if (!HasParentWindow() || !HandleAllocated() || !DrawSelectionOnBuffer)
        return;
    const TDrawingPass pass(*this);
    // It stays false while the outline is hidden, so the call at the end then disables any
    // existing timer.
    bool animated = false;
    if (outline_.Visible) {
        animated = outline_.Animated;
        // The dashes march only when no shape is being drawn, no grip is held and MoveState is
        // nonzero.
        const bool still = !ShapeBeingDrawn() && drag_.Grip == 0 && drag_.MoveState != 0;
        if (sender != nullptr && sender == selectionTimer_.get() && still) {
            // Phase cycles through 0..9 and seeds the polygon's dash counter on each draw, so each
            // tick shifts the dashes by one pixel.
            outline_.Phase = (outline_.Phase + 1) % 10;
            // This counter is never wrapped here and is handed to the mask's own outline drawing.
            ++outlinePhase_;
        }
        TCanvas& canvas = *Canvas();
        const TRect clip = canvas.ClipRect();
        // With an empty clip rectangle or an active paint lock nothing is drawn, but the timer is
        // still updated below.
        const bool drawable = clip.Right > clip.Left && clip.Bottom > clip.Top && PaintLock() == 0;
        if (drawable && !drag_.AutoScrolling) {
            // Grips and their grid are drawn in this state; in the opposite drag states
            // DrawPolygonOutline draws the grid instead.
            if (outline_.Sizeable && SelectionIsRectangle() && !drag_.RectDrag && drag_.MoveState != 0)
                DrawSelectionGrips(canvas);
            // A non-empty mask wins over the point list unless the selection is being changed.
            if (!selection_.Mask().IsEmpty() && !SelectionBeingChanged())
                DrawMaskOutline(canvas);
            else
                DrawPolygonOutline(canvas);
        }
    }
    UpdateSelectionTimer(animated);
}

void TBrelvixView::UpdateSelectionTimer(bool animated)
{
    // Without an owner or a parent window the timer is neither created nor toggled.
    if (!Owner() && !HasParentWindow())
        return;
    const bool wanted = animated && selection_.Selected();
    // The timer is created lazily on the first animated draw and afterwards only enabled or
    // disabled.
    if (!selectionTimer_) {
        if (!wanted)
            return;
        selectionTimer_ = std::make_unique<TTimer>(nullptr);
        selectionTimer_->SetInterval(SelectionTimerMs);
        // The callback captures this; the timer is owned through the view's unique_ptr and is
        // destroyed with it.
        selectionTimer_->OnTimer = [this](TObject*) { SelectionTimerTick(); };
    }
    selectionTimer_->SetEnabled(wanted);
}

void TBrelvixView::DrawSelectionGrips(TCanvas& canvas)
{
    // Shape 0 draws squares and shape 1 draws circles; any other shape skips both the grips and
    // the grid.
    if (SelectionGripShape > 1)
        return;
    TQkCanvas grips(canvas, true, true);
    grips.Brush().SetStyle(SelectionGripFillStyle);
    grips.Brush().SetColor(SelectionGripFillColor);
    grips.Pen().SetColor(SelectionGripOutlineColor);
    const int32_t size = SelectionGripHalfSize;
    auto drawGrip = [&](TPoint at) {
        if (SelectionGripShape == 0)
            grips.Rectangle(at.X - size, at.Y - size, at.X + size, at.Y + size);
        else
            grips.Ellipse(at.X - size, at.Y - size, at.X + size, at.Y + size);
    };
    // The extent starts inverted, so the first point sets all four edges.
    TRect extent = Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (const TPoint& p : selection_.Points()) {
        const TPoint s = LayerBitmapToScreen(p);
        drawGrip(s);
        extent = Rect(std::min(extent.Left, s.X), std::min(extent.Top, s.Y), std::max(extent.Right, s.X),
                      std::max(extent.Bottom, s.Y));
    }
    if (SelectionGripsAtSides) {
        // For example, an extent from 10 to 50 puts the side grip at 30.
        const int32_t midX = (extent.Left + extent.Right) / 2;
        const int32_t midY = (extent.Top + extent.Bottom) / 2;
        for (const TPoint& side : {TPoint{extent.Left, midY}, TPoint{extent.Right, midY}, TPoint{midX, extent.Top},
                                   TPoint{midX, extent.Bottom}})
            drawGrip(side);
    }
    DrawSelectionGrid(canvas, extent.Left, extent.Top, extent.Right, extent.Bottom);
}

void TBrelvixView::DrawSelectionGrid(TCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t cells = SelectionGridCells;
    if (cells < 2)
        return;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // The pen is fully reset because the canvas may still hold a pen from earlier drawing.
    canvas.Pen()->SetColor(0xA0A0A0);
    canvas.Pen()->SetMode(pmCopy);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetWidth(1);
    for (int32_t i = 1; i < cells; ++i) {
        // For example, y1 0, y2 90 and 3 cells give lines at 30 and 60, truncated toward zero.
        const auto y = static_cast<int32_t>(y1 + Trunc(double(i) * (y2 - y1) / cells));
        canvas.MoveTo(x1, y);
        canvas.LineTo(x2, y);
        const auto x = static_cast<int32_t>(x1 + Trunc(double(i) * (x2 - x1) / cells));
        canvas.MoveTo(x, y1);
        canvas.LineTo(x, y2);
    }
}

// Entry i of Columns or Rows is the bitmap coordinate shown at screen column or row corner plus i.
TQkMaskSampling TBrelvixView::SelectionSampling(const TRect& bounds, TPoint& corner)
{
    const TQkLayer& layer = CurrentLayer();
    const TRect shown = layer.ShownDrawRect(bounds);
    corner = {shown.Left, shown.Top};
    TQkMaskSampling sampling;
    for (int32_t x = shown.Left; x < shown.Right; ++x)
        sampling.Columns.push_back(layer.ScreenToBitmapX(x));
    for (int32_t y = shown.Top; y < shown.Bottom; ++y)
        sampling.Rows.push_back(layer.ScreenToBitmapY(y));
    return sampling;
}

// A slow outline slows the animation down with it: the period becomes
// five times the drawing time, never below the standard period.
void TBrelvixView::DrawMaskOutline(TCanvas& canvas)
{
    // While the delay count is positive the mask outline is skipped entirely.
    if (selectionDelayCount_ > 0)
        return;
    const uint32_t start = GetTickCount();
    TPoint corner;
    const TQkMaskSampling sampling = SelectionSampling(Rect(0, 0, ClientWidth(), ClientHeight()), corner);
    selection_.Mask().DrawOutline(canvas, corner, nullptr, outline_.Color1, outline_.Color2, sampling, outlinePhase_);
    const uint32_t elapsed = GetTickCount() - start;
    if (selectionTimer_ && (Owner() || HasParentWindow()))
        selectionTimer_->SetInterval(std::max<uint32_t>(SelectionTimerMs, elapsed * 100 / 20));
}

void TBrelvixView::DrawDashedLine(TCanvas& canvas, TPoint from, TPoint to)
{
    LineDDA(from.X, from.Y, to.X, to.Y, [&](int32_t x, int32_t y) {
        // The counter lives in the view, so the dash pattern carries on across corners from one
        // segment to the next.
        int32_t& counter = outline_.DashCounter;
        canvas.SetPixel(x, y, counter < DashFirstLength ? outline_.Color1 : outline_.Color2);
        counter = counter >= DashPeriodEnd ? 0 : counter + 1;
    });
}

void TBrelvixView::DrawPolygonOutline(TCanvas& canvas)
{
    // The counter is reseeded even when there are no points, so every draw starts at the current
    // phase.
    outline_.DashCounter = outline_.Phase;
    if (selection_.Points().empty())
        return;
    auto vertexDrawn = [&](int32_t index, TPoint at) {
        if (OnDrawPolygon)
            OnDrawPolygon(this, 0, index, &canvas, at.X, at.Y);
    };
    if (SelectionIsRectangle()) {
        const TPoint a = LayerBitmapToScreen(selection_.Points()[0]);
        TPoint c = LayerBitmapToScreen(selection_.Points()[2]);
        // The opposite corner moves in by one so the outline sits on the last covered pixel;
        // BuildRectSelection lets the right and bottom edges reach the image size.
        c = {c.X - 1, c.Y - 1};
        selectionScreenRect_ = Rect(a.X, a.Y, c.X, c.Y);
        const std::array<TPoint, 4> corners{a, TPoint{c.X, a.Y}, c, TPoint{a.X, c.Y}};
        for (size_t i = 0; i < corners.size(); ++i) {
            const size_t next = (i + 1) % corners.size();
            DrawDashedLine(canvas, corners[i], corners[next]);
            // The grid follows the closing edge only while rect-dragging or while MoveState is 0.
            if (next == 0 && (drag_.RectDrag || drag_.MoveState == 0))
                DrawSelectionGrid(canvas, a.X, a.Y, c.X, c.Y);
            // OnDrawPolygon receives the index of the vertex that ends each edge, so the rectangle
            // reports 1, 2, 3 and then 0.
            vertexDrawn(static_cast<int32_t>(next), corners[next]);
        }
        return;
    }
    // first is the index of the current sub-polygon's first vertex; separator points split the
    // list into sub-polygons.
    size_t first = 0;
    for (size_t i = 1; i <= selection_.Points().size(); ++i) {
        const bool ends = i == selection_.Points().size() || IsMaskPolygonSeparator(selection_.Points()[i]);
        if (!ends) {
            DrawDashedLine(canvas, LayerBitmapToScreen(selection_.Points()[i - 1]),
                           LayerBitmapToScreen(selection_.Points()[i]));
            vertexDrawn(static_cast<int32_t>(i - 1), LayerBitmapToScreen(selection_.Points()[i]));
            continue;
        }
        // A polygon still being drawn leaves its last sub-polygon open.
        const bool stillDrawn = i == selection_.Points().size() && drag_.PolygonInProgress;
        // A closing edge needs at least two vertices in the sub-polygon.
        if (i - 1 > first && !stillDrawn)
            DrawDashedLine(canvas, LayerBitmapToScreen(selection_.Points()[i - 1]),
                           LayerBitmapToScreen(selection_.Points()[first]));
        // This step skips the separator. With points A, B, C, S, D, E, C is closed to A at i = 3,
        // first becomes 4, and the loop resumes at i = 5 to draw D to E.
        first = i + 1;
        ++i;
    }
}
