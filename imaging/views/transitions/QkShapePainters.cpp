// The painters that reveal the new image through the numbered shapes:
// shapes growing from or shrinking to the centre, rings growing both ways,
// grids of growing shapes and shapes at random grid places.

#include <algorithm>

#include "imaging/core/support/QkRandom.h"
#include "imaging/views/shapes/QkShapeRegions.h"
#include "imaging/views/transitions/QkTransitionFamilies.h"
#include "platform/core/Types.h"

namespace {

// Not a numbered shape: an almost elliptic rounded rectangle, a diamond or
// an ellipse, depending on the painter.
constexpr uint8_t RoundShape = 255;
// Rows 209 and 210 use this shape, and for them PaintCenterShapeWipe paints the previous image
// over the whole frame before revealing the new one through the region.
constexpr uint8_t CrossShape = 10;

// Multiplies in long double and rounds to nearest, so PW 41 at scale 1.6 gives 65.6, rounded to
// 66.
int32_t Scaled(int32_t value, float scale)
{
    return static_cast<int32_t>(Round(value * static_cast<long double>(scale)));
}

// Found by RowOfEffect from the effect number; Inverse selects ShrinkingHole over GrowingShape,
// and a Scale of exactly 1.0 takes the unscaled path.
struct TCenterShapeRow {
    int32_t Effect;
    uint8_t Shape;
    bool Inverse;
    float Scale;
};

constexpr TCenterShapeRow CenterShapeRows[] = {
    {117, RoundShape, false, 1.0f}, {118, RoundShape, true, 1.0f}, {201, 15, false, 1.3f}, {202, 15, true, 1.3f},
    {203, 0, false, 1.6f},          {204, 0, true, 1.6f},          {205, 1, false, 1.3f},  {206, 1, true, 1.3f},
    {207, 8, false, 1.0f},          {208, 8, true, 1.0f},          {209, 10, false, 3.6f}, {210, 10, true, 3.5f},
};

struct TShapeRow {
    int32_t Effect;
    uint8_t Shape;
    float Scale;
};

constexpr TShapeRow InAndOutRows[] = {
    {183, RoundShape, 1.0f}, {211, 15, 1.6f}, {212, 0, 2.4f}, {213, 1, 1.6f}, {214, 8, 1.1f},
};

constexpr TShapeRow ExpandingRows[] = {
    {115, RoundShape, 3.0f}, {196, 15, 3.0f}, {197, 0, 4.0f}, {198, 1, 4.0f}, {199, 8, 4.0f}, {200, 6, 6.0f},
};

// Cells sets each shape's half-size from the smaller frame side, and Scale sets the grid step as a
// fraction of that half-size.
struct TRandomShapeRow {
    int32_t Effect;
    uint8_t Shape;
    int32_t Cells;
    float Scale;
};

constexpr TRandomShapeRow RandomShapeRows[] = {
    {192, 15, 12, 0.6f},
    {193, 0, 14, 0.4f},
    {194, 1, 14, 0.4f},
    {195, 8, 18, 0.5f},
};

// The shape growing from the centre.
TRegion GrowingShape(const TTransitionFrame& f, const TCenterShapeRow& row)
{
    // The box reaches PW and PH each way from the centre; the round form's corner ellipses are 9/5
    // of PW and PH against a box of 2PW by 2PH, which leaves it almost an ellipse.
    const int32_t cx = f.CX(), cy = f.CY();
    if (row.Scale == 1.0f) {
        const TRect box{cx - f.PW, cy - f.PH, cx + f.PW, cy + f.PH};
        if (row.Shape == RoundShape)
            return TRegion::RoundRect(box.Left, box.Top, box.Right, box.Bottom, f.PW * 9 / 5, f.PH * 9 / 5);
        return CreateShapeRegionInRect(row.Shape, box);
    }
    const int32_t gx = Scaled(f.PW, row.Scale), gy = Scaled(f.PH, row.Scale);
    return CreateShapeRegionInRect(row.Shape, {cx - gx, cy - gy, cx + gx, cy + gy});
}

// The frame less a shape shrinking from at least twice the frame to nothing.
TRegion ShrinkingHole(const TTransitionFrame& f, const TCenterShapeRow& row)
{
    const int32_t cx = f.CX(), cy = f.CY();
    int32_t gx = 0, gy = 0;
    if (row.Scale != 1.0f) {
        gx = Scaled(f.W - f.PW, row.Scale) / 2;
        gy = Scaled(f.H - f.PH, row.Scale) / 2;
    }
    // The width is 4cx - 2PW + 2gx around centre cx, so the hole keeps centre cx with half-width
    // 2cx - PW + gx, where gx is 0 at Scale 1.0; the vertical extent works the same way.
    const TRect box{f.PW - cx - gx, f.PH - cy - gy, 3 * cx - f.PW + gx, 3 * cy - f.PH + gy};
    const TRegion hole = row.Shape == RoundShape
        ? TRegion::RoundRect(box.Left, box.Top, box.Right, box.Bottom, (f.W - f.PW) * 9 / 5, (f.H - f.PH) * 9 / 5)
        : CreateShapeRegionInRect(row.Shape, box);
    TRegion region;
    // XOR keeps the frame pixels outside the hole, plus any part of the hole lying beyond the
    // frame.
    region.Combine(TRegion(TRect{0, 0, f.W, f.H}), hole, RGN_XOR);
    return region;
}

} // namespace

void PaintCenterShapeWipe(const TTransitionFrame& frame, int32_t effect)
{
    const TCenterShapeRow& row = RowOfEffect(CenterShapeRows, effect);
    const TRegion region = row.Inverse ? ShrinkingHole(frame, row) : GrowingShape(frame, row);
    if (row.Shape == CrossShape)
        CopyWhole(frame, frame.Prev);
    RevealThrough(frame, region);
}

void PaintShapeInAndOut(const TTransitionFrame& frame, int32_t effect)
{
    const TShapeRow& row = RowOfEffect(InAndOutRows, effect);
    // a and b are half of PW and PH; the outer shape starts a and b outside the frame edges
    // (scaled by Scale for numbered shapes) and the inner one a and b inside them, and XOR leaves
    // the band between the two.
    const int32_t a = frame.PW / 2, b = frame.PH / 2, cx = frame.CX(), cy = frame.CY();
    TRegion outer, inner;
    if (row.Shape == RoundShape) {
        outer = TRegion::Polygon({{-a, cy}, {cx, -b}, {2 * cx + a, cy}, {cx, 2 * cy + b}}, WINDING);
        inner = TRegion::Polygon({{a, cy}, {cx, b}, {2 * cx - a, cy}, {cx, 2 * cy - b}}, WINDING);
    } else {
        const int32_t gx = Scaled(a, row.Scale), gy = Scaled(b, row.Scale);
        outer = CreateShapeRegionInRect(row.Shape, {-gx, -gy, 2 * cx + gx, 2 * cy + gy});
        inner = CreateShapeRegionInRect(row.Shape, {a, b, 2 * cx - a, 2 * cy - b});
    }
    TRegion ring;
    ring.Combine(outer, inner, RGN_XOR);
    RevealThrough(frame, ring);
}

void PaintExpandingShapes(const TTransitionFrame& frame, int32_t effect)
{
    const TShapeRow& row = RowOfEffect(ExpandingRows, effect);
    // The + 1 keeps the cell at least 1 on frames smaller than 10 pixels; a 640 by 480 frame gives
    // a cell of 49.
    const int32_t cell = std::min(frame.W, frame.H) / 10 + 1;
    const int32_t r = MulDiv(Scaled(cell, row.Scale), frame.Progress, 200);
    TShapeReveal shapes(frame);
    ForEachGridCentre(cell, cell, frame.W, frame.H, [&](int32_t x, int32_t y) {
        const TRect box{x - r, y - r, x + r, y + r};
        shapes.Add(row.Shape == RoundShape ? TRegion::Ellipse(box.Left, box.Top, box.Right, box.Bottom)
                                           : CreateShapeRegionInRect(row.Shape, box));
    });
    shapes.Finish();
}

void PaintRandomShapes(const TTransitionFrame& frame, int32_t effect)
{
    const TRandomShapeRow& row = RowOfEffect(RandomShapeRows, effect);
    // Explosions turn by half a turn from one progress value to the next.
    const uint8_t shape = effect == 195 ? static_cast<uint8_t>(row.Shape + frame.Progress % 2) : row.Shape;
    // With a 480-pixel smaller side and 12 cells, a is 41 and the step Trunc(41 * 0.6) is 24.
    const int32_t a = std::min(frame.W, frame.H) / row.Cells + 1;
    // On small frames the scaled step would be 0 and the grid never advance.
    const int32_t step = std::max<int32_t>(static_cast<int32_t>(Trunc(a * static_cast<long double>(row.Scale))), 1);
    TShapeReveal shapes(frame);
    {
        const TImageSeededRandom fixedSequence(frame.Next);
        ForEachGridCentre(step, step, frame.W, frame.H, [&](int32_t x, int32_t y) {
            // Each centre is kept with a chance that grows with Progress, drawn while
            // fixedSequence exists; that scope ends before Finish runs.
            if (Random(100) < frame.Progress)
                shapes.Add(CreateShapeRegionInRect(shape, {x - a, y - a, x + a, y + a}));
        });
    }
    shapes.Finish();
}
