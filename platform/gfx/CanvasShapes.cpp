/*
 * Rasterises lines, polygons, boxes, arcs and area fills for TCanvas. Each drawing method maps its
 * logical coordinates to device pixels and builds row spans from the shape helpers, limited to the
 * visible rows. It then hands those spans to PaintSpans or PaintPatternSpans with a pen colour,
 * brush pattern or fixed value and a binary raster operation. Thin pens walk line pixels one at a
 * time so that dash styles can switch between pen and background. Wide pens paint the ring between
 * an outer and an inner shape, and solid rectangle fills go straight to the surface. The drawing
 * entry points end by marking the target modified unless they return early.
 */
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/CanvasState.h"
#include "platform/gfx/Shapes.h"
#include "platform/gfx/WidePen.h"

#include <pixman.h>

#include <cmath>
#include <numbers>

namespace {

// pixman fills whole rows of 8, 16 and 32-bit pixels faster than a row at a
// time; the rows lie bottom-up, so the rectangle's last row comes first in
// memory.
void FillRectRaw(const TRasterSurface& surface, const TRect& rect, uint32_t raw)
{
    // An empty or inverted rectangle draws nothing, so pixman is never asked for a zero or
    // negative size.
    if (rect.Left >= rect.Right || rect.Top >= rect.Bottom)
        return;
    // The rectangle's last row is its lowest address, so pixman starts here at y 0 and counts
    // rect.Height() rows upward in memory.
    uint8_t* lowest = surface.Row(rect.Bottom - 1);
    const bool pixmanDepth = surface.Bpp == 8 || surface.Bpp == 16 || surface.Bpp == 32;
    // pixman takes a 32-bit word pointer and a stride in words, so the row address and stride must
    // both be multiples of 4. If these checks fail or pixman_fill returns false, the code falls
    // through to the row loop.
    if (pixmanDepth && reinterpret_cast<uintptr_t>(lowest) % 4 == 0 && surface.Stride % 4 == 0 &&
        pixman_fill(reinterpret_cast<uint32_t*>(lowest), surface.Stride / 4, surface.Bpp, rect.Left, 0, rect.Width(),
                    rect.Height(), raw))
        return;
    // Fallback for other depths, unaligned rows or a refused fill: one copy-mode span per row.
    for (int32_t y = rect.Top; y < rect.Bottom; ++y)
        FillSpanRaw(surface.Row(y), rect.Left, rect.Right, surface.Bpp, raw, R2_COPYPEN);
}

// A solid rectangle needs no spans: each visible piece of it is filled whole.
void FillVisibleRect(const std::vector<TRect>& visible, const TRasterSurface& surface, const TRect& deviceRect,
                     uint32_t raw)
{
    // Pieces that miss deviceRect intersect to an empty rectangle, which FillRectRaw skips.
    for (const TRect& clip : visible)
        FillRectRaw(surface, IntersectRect(clip, deviceRect), raw);
}

enum TBoxKind { bkRectangle, bkEllipse, bkRoundRect };
enum TArcKind { akArc, akPie, akChord };

// On/off run lengths of the one-pixel styled pens, starting with "on". Never destroyed: pictures
// drawn on workers (metafiles) use them while the process ends.
const std::vector<int>& StyleRuns(TPenStyle style)
{
    // The solid list is empty, and StrokeLine treats an empty list as "always on".
    static const auto& solid = *new const std::vector<int>;
    static const auto& dash = *new const std::vector<int>{18, 6};
    static const auto& dot = *new const std::vector<int>{3, 3};
    static const auto& dashDot = *new const std::vector<int>{9, 6, 3, 6};
    static const auto& dashDotDot = *new const std::vector<int>{9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    default: return solid;
    }
}

// Even-indexed runs are "on". The step is reduced modulo the pattern's period, and the runs are
// walked until it falls inside one. For the dash pattern {18, 6}, step 20 gives pos 20, which is
// past 18, leaving 2 inside the 6-pixel run at index 1, so the pixel is off.
bool StyleIsOn(const std::vector<int>& runs, int64_t step)
{
    int period = 0;
    for (int r : runs)
        period += r;
    int pos = static_cast<int>(step % period);
    for (size_t i = 0; i < runs.size(); ++i) {
        if (pos < runs[i])
            return i % 2 == 0;
        pos -= runs[i];
    }
    return true;
}

// Extends the last span when the pixel is the next one to its right on the same row, so
// consecutive pixels of a row become one span with an exclusive X1. For example, (5,3) then (6,3)
// gives a single span with X0 5 and X1 7.
void AddPoint(std::vector<TSpan>& spans, TPoint p)
{
    if (!spans.empty() && spans.back().Y == p.Y && spans.back().X1 == p.X)
        ++spans.back().X1;
    else
        spans.push_back({p.Y, p.X, p.X + 1});
}

// Pens wider than this draw as this wide.
constexpr int32_t MaxPenWidth = 4096;

// Limits shape builders to the rows the visible box covers.
TRowWindow RowsOf(const TRect& box) { return {box.Top, box.Bottom}; }

void Normalize(int32_t& a, int32_t& b)
{
    if (a > b)
        std::swap(a, b);
}

// Only the rounded-rectangle builder uses width and height, which are the corner sizes. Any kind
// other than ellipse or rounded rectangle draws a plain rectangle.
TRowShape MakeBox(int kind, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height,
                  TRowWindow window)
{
    switch (kind) {
    case bkEllipse: return EllipseShape(left, top, right, bottom, window);
    case bkRoundRect: return RoundRectShape(left, top, right, bottom, width, height, window);
    default: return RectShape(left, top, right, bottom, window);
    }
}

} // namespace

// Uses the pen's colour and its mode translated to a binary raster operation.
void TCanvas::PaintPenSpans(const std::vector<TSpan>& spans)
{
    PaintSpans(spans, RawOf(FPen.Color()), PenModeToRop2(FPen.Mode()));
}

// LinePoints returns only the pixels inside the visible box, and in `first` the position of the
// first kept pixel along the line. Adding it to styleStep keeps the dash phase as if the clipped
// pixels had been drawn.
void TCanvas::StrokeLine(TPoint from, TPoint to, int64_t& styleStep)
{
    const TRect box = VisibleBox();
    int64_t first = 0;
    const std::vector<TPoint> points = LinePoints(from.X, from.Y, to.X, to.Y, &box, &first);
    const std::vector<int>& runs = StyleRuns(FPen.Style());
    std::vector<TSpan> on, off;
    int64_t step = styleStep + first;
    for (const TPoint& p : points) {
        // Every pixel is on for a solid pen, and for any other style StyleIsOn decides.
        if (runs.empty() || StyleIsOn(runs, step))
            AddPoint(on, p);
        else
            AddPoint(off, p);
        ++step;
    }
    // The step advances by the full segment length, clipped or not, so the pattern of the next
    // segment continues where this one ended.
    styleStep += LineLength(from.X, from.Y, to.X, to.Y);
    PaintPenSpans(on);
    // Gaps in the dash take the background colour only in opaque background mode. They still use
    // the pen's raster operation.
    if (!off.empty() && FBackMode == OPAQUE)
        PaintSpans(off, RawOf(FBackColor), PenModeToRop2(FPen.Mode()));
}

// Takes device points. A single point draws nothing with a thin pen, because no segment is formed.
void TCanvas::StrokePolyline(const std::vector<TPoint>& devicePoints, bool closed)
{
    if (FPen.Style() == psClear || devicePoints.empty())
        return;
    std::vector<TPoint> points = devicePoints;
    // Closing repeats the first point so the last segment returns to the start.
    if (closed)
        points.push_back(devicePoints.front());
    if (FPen.Width() <= 1) {
        // One shared step for all segments, so dashes run continuously around corners.
        int64_t styleStep = 0;
        for (size_t i = 0; i + 1 < points.size(); ++i)
            StrokeLine(points[i], points[i + 1], styleStep);
        return;
    }
    // A wide pen covers each pixel once, round at the ends and joints.
    PaintPenSpans(WidePenSpans(points, std::min(FPen.Width(), MaxPenWidth), VisibleBox()));
}

// The position is kept in logical coordinates and mapped to the device only when drawn.
void TCanvas::MoveTo(int32_t x, int32_t y) { FPenPos = {x, y}; }

// Draws from the current position to the new point and then makes that point current.
void TCanvas::LineTo(int32_t x, int32_t y)
{
    StrokePolyline({ToDevice(FPenPos.X, FPenPos.Y), ToDevice(x, y)}, false);
    FPenPos = {x, y};
    FTarget->SetModified(true);
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    std::vector<TPoint> device;
    for (const TPoint& p : points)
        device.push_back(ToDevice(p.X, p.Y));
    StrokePolyline(device, false);
    FTarget->SetModified(true);
}

// Treated as a single ring of PolyPolygon.
void TCanvas::Polygon(const std::vector<TPoint>& points) { PolyPolygon({points}); }

// Empty rings are dropped before mapping. If none remain, nothing is drawn and the target is not
// marked modified.
void TCanvas::PolyPolygon(const std::vector<std::vector<TPoint>>& rings)
{
    std::vector<std::vector<TPoint>> device;
    for (const std::vector<TPoint>& ring : rings) {
        if (ring.empty())
            continue;
        std::vector<TPoint>& mapped = device.emplace_back();
        for (const TPoint& p : ring)
            mapped.push_back(ToDevice(p.X, p.Y));
    }
    if (device.empty())
        return;
    // All rings are filled together, so the fill mode decides whether overlaps between rings
    // become holes. The fill uses the brush pattern with the pen's raster operation and comes
    // before the outlines, so the outlines lie on top.
    PaintPatternSpans(PolyPolygonSpans(device, FPolyFillMode, RowsOf(VisibleBox())), MakeBrushPattern(),
                      PenModeToRop2(FPen.Mode()));
    // Each ring is then stroked closed with the current pen.
    for (const std::vector<TPoint>& ring : device)
        StrokePolyline(ring, true);
    FTarget->SetModified(true);
}

// Shared by Rectangle, RoundRect and Ellipse; `kind` is a TBoxKind, and width and height are the
// rounded corner sizes.
void TCanvas::DrawBoxShape(int32_t left, int32_t top, int32_t right, int32_t bottom, int kind, int32_t width,
                           int32_t height)
{
    // Swapped corners are accepted: for example, left 20 and right 10 become 10 and 20.
    Normalize(left, right);
    Normalize(top, bottom);
    // Only the translation of the logical origin is applied, so the box keeps its size in pixels.
    const TPoint o = ToDevice(0, 0);
    left += o.X, right += o.X, top += o.Y, bottom += o.Y;
    const int rop2 = PenModeToRop2(FPen.Mode());
    const TBrushPattern brush = MakeBrushPattern();
    const TRowWindow rows = RowsOf(VisibleBox());
    // With no pen, the brush alone fills a shape built with the right and bottom edges pulled in
    // by one.
    if (FPen.Style() == psClear) {
        PaintPatternSpans(ShapeSpans(MakeBox(kind, left, top, right - 1, bottom - 1, width, height, rows)), brush,
                          rop2);
    } else if (FPen.Width() <= 1) {
        const TRowShape shape = MakeBox(kind, left, top, right, bottom, width, height, rows);
        PaintPatternSpans(InteriorSpans(shape), brush, rop2);
        // A styled (dashed or dotted) rectangle of at least 2 by 2 pixels is stroked as a closed
        // polyline through its outermost pixels, so the dash pattern runs around it. Other thin
        // outlines come from the shape's outline spans.
        if (kind == bkRectangle && !StyleRuns(FPen.Style()).empty() && right - left > 1 && bottom - top > 1)
            StrokePolyline({{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}}, true);
        else
            PaintPenSpans(OutlineSpans(shape));
    } else {
        const int32_t pw = std::min(FPen.Width(), MaxPenWidth);
        TRect outer{left, top, right, bottom};
        // The pen is centred on the box edge: pw / 2 pixels go outside on the left and top, and
        // (pw - 1) / 2 on the right and bottom. With pw 5 and a box from 10 to 20, the outer box
        // runs from 8 to 22. psInsideFrame keeps the whole pen inside the given box instead.
        if (FPen.Style() != psInsideFrame)
            outer = {left - pw / 2, top - pw / 2, right + (pw - 1) / 2, bottom + (pw - 1) / 2};
        // The inner shape is pw smaller on every side, and its corner sizes shrink by 2 * pw to
        // match.
        const TRect inner = InflateRect(outer, -pw, -pw);
        const TRowShape outerShape =
            MakeBox(kind, outer.Left, outer.Top, outer.Right, outer.Bottom, width, height, rows);
        const TRowShape innerShape =
            MakeBox(kind, inner.Left, inner.Top, inner.Right, inner.Bottom, width - 2 * pw, height - 2 * pw, rows);
        // The brush fills only inside the inner shape. The pen paints the ring between the two
        // shapes, so no pixel is painted twice.
        PaintPatternSpans(ShapeSpans(innerShape), brush, rop2);
        PaintPenSpans(RingSpans(outerShape, innerShape));
    }
    FTarget->SetModified(true);
}

void TCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    DrawBoxShape(left, top, right, bottom, bkRectangle, 0, 0);
}

void TCanvas::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height)
{
    DrawBoxShape(left, top, right, bottom, bkRoundRect, width, height);
}

void TCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    DrawBoxShape(left, top, right, bottom, bkEllipse, 0, 0);
}

// Applies only the viewport offset to the rectangle.
void TCanvas::FillRect(const TRect& rect)
{
    const TRect d = OffsetRect(rect, FViewport.X, FViewport.Y);
    const TBrushPattern pattern = MakeBrushPattern();
    // FClipRects must be current before FillVisibleRect reads it.
    EnsureClipRects();
    // A solid, non-clear brush over a non-empty rectangle is written directly as its single raw
    // cell. Every other case goes through pattern spans in copy mode.
    if (pattern.Solid && !pattern.Clear && d.Left < d.Right && d.Top < d.Bottom)
        FillVisibleRect(FClipRects, Surface(), d, pattern.Cells[0]);
    else
        PaintPatternSpans(ShapeSpans(RectShape(d.Left, d.Top, d.Right, d.Bottom, RowsOf(VisibleBox()))), pattern,
                          R2_COPYPEN);
    FTarget->SetModified(true);
}

// Like FillRect, but the colour is given and there is no brush pattern.
void TCanvas::FillSolidRect(const TRect& rect, TColor color)
{
    const TRect d = OffsetRect(rect, FViewport.X, FViewport.Y);
    EnsureClipRects();
    if (d.Left < d.Right && d.Top < d.Bottom)
        FillVisibleRect(FClipRects, Surface(), d, RawOf(color));
    else
        PaintSpans(ShapeSpans(RectShape(d.Left, d.Top, d.Right, d.Bottom, RowsOf(VisibleBox()))), RawOf(color),
                   R2_COPYPEN);
    FTarget->SetModified(true);
}

// The outline is painted with the brush pattern, not the pen.
void TCanvas::FrameRect(const TRect& rect)
{
    const TRect d = OffsetRect(rect, FViewport.X, FViewport.Y);
    if (IsRectEmpty(d))
        return;
    PaintPatternSpans(OutlineSpans(RectShape(d.Left, d.Top, d.Right, d.Bottom, RowsOf(VisibleBox()))),
                      MakeBrushPattern(), R2_COPYPEN);
    FTarget->SetModified(true);
}

// The region is in coordinates before the viewport offset, so the visible box is moved into that
// space and intersected with it there. Each resulting rectangle is then split into one span per
// row and shifted back to device coordinates.
void TCanvas::FillRgn(const TRegion& region)
{
    TRegion visible(OffsetRect(VisibleBox(), -FViewport.X, -FViewport.Y));
    visible.Combine(visible, region, RGN_AND);
    std::vector<TSpan> spans;
    for (const TRect& r : visible.Rects())
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            spans.push_back({y + FViewport.Y, r.Left + FViewport.X, r.Right + FViewport.X});
    PaintPatternSpans(spans, MakeBrushPattern(), R2_COPYPEN);
    FTarget->SetModified(true);
}

// Paints every other outline pixel, chosen by even x + y so the dots form a checkerboard fixed to
// device pixels. Because the pixels are XORed, drawing the same rectangle twice restores them.
void TCanvas::DrawFocusRect(const TRect& rect)
{
    const TRect d = OffsetRect(rect, FViewport.X, FViewport.Y);
    if (IsRectEmpty(d))
        return;
    const TRasterSurface s = Surface();
    // At 8 bits or less the XOR value flips every index bit, and above that it flips by white's
    // raw value.
    const uint32_t invert = s.Bpp <= 8 ? RawMask(s.Bpp) : RgbToRaw(clWhite, s.Bpp, nullptr);
    std::vector<TSpan> dots;
    const TRect box = VisibleBox();
    for (const TSpan& span : OutlineSpans(RectShape(d.Left, d.Top, d.Right, d.Bottom, RowsOf(box))))
        for (int32_t x = std::max(span.X0, box.Left); x < std::min(span.X1, box.Right); ++x)
            if (((x + span.Y) & 1) == 0)
                dots.push_back({span.Y, x, x + 1});
    PaintSpans(dots, invert, R2_XORPEN);
    FTarget->SetModified(true);
}

// R2_NOT ignores the colour value and inverts each destination pixel.
void TCanvas::InvertRect(const TRect& rect)
{
    const TRect d = OffsetRect(rect, FViewport.X, FViewport.Y);
    PaintSpans(ShapeSpans(RectShape(d.Left, d.Top, d.Right, d.Bottom, RowsOf(VisibleBox()))), 0, R2_NOT);
    FTarget->SetModified(true);
}

// A negative width or height is accepted: the corners are normalised after adding them.
void TCanvas::PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop)
{
    int32_t left = x, right = x + width, top = y, bottom = y + height;
    Normalize(left, right);
    Normalize(top, bottom);
    const TPoint o = ToDevice(0, 0);
    const std::vector<TSpan> spans =
        ShapeSpans(RectShape(left + o.X, top + o.Y, right + o.X, bottom + o.Y, RowsOf(VisibleBox())));
    // Bits 16 to 23 of the raster operation hold its three-operand code byte. The cases below
    // handle the codes this method paints with a fixed colour, inversion, nothing, or the brush
    // under a named binary operation.
    const auto code = static_cast<uint8_t>(rop >> 16);
    switch (code) {
    case 0x00: PaintSpans(spans, RawOf(clBlack), R2_COPYPEN); break;
    case 0xFF: PaintSpans(spans, RawOf(clWhite), R2_COPYPEN); break;
    case 0x55: PaintSpans(spans, 0, R2_NOT); break;
    case 0xAA: break;
    case 0xF0: PaintPatternSpans(spans, MakeBrushPattern(), R2_COPYPEN); break;
    case 0x5A: PaintPatternSpans(spans, MakeBrushPattern(), R2_XORPEN); break;
    case 0x0F: PaintPatternSpans(spans, MakeBrushPattern(), R2_NOTCOPYPEN); break;
    case 0xA0: PaintPatternSpans(spans, MakeBrushPattern(), R2_MASKPEN); break;
    case 0xFA: PaintPatternSpans(spans, MakeBrushPattern(), R2_MERGEPEN); break;
    default: {
        // Any other operation of pattern and destination: its truth table
        // read with the source taken as 0.
        int table = 0;
        // Bit p * 4 + d of the code gives the result for pattern bit p, source 0 and destination
        // bit d, and it moves to bit p * 2 + d of a four-entry table. For code 0x50, only the p 1,
        // d 0 bit is set, so the table is 4 and the binary operation passed is 5.
        for (int p = 0; p < 2; ++p)
            for (int d = 0; d < 2; ++d)
                if (code >> (p * 4 + d) & 1)
                    table |= 1 << (p * 2 + d);
        PaintPatternSpans(spans, MakeBrushPattern(), table + 1);
        break;
    }
    }
    FTarget->SetModified(true);
}

// With `vertical` set, the colour changes from top to bottom and each row is uniform. Otherwise it
// changes from left to right.
void TCanvas::GradientFill(const TRect& rect, TColor first, TColor second, bool vertical)
{
    const TRect d = OffsetRect(rect, FViewport.X, FViewport.Y);
    if (IsRectEmpty(d))
        return;
    // n is the gradient length in pixels, counted in 64 bits so the difference of two 32-bit edges
    // cannot overflow.
    const TColor a = ColorToPixelRGB(first), b = ColorToPixelRGB(second);
    const int64_t n = vertical ? int64_t{d.Bottom} - d.Top : int64_t{d.Right} - d.Left;
    // Colours only for the visible columns (rows) of the gradient.
    const TRect box = VisibleBox();
    // [from, to) is the part of the gradient within the visible box, as offsets from the
    // rectangle's start. If it is empty, nothing is drawn and the target is not marked modified.
    const int64_t from = std::max<int64_t>(0, vertical ? int64_t{box.Top} - d.Top : int64_t{box.Left} - d.Left);
    const int64_t to = std::min<int64_t>(n, vertical ? int64_t{box.Bottom} - d.Top : int64_t{box.Right} - d.Left);
    if (from >= to)
        return;
    std::vector<uint32_t> raws(static_cast<size_t>(to - from));
    for (int64_t i = from; i < to; ++i) {
        // Each channel goes from start toward end by i / n with truncation, so the last pixel
        // stops short of the end colour. From 0 to 255 with n 4, the values are 0, 63, 127 and
        // 191.
        auto channel = [&](uint8_t start, uint8_t end) {
            return static_cast<uint8_t>(start + (static_cast<int64_t>(end) - start) * i / n);
        };
        raws[static_cast<size_t>(i - from)] =
            RawOf(RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
                      channel(GetBValue(a), GetBValue(b))));
    }
    const TRasterSurface s = Surface();
    // Rows are limited to the surface, and ForEachVisible passes only the visible pieces of each
    // row.
    for (int32_t y = std::max(d.Top, 0); y < std::min(d.Bottom, s.Height); ++y) {
        uint8_t* row = s.Row(y);
        ForEachVisible(y, d.Left, d.Right, [&](int32_t x0, int32_t x1) {
            if (vertical) {
                FillSpanRaw(row, x0, x1, s.Bpp, raws[static_cast<size_t>(int64_t{y} - d.Top - from)], R2_COPYPEN);
                return;
            }
            for (int32_t x = x0; x < x1; ++x)
                WriteRaw(row, x, s.Bpp, raws[static_cast<size_t>(int64_t{x} - d.Left - from)]);
        });
    }
    FTarget->SetModified(true);
}

// ---- Arcs, pies and chords --------------------------------------------------

namespace {

// An ellipse inscribed in a box, given as its centre, its radii, a start angle and a
// counter-clockwise sweep in radians. Left, Top, Right and Bottom are the pixel bounds that
// PointAt clamps to.
struct TArcGeometry {
    double Cx, Cy, Ra, Rb;
    double Start, Sweep;

    // The angle of a pixel centre, counter-clockwise from the positive x
    // axis, in the ellipse's normalised coordinates.
    double AngleOf(double px, double py) const { return std::atan2(-(py - Cy) / Rb, (px - Cx) / Ra); }
    // The angle counts as in the sweep when its counter-clockwise distance from Start, reduced to
    // [0, 2π), is at most Sweep. For example, with Start π/2 and Sweep π, angle 0 is 3π/2 past the
    // start and so lies outside.
    bool InSweep(double angle) const
    {
        const double twoPi = 2 * std::numbers::pi;
        double offset = std::fmod(angle - Start, twoPi);
        if (offset < 0)
            offset += twoPi;
        return offset <= Sweep + 1e-12;
    }
    bool PixelInSweep(int32_t x, int32_t y) const { return InSweep(AngleOf(x + 0.5, y + 0.5)); }
    // The pixel holding the point of the ellipse at the angle, kept inside
    // the bounding box.
    TPoint PointAt(double angle) const
    {
        // The y term is subtracted because device y grows downward while angles run
        // counter-clockwise.
        const double x = std::floor(Cx + Ra * std::cos(angle)), y = std::floor(Cy - Rb * std::sin(angle));
        return {static_cast<int32_t>(std::clamp(x, Left, Right - 1)),
                static_cast<int32_t>(std::clamp(y, Top, Bottom - 1))};
    }
    TPoint CentrePixel() const { return {static_cast<int32_t>(std::floor(Cx)), static_cast<int32_t>(std::floor(Cy))}; }
    // True for a sweep that covers the full circle, within rounding.
    bool Whole() const { return Sweep >= 2 * std::numbers::pi - 1e-12; }
    double Left, Top, Right, Bottom;
};

// The side of the chord between the arc's exact ends that holds the arc's
// middle. Rounded to pixels, the ends and the middle of a shallow arc can
// put the middle on the chord or beyond it, which filled the whole ellipse
// or its larger part.
struct TChordSide {
    // The line starts at (X0, Y0) with direction (Dx, Dy) toward the arc's exact end. MiddleSide
    // is the sign-bearing side value of the arc's midpoint.
    double X0, Y0, Dx, Dy, MiddleSide;

    explicit TChordSide(const TArcGeometry& g)
        : X0(g.Cx + g.Ra * std::cos(g.Start)), Y0(g.Cy - g.Rb * std::sin(g.Start)),
          Dx(g.Cx + g.Ra * std::cos(g.Start + g.Sweep) - X0), Dy(g.Cy - g.Rb * std::sin(g.Start + g.Sweep) - Y0),
          MiddleSide(Side(g.Cx + g.Ra * std::cos(g.Start + g.Sweep / 2), g.Cy - g.Rb * std::sin(g.Start + g.Sweep / 2)))
    {}
    // This is the cross product of the chord direction with the vector from the chord's start, so
    // its sign tells which side of the line the point lies on.
    double Side(double x, double y) const { return Dx * (y - Y0) - Dy * (x - X0); }
    // Of the pixel's centre.
    bool Holds(int32_t x, int32_t y) const { return Side(x + 0.5, y + 0.5) * MiddleSide >= 0; }
};

// The bounds are widened to at least one pixel, and the radii to at least half a pixel, so a
// degenerate box still gives a usable clamp range and a non-zero divisor.
TArcGeometry MakeArc(int32_t left, int32_t top, int32_t right, int32_t bottom, TPoint p3, TPoint p4)
{
    TArcGeometry g{};
    g.Left = left, g.Top = top, g.Right = std::max(right, left + 1), g.Bottom = std::max(bottom, top + 1);
    g.Cx = (static_cast<double>(left) + right) / 2;
    g.Cy = (static_cast<double>(top) + bottom) / 2;
    g.Ra = std::max(0.5, (static_cast<double>(right) - left) / 2);
    g.Rb = std::max(0.5, (static_cast<double>(bottom) - top) / 2);
    // The rays run from the centre through the centres of the given pixels.
    g.Start = g.AngleOf(p3.X + 0.5, p3.Y + 0.5);
    const double end = g.AngleOf(p4.X + 0.5, p4.Y + 0.5);
    const double twoPi = 2 * std::numbers::pi;
    // The sweep runs counter-clockwise from start to end. For a start ray to the right of the
    // centre (0) and an end ray straight above it (π/2), the sweep is π/2. Rays that coincide give
    // a whole ellipse rather than an empty arc.
    g.Sweep = std::fmod(end - g.Start + twoPi, twoPi);
    if (g.Sweep < 1e-12)
        g.Sweep = twoPi;
    return g;
}

// The pixels of the spans inside `box` for which `keep(x, y)` holds.
template <typename Keep>
std::vector<TSpan> FilterPixels(const std::vector<TSpan>& spans, const TRect& box, Keep keep)
{
    // Spans are split into single pixels limited to the box, then re-merged by AddPoint into runs
    // of kept pixels.
    std::vector<TSpan> out;
    for (const TSpan& s : spans)
        for (int32_t x = std::max(s.X0, box.Left); x < std::min(s.X1, box.Right); ++x)
            if (keep(x, s.Y))
                AddPoint(out, {x, s.Y});
    return out;
}

} // namespace

// Shared by Arc, Pie and Chord; `kind` is a TArcKind. The ellipse box is normalised and offset
// like DrawBoxShape, and (x3, y3) and (x4, y4) are points on the start and end rays.
void TCanvas::DrawArcShape(int kind, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x3, int32_t y3,
                           int32_t x4, int32_t y4)
{
    Normalize(left, right);
    Normalize(top, bottom);
    const TPoint o = ToDevice(0, 0);
    left += o.X, right += o.X, top += o.Y, bottom += o.Y;
    const bool clearPen = FPen.Style() == psClear;
    // As for boxes, a missing pen pulls the right and bottom edges in by one before filling.
    const int32_t shrink = clearPen ? 1 : 0;
    const TArcGeometry g =
        MakeArc(left, top, right - shrink, bottom - shrink, {x3 + o.X, y3 + o.Y}, {x4 + o.X, y4 + o.Y});
    // These are the pixels at the arc's two ends, plus the centre pixel, used for the pie's radii
    // and the chord's line.
    const TPoint first = g.PointAt(g.Start), last = g.PointAt(g.Start + g.Sweep);
    const TPoint centre = g.CentrePixel();

    const TRect box = VisibleBox();
    const TRowWindow rows = RowsOf(box);
    const TRowShape shape = EllipseShape(left, top, right - shrink, bottom - shrink, rows);
    // A pie keeps the fill pixels whose angle lies in the sweep. A chord keeps those on the arc's
    // side of the line between the ends. A full sweep keeps everything.
    if (kind != akArc) {
        const TChordSide chord(g);
        auto inside = [&](int32_t x, int32_t y) {
            return g.Whole() || (kind == akPie ? g.PixelInSweep(x, y) : chord.Holds(x, y));
        };
        PaintPatternSpans(FilterPixels(clearPen ? ShapeSpans(shape) : InteriorSpans(shape), box, inside),
                          MakeBrushPattern(), PenModeToRop2(FPen.Mode()));
    }
    // The outline is built for the whole ellipse, thin or as a wide ring placed like
    // DrawBoxShape's, then trimmed to the pixels within the sweep.
    if (!clearPen) {
        std::vector<TSpan> outline;
        if (FPen.Width() <= 1) {
            outline = OutlineSpans(shape);
        } else {
            const int32_t pw = std::min(FPen.Width(), MaxPenWidth);
            const TRect outer = FPen.Style() == psInsideFrame
                ? TRect{left, top, right, bottom}
                : TRect{left - pw / 2, top - pw / 2, right + (pw - 1) / 2, bottom + (pw - 1) / 2};
            outline =
                RingSpans(EllipseShape(outer.Left, outer.Top, outer.Right, outer.Bottom, rows),
                          EllipseShape(outer.Left + pw, outer.Top + pw, outer.Right - pw, outer.Bottom - pw, rows));
        }
        PaintPenSpans(FilterPixels(outline, box, [&](int32_t x, int32_t y) { return g.PixelInSweep(x, y); }));
        // The straight edges go through StrokePolyline, so they follow the pen's width and style.
        // The pie's edges run from the end to the centre and back to the start.
        if (kind == akPie)
            StrokePolyline({last, centre, first}, false);
        else if (kind == akChord)
            StrokePolyline({last, first}, false);
    }
    FTarget->SetModified(true);
}

void TCanvas::Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x3, int32_t y3, int32_t x4,
                  int32_t y4)
{
    DrawArcShape(akArc, left, top, right, bottom, x3, y3, x4, y4);
}

void TCanvas::Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x3, int32_t y3, int32_t x4,
                  int32_t y4)
{
    DrawArcShape(akPie, left, top, right, bottom, x3, y3, x4, y4);
}

void TCanvas::Chord(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x3, int32_t y3, int32_t x4,
                    int32_t y4)
{
    DrawArcShape(akChord, left, top, right, bottom, x3, y3, x4, y4);
}
