// The outline of a magic-wand region, traced on a grid of 4 x 4 cells per
// pixel so that the polygon follows the pixel edges. Pixel (i, j) of the
// region's box covers the cells of columns 4i + 2 to 4i + 5 and rows 4j + 2
// to 4j + 5; a border cell is one outside the region beside (not only
// diagonally) a cell inside it. The grid itself is never stored: a cell's
// kind follows from a bit per pixel of the box, and the cells the tracer has
// passed are kept in small tiles made where it goes, so that a region costs
// about what its fill does whatever its size.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "imaging/core/selection/QkMagicWand.h"
#include "imaging/core/selection/QkMagicWandRegion.h"

namespace {

struct TCell {
    int64_t X;
    int64_t Y;
};

struct TDirection {
    int32_t Dx;
    int32_t Dy;
    uint8_t Code;
};

// In the order the tracer tries them.
constexpr std::array<TDirection, 8> Directions{{
    {1, 0, 0},
    {0, -1, 2},
    {-1, 0, 4},
    {0, 1, 6},
    {1, -1, 1},
    {-1, -1, 3},
    {-1, 1, 5},
    {1, 1, 7},
}};

// The move of each chain code.
constexpr std::array<TPoint, 8> CodeMoves{{{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

constexpr size_t FirstDirection = 4;

// The region's bounding box as a bit per pixel (bit i % 64 of word i / 64
// of a row), widened inside the box by the maximum filter.
class TBoxPixels {
public:
    TBoxPixels(const TQkWandRegion& region, bool maximumFilter)
        : Left(region.Left), Top(region.Top), Width(region.Right - region.Left + 1),
          Height(region.Bottom - region.Top + 1), rowWords_((size_t(Width) + 63) / 64),
          words_(rowWords_ * size_t(Height))
    {
        for (int32_t j = 0; j < Height; ++j) {
            uint64_t* row = Row(j);
            for (int32_t i = 0; i < Width; ++i)
                if (region.Contains(Left + i, Top + j))
                    row[size_t(i) / 64] |= uint64_t{1} << (i % 64);
        }
        if (maximumFilter)
            Widen();
    }

    // False outside the box.
    bool IsSet(int64_t i, int64_t j) const
    {
        return i >= 0 && j >= 0 && i < Width && j < Height && ((Row(j)[size_t(i) / 64] >> (i % 64)) & 1) != 0;
    }

    // The first pixel of row `j` that is set, or Width.
    int32_t FirstSet(int32_t j) const
    {
        return FirstWhere([&](size_t k) { return Row(j)[k]; });
    }

    // The first pixel set in row `j` and clear in row `other`, or Width; a
    // row outside the box is clear.
    int32_t FirstSetOverClear(int32_t j, int32_t other) const
    {
        if (other < 0 || other >= Height)
            return FirstSet(j);
        return FirstWhere([&](size_t k) { return Row(j)[k] & ~Row(other)[k]; });
    }

    const int32_t Left;
    const int32_t Top;
    const int32_t Width;
    const int32_t Height;

private:
    uint64_t* Row(int64_t j) { return &words_[size_t(j) * rowWords_]; }
    const uint64_t* Row(int64_t j) const { return &words_[size_t(j) * rowWords_]; }

    template <typename TWordAt>
    int32_t FirstWhere(TWordAt word) const
    {
        for (size_t k = 0; k < rowWords_; ++k)
            if (const uint64_t bits = word(k))
                return int32_t(k * 64) + std::countr_zero(bits);
        return Width;
    }

    // Every set pixel sets its 3 x 3 neighbourhood: the rows above and below
    // first, then the pixels beside. Rows are widened from the top, so the
    // row above is kept as it was before its turn.
    void Widen()
    {
        std::vector<uint64_t> above(rowWords_, 0);
        std::vector<uint64_t> column(rowWords_);
        for (int32_t j = 0; j < Height; ++j) {
            uint64_t* row = Row(j);
            for (size_t k = 0; k < rowWords_; ++k)
                column[k] = above[k] | row[k] | (j + 1 < Height ? Row(j + 1)[k] : 0);
            std::copy(row, row + rowWords_, above.begin());
            for (size_t k = 0; k < rowWords_; ++k) {
                const uint64_t fromLeft = (column[k] << 1) | (k > 0 ? column[k - 1] >> 63 : 0);
                const uint64_t fromRight = (column[k] >> 1) | (k + 1 < rowWords_ ? column[k + 1] << 63 : 0);
                row[k] = column[k] | fromLeft | fromRight;
            }
            if (Width % 64 != 0)
                row[rowWords_ - 1] &= (uint64_t{1} << (Width % 64)) - 1;
        }
    }

    size_t rowWords_;
    std::vector<uint64_t> words_;
};

// The cells the tracer has passed: a bit per cell in tiles of 32 x 32
// cells, each made the first time the tracer enters it.
class TTracedCells {
public:
    TTracedCells(int64_t gridWidth, int64_t gridHeight)
        : tilesAcross_(size_t(gridWidth + TileSide - 1) / TileSide),
          tileIndexes_(tilesAcross_ * size_t((gridHeight + TileSide - 1) / TileSide), 0)
    {}

    // Cells are inside the grid.
    bool Contains(TCell cell) const
    {
        const uint32_t index = tileIndexes_[TileOf(cell)];
        return index != 0 && ((tiles_[index - 1][Row(cell)] >> Column(cell)) & 1) != 0;
    }

    void Add(TCell cell)
    {
        uint32_t& index = tileIndexes_[TileOf(cell)];
        if (index == 0) {
            tiles_.push_back({});
            index = uint32_t(tiles_.size());
        }
        tiles_[index - 1][Row(cell)] |= uint32_t{1} << Column(cell);
    }

private:
    static constexpr int64_t TileSide = 32;
    using TTile = std::array<uint32_t, TileSide>;

    size_t TileOf(TCell cell) const { return size_t(cell.Y / TileSide) * tilesAcross_ + size_t(cell.X / TileSide); }
    static size_t Row(TCell cell) { return size_t(cell.Y % TileSide); }
    static uint32_t Column(TCell cell) { return uint32_t(cell.X % TileSide); }

    size_t tilesAcross_;
    std::vector<uint32_t> tileIndexes_;
    std::vector<TTile> tiles_;
};

// The polygon of a chain of codes from the start cell: the start and a
// point wherever the chain turns, in image units.
class TPolygonBuilder {
public:
    TPolygonBuilder(TCell start, const TBoxPixels& box)
        : x_(start.X - 1 + 4 * int64_t{box.Left}), y_(start.Y - 1 + 4 * int64_t{box.Top})
    {
        Append();
    }

    void Add(uint8_t code)
    {
        if (!previous_)
            previous_ = code;
        if (code != *previous_) {
            Append();
            previous_ = code;
        }
        x_ += CodeMoves[code].X;
        y_ += CodeMoves[code].Y;
    }

    std::vector<TPoint> Points() { return std::move(points_); }

private:
    void Append() { points_.push_back({int32_t(x_ >> 2), int32_t(y_ >> 2)}); }

    int64_t x_;
    int64_t y_;
    std::optional<uint8_t> previous_;
    std::vector<TPoint> points_;
};

class TOutlineTracer {
public:
    explicit TOutlineTracer(const TBoxPixels& box)
        : box_(box), traced_(4 * int64_t{box.Width} + 4, 4 * int64_t{box.Height} + 4)
    {}

    // The border cell nearest to (1, 1), the corner of the first border
    // column and row; the first of equal distance in row order. In each row
    // that is the row's leftmost border cell.
    TCell StartCell() const
    {
        TCell start{0, 0};
        int64_t best = INT64_MAX;
        const int64_t gridHeight = 4 * int64_t{box_.Height} + 4;
        for (int64_t y = 1; y < gridHeight && (y - 1) * (y - 1) <= best; ++y) {
            const std::optional<int64_t> x = LeftmostBorder(y);
            if (x && (*x - 1) * (*x - 1) + (y - 1) * (y - 1) < best) {
                best = (*x - 1) * (*x - 1) + (y - 1) * (y - 1);
                start = {*x, y};
            }
        }
        return start;
    }

    // Walks the border from `start`, each border cell taken once: first on
    // in the direction of the last step, then to the first border cell
    // found around, until none is left around; then closes on the start.
    void Trace(TCell start, TPolygonBuilder& polygon)
    {
        TCell point = start;
        traced_.Add(point);
        size_t previous = FirstDirection;
        for (;;) {
            Step(point, previous, polygon);
            const std::optional<size_t> next = FirstBorderAround(point);
            if (!next)
                break;
            Step(point, *next, polygon);
            previous = *next;
        }
        for (const TDirection& direction : Directions)
            if (point.X + direction.Dx == start.X && point.Y + direction.Dy == start.Y) {
                polygon.Add(direction.Code);
                break;
            }
    }

private:
    bool Inside(int64_t x, int64_t y) const { return x >= 2 && y >= 2 && box_.IsSet((x - 2) / 4, (y - 2) / 4); }

    bool IsBorder(TCell cell) const
    {
        const auto [x, y] = cell;
        return !Inside(x, y) && (Inside(x - 1, y) || Inside(x + 1, y) || Inside(x, y - 1) || Inside(x, y + 1));
    }

    // A border cell lies inside the grid.
    bool IsUntracedBorder(TCell cell) const { return IsBorder(cell) && !traced_.Contains(cell); }

    static TCell Neighbour(TCell cell, size_t direction)
    {
        return {cell.X + Directions[direction].Dx, cell.Y + Directions[direction].Dy};
    }

    void Step(TCell& point, size_t direction, TPolygonBuilder& polygon)
    {
        const TCell next = Neighbour(point, direction);
        if (!IsUntracedBorder(next))
            return;
        point = next;
        traced_.Add(point);
        polygon.Add(Directions[direction].Code);
    }

    std::optional<size_t> FirstBorderAround(TCell point) const
    {
        for (size_t i = 0; i < Directions.size(); ++i)
            if (IsUntracedBorder(Neighbour(point, i)))
                return i;
        return std::nullopt;
    }

    // Cell row `y` lies in pixel row j at row r of its 4: cells beside the
    // row's first pixel are border, and in its first (last) row of cells so
    // are those below (above) a pixel of the row above (below) that this
    // row lacks.
    std::optional<int64_t> LeftmostBorder(int64_t y) const
    {
        const int64_t j = (y + 2) / 4 - 1;
        const int64_t r = y - 2 - 4 * j;
        int64_t leftmost = INT64_MAX;
        if (j >= 0 && j < box_.Height && box_.FirstSet(int32_t(j)) < box_.Width)
            leftmost = 4 * int64_t{box_.FirstSet(int32_t(j))} + 1;
        const int64_t other = r == 0 ? j - 1 : (r == 3 ? j + 1 : -1);
        if (other >= 0 && other < box_.Height) {
            const int32_t i = box_.FirstSetOverClear(int32_t(other), int32_t(j));
            if (i < box_.Width)
                leftmost = std::min(leftmost, 4 * int64_t{i} + 2);
        }
        if (leftmost == INT64_MAX)
            return std::nullopt;
        return leftmost;
    }

    const TBoxPixels& box_;
    TTracedCells traced_;
};

} // namespace

std::vector<TPoint> MagicWandOutline(TQkBitmap& bitmap, int32_t x, int32_t y, int32_t tolerance, bool maximumFilter)
{
    std::optional<TQkWandRegion> region = TQkWandRegion::Fill(bitmap, x, y, tolerance);
    if (!region || region->Empty())
        return {};
    try {
        const TBoxPixels box(*region, maximumFilter);
        region.reset();
        TOutlineTracer tracer(box);
        const TCell start = tracer.StartCell();
        TPolygonBuilder polygon(start, box);
        tracer.Trace(start, polygon);
        return polygon.Points();
    } catch (const std::exception&) {
        // A region whose outline cannot be had has none.
        return {};
    }
}
