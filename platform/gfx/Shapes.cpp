/*
 * Turns shapes into horizontal pixel spans with a half-open [X0, X1) on each row. Ellipses,
 * rectangles and rounded rectangles become per-row inclusive extents in a TRowShape, built only
 * for a row window plus one helper row past each cut edge. Those helper rows let the outline split
 * see neighbours that lie outside the window. ShapeSpans, OutlineSpans, InteriorSpans and
 * RingSpans turn the rows into fill, border, interior or ring spans. Polygons are scanned with an
 * active edge list and exact integer crossings, while lines are stepped in integers as points or
 * per-row runs. NormalizeSpans sorts and merges the results.
 */
#include "platform/gfx/Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Tolerance so that a pixel centre lying exactly on the curve counts as inside.
constexpr double CurveTolerance = 1e-9;

// Samples the row at its pixel centre y + 0.5 and returns an inclusive extent. For left 0, right
// 10, top 0 and bottom 10, row 4 has halfWidth about 4.975, which gives pixels 0 to 9.
TRowExtent EllipseRow(double cx, double cy, double ra, double rb, int32_t y)
{
    if (ra <= 0 || rb <= 0)
        return {};
    const double dy = (y + 0.5 - cy) / rb;
    if (std::fabs(dy) > 1.0 + CurveTolerance)
        return {};
    // The max(0, ...) keeps sqrt off a tiny negative that the tolerance can let through.
    const double halfWidth = ra * std::sqrt(std::max(0.0, 1.0 - dy * dy));
    return {static_cast<int32_t>(std::ceil(cx - halfWidth - 0.5 - CurveTolerance)),
            static_cast<int32_t>(std::floor(cx + halfWidth - 0.5 + CurveTolerance))};
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // C++ division truncates toward zero, so a result with a remainder and mixed signs is moved
    // down one. For example, -7 / 2 gives -3, corrected to -4.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// ceil(7 / 2) = -floor(-7 / 2) = 4.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

struct TCrossing {
    int64_t X; // first pixel at or right of the crossing
    // +1 for an edge listed downward, -1 for one listed upward.
    int Direction;
};

// A polygon edge from its upper end A to its lower end B; it crosses rows
// A.Y .. B.Y - 1.
struct TEdge {
    TPoint A, B;
    int Direction;
};

// The crossings of equal X may come in any order: only the winding after
// the last of them opens a span.
void AddRowSpans(std::vector<TCrossing>& crossings, TPolyFillMode mode, int32_t y, std::vector<TSpan>& out)
{
    // Sorting is by X only, which is why equal crossings may come in any order.
    std::sort(crossings.begin(), crossings.end(), [](const TCrossing& a, const TCrossing& b) { return a.X < b.X; });
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        // Alternate mode counts every crossing as 1, so only parity matters.
        winding += (mode == WINDING) ? crossings[i].Direction : 1;
        const bool inside = (mode == WINDING) ? winding != 0 : (winding & 1) != 0;
        // Crossings at X 2 (+1) and 7 (-1) leave a winding of 1 between them, which emits [2, 7).
        // Equal X values give no span.
        if (inside && crossings[i + 1].X > crossings[i].X)
            out.push_back({y, static_cast<int32_t>(crossings[i].X), static_cast<int32_t>(crossings[i + 1].X)});
    }
}

} // namespace

namespace {

// Builds the rows of a shape spanning rows top .. bottom-1 that fall in the
// window, plus one helper row beyond each cut edge.
template <typename RowOf>
TRowShape BuildShape(int32_t top, int32_t bottom, TRowWindow window, RowOf rowOf)
{
    TRowShape shape{top, {}};
    if (bottom <= top)
        return shape;
    // The range is widened by one row past each window edge and computed in 64 bits so that it
    // cannot overflow at the int32 limits. With window Top 10 and Bottom 20 on a shape from 0 to
    // 100, the rows are 9 to 20, and 9 and 20 are helper rows.
    const int64_t first = std::max<int64_t>(top, static_cast<int64_t>(window.Top) - 1);
    const int64_t last = std::min<int64_t>(bottom, static_cast<int64_t>(window.Bottom) + 1);
    if (last <= first)
        return shape;
    shape.Top = static_cast<int32_t>(first);
    shape.ClippedAbove = first > top;
    shape.ClippedBelow = last < bottom;
    shape.Rows.reserve(static_cast<size_t>(last - first));
    for (int64_t y = first; y < last; ++y)
        shape.Rows.push_back(rowOf(static_cast<int32_t>(y)));
    return shape;
}

// Whether row i of the shape is a helper row beyond a cut edge.
bool IsHelperRow(const TRowShape& shape, size_t i)
{
    return (i == 0 && shape.ClippedAbove) || (i + 1 == shape.Rows.size() && shape.ClippedBelow);
}

} // namespace

TRowShape EllipseShape(int32_t left, int32_t top, int32_t right, int32_t bottom, TRowWindow window)
{
    if (right <= left)
        return {top, {}};
    // The centre and radii are doubles, so odd sizes give half-pixel centres.
    const double cx = (static_cast<double>(left) + right) / 2, cy = (static_cast<double>(top) + bottom) / 2;
    const double ra = (static_cast<double>(right) - left) / 2, rb = (static_cast<double>(bottom) - top) / 2;
    return BuildShape(top, bottom, window, [&](int32_t y) { return EllipseRow(cx, cy, ra, rb, y); });
}

TRowShape RectShape(int32_t left, int32_t top, int32_t right, int32_t bottom, TRowWindow window)
{
    if (right <= left)
        return {top, {}};
    // Every row covers left to right - 1.
    return BuildShape(top, bottom, window, [&](int32_t) { return TRowExtent{left, right - 1}; });
}

TRowShape RoundRectShape(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width, int32_t height,
                         TRowWindow window)
{
    // The corner sizes are clamped to the box.
    width = static_cast<int32_t>(std::clamp<int64_t>(width, 0, std::max<int64_t>(0, int64_t{right} - left)));
    height = static_cast<int32_t>(std::clamp<int64_t>(height, 0, std::max<int64_t>(0, int64_t{bottom} - top)));
    // Corners narrower than 2 pixels give a plain rectangle.
    if (width < 2 || height < 2)
        return RectShape(left, top, right, bottom, window);
    if (right <= left)
        return {top, {}};
    const double cx = left + width / 2.0, ra = width / 2.0, rb = height / 2.0;
    const double topCy = top + rb, bottomCy = bottom - rb;
    // Rows within zone of the top or bottom follow the corner ellipses, centred ra in from the
    // left.
    const int32_t zone = height / 2;
    return BuildShape(top, bottom, window, [&](int32_t y) {
        TRowExtent corner;
        if (y < top + zone)
            corner = EllipseRow(cx, topCy, ra, rb, y);
        else if (y >= bottom - zone)
            corner = EllipseRow(cx, bottomCy, ra, rb, y);
        else
            return TRowExtent{left, right - 1};
        // An empty corner row falls back to the corner's centre column.
        const int64_t l = corner.Empty() ? int64_t{left} + width / 2 : corner.Left;
        // The right end mirrors the left one: with left 0, right 10 and l = 2, the right end is 7.
        return TRowExtent{static_cast<int32_t>(l), static_cast<int32_t>(int64_t{left} + right - 1 - l)};
    });
}

std::vector<TSpan> ShapeSpans(const TRowShape& shape)
{
    std::vector<TSpan> spans;
    for (size_t i = 0; i < shape.Rows.size(); ++i)
        if (!shape.Rows[i].Empty() && !IsHelperRow(shape, i))
            spans.push_back({shape.Top + static_cast<int32_t>(i), shape.Rows[i].Left, shape.Rows[i].Right + 1});
    return spans;
}

namespace {

// Inner ends of the outline pieces of row i: the left piece runs to
// `leftEnd`, the right piece starts at `rightStart`; whole row when they meet.
void OutlineEnds(const TRowShape& shape, size_t i, int32_t& leftEnd, int32_t& rightStart)
{
    const TRowExtent& row = shape.Rows[i];
    // The first and last rows, and rows next to an empty row, are all outline.
    const bool edgeRow = i == 0 || i + 1 == shape.Rows.size() || shape.Rows[i - 1].Empty() || shape.Rows[i + 1].Empty();
    if (edgeRow) {
        leftEnd = row.Right;
        rightStart = row.Left;
        return;
    }
    const TRowExtent& above = shape.Rows[i - 1];
    const TRowExtent& below = shape.Rows[i + 1];
    // Each piece reaches one pixel short of the wider neighbour's end, so steep sides leave no
    // gaps. For example, Left 5 with neighbours at 8 and 3 gives leftEnd 7, so pixels 5 to 7 are
    // outline.
    leftEnd = std::max(row.Left, std::max(above.Left, below.Left) - 1);
    rightStart = std::min(row.Right, std::min(above.Right, below.Right) + 1);
}

} // namespace

std::vector<TSpan> OutlineSpans(const TRowShape& shape)
{
    std::vector<TSpan> spans;
    for (size_t i = 0; i < shape.Rows.size(); ++i) {
        const TRowExtent& row = shape.Rows[i];
        if (row.Empty() || IsHelperRow(shape, i))
            continue;
        const int32_t y = shape.Top + static_cast<int32_t>(i);
        int32_t leftEnd, rightStart;
        OutlineEnds(shape, i, leftEnd, rightStart);
        // Pieces that touch or overlap become one span for the whole row.
        if (leftEnd + 1 >= rightStart) {
            spans.push_back({y, row.Left, row.Right + 1});
        } else {
            spans.push_back({y, row.Left, leftEnd + 1});
            spans.push_back({y, rightStart, row.Right + 1});
        }
    }
    return spans;
}

std::vector<TSpan> InteriorSpans(const TRowShape& shape)
{
    std::vector<TSpan> spans;
    for (size_t i = 0; i < shape.Rows.size(); ++i) {
        if (shape.Rows[i].Empty() || IsHelperRow(shape, i))
            continue;
        int32_t leftEnd, rightStart;
        OutlineEnds(shape, i, leftEnd, rightStart);
        // The interior lies strictly between the two outline pieces.
        if (leftEnd + 1 < rightStart)
            spans.push_back({shape.Top + static_cast<int32_t>(i), leftEnd + 1, rightStart});
    }
    return spans;
}

std::vector<TSpan> RingSpans(const TRowShape& outer, const TRowShape& inner)
{
    std::vector<TSpan> spans;
    for (size_t i = 0; i < outer.Rows.size(); ++i) {
        const TRowExtent& o = outer.Rows[i];
        if (o.Empty() || IsHelperRow(outer, i))
            continue;
        const int32_t y = outer.Top + static_cast<int32_t>(i);
        // The inner row is matched by absolute y. Rows outside the inner shape count as empty.
        const int64_t j = static_cast<int64_t>(y) - inner.Top;
        TRowExtent in;
        if (j >= 0 && j < static_cast<int64_t>(inner.Rows.size()))
            in = inner.Rows[static_cast<size_t>(j)];
        // When the inner row is empty or misses the outer row, the whole outer row is ring.
        if (in.Empty() || in.Left > o.Right || in.Right < o.Left) {
            spans.push_back({y, o.Left, o.Right + 1});
            continue;
        }
        // The outer row may leave a piece on the left of the inner row, on the right, or on both.
        if (in.Left > o.Left)
            spans.push_back({y, o.Left, in.Left});
        if (in.Right < o.Right)
            spans.push_back({y, in.Right + 1, o.Right + 1});
    }
    return spans;
}

std::vector<TSpan> PolygonSpans(const std::vector<TPoint>& points, TPolyFillMode mode, TRowWindow window)
{
    // Fewer than three points enclose no area.
    if (points.size() < 3)
        return {};
    return PolyPolygonSpans(std::span(&points, 1), mode, window);
}

std::vector<TSpan> PolyPolygonSpans(std::span<const std::vector<TPoint>> rings, TPolyFillMode mode, TRowWindow window)
{
    std::vector<TSpan> spans;
    // Edges by their first row, so that each row visits only the edges
    // crossing it.
    std::vector<TEdge> edges;
    for (const std::vector<TPoint>& points : rings) {
        for (size_t i = 0; i < points.size(); ++i) {
            // The modulo adds the closing edge from the last point back to the first.
            const TPoint a = points[i], b = points[(i + 1) % points.size()];
            // Horizontal edges cross no row.
            if (a.Y != b.Y)
                edges.push_back(a.Y < b.Y ? TEdge{a, b, 1} : TEdge{b, a, -1});
        }
    }
    if (edges.empty())
        return spans;
    int32_t minY = INT32_MAX, maxY = INT32_MIN;
    for (const TEdge& e : edges) {
        minY = std::min(minY, e.A.Y);
        maxY = std::max(maxY, e.B.Y);
    }
    // Only rows inside the window are scanned.
    minY = std::max(minY, window.Top);
    maxY = std::min(maxY, window.Bottom);
    std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.A.Y < b.A.Y; });
    std::vector<const TEdge*> active;
    auto next = edges.begin();
    std::vector<TCrossing> crossings;
    for (int32_t y = minY; y < maxY; ++y) {
        // Edges that start at or above y join the active list.
        for (; next != edges.end() && next->A.Y <= y; ++next)
            active.push_back(&*next);
        // B.Y is exclusive, so an edge leaves the list on its lower end's row.
        std::erase_if(active, [y](const TEdge* e) { return e->B.Y <= y; });
        crossings.clear();
        for (const TEdge* e : active) {
            const int64_t dy = static_cast<int64_t>(e->B.Y) - e->A.Y;
            // The crossing is taken at the row line itself and rounded up. An edge from (0, 0) to
            // (5, 10) at row 3 gives numerator 15 and crossing ceil(15 / 10) = 2.
            const int64_t numerator = static_cast<int64_t>(e->A.X) * dy +
                (static_cast<int64_t>(y) - e->A.Y) * (static_cast<int64_t>(e->B.X) - e->A.X);
            crossings.push_back({CeilDiv(numerator, dy), e->Direction});
        }
        AddRowSpans(crossings, mode, y, spans);
    }
    // Rings can overlap, so their spans are merged here.
    NormalizeSpans(spans);
    return spans;
}

// Products of two 33-bit line extents need more than 64 bits.
using Wide = __int128;

int64_t LineLength(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // This is the number of drawn steps, and the end point is excluded: (0, 0) to (5, 2) gives 5
    // steps, at x 0 to 4.
    return std::max(std::llabs(static_cast<int64_t>(x1) - x0), std::llabs(static_cast<int64_t>(y1) - y0));
}

namespace {

// The steps of a one-pixel line that are drawn: first .. last-1.
struct TLineSteps {
    int64_t First = 0, Last = 0;
};

TLineSteps StepsOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const TRect* bounds)
{
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    TLineSteps steps{0, LineLength(x0, y0, x1, y1)};
    if (bounds) {
        // Steps whose major coordinate lies inside the bounds.
        const int64_t start = xMajor ? x0 : y0, step = (xMajor ? dx : dy) < 0 ? -1 : 1;
        const int64_t lo = xMajor ? bounds->Left : bounds->Top, hi = xMajor ? bounds->Right : bounds->Bottom;
        if (step > 0) {
            // For a rising coordinate, step i is inside when lo <= start + i < hi. Start 2 with
            // bounds 5 to 8 gives steps 3 to 6, capped by the length.
            steps.First = std::max(steps.First, lo - start);
            steps.Last = std::min(steps.Last, hi - start);
        } else {
            // For a falling coordinate, the condition lo <= start - i <= hi - 1 is solved for i.
            steps.First = std::max(steps.First, start - (hi - 1));
            steps.Last = std::min(steps.Last, start - lo + 1);
        }
    }
    return steps;
}

// Calls visit(x, y) for each drawn step. The minor coordinate is the exact
// one rounded, halves toward the start: floor((2 i minor + major - 1) /
// (2 major)) at step i, carried from step to step as a quotient and a
// remainder.
template <typename Visit>
void WalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TLineSteps steps, Visit&& visit)
{
    if (steps.Last <= steps.First)
        return;
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const bool xMajor = adx >= ady;
    const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const int64_t major = xMajor ? adx : ady, minorExtent = xMajor ? ady : adx;
    // The minor value is computed directly at steps.First, so a clipped line starts mid-way
    // without walking the skipped steps.
    const Wide numerator = Wide{2} * steps.First * minorExtent + major - 1;
    auto minor = static_cast<int64_t>(numerator / (Wide{2} * major));
    auto remainder = static_cast<int64_t>(numerator - Wide{2} * minor * major);
    for (int64_t i = steps.First; i < steps.Last; ++i) {
        if (xMajor)
            visit(static_cast<int32_t>(x0 + sx * i), static_cast<int32_t>(y0 + sy * minor));
        else
            visit(static_cast<int32_t>(x0 + sx * minor), static_cast<int32_t>(y0 + sy * i));
        // For (0, 0) to (5, 2) the remainder starts at 4 and grows by 4 per step, wrapping at 10.
        // The minor values come out as 0, 0, 1, 1, 2, which are 0.4, 0.8, 1.2 and 1.6 rounded with
        // halves toward the start.
        remainder += 2 * minorExtent;
        if (remainder >= 2 * major) {
            remainder -= 2 * major;
            ++minor;
        }
    }
}

} // namespace

std::vector<TPoint> LinePoints(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const TRect* bounds, int64_t* firstStep)
{
    const TLineSteps steps = StepsOf(x0, y0, x1, y1, bounds);
    // Reports the index of the first returned point along the whole line.
    if (firstStep)
        *firstStep = steps.First;
    std::vector<TPoint> points;
    points.reserve(static_cast<size_t>(std::max<int64_t>(0, steps.Last - steps.First)));
    WalkLine(x0, y0, x1, y1, steps, [&](int32_t x, int32_t y) { points.push_back({x, y}); });
    return points;
}

std::vector<TSpan> LineRuns(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const TRect* bounds)
{
    std::vector<TSpan> runs;
    const TLineSteps steps = StepsOf(x0, y0, x1, y1, bounds);
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    // Steep and horizontal lines are walked point by point, and points on the same row are merged.
    if (adx < ady || ady == 0) {
        WalkLine(x0, y0, x1, y1, steps, [&](int32_t x, int32_t y) {
            if (!runs.empty() && runs.back().Y == y) {
                runs.back().X0 = std::min(runs.back().X0, x);
                runs.back().X1 = std::max(runs.back().X1, x + 1);
            } else {
                runs.push_back({y, x, x + 1});
            }
        });
        return runs;
    }
    if (steps.Last <= steps.First)
        return runs;
    // A shallow line a row at a time: row r starts at the step
    // ceil(((2r - 1) adx + 1) / (2 ady)), which follows from the one before
    // by a quotient and a remainder.
    const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1, divisor = 2 * ady;
    // This is the row at steps.First, found by the same formula as WalkLine.
    auto row = static_cast<int64_t>((Wide{2} * steps.First * ady + adx - 1) / (Wide{2} * adx));
    const Wide next = (Wide{2} * row + 1) * adx + 1;
    // boundary is the first step of the next row, and slack is how far its exact value falls short
    // of the rounded one.
    auto boundary = static_cast<int64_t>((next + divisor - 1) / divisor);
    auto slack = static_cast<int64_t>(Wide{boundary} * divisor - next);
    // Each row advances the boundary by 2 adx / (2 ady), with the leftover carried in slack.
    const int64_t quotient = 2 * adx / divisor, remainder = 2 * adx % divisor;
    for (int64_t step = steps.First;;) {
        const int64_t end = std::min(boundary, steps.Last);
        const auto a = static_cast<int32_t>(x0 + sx * step), b = static_cast<int32_t>(x0 + sx * (end - 1));
        // sx may be negative, so the two ends are ordered. For (0, 0) to (5, 2) the runs are x 0
        // to 1 on row 0, x 2 to 3 on row 1 and x 4 on row 2.
        runs.push_back({static_cast<int32_t>(y0 + sy * row), std::min(a, b), std::max(a, b) + 1});
        if (end == steps.Last)
            return runs;
        step = boundary, ++row;
        if (remainder > slack) {
            boundary += quotient + 1;
            slack = divisor - (remainder - slack);
        } else {
            boundary += quotient;
            slack -= remainder;
        }
    }
}

void NormalizeSpans(std::vector<TSpan>& spans)
{
    std::sort(spans.begin(), spans.end(),
              [](const TSpan& a, const TSpan& b) { return a.Y != b.Y ? a.Y < b.Y : a.X0 < b.X0; });
    std::vector<TSpan> merged;
    merged.reserve(spans.size());
    for (const TSpan& s : spans) {
        // Empty or inverted spans are dropped.
        if (s.X1 <= s.X0)
            continue;
        // Touching spans merge too: [2, 5) and [5, 8) become [2, 8).
        if (!merged.empty() && merged.back().Y == s.Y && s.X0 <= merged.back().X1)
            merged.back().X1 = std::max(merged.back().X1, s.X1);
        else
            merged.push_back(s);
    }
    spans = std::move(merged);
}
