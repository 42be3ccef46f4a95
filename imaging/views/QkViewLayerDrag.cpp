/*
 * Holds the arithmetic behind a layer drag, from its handles' squares to each mouse step. Every
 * step maps both of its screen points through the layer's view geometry, so moves, turns and sizes
 * count image pixels, not view pixels. The press methods record which layer or grip is held.
 * Resize also needs the box from BeginResize, moved by any ScrollBy, and the aspect from the last
 * TakeAspect. Release wipes all of this but keeps the hint.
 */
#include "imaging/views/QkViewLayerDrag.h"

#include <algorithm>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkFloatText.h"
#include "imaging/views/QkViewGeometry.h"
#include "imaging/views/cursors/QkViewCursors.h"
#include "imaging/views/layers/QkLayer.h"
#include "platform/core/Types.h"

namespace {

int32_t TruncToInt(double value) { return static_cast<int32_t>(Trunc(value)); }

TRect GripSquareAround(TPoint centre, int32_t half)
{
    return Rect(centre.X - half, centre.Y - half, centre.X + half, centre.Y + half);
}

// Integer division truncates toward zero, so a middle may sit half a pixel left of or above the
// true one.
TPoint EdgeMiddle(TPoint a, TPoint b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

// Where the turns go round, cut to whole pixels (the centre's grip rounds).
TPoint TurnCentreOnScreen(TQkLayer& layer)
{
    TQkBitmap& bitmap = *layer.Bitmap();
    return {layer.BitmapToScreenX(TruncToInt(layer.PivotX * bitmap.GetWidth())),
            layer.BitmapToScreenY(TruncToInt(layer.PivotY * bitmap.GetHeight()))};
}

} // namespace

// ---- The handles ----

std::array<TRect, 9> TQkViewLayerDrag::GripRects(TQkLayer& layer, int32_t halfSize)
{
    std::array<TPoint, 8> points;
    // The eight points follow TQkGrip's order less one: the four corners, then the left, right,
    // top and bottom middles, taken from the turned corners.
    if (layer.Angle() != 0) {
        const std::array<TPoint, 4>& c = layer.Corners;
        points = {c[0],
                  c[1],
                  c[2],
                  c[3],
                  EdgeMiddle(c[0], c[3]),
                  EdgeMiddle(c[1], c[2]),
                  EdgeMiddle(c[0], c[1]),
                  EdgeMiddle(c[2], c[3])};
    } else {
        const TRect& r = layer.ScreenRect;
        const int32_t midX = (r.Left + r.Right) / 2;
        const int32_t midY = (r.Top + r.Bottom) / 2;
        points = {TPoint{r.Left, r.Top}, TPoint{r.Right, r.Top}, TPoint{r.Right, r.Bottom}, TPoint{r.Left, r.Bottom},
                  TPoint{r.Left, midY},  TPoint{r.Right, midY},  TPoint{midX, r.Top},       TPoint{midX, r.Bottom}};
    }
    std::array<TRect, 9> rects;
    // Only the first eight squares are filled here; the ninth, the rotation centre, is set below.
    for (size_t i = 0; i < points.size(); ++i)
        rects[i] = GripSquareAround(points[i], halfSize);
    TQkBitmap& bitmap = *layer.Bitmap();
    // This rounds while TurnCentreOnScreen truncates: width 10 with PivotX 0.37 gives column 4
    // here but 3 there.
    const TPoint pivot{layer.BitmapToScreenX(static_cast<int32_t>(Round(bitmap.GetWidth() * layer.PivotX))),
                       layer.BitmapToScreenY(static_cast<int32_t>(Round(bitmap.GetHeight() * layer.PivotY)))};
    rects[8] = GripSquareAround(pivot, halfSize);
    return rects;
}

TQkGrip TQkViewLayerDrag::GripAt(TQkLayer& layer, int32_t halfSize, int32_t x, int32_t y, bool withCentre)
{
    const std::array<TRect, 9> rects = GripRects(layer, halfSize);
    // The first hit in grip order wins, so on a small layer whose squares overlap, corners beat
    // sides and sides beat the centre. The edges count as inside, so each square is 2 * halfSize +
    // 1 pixels across.
    for (size_t i = 0; i < rects.size(); ++i) {
        if (i == 8 && !withCentre)
            break;
        const TRect& r = rects[i];
        if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom)
            return static_cast<TQkGrip>(i + 1);
    }
    return TQkGrip::qkNone;
}

TCursor TQkViewLayerDrag::GripCursor(TQkGrip grip)
{
    // The left and right sides take the default, and so does any other value.
    switch (grip) {
    case TQkGrip::qkTopLeft:
    case TQkGrip::qkBottomRight: return crViewGripDiagonalDown;
    case TQkGrip::qkTopSide:
    case TQkGrip::qkBottomSide: return crViewGripVertical;
    case TQkGrip::qkTopRight:
    case TQkGrip::qkBottomLeft: return crViewGripDiagonalUp;
    default: return crViewGripHorizontal;
    }
}

TCursor TQkViewLayerDrag::TurnCursor(TQkLayer& layer, int32_t x, int32_t y)
{
    const TPoint centre = TurnCentreOnScreen(layer);
    // On either line through the centre no quadrant applies.
    if (x == centre.X || y == centre.Y)
        return crDefault;
    if (x < centre.X)
        return y > centre.Y ? crViewRotateLeftBelow : crViewRotateLeftAbove;
    return y > centre.Y ? crViewRotateRightBelow : crViewRotateRightAbove;
}

// ---- The press ----

void TQkViewLayerDrag::BeginTurn(int32_t layer, double angle)
{
    turnedLayer_ = layer;
    angle_ = angle;
}

void TQkViewLayerDrag::BeginResize(TQkGrip grip, const TRect& box)
{
    // Kept as a number so that Resize can remap it through its table.
    grip_ = static_cast<int32_t>(grip);
    box_ = box;
}

void TQkViewLayerDrag::ScrollBy(int32_t dx, int32_t dy)
{
    // A scroll of +dx moves the content dx pixels left on the screen, so the box follows it that
    // way.
    box_ = {box_.Left - dx, box_.Top - dy, box_.Right - dx, box_.Bottom - dy};
}

void TQkViewLayerDrag::Release()
{
    // The hint is moved out and back in, so the reset to defaults does not clear it.
    THint hint = std::move(hint_);
    *this = TQkViewLayerDrag{};
    hint_ = std::move(hint);
}

// ---- The steps ----

void TQkViewLayerDrag::Move(TQkLayer& layer, TPoint from, TPoint to)
{
    const TQkViewGeometry& view = *layer.View;
    // Both ends are mapped before they are subtracted, so zoomed in, a one-pixel step changes Left
    // only when it crosses a column's run; the steps still add up to the mouse's column.
    layer.Left += view.ScreenToBitmapX(to.X) - view.ScreenToBitmapX(from.X);
    layer.Top += view.ScreenToBitmapY(to.Y) - view.ScreenToBitmapY(from.Y);
    moved_ = moved_ || layer.Left != 0 || layer.Top != 0;
    hint_ = {"X=" + std::to_string(layer.Left) + " Y=" + std::to_string(layer.Top), "X=000 Y=000", to.X, to.Y};
}

void TQkViewLayerDrag::PlacePivot(TQkLayer& layer, TPoint at)
{
    TQkBitmap& bitmap = *layer.Bitmap();
    // The max guards against a zero-sized bitmap; the hint then scales the fraction by the layer's
    // shown size, not the bitmap's.
    layer.PivotX = double(layer.ScreenToBitmapX(at.X)) / std::max(bitmap.GetWidth(), 1);
    layer.PivotY = double(layer.ScreenToBitmapY(at.Y)) / std::max(bitmap.GetHeight(), 1);
    hint_ = {"X=" + std::to_string(TruncToInt(layer.GetWidth() * layer.PivotX)) +
                 " Y=" + std::to_string(TruncToInt(layer.GetHeight() * layer.PivotY)),
             "X=000 Y=000", at.X, at.Y};
}

void TQkViewLayerDrag::Turn(TQkLayer& layer, TPoint from, TPoint to, double snap)
{
    const TQkViewGeometry& view = *layer.View;
    // Eight image pixels of movement add two degrees.
    double dx4 = (view.ScreenToBitmapX(to.X) - view.ScreenToBitmapX(from.X)) / 4.0;
    double dy4 = (view.ScreenToBitmapY(to.Y) - view.ScreenToBitmapY(from.Y)) / 4.0;
    const TPoint centre = TurnCentreOnScreen(layer);
    // Right of the centre, vertical movement counts reversed; above it, horizontal movement does.
    // Dragging round the centre in one direction therefore keeps one sign.
    if (centre.X < to.X)
        dy4 = -dy4;
    if (to.Y < centre.Y)
        dx4 = -dx4;
    angle_ += dx4 + dy4;
    // angle_ keeps the unsnapped sum so that small steps build up. With snap 15, 29 shows as 15
    // and -29 as -15, since Trunc goes toward zero.
    layer.SetAngle(snap != 0 ? static_cast<double>(Trunc(angle_ / snap)) * snap : angle_);
    hint_ = {QkFloatToStrPoint(layer.Angle()) + "\u00B0", "0000\u00B0", to.X, to.Y};
}

void TQkViewLayerDrag::TakeAspect(const TQkLayer& layer)
{
    // The max keeps a zero width from dividing by zero.
    aspect_ = double(layer.GetHeight()) / std::max(layer.GetWidth(), 1);
}

bool TQkViewLayerDrag::KeepsAspect(int32_t aspectMode, bool constrain) const
{
    switch (aspectMode) {
    case 1: return constrain;
    case 2: return true;
    case 3: return grip_ >= 1 && grip_ <= 4;
    default: return false;
    }
}

void TQkViewLayerDrag::Resize(TQkLayer& layer, TPoint from, TPoint to, int32_t aspectMode, bool constrain)
{
    const TQkViewGeometry& view = *layer.View;
    const int32_t w0 = layer.GetWidth();
    const int32_t h0 = layer.GetHeight();
    int32_t toX = view.ScreenToBitmapX(to.X);
    int32_t toY = view.ScreenToBitmapY(to.Y);
    const int32_t fromX = view.ScreenToBitmapX(from.X);
    const int32_t fromY = view.ScreenToBitmapY(from.Y);
    const TRect box = box_;
    const bool keep = KeepsAspect(aspectMode, constrain);
    int32_t grip = grip_;
    if (keep) {
        // The other coordinate follows the mouse along the kept aspect, and
        // the grip acts as the corner that moves that way.
        if (grip == 1 || grip == 3 || grip == 6)
            toY = view.ScreenToBitmapY(box.Top + TruncToInt((to.X - box.Left) * aspect_));
        else if (grip == 2)
            toY = view.ScreenToBitmapY(box.Top + TruncToInt(aspect_ * (box.Right - to.X)));
        else if (grip == 4 || grip == 5)
            toY = view.ScreenToBitmapY(box.Bottom + TruncToInt(aspect_ * (box.Left - to.X)));
        else if ((grip == 7 || grip == 8) && aspect_ != 0)
            toX = view.ScreenToBitmapX(box.Left + TruncToInt((to.Y - box.Top) / aspect_));
        // Sides act as corners from here: 5 as 4, 6 and 8 as 3, 7 as 1. 9 stays 9 and returns
        // below. The clamp keeps any stored grip inside the table.
        static constexpr std::array<int32_t, 10> actsAs{0, 1, 2, 3, 4, 4, 3, 1, 3, 9};
        grip = actsAs[static_cast<size_t>(std::clamp(grip, 0, 9))];
    }
    auto widthFromLeft = [&] {
        // The right edge stays put. Left follows only while the width is above 1, so dragging past
        // the right edge stops at one pixel instead of sliding the layer.
        layer.DisplayWidth = std::max(1, layer.Left + w0 - toX);
        if (layer.DisplayWidth > 1)
            layer.Left = toX;
    };
    auto heightFromTop = [&] {
        layer.DisplayHeight = std::max(1, layer.Top + h0 - toY);
        if (layer.DisplayHeight > 1)
            layer.Top = toY;
    };
    // These grow from the box's left or top taken at the press, mapped back to image pixels.
    auto widthFromBox = [&] { layer.DisplayWidth = std::max(1, toX - view.ScreenToBitmapX(box.Left)); };
    auto heightFromBox = [&] { layer.DisplayHeight = std::max(1, toY - view.ScreenToBitmapY(box.Top)); };
    switch (grip) {
    case 1: widthFromLeft(), heightFromTop(); break;
    case 2: layer.DisplayWidth = std::max(1, toX - layer.Left), heightFromTop(); break;
    case 3: widthFromBox(), heightFromBox(); break;
    case 4: widthFromLeft(), heightFromBox(); break;
    case 5:
        // The left side moves by the step's delta rather than by the absolute column.
        layer.DisplayWidth = std::max(1, w0 + fromX - toX);
        if (layer.DisplayWidth > 1)
            layer.Left += toX - fromX;
        break;
    case 6: widthFromBox(); break;
    case 7: heightFromTop(); break;
    case 8: layer.DisplayHeight = std::max(1, h0 + toY - fromY); break;
    // No grip, or the rotation centre, changes nothing and keeps the aspect.
    default: return;
    }
    // Without a kept aspect it is taken again after every step, so turning the constraint on
    // mid-drag keeps the shape as it is now.
    if (!keep)
        TakeAspect(layer);
}

void TQkViewLayerDrag::HintSize(const TQkLayer& layer, TPoint at)
{
    hint_ = {std::to_string(layer.GetWidth()) + " x " + std::to_string(layer.GetHeight()), "0000 x 0000", at.X, at.Y};
}
