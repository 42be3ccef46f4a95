// The shapes a selection is built from: rectangles from two corners,
// ellipses from the centre, and the rectangle's grips dragged with or
// without a kept ratio.

#include <cmath>
#include <numbers>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/BrelvixView.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Types.h"

namespace {

// The value is rounded with Round and then cast to int32_t.
int32_t RoundTo(double value) { return static_cast<int32_t>(Round(value)); }

// The first k in 0..limit for which `fits` holds at start + step x k, when
// `fits` turns true once and stays true; start itself when none does.
template <typename Fits>
int32_t StepUntil(int32_t start, int32_t step, Fits fits)
{
    // The search range is bounded by 2^26 steps from start.
    constexpr int32_t Limit = 1 << 26;
    // start is returned when it already fits, and also when even the farthest step does not fit.
    if (fits(start) || !fits(start + step * Limit))
        return start;
    int32_t low = 0;
    int32_t high = Limit;
    // The invariant is that fits fails at low and holds at high, so the loop ends on the first
    // step that fits.
    while (high - low > 1) {
        const int32_t mid = low + (high - low) / 2;
        (fits(start + step * mid) ? high : low) = mid;
    }
    return start + step * high;
}

void Order(int32_t& a, int32_t& b)
{
    if (a > b)
        std::swap(a, b);
}

} // namespace

// The corners are added in the order top-left, top-right, bottom-right, bottom-left, so points 0
// and 2 are opposite corners, as DrawPolygonOutline expects.
void TBrelvixView::AppendRectangle(TRect box)
{
    AddPolygonPoint(box.Left, box.Top);
    AddPolygonPoint(box.Right, box.Top);
    AddPolygonPoint(box.Right, box.Bottom);
    AddPolygonPoint(box.Left, box.Bottom);
}

void TBrelvixView::BuildRectSelection(int32_t x1, int32_t y1, bool shiftInside, bool constrain, bool add, int32_t x2,
                                      int32_t y2)
{
    // A zero-width or zero-height drag leaves the current selection untouched.
    if (x1 == x2 || y1 == y2)
        return;
    // Client-area coordinates are converted to layer bitmap pixels; with any other base the
    // coordinates are used as given.
    if (SelectionBase == qksbClientArea) {
        const TPoint a = ToLayerBitmap(x1, y1, false);
        const TPoint b = ToLayerBitmap(x2, y2, false);
        x1 = a.X, y1 = a.Y, x2 = b.X, y2 = b.Y;
    }
    selection_.SetSelected(true);
    // Adding appends a separator before the new rectangle, except when the list is empty.
    if (add && !selection_.Points().empty()) {
        AddPolygonSeparator();
    } else {
        ClearSelectionPolygon();
    }
    // The mask is emptied only when the selection is replaced.
    if (!add)
        selection_.Mask().Empty();
    TQkBitmap& image = *GetImageBitmap();
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    const double ratio = SelectionShapeRatio;
    // A constrained drag with ratio -1 makes a square of the signed width; for example, x1 10, x2
    // 30 and y1 5 give y2 25.
    if (constrain && ratio == -1) {
        y2 = x2 + y1 - x1;
    } else if (ratio > 0) {
        // A positive ratio is height over width. For example, ratio 0.5, x1 = y1 = 0 and x2 400
        // give y2 200; with height 100, x2 becomes 198, and y2 is clamped below.
        y2 = RoundTo(ratio * (x2 - x1)) + y1;
        if (y2 >= height)
            x2 = RoundTo((height - y1 - 1 + x1 * ratio) / ratio);
        else if (y2 < 0)
            x2 = RoundTo((x1 * ratio - y1) / ratio);
    }
    // Instead of clipping, the rectangle is moved whole into the image. For example, x1 -5 and x2
    // 20 shift by 5 to 0 and 25.
    if (shiftInside) {
        const int32_t below = std::min({x1, x2, 0});
        x1 -= below, x2 -= below;
        const int32_t above = std::min({y1, y2, 0});
        y1 -= above, y2 -= above;
        // For example, with width 100 and x2 110, right is 11 and both x values move left by 11.
        const int32_t right = std::max({x1, x2, width - 1}) - (width - 1);
        x1 -= right, x2 -= right;
        const int32_t bottom = std::max({y1, y2, height - 1}) - (height - 1);
        y1 -= bottom, y2 -= bottom;
    }
    Order(x1, x2);
    Order(y1, y2);
    // Left and top are clamped to the last pixel and right and bottom to the image size; max with
    // 0 keeps the clamp bounds ordered for an empty image.
    AppendRectangle(Rect(std::clamp(x1, 0, std::max(width - 1, 0)), std::clamp(y1, 0, std::max(height - 1, 0)),
                         std::clamp(x2, 0, width), std::clamp(y2, 0, height)));
    ShowSelectionPolygon(true);
}

void TBrelvixView::SelectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool add)
{
    // A navigator's picture stays as it is: only its frame is drawn anew,
    // once, when the rectangle is whole. A repaint would lay it out again.
    if (navigatorFlag_)
        BeginPaintLock();
    BuildRectSelection(x1, y1, false, false, add, x2, y2);
    ApplyDragResult(add);
    if (navigatorFlag_) {
        EndPaintLockNoRefresh();
        Invalidate();
        return;
    }
    // Outside navigator mode the whole view is repainted unless painting is locked.
    BackBufferDirty = true;
    if (PaintLock() == 0)
        Repaint();
}

void TBrelvixView::SetSelectionShapeRatio(double ratio)
{
    // An unchanged ratio returns early and leaves the options alone.
    if (ratio == SelectionShapeRatio)
        return;
    SelectionShapeRatio = ratio;
    TQkSelectionOptions options = SelectionOptions;
    // Ratio 0 means a fixed size, which cannot be resized by grips; any other ratio makes the
    // selection sizeable.
    if (ratio == 0)
        options.Exclude(qksoSizeable);
    else
        options.Include(qksoSizeable);
    SetSelectionOptions(options);
}

void TBrelvixView::DragRectSelection(int32_t x, int32_t y, TShiftState shift)
{
    if (!DragSurvivesAutoScroll())
        return;
    const bool add = Adds(shift);
    // While adding, the sub-polygon built by the previous move event is removed, so each move
    // replaces it instead of stacking another.
    if (add && GetSelectionPolygonCount() != drag_.CountAtPress)
        RemoveLastSubPolygon();
    // Ratio 0 builds a fixed-size rectangle around the mouse rather than one spanning from the
    // press.
    if (SelectionShapeRatio == 0)
        BuildFixedRectSelection(x, y, Constrain(shift), add);
    else
        BuildRectSelection(drag_.PressClamped.X, drag_.PressClamped.Y, !SelectionOptions.Contains(qksoSizeable),
                           Constrain(shift), add, x, y);
    FireSelectionChanging();
}

// Centred on the image pixel under the mouse, exactly the fixed size in
// image pixels at any zoom. Built in the layer's pixels: reduced, no view
// pixel need show the pixel where it ends.
void TBrelvixView::BuildFixedRectSelection(int32_t x, int32_t y, bool constrain, bool add)
{
    const TQkLayer& layer = CurrentLayer();
    const int32_t column = ScreenToBitmapX(x), row = ScreenToBitmapY(y);
    // Halves use integer division; for example, a fixed width of 7 gives 3 columns on each side of
    // the centre.
    const int32_t hx = SelectionFixedWidth / 2, hy = SelectionFixedHeight / 2;
    const TPoint first{layer.ImageToBitmapX(column - hx), layer.ImageToBitmapY(row - hy)};
    const TPoint last{layer.ImageToBitmapX(column + hx), layer.ImageToBitmapY(row + hy)};
    // The press point is moved to the new first corner on screen.
    drag_.PressClamped = LayerBitmapToScreen(first);
    const TQkSelectionBase base = SelectionBase;
    // Forcing the bitmap base makes BuildRectSelection skip the client conversion; the scope guard
    // restores the old base on every exit.
    SelectionBase = qksbBitmap;
    const TScopeExit restore([&] { SelectionBase = base; });
    BuildRectSelection(first.X, first.Y, !SelectionOptions.Contains(qksoSizeable), constrain, add, last.X, last.Y);
}

// The radii in image pixels of a circle dragged from `centre` to `mouse`,
// kept round or at the shape's ratio as asked.
TPoint TBrelvixView::CircleRadii(TPoint centre, TPoint mouse, bool constrain) const
{
    // The distances are in screen pixels; the return divides them by the zoom percentage, so at
    // zoom 200 a 40-pixel drag gives radius 20.
    const int32_t dx = std::abs(centre.X - mouse.X);
    const int32_t dy = std::abs(centre.Y - mouse.Y);
    int32_t rx = dx;
    int32_t ry = dy;
    if (constrain && SelectionShapeRatio == -1) {
        rx = ry = std::max(dx, dy);
    } else if (SelectionShapeRatio > 0) {
        // With a positive ratio, the larger distance sets rx and ry follows as rx times the ratio.
        rx = std::max(dx, dy);
        ry = RoundTo(rx * SelectionShapeRatio);
    }
    return {static_cast<int32_t>(Trunc(rx * 100.0 / ZoomX())), static_cast<int32_t>(Trunc(ry * 100.0 / ZoomY()))};
}

void TBrelvixView::DragCircleSelection(int32_t x, int32_t y, TShiftState shift)
{
    if (!DragSurvivesAutoScroll())
        return;
    const bool fixed = SelectionShapeRatio == 0;
    // A fixed circle is centred on the mouse; otherwise it is centred on the press point.
    const TPoint centre = fixed ? TPoint{x, y} : drag_.PressClamped;
    if (Adds(shift)) {
        if (GetSelectionPolygonCount() != drag_.CountAtPress)
            RemoveLastSubPolygon();
        BeginSubPolygon();
    } else {
        ClearSelectionPolygon();
    }
    // A fixed circle is exactly its size in image pixels at any zoom.
    const TPoint radii = fixed ? TPoint{SelectionFixedWidth / 2, SelectionFixedHeight / 2}
                               : CircleRadii(centre, {x, y}, Constrain(shift));
    const auto radiusX = static_cast<double>(radii.X);
    const auto radiusY = static_cast<double>(radii.Y);
    // At least 50 points are used, otherwise about the circumference of the smaller radius; radius
    // 20 gives 125 points.
    const auto count =
        std::max<int32_t>(50, static_cast<int32_t>(Trunc(std::min(radiusX, radiusY) * 2 * std::numbers::pi)));
    // The radii are added around the centre in layer bitmap pixels, and each point is clamped into
    // the image.
    const TPoint c = ToLayerBitmap(centre.X, centre.Y, false);
    for (int32_t k = 0; k < count; ++k) {
        const double angle = 2 * std::numbers::pi * k / count;
        int32_t px = RoundTo(c.X + std::cos(angle) * radiusX);
        int32_t py = RoundTo(c.Y + std::sin(angle) * radiusY);
        ClampToImage(px, py);
        AddPolygonPoint(px, py);
    }
    // Passing this as the sender redraws the outline without advancing the dash phase.
    DrawSelections(this, true);
    FireSelectionChanging();
}

// Derives the free coordinate of a ratio-keeping drag from the held one,
// against the box saved at the press; side grips then act as corners.
bool TBrelvixView::KeepRatioStep(int32_t& grip, int32_t& x, int32_t& y)
{
    const TRect& box = drag_.BoundsAtPress;
    const int32_t x1 = box.Left, y1 = box.Top, x2 = box.Right, y2 = box.Bottom;
    // A box of height zero would divide by zero, so the step fails and the caller leaves the grip
    // unchanged.
    if (y2 - y1 + 1 == 0)
        return false;
    // r is width over height: the inverse of a positive shape ratio, or else the press box's own
    // aspect.
    const double r = SelectionShapeRatio > 0 ? 1 / SelectionShapeRatio : double(x2 - x1 + 1) / (y2 - y1 + 1);
    TQkBitmap& image = *GetImageBitmap();
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    // solve steps the held coordinate until the coordinate derived from it fits the image.
    auto solve = [](int32_t start, int32_t step, auto derive, auto fits) {
        return StepUntil(start, step, [&](int32_t v) { return fits(derive(v)); });
    };
    // The top-left grip keeps the corner at x2, y2 fixed; x moves right until the derived top is
    // no longer negative.
    const auto topLeftY = [&](int32_t v) { return RoundTo(y2 + 1 + (v - x2 - 1) / r); };
    const auto topRightY = [&](int32_t v) { return RoundTo(y2 - (v - x1 + 1) / r); };
    const auto bottomLeftY = [&](int32_t v) { return RoundTo(y1 + 1 + (x2 - v + 1) / r); };
    const auto topSideX = [&](int32_t v) { return RoundTo(x2 + 1 - (y2 - v + 1) * r); };
    const auto bottomSideX = [&](int32_t v) { return RoundTo(x1 - 1 + (v - y1 + 1) * r); };
    const auto notNegative = [](int32_t v) { return v >= 0; };
    switch (grip) {
    case 1:
    case 5:
        x = solve(x, 1, topLeftY, notNegative);
        y = topLeftY(x);
        break;
    case 2:
        x = solve(x, -1, topRightY, notNegative);
        y = topRightY(x);
        break;
    case 3:
    // The bottom-right corner derives y straight from x, with no search.
    case 6: y = RoundTo(y1 + (x - x1 + 1) / r - 1); break;
    case 4:
        // The bottom-left corner moves x right until the derived bottom is at most the image
        // height.
        x = solve(x, 1, bottomLeftY, [&](int32_t v) { return v <= height; });
        y = bottomLeftY(x);
        break;
    case 7:
        y = solve(y, 1, topSideX, notNegative);
        x = topSideX(y);
        break;
    case 8:
        y = solve(y, -1, bottomSideX, [&](int32_t v) { return v <= width; });
        x = bottomSideX(y);
        break;
    default: break;
    }
    // After deriving, side grips act as corners: 5 and 7 act as top-left (1), 6 and 8 as
    // bottom-right (3).
    static constexpr std::array<int32_t, 9> ActsAs{0, 1, 2, 3, 4, 1, 3, 1, 3};
    if (grip >= 0 && grip <= 8)
        grip = ActsAs[static_cast<size_t>(grip)];
    return true;
}

// Only the first overflowing edge in this order is corrected. ratio is width over height, so c is
// height over width; for example, x1 = y1 = 0, height 100, c 0.5 and y2 120 give x2 198.
void TBrelvixView::FitRatioRectInImage(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, double ratio)
{
    TQkBitmap& image = *GetImageBitmap();
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    const double c = 1 / ratio;
    if (y2 >= height)
        x2 = RoundTo(x1 + (height - y1 - 1) / c);
    else if (y1 < 0)
        x1 = RoundTo(x2 - y2 / c);
    else if (x2 >= width)
        y2 = RoundTo(c * (width - x1 - 1) + y1);
    else if (x1 < 0)
        y1 = RoundTo(y2 - c * x2);
}

int32_t TBrelvixView::DragSelectionGrip(int32_t grip, int32_t x, bool keepRatio, int32_t y)
{
    // Only rectangles have grips; otherwise the grip comes back unchanged and nothing is rebuilt.
    if (!SelectionIsRectangle())
        return grip;
    const TPoint p = ToLayerBitmap(x, y, false);
    x = p.X;
    y = p.Y;
    if (keepRatio && !KeepRatioStep(grip, x, y))
        return grip;
    // Right and bottom grips move one past the pixel under the mouse, matching how those edges are
    // stored.
    if (grip == 2 || grip == 3 || grip == 6)
        ++x;
    if (grip == 3 || grip == 4 || grip == 8)
        ++y;
    TRect b = selection_.Bounds();
    if (grip == 2 || grip == 3 || grip == 6)
        b.Right = x == b.Left ? x + 1 : x;
    if (grip == 1 || grip == 4 || grip == 5)
        b.Left = x == b.Right ? x - 1 : x;
    if (grip == 1 || grip == 2 || grip == 7)
        b.Top = y == b.Bottom ? y - 1 : y;
    if (grip == 3 || grip == 4 || grip == 8)
        b.Bottom = y == b.Top ? y + 1 : y;
    // A grip dragged across the opposite edge becomes its mirror; for example, top-right (2)
    // becomes top-left (1). The caller keeps dragging the returned grip.
    static constexpr std::array<int32_t, 9> MirrorX{0, 2, 1, 4, 3, 6, 5, 7, 8};
    static constexpr std::array<int32_t, 9> MirrorY{0, 4, 3, 2, 1, 5, 6, 8, 7};
    if (grip >= 1 && grip <= 8) {
        if (b.Right < b.Left)
            grip = MirrorX[static_cast<size_t>(grip)];
        if (b.Bottom < b.Top)
            grip = MirrorY[static_cast<size_t>(grip)];
    }
    // The polygon is rebuilt from scratch as the ordered, fitted and clamped box.
    ClearSelectionPolygon();
    Order(b.Left, b.Right);
    Order(b.Top, b.Bottom);
    if (keepRatio) {
        const TRect& box = drag_.BoundsAtPress;
        const double r = SelectionShapeRatio > 0 ? 1 / SelectionShapeRatio
                                                 : double(box.Right - box.Left + 1) / (box.Bottom - box.Top + 1);
        FitRatioRectInImage(b.Left, b.Top, b.Right, b.Bottom, r);
    }
    ClampToImage(b.Left, b.Top);
    ClampToImage(b.Right, b.Bottom);
    Order(b.Left, b.Right);
    Order(b.Top, b.Bottom);
    AppendRectangle(b);
    ShowSelectionPolygon(true);
    return grip;
}
