#include "imaging/core/render/QkCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/render/QkGeometry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"
#include "platform/gfx/CairoScratch.h"

namespace {

constexpr int32_t SmoothingAntiAlias = 5;
constexpr int32_t SmoothingHighSpeed = 2;

int64_t Area(const TRect& rect) { return IsRectEmpty(rect) ? 0 : int64_t{rect.Width()} * rect.Height(); }

// Calls `segment` with the ends of each straight segment of a flat path, a
// lone point for each start, the closing side of each closed part.
template <typename Segment>
void ForEachSegment(const cairo_path_t& path, Segment segment)
{
    const cairo_path_data_t* start = nullptr;
    const cairo_path_data_t* current = nullptr;
    for (int32_t i = 0; i < path.num_data; i += path.data[i].header.length) {
        switch (path.data[i].header.type) {
        case CAIRO_PATH_MOVE_TO:
            start = current = &path.data[i + 1];
            segment(current->point, current->point);
            break;
        case CAIRO_PATH_LINE_TO:
            if (current)
                segment(current->point, path.data[i + 1].point);
            current = &path.data[i + 1];
            break;
        case CAIRO_PATH_CLOSE_PATH:
            if (current && start)
                segment(current->point, start->point);
            current = start;
            break;
        default: break;
        }
    }
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }
double Degrees(double radians) { return radians * 180 / std::numbers::pi; }

// Adds the arc of the ellipse in the box from `start` over `sweep` degrees
// (clockwise on screen for positive sweeps), joined to the current point.
// A box without width or height adds nothing.
void AddEllipseArc(cairo_t* cr, double x, double y, double width, double height, double start, double sweep)
{
    if (width == 0 || height == 0)
        return;
    cairo_save(cr);
    cairo_translate(cr, x + width / 2, y + height / 2);
    cairo_scale(cr, width / 2, height / 2);
    if (sweep >= 0)
        cairo_arc(cr, 0, 0, 1, Radians(start), Radians(start + sweep));
    else
        cairo_arc_negative(cr, 0, 0, 1, Radians(start), Radians(start + sweep));
    cairo_restore(cr);
}

// The box from corner to corner, right and bottom on the far pixels.
TRect OrderedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

TRect BoundsOf(const std::vector<TPoint>& points)
{
    TRect box{points.front().X, points.front().Y, points.front().X, points.front().Y};
    for (const TPoint& p : points)
        IncludePointInRect(box, p.X, p.Y);
    return box;
}

void AddPolyline(cairo_t* cr, const std::vector<TPoint>& points)
{
    for (const TPoint& p : points)
        cairo_line_to(cr, p.X, p.Y);
}

// Pen-width correction of an ellipse box; false when it leaves no width or
// no height, and nothing is then drawn.
bool CorrectEllipseBox(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, float penWidth)
{
    if (penWidth == 1.0f)
        return x1 != x2 && y1 != y2;
    const auto e = static_cast<int32_t>(Round(penWidth / 2.0));
    auto widen = [e](int32_t& a1, int32_t& a2) {
        if (a1 > a2)
            a1 += e;
        if (a1 <= a2 && e >= a2 - a1 - 1)
            a2 = a1 + e;
        else if (a1 > a2 && e >= a1 - a2 - 1)
            a2 = a1 - e;
    };
    widen(x1, x2);
    widen(y1, y2);
    if (x1 == x2 - e)
        x1 -= e;
    if (y1 == y2 - e)
        y1 -= e;
    if (x1 == x2 || y1 == y2)
        return false;
    if (x1 > x2) {
        x1 -= e;
        x2 -= e - 1;
    }
    return true;
}

} // namespace

TQkCanvas::TQkCanvas(TCanvas& canvas, bool antiAlias, bool useGdiPlus)
    : FCanvas(canvas), FPen(*canvas.Pen()), FBrush(*canvas.Brush()), FUseGdiPlus(useGdiPlus && IsGdiPlusActive())
{
    if (FUseGdiPlus && canvas.Target()->Empty())
        throw Exception("Cannot create TQkCanvas. GdipCreateFromHDC failed.");
    SetSmoothing(antiAlias ? SmoothingAntiAlias : SmoothingHighSpeed);
}

void TQkCanvas::SetSmoothing(int32_t mode)
{
    FAntialias = mode == SmoothingAntiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE;
}

// A pen reaches past a shape's box by up to its width, and smoothing by a
// pixel more.
TRect TQkCanvas::ShapeArea(const TRect& bounds) const
{
    const auto margin = static_cast<int32_t>(std::ceil(std::clamp(FPen.Width(), 0.0f, 65536.0f))) + 2;
    return InflateRect(bounds, margin, margin);
}

void TQkCanvas::Reach(const TRect& area)
{
    reached_ = UnionRect(reached_, area);
    if (!IsRectEmpty(area))
        pieces_.push_back(area);
}

// A stroke paints within reach of its path: half the pen's width, or a
// miter's length at the most, and a pixel more for the flattening of the
// outline Cairo strokes. The pieces are the boxes of the path's straight
// segments, as Cairo flattens it, more coarsely, for fewer of them, grown
// by that reach and the coarser flattening's tolerance, within the shape's
// `area`, each joined to the one before where the two take no more room
// together than apart; should no path be had, the area whole.
template <typename AddPath>
void TQkCanvas::ReachAlongOutline(const TRect& area, AddPath addPath)
{
    reached_ = UnionRect(reached_, area);
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> nowhere(
        cairo_image_surface_create(CAIRO_FORMAT_A8, 0, 0), cairo_surface_destroy);
    const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(nowhere.get()), cairo_destroy);
    cairo_t* cr = context.get();
    addPath(cr);
    FPen.ApplyTo(cr);
    const double miter = cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER ? cairo_get_miter_limit(cr) : 1.0;
    constexpr double tolerance = 1;
    cairo_set_tolerance(cr, tolerance);
    const double reach = cairo_get_line_width(cr) / 2 * std::max(miter, 1.0) + 1 + tolerance;
    const std::unique_ptr<cairo_path_t, decltype(&cairo_path_destroy)> path(cairo_copy_path_flat(cr),
                                                                            cairo_path_destroy);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || path->status != CAIRO_STATUS_SUCCESS) {
        Reach(area);
        return;
    }
    using TPathPoint = decltype(cairo_path_data_t::point);
    const auto low = [reach](double a, double b) { return static_cast<int32_t>(std::floor(std::min(a, b) - reach)); };
    const auto high = [reach](double a, double b) {
        return static_cast<int32_t>(std::ceil(std::max(a, b) + reach)) + 1;
    };
    TRect gathered{};
    ForEachSegment(*path, [&](const TPathPoint& from, const TPathPoint& to) {
        const TRect piece =
            IntersectRect({low(from.x, to.x), low(from.y, to.y), high(from.x, to.x), high(from.y, to.y)}, area);
        if (IsRectEmpty(piece))
            return;
        const TRect joined = UnionRect(gathered, piece);
        if (Area(joined) <= Area(gathered) + Area(piece)) {
            gathered = joined;
            return;
        }
        pieces_.push_back(gathered);
        gathered = piece;
    });
    if (!IsRectEmpty(gathered))
        pieces_.push_back(gathered);
}

// Runs `paint` on the path `addPath` adds on scratch copies of the canvas's
// visible pixels around `bounds` (logical, grown by the pen) and writes
// them back, band by band over a large area, the whole shape clipped to
// each band. The paths are in logical coordinates with pixel centres on
// whole numbers.
template <typename AddPath, typename PaintPath>
void TQkCanvas::Paint(TRect bounds, bool filled, AddPath addPath, PaintPath paint)
{
    const TPoint origin = FCanvas.ViewportOrigin();
    const TRect logical = ShapeArea(bounds);
    if (filled || !tracesOutlines_)
        Reach(logical);
    else
        ReachAlongOutline(logical, addPath);
    const TRect area = IntersectRect(OffsetRect(logical, origin.X, origin.Y), FCanvas.VisibleBox());
    const TScratchTiling tiling = ScratchTiles(area);
    for (const TRect& tile : tiling.Tiles) {
        TCairoScratch scratch(*FCanvas.Target(), tile, targetAlpha_, tiling.Transposed);
        cairo_t* cr = scratch.Context();
        ClipToVisible(cr, tile);
        cairo_set_antialias(cr, FAntialias);
        cairo_translate(cr, origin.X - tile.Left + 0.5, origin.Y - tile.Top + 0.5);
        addPath(cr);
        paint(cr);
        scratch.Commit();
    }
}

// Clips to the canvas's visible pixels in `tile`, rows whose visible spans
// are the same as one rectangle each: Cairo smooths an edge under a clip
// of many boxes otherwise than on its own, and a band wholly visible, as
// each band of a large shape usually is, draws as the whole area would.
void TQkCanvas::ClipToVisible(cairo_t* cr, const TRect& tile) const
{
    std::vector<std::pair<int32_t, int32_t>> spans, run;
    int32_t runTop = tile.Top;
    const auto addRun = [&](int32_t bottom) {
        for (const auto& [x0, x1] : run)
            cairo_rectangle(cr, x0 - tile.Left, runTop - tile.Top, x1 - x0, bottom - runTop);
    };
    for (int32_t y = tile.Top; y < tile.Bottom; ++y) {
        spans.clear();
        FCanvas.ForEachVisible(y, tile.Left, tile.Right, [&](int32_t x0, int32_t x1) { spans.emplace_back(x0, x1); });
        if (spans != run) {
            addRun(y);
            run.swap(spans);
            runTop = y;
        }
    }
    addRun(tile.Bottom);
    cairo_clip(cr);
}

// Hatches line up with the bitmap's pixels, whatever the viewport.
void TQkCanvas::ApplyBrush(cairo_t* cr) const
{
    const TPoint origin = FCanvas.ViewportOrigin();
    FBrush.ApplyTo(cr, origin.X + 0.5, origin.Y + 0.5);
}

void TQkCanvas::Stroke(cairo_t* cr) const
{
    FPen.ApplyTo(cr);
    cairo_stroke(cr);
}

void TQkCanvas::FillAndStroke(cairo_t* cr) const
{
    ApplyBrush(cr);
    cairo_fill_preserve(cr);
    FPen.ApplyTo(cr);
    cairo_stroke(cr);
}

void TQkCanvas::StrokeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Paint(
        {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}, false,
        [&](cairo_t* cr) {
            cairo_move_to(cr, x1, y1);
            cairo_line_to(cr, x2, y2);
        },
        [&](cairo_t* cr) { Stroke(cr); });
}

void TQkCanvas::SetPenPos(TPoint point)
{
    FPenPos = point;
    if (!FUseGdiPlus)
        FCanvas.MoveTo(point.X, point.Y);
}

void TQkCanvas::LineTo(int32_t x, int32_t y)
{
    if (!FUseGdiPlus) {
        Reach(ShapeArea(OrderedRect(FPenPos.X, FPenPos.Y, x, y)));
        FCanvas.LineTo(x, y);
        FPenPos = {x, y};
        return;
    }
    StrokeLine(FPenPos.X, FPenPos.Y, x, y);
    FPenPos = {x, y};
}

void TQkCanvas::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (FUseGdiPlus) {
        StrokeLine(x1, y1, x2, y2);
        return;
    }
    Reach(ShapeArea(OrderedRect(x1, y1, x2, y2)));
    FCanvas.Polygon({{x1, y1}, {x2, y2}});
}

void TQkCanvas::FillRect(const TRect& rect)
{
    if (!FUseGdiPlus) {
        Reach(ShapeArea(OrderedRect(rect.Left, rect.Top, rect.Right, rect.Bottom)));
        FCanvas.FillRect(rect);
        return;
    }
    int32_t x1 = rect.Left, y1 = rect.Top, x2 = rect.Right, y2 = rect.Bottom;
    OrderRectCorners(x1, y1, x2, y2);
    if (x1 == x2 || y1 == y2)
        return;
    Paint(
        {x1, y1, x2, y2}, true, [&](cairo_t* cr) { cairo_rectangle(cr, x1, y1, x2 - x1 - 1, y2 - y1 - 1); },
        [&](cairo_t* cr) {
            ApplyBrush(cr);
            cairo_fill(cr);
        });
}

void TQkCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!FUseGdiPlus) {
        Reach(ShapeArea(OrderedRect(x1, y1, x2, y2)));
        FCanvas.Rectangle(x1, y1, x2, y2);
        return;
    }
    OrderRectCorners(x1, y1, x2, y2);
    if (x1 == x2 || y1 == y2)
        return;
    Paint(
        {x1, y1, x2, y2}, BrushPaints(), [&](cairo_t* cr) { cairo_rectangle(cr, x1, y1, x2 - x1 - 1, y2 - y1 - 1); },
        [&](cairo_t* cr) { FillAndStroke(cr); });
}

void TQkCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!FUseGdiPlus) {
        Reach(ShapeArea(OrderedRect(x1, y1, x2, y2)));
        FCanvas.Ellipse(x1, y1, x2, y2);
        return;
    }
    if (!CorrectEllipseBox(x1, y1, x2, y2, FPen.Width()))
        return;
    Paint(
        {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}, BrushPaints(),
        [&](cairo_t* cr) {
            AddEllipseArc(cr, x1, y1, x2 - x1 - 1, y2 - y1 - 1, 0, 360);
            cairo_close_path(cr);
        },
        [&](cairo_t* cr) { FillAndStroke(cr); });
}

void TQkCanvas::Polygon(const std::vector<TPoint>& points)
{
    if (points.empty())
        return;
    if (!FUseGdiPlus) {
        Reach(ShapeArea(BoundsOf(points)));
        FCanvas.Polygon(points);
        return;
    }
    Paint(
        BoundsOf(points), BrushPaints(),
        [&](cairo_t* cr) {
            AddPolyline(cr, points);
            cairo_close_path(cr);
        },
        [&](cairo_t* cr) {
            FPen.ApplyTo(cr);
            cairo_stroke_preserve(cr);
            ApplyBrush(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        });
}

void TQkCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (points.empty())
        return;
    if (!FUseGdiPlus) {
        Reach(ShapeArea(BoundsOf(points)));
        FCanvas.Polyline(points);
        return;
    }
    Paint(
        BoundsOf(points), false, [&](cairo_t* cr) { AddPolyline(cr, points); }, [&](cairo_t* cr) { Stroke(cr); });
}

void TQkCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    if (!FUseGdiPlus) {
        Reach(ShapeArea(OrderedRect(x1, y1, x2, y2)));
        FCanvas.Arc(x1, y1, x2, y2, x3, y3, x4, y4);
        return;
    }
    const int32_t centreX = (x1 + x2) / 2, centreY = (y1 + y2) / 2;
    const double start = Degrees(LineAngle(centreX, centreY, x4, y4));
    const double sweep = Degrees(VertexAngle(x3, y3, centreX, centreY, x4, y4));
    Paint(
        {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1}, false,
        [&](cairo_t* cr) { AddEllipseArc(cr, x1, y1, x2 - x1 + 1, y2 - y1 + 1, -start, sweep); },
        [&](cairo_t* cr) { Stroke(cr); });
}

void TQkCanvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cornerWidth, int32_t cornerHeight)
{
    if (!FUseGdiPlus) {
        Reach(ShapeArea(OrderedRect(x1, y1, x2, y2)));
        FCanvas.RoundRect(x1, y1, x2, y2, cornerWidth, cornerHeight);
        return;
    }
    OrderRectCorners(x1, y1, x2, y2);
    const int32_t w = x2 - x1, h = y2 - y1;
    const int32_t cw = std::min(cornerWidth, w), ch = std::min(cornerHeight, h);
    Paint(
        {x1, y1, x2, y2}, BrushPaints(),
        [&](cairo_t* cr) {
            AddEllipseArc(cr, x1, y1, cw, ch, 180, 90);
            AddEllipseArc(cr, x1 + w - cw, y1, cw, ch, 270, 90);
            AddEllipseArc(cr, x1 + w - cw, y1 + h - ch, cw, ch, 0, 90);
            AddEllipseArc(cr, x1, y1 + h - ch, cw, ch, 90, 90);
            cairo_line_to(cr, x1, y1 + h - ch);
            cairo_line_to(cr, x1, y1 + ch / 2.0);
            cairo_close_path(cr);
        },
        [&](cairo_t* cr) {
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            FillAndStroke(cr);
        });
}

void TQkCanvas::TextRectNoFill(const TRect& rect, int32_t x, int32_t y, const std::string& text)
{
    Reach(FCanvas.ExtTextOut(x, y, ETO_CLIPPED, &rect, text));
}
