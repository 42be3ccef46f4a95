#include "platform/gfx/WidePen.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// The pen's disc as one extent per row, relative to the pixel it is centred
// on. Its rows widen to the middle row and narrow after it; every row of a
// disc two or more pixels wide holds its middle column, so neighbouring
// rows always overlap.
struct TDisc {
    int32_t Top = 0, Middle = 0;
    std::vector<int32_t> Left, Right;
    int32_t Bottom() const { return Top + static_cast<int32_t>(Left.size()) - 1; }
};

TDisc MakeDisc(int32_t width)
{
    const int32_t start = -(width / 2);
    const TRowShape shape = EllipseShape(start, start, start + width, start + width);
    TDisc disc{shape.Top, shape.Top, {}, {}};
    for (const TRowExtent& row : shape.Rows) {
        disc.Left.push_back(row.Left);
        disc.Right.push_back(row.Right);
    }
    disc.Middle += static_cast<int32_t>(std::min_element(disc.Left.begin(), disc.Left.end()) - disc.Left.begin());
    return disc;
}

// The covered pixels of a box, one bit each, so that the discs' thousands
// of overlapping spans cost no sorting.
class TCoverage {
public:
    explicit TCoverage(const TRect& box)
        : FBox(box), FWords((static_cast<size_t>(box.Width()) + 63) / 64),
          FBits(FWords * static_cast<size_t>(box.Height()))
    {}
    int32_t Top() const { return FBox.Top; }
    int32_t Bottom() const { return FBox.Bottom; }

    // Pixels x0 .. x1-1 of row y, as far as they lie in the box.
    void Add(int64_t y, int64_t x0, int64_t x1)
    {
        const int64_t from = std::max<int64_t>(x0, FBox.Left) - FBox.Left;
        const int64_t to = std::min<int64_t>(x1, FBox.Right) - FBox.Left;
        if (from >= to)
            return;
        uint64_t* row = &FBits[static_cast<size_t>(y - FBox.Top) * FWords];
        const auto first = static_cast<size_t>(from / 64), last = static_cast<size_t>((to - 1) / 64);
        const uint64_t head = ~uint64_t{0} << (from % 64);
        const uint64_t tail = ~uint64_t{0} >> (63 - (to - 1) % 64);
        if (first == last) {
            row[first] |= head & tail;
            return;
        }
        row[first] |= head;
        std::fill(row + first + 1, row + last, ~uint64_t{0});
        row[last] |= tail;
    }

    std::vector<TSpan> Spans() const
    {
        std::vector<TSpan> spans;
        const int64_t end = static_cast<int64_t>(FWords) * 64;
        for (int32_t y = FBox.Top; y < FBox.Bottom; ++y) {
            const uint64_t* row = &FBits[static_cast<size_t>(y - FBox.Top) * FWords];
            for (int64_t x = NextBit(row, 0, end, true); x < end;) {
                const int64_t stop = NextBit(row, x, end, false);
                spans.push_back({y, static_cast<int32_t>(FBox.Left + x), static_cast<int32_t>(FBox.Left + stop)});
                x = NextBit(row, stop, end, true);
            }
        }
        return spans;
    }

private:
    // The first bit at or after `from` that is set (or clear); `end` when none.
    static int64_t NextBit(const uint64_t* row, int64_t from, int64_t end, bool set)
    {
        if (from >= end)
            return end;
        auto i = static_cast<size_t>(from / 64);
        uint64_t word = (set ? row[i] : ~row[i]) & (~uint64_t{0} << (from % 64));
        while (word == 0) {
            if (static_cast<int64_t>(++i) * 64 >= end)
                return end;
            word = set ? row[i] : ~row[i];
        }
        return static_cast<int64_t>(i) * 64 + std::countr_zero(word);
    }

    TRect FBox;
    size_t FWords;
    std::vector<uint64_t> FBits;
};

// The runs of one straight line, one per row, from the lowest row up (the
// reverse of the rows' order), so that the disc rows meeting in a row of
// the coverage read both arrays forwards.
struct TRuns {
    int32_t FirstRow = 0, LastRow = 0;
    std::vector<int32_t> Left, Right;
    // Whether the line runs right as it runs down.
    bool Rightwards = true;
    size_t IndexOf(int64_t row) const { return static_cast<size_t>(LastRow - row); }
};

// Runs far beyond the coverage are brought nearer, so that the sums below
// stay in 32 bits; they still reach none of its pixels.
TRuns RunsOf(const std::vector<TSpan>& spans, const TRect& box, int32_t width)
{
    const int64_t margin = 2 * int64_t{width} + 2;
    const auto near = [&](int64_t x) {
        return static_cast<int32_t>(std::clamp<int64_t>(x, box.Left - margin, box.Right + margin));
    };
    TRuns runs;
    const bool ascending = spans.size() < 2 || spans[1].Y > spans[0].Y;
    runs.FirstRow = ascending ? spans.front().Y : spans.back().Y;
    runs.LastRow = ascending ? spans.back().Y : spans.front().Y;
    runs.Left.resize(spans.size());
    runs.Right.resize(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        const TSpan& s = spans[ascending ? spans.size() - 1 - i : i];
        runs.Left[i] = near(s.X0);
        runs.Right[i] = near(int64_t{s.X1} - 1);
    }
    runs.Rightwards = runs.Left.front() >= runs.Left.back();
    return runs;
}

// The disc rows of a window that can hold an edge of the coverage. The
// runs keep within a spread of a straight line, x = slope * i + e at run
// index i, so disc row a, meeting run c + a in some row, gives
// slope * c + g(a) + e with g(a) = disc[a] + slope * a: only the rows whose
// g comes within the spread of the window's best can win. Windows mostly
// grow, a row at a time, so the contenders are kept from one to the next.
class TContenders {
public:
    TContenders(std::vector<double> g, double spread, int32_t top) : FG(std::move(g)), FSpread(spread), FTop(top) {}

    const std::vector<int32_t>& In(int32_t first, int32_t last)
    {
        if (!FStarted || first > FFirst || last < FLast) {
            FRows.clear();
            FBest = std::numeric_limits<double>::infinity();
            for (int32_t a = first; a <= last; ++a)
                Add(a);
        } else {
            for (int32_t a = first; a < FFirst; ++a)
                Add(a);
            for (int32_t a = FLast + 1; a <= last; ++a)
                Add(a);
        }
        FStarted = true, FFirst = first, FLast = last;
        return FRows;
    }

private:
    double G(int32_t a) const { return FG[static_cast<size_t>(a - FTop)]; }
    void Add(int32_t a)
    {
        if (G(a) < FBest) {
            FBest = G(a);
            std::erase_if(FRows, [&](int32_t row) { return G(row) > FBest + FSpread; });
        }
        if (G(a) <= FBest + FSpread)
            FRows.push_back(a);
    }

    std::vector<double> FG;
    double FSpread;
    int32_t FTop;
    double FBest = 0;
    std::vector<int32_t> FRows;
    bool FStarted = false;
    int32_t FFirst = 0, FLast = 0;
};

// One side of the coverage along a straight line: in row y, the leftmost
// (`sign` 1) or the rightmost (-1) of run[y - a] + disc[a] over the disc
// rows a that meet a run. As the runs move steadily one way, only the disc
// rows from the middle towards the side the line comes from can hold the
// edge (`fromMiddle`: the rows below the middle). Going down the rows, the
// window of those disc rows first grows and then shrinks: the rows are
// scanned from both ends towards the turn, so that each window holds the
// one before it.
class TEdgeScan {
public:
    TEdgeScan(const TRuns& runs, const std::vector<int32_t>& run, const TDisc& disc, const std::vector<int32_t>& edge,
              int32_t sign, bool fromMiddle)
        : FRuns(runs), FRun(run), FDisc(disc), FEdge(edge), FSign(sign), FFromMiddle(fromMiddle)
    {}

    // The edge in rows from .. from + edges.size() - 1.
    void Fill(int64_t from, std::vector<int32_t>& edges)
    {
        const int64_t to = from + static_cast<int64_t>(edges.size()) - 1;
        const int64_t turn = std::min(
            to, FFromMiddle ? int64_t{FRuns.LastRow} + FDisc.Middle : int64_t{FRuns.FirstRow} + FDisc.Middle - 1);
        for (int64_t y = from; y <= turn; ++y)
            edges[static_cast<size_t>(y - from)] = At(y);
        for (int64_t y = to; y > turn && y >= from; --y)
            edges[static_cast<size_t>(y - from)] = At(y);
    }

private:
    // Windows of fewer disc rows cost less to scan whole than to sort out.
    static constexpr int32_t ScanAll = 8;

    int32_t At(int64_t y)
    {
        const auto lowest = static_cast<int32_t>(std::max<int64_t>(FDisc.Top, y - FRuns.LastRow));
        const auto highest = static_cast<int32_t>(std::min<int64_t>(FDisc.Bottom(), y - FRuns.FirstRow));
        const int32_t middle = std::clamp(FDisc.Middle, lowest, highest);
        const int32_t first = FFromMiddle ? middle : lowest, last = FFromMiddle ? highest : middle;
        int32_t best = INT32_MAX;
        if (last - first < ScanAll) {
            for (int32_t a = first; a <= last; ++a)
                best = std::min(best, Sum(y, a));
            return FSign * best;
        }
        if (!FContenders)
            FContenders.emplace(ContendersOf(FRun, FDisc, FEdge, FSign));
        for (const int32_t a : FContenders->In(first, last))
            best = std::min(best, Sum(y, a));
        return FSign * best;
    }

    int32_t Sum(int64_t y, int32_t a) const
    {
        return FSign * (FRun[FRuns.IndexOf(y - a)] + FEdge[static_cast<size_t>(a - FDisc.Top)]);
    }
    static TContenders ContendersOf(const std::vector<int32_t>& run, const TDisc& disc,
                                    const std::vector<int32_t>& edge, int32_t sign)
    {
        const double slope = run.size() < 2 ? 0 : double(run.back() - run.front()) / double(run.size() - 1);
        double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
        for (size_t i = 0; i < run.size(); ++i) {
            const double e = sign * (run[i] - slope * double(i));
            lowest = std::min(lowest, e), highest = std::max(highest, e);
        }
        std::vector<double> g(edge.size());
        for (size_t i = 0; i < edge.size(); ++i)
            g[i] = sign * (edge[i] + slope * (disc.Top + static_cast<int32_t>(i)));
        // The margin covers rounding; a contender too many costs time only.
        return {std::move(g), highest - lowest + 1e-3, disc.Top};
    }

    const TRuns& FRuns;
    const std::vector<int32_t>& FRun;
    const TDisc& FDisc;
    const std::vector<int32_t>& FEdge;
    int32_t FSign;
    bool FFromMiddle;
    std::optional<TContenders> FContenders;
};

// The discs around the pixels of one straight line, row by row. Along a
// straight line the discs of one row join up (each run touches the next
// and neighbouring disc rows overlap), so each row is one span: from the
// leftmost disc edge to the rightmost. Disc row a meets the run of row
// y - a.
void AddLine(TCoverage& coverage, const TDisc& disc, const TRuns& runs)
{
    const int64_t from = std::max<int64_t>(int64_t{runs.FirstRow} + disc.Top, coverage.Top());
    const int64_t to = std::min<int64_t>(int64_t{runs.LastRow} + disc.Bottom(), int64_t{coverage.Bottom()} - 1);
    if (from > to)
        return;
    std::vector<int32_t> left(static_cast<size_t>(to - from + 1)), right(left.size());
    TEdgeScan(runs, runs.Left, disc, disc.Left, 1, runs.Rightwards).Fill(from, left);
    TEdgeScan(runs, runs.Right, disc, disc.Right, -1, !runs.Rightwards).Fill(from, right);
    for (size_t i = 0; i < left.size(); ++i)
        coverage.Add(from + static_cast<int64_t>(i), left[i], int64_t{right[i]} + 1);
}

// The box the discs around the points can reach, inside `clip`.
TRect ReachOf(std::span<const TPoint> points, int32_t width, const TRect& clip)
{
    int64_t left = std::numeric_limits<int64_t>::max(), top = left;
    int64_t right = std::numeric_limits<int64_t>::min(), bottom = right;
    for (const TPoint& p : points) {
        left = std::min<int64_t>(left, p.X), right = std::max<int64_t>(right, p.X);
        top = std::min<int64_t>(top, p.Y), bottom = std::max<int64_t>(bottom, p.Y);
    }
    const auto inside = [](int64_t value, int32_t low, int32_t high) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
    };
    return IntersectRect(clip,
                         {inside(left - width, clip.Left, clip.Right), inside(top - width, clip.Top, clip.Bottom),
                          inside(right + width + 1, clip.Left, clip.Right),
                          inside(bottom + width + 1, clip.Top, clip.Bottom)});
}

} // namespace

std::vector<TSpan> WidePenSpans(std::span<const TPoint> points, int32_t width, const TRect& clip)
{
    if (points.empty())
        return {};
    const TRect reach = ReachOf(points, width, clip);
    if (IsRectEmpty(reach))
        return {};
    const TDisc disc = MakeDisc(width);
    TCoverage coverage(reach);
    // Lines far outside need only the steps whose discs can reach the clip.
    const TRect bounds = InflateRect(clip, width, width);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const std::vector<TSpan> runs = LineRuns(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, &bounds);
        if (!runs.empty())
            AddLine(coverage, disc, RunsOf(runs, reach, width));
    }
    const TPoint last = points.back();
    AddLine(coverage, disc, RunsOf({{last.Y, last.X, last.X + 1}}, reach, width));
    return coverage.Spans();
}
