#include "platform/gfx/WidePen.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// The pen's disc as one extent per row, relative to the pixel it is centred
// on. Every row of a disc two or more pixels wide holds its middle column,
// so neighbouring rows always overlap.
struct TDisc {
    int32_t Top = 0;
    std::vector<int32_t> Left, Right;
    int32_t Bottom() const { return Top + static_cast<int32_t>(Left.size()) - 1; }
};

TDisc MakeDisc(int32_t width)
{
    const int32_t start = -(width / 2);
    const TRowShape shape = EllipseShape(start, start, start + width, start + width);
    TDisc disc{shape.Top, {}, {}};
    for (const TRowExtent& row : shape.Rows) {
        disc.Left.push_back(row.Left);
        disc.Right.push_back(row.Right);
    }
    return disc;
}

// The covered pixels of a box, one bit each, so that the discs' thousands
// of overlapping spans cost no sorting.
class TCoverage {
public:
    explicit TCoverage(const TRect& box)
        : box_(box), words_((static_cast<size_t>(box.Width()) + 63) / 64),
          bits_(words_ * static_cast<size_t>(box.Height()))
    {}
    int32_t Top() const { return box_.Top; }
    int32_t Bottom() const { return box_.Bottom; }

    // Pixels x0 .. x1-1 of row y, as far as they lie in the box.
    void Add(int64_t y, int64_t x0, int64_t x1)
    {
        const int64_t from = std::max<int64_t>(x0, box_.Left) - box_.Left;
        const int64_t to = std::min<int64_t>(x1, box_.Right) - box_.Left;
        if (from >= to)
            return;
        uint64_t* row = &bits_[static_cast<size_t>(y - box_.Top) * words_];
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
        const int64_t end = static_cast<int64_t>(words_) * 64;
        for (int32_t y = box_.Top; y < box_.Bottom; ++y) {
            const uint64_t* row = &bits_[static_cast<size_t>(y - box_.Top) * words_];
            for (int64_t x = NextBit(row, 0, end, true); x < end;) {
                const int64_t stop = NextBit(row, x, end, false);
                spans.push_back({y, static_cast<int32_t>(box_.Left + x), static_cast<int32_t>(box_.Left + stop)});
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

    TRect box_;
    size_t words_;
    std::vector<uint64_t> bits_;
};

// The disc row of a window with the least key, for windows that move down
// the disc without either end going back: each row enters once and leaves
// once (a queue of rows whose keys rise from front to back). The key of
// disc row a is edge[a] * height - shift * a, negated for `greatest`.
class TSlidingLeast {
public:
    TSlidingLeast(const TDisc& disc, const std::vector<int32_t>& edge, int64_t height, int64_t shift, bool greatest,
                  std::vector<int32_t>& queue)
        : disc_(disc), edge_(edge), height_(height), shift_(shift), sign_(greatest ? -1 : 1), next_(disc.Top),
          queue_(queue)
    {
        queue_.clear();
    }

    // The window's row with the least key; false when the window is empty.
    bool In(int32_t first, int32_t last, int32_t& row)
    {
        for (; next_ <= last; ++next_) {
            const int64_t key = Key(next_);
            while (head_ < queue_.size() && Key(queue_.back()) >= key)
                queue_.pop_back();
            queue_.push_back(next_);
        }
        while (head_ < queue_.size() && queue_[head_] < first)
            ++head_;
        if (head_ == queue_.size() || first > last)
            return false;
        row = queue_[head_];
        return true;
    }

private:
    int64_t Key(int32_t a) const { return sign_ * (edge_[static_cast<size_t>(a - disc_.Top)] * height_ - shift_ * a); }

    const TDisc& disc_;
    const std::vector<int32_t>& edge_;
    int64_t height_, shift_, sign_;
    int32_t next_;
    std::vector<int32_t>& queue_;
    size_t head_ = 0;
};

// Queues kept from one line to the next.
struct TScratch {
    std::vector<int32_t> Leftmost, Rightmost;
};

// The discs around the pixels of one straight line, row by row; `runs` are
// its runs from the top row down. Along a straight line the discs of one
// row join up (each run touches the next and neighbouring disc rows
// overlap), so each row is one span, from the leftmost disc edge to the
// rightmost; disc row a meets the run of row y - a. The line's runs, but
// for the first and the last (cut short by the line's ends), are its exact
// columns rounded one way throughout: a rounding of slope * row + c. So
// run[y - a] + disc[a] is the same rounding of slope * y + c + disc[a] -
// slope * a, and the leftmost (rightmost) of them comes from the disc row
// with the least (greatest) disc[a] - slope * a, whatever the row y: keys
// counted in whole numbers, times the line's height.
void AddLine(TCoverage& coverage, const TDisc& disc, const std::vector<TSpan>& runs, TPoint from, TPoint to,
             TScratch& scratch)
{
    const int64_t firstRow = runs.front().Y, lastRow = runs.back().Y;
    const int64_t dx = int64_t{to.X} - from.X, dy = int64_t{to.Y} - from.Y;
    const int64_t height = std::max<int64_t>(std::llabs(dy), 1), shift = dy < 0 ? -dx : dx;
    TSlidingLeast leftmost(disc, disc.Left, height, shift, false, scratch.Leftmost);
    TSlidingLeast rightmost(disc, disc.Right, height, shift, true, scratch.Rightmost);
    const int64_t top = std::max<int64_t>(firstRow + disc.Top, coverage.Top());
    const int64_t bottom = std::min<int64_t>(lastRow + disc.Bottom(), int64_t{coverage.Bottom()} - 1);
    for (int64_t y = top; y <= bottom; ++y) {
        int64_t left = std::numeric_limits<int64_t>::max(), right = std::numeric_limits<int64_t>::min();
        const auto meetLeft = [&](int64_t a) {
            left = std::min(left,
                            int64_t{runs[static_cast<size_t>(y - a - firstRow)].X0} +
                                disc.Left[static_cast<size_t>(a - disc.Top)]);
        };
        const auto meetRight = [&](int64_t a) {
            right = std::max(right,
                             int64_t{runs[static_cast<size_t>(y - a - firstRow)].X1} - 1 +
                                 disc.Right[static_cast<size_t>(a - disc.Top)]);
        };
        // The disc rows meeting the last and the first run, then those
        // meeting the runs between.
        const int64_t meetsLast = y - lastRow, meetsFirst = y - firstRow;
        if (meetsLast >= disc.Top)
            meetLeft(meetsLast), meetRight(meetsLast);
        if (meetsFirst <= disc.Bottom())
            meetLeft(meetsFirst), meetRight(meetsFirst);
        const auto first = static_cast<int32_t>(std::max<int64_t>(disc.Top, meetsLast + 1));
        const auto last = static_cast<int32_t>(std::min<int64_t>(disc.Bottom(), meetsFirst - 1));
        int32_t a = 0;
        if (leftmost.In(first, last, a))
            meetLeft(a);
        if (rightmost.In(first, last, a))
            meetRight(a);
        coverage.Add(y, left, right + 1);
    }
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
    TScratch scratch;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const TPoint from = points[i], to = points[i + 1];
        std::vector<TSpan> runs = LineRuns(from.X, from.Y, to.X, to.Y, &bounds);
        if (runs.empty())
            continue;
        if (runs.back().Y < runs.front().Y)
            std::reverse(runs.begin(), runs.end());
        AddLine(coverage, disc, runs, from, to, scratch);
    }
    const TPoint last = points.back();
    AddLine(coverage, disc, {{last.Y, last.X, last.X + 1}}, last, last, scratch);
    return coverage.Spans();
}
