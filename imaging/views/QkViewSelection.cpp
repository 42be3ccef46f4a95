// The view's selection: its mask, which is what is selected, and the
// polygons drawn into it. Its storage is a stream: saved for undo and to
// carry a selection from one layer to another. Every number is
// little-endian; a stream that does not hold a whole, possible record is
// refused before anything changes.

#include "imaging/views/QkViewSelection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imaging/views/QkViewArithmetic.h"
#include "imaging/views/layers/QkLayerBytes.h"
#include "platform/core/ByteReader.h"

namespace {

// Bytes of the record before its points, and after them before the rows.
constexpr int64_t SelectionHeadBytes = 12;
constexpr int64_t SelectionTailBytes = 46;
// Mask sides beyond this are not a selection of any image the view shows.
constexpr int32_t MaxSelectionMaskSide = 1 << 24;

void PutSelectionRect(TQkByteWriter& out, const TRect& rect)
{
    out.Int32(rect.Left);
    out.Int32(rect.Top);
    out.Int32(rect.Right);
    out.Int32(rect.Bottom);
}

TRect ReadSelectionRect(TStreamByteReader& in)
{
    TRect rect;
    rect.Left = in.I32();
    rect.Top = in.I32();
    rect.Right = in.I32();
    rect.Bottom = in.I32();
    return rect;
}

int64_t MaskRowLength(int32_t width, int32_t bitsPerPixel) { return (int64_t(width) * bitsPerPixel + 31) / 32 * 4; }

void ClampToSize(int32_t& x, int32_t& y, int32_t width, int32_t height)
{
    x = std::clamp(x, 0, width);
    y = std::clamp(y, 0, height);
}

// A box (right and bottom one past) moved by (dx, dy): without cutting it
// stays inside the image, with cutting it only may not leave it wholly.
// False when it cannot be brought inside.
bool LimitBoxOffset(const TRect& b, int32_t& dx, int32_t& dy, bool cutBorders, int32_t width, int32_t height)
{
    const auto left = [&] { return int64_t{b.Left} + dx; };
    const auto top = [&] { return int64_t{b.Top} + dy; };
    const auto right = [&] { return int64_t{b.Right} + dx; };
    const auto bottom = [&] { return int64_t{b.Bottom} + dy; };
    if (cutBorders && left() < width && top() < height && right() > 0 && bottom() > 0)
        return true;
    if (left() < 0)
        dx = -b.Left;
    if (top() < 0)
        dy = -b.Top;
    if (right() > width)
        dx = width - b.Right;
    if (bottom() > height)
        dy = height - b.Bottom;
    return left() >= 0 && top() >= 0 && right() <= width && bottom() <= height;
}

bool BoxInside(const TRect& b, int32_t width, int32_t height)
{
    return b.Left >= 0 && b.Top >= 0 && b.Right <= width && b.Bottom <= height;
}

// The mask's selected pixels as a box with right and bottom one past.
TRect MaskBox(const TQkMask& mask) { return Rect(mask.Left(), mask.Top(), mask.Right() + 1, mask.Bottom() + 1); }

// For each of `size` columns (or rows), the one a stretch of the run
// [fromStart, fromStart + fromSize) onto [toStart, toStart + toSize) brings
// there. The stretch goes on beyond the runs at the same scale.
std::vector<int32_t> StretchSources(int32_t size, int32_t fromStart, int32_t fromSize, int32_t toStart, int32_t toSize)
{
    std::vector<int32_t> sources(static_cast<size_t>(std::max(size, 0)));
    for (int32_t i = 0; i < size; ++i)
        sources[static_cast<size_t>(i)] =
            SaturateToInt32(fromStart + ScaleAlongAxis(int64_t{i} - toStart, toSize, fromSize));
    return sources;
}

// The first and one past the last index whose source lies in first..last;
// the sources never fall as the index grows.
std::pair<int32_t, int32_t> IndexesFrom(const std::vector<int32_t>& sources, int32_t first, int32_t last)
{
    const auto begin = std::lower_bound(sources.begin(), sources.end(), first);
    const auto end = std::upper_bound(begin, sources.end(), last);
    return {static_cast<int32_t>(begin - sources.begin()), static_cast<int32_t>(end - sources.begin())};
}

} // namespace

// ---- The polygons ----

void TQkViewSelection::SetPolygon(std::vector<TPoint> points)
{
    points_ = std::move(points);
    bounds_ = TRect{};
    bool first = true;
    for (const TPoint& p : points_) {
        if (IsMaskPolygonSeparator(p))
            continue;
        if (first) {
            bounds_ = Rect(p.X, p.Y, p.X, p.Y);
            first = false;
        }
        bounds_.Left = std::min(bounds_.Left, p.X);
        bounds_.Top = std::min(bounds_.Top, p.Y);
        bounds_.Right = std::max(bounds_.Right, p.X);
        bounds_.Bottom = std::max(bounds_.Bottom, p.Y);
    }
}

void TQkViewSelection::ApplyToMask()
{
    mask_.DrawPolygons(1, points_.data(), PointCount());
    mask_.UpdateBounds();
    EndIfMaskEmpty();
}

void TQkViewSelection::AddLastShapeToMask(bool replace)
{
    if (replace)
        mask_.Empty();
    const auto afterSeparator = std::find_if(points_.rbegin(), points_.rend(), IsMaskPolygonSeparator).base();
    const auto first = static_cast<int32_t>(afterSeparator - points_.begin());
    mask_.DrawPolygons(1, points_.data() + first, PointCount() - first);
    mask_.UpdateBounds();
    EndIfMaskEmpty();
}

bool TQkViewSelection::HasEarlierShape() const
{
    return std::any_of(points_.begin(), points_.end(), IsMaskPolygonSeparator);
}

void TQkViewSelection::StretchMask(const TRect& from, const TRect& to)
{
    if (from == to)
        return;
    TQkMask stretched;
    stretched.AllocateBits(mask_.Width(), mask_.Height(), mask_.BitsPerPixel() == 8 ? 8 : 1);
    if (!mask_.IsEmpty() && from.Width() > 0 && from.Height() > 0 && to.Width() > 0 && to.Height() > 0) {
        const std::vector<int32_t> columns =
            StretchSources(mask_.Width(), from.Left, from.Width(), to.Left, to.Width());
        const std::vector<int32_t> rows = StretchSources(mask_.Height(), from.Top, from.Height(), to.Top, to.Height());
        const auto [firstColumn, endColumn] = IndexesFrom(columns, mask_.Left(), mask_.Right());
        const auto [firstRow, endRow] = IndexesFrom(rows, mask_.Top(), mask_.Bottom());
        for (int32_t y = firstRow; y < endRow; ++y)
            for (int32_t x = firstColumn; x < endColumn; ++x)
                if (const int32_t value = mask_.GetPixel(columns[size_t(x)], rows[size_t(y)]))
                    stretched.SetPixel(x, y, value);
    }
    mask_.Swap(stretched);
    mask_.UpdateBounds();
    mask_.UpdateFullFlag();
}

void TQkViewSelection::Clear()
{
    selected_ = false;
    points_.clear();
    bounds_ = TRect{};
    mask_.Empty();
}

void TQkViewSelection::ClearPolygon()
{
    points_.clear();
    points_.shrink_to_fit();
    bounds_ = TRect{};
}

// Separators stay out of the bounds, which would otherwise reach 0xFFFFF.
void TQkViewSelection::IncludeInBounds(TPoint point)
{
    const bool first =
        std::none_of(points_.begin(), points_.end() - 1, [](const TPoint& p) { return !IsMaskPolygonSeparator(p); });
    if (first) {
        bounds_ = Rect(point.X, point.Y, point.X, point.Y);
        return;
    }
    bounds_.Left = std::min(bounds_.Left, point.X);
    bounds_.Top = std::min(bounds_.Top, point.Y);
    bounds_.Right = std::max(bounds_.Right, point.X);
    bounds_.Bottom = std::max(bounds_.Bottom, point.Y);
}

void TQkViewSelection::AddPoint(int32_t x, int32_t y)
{
    points_.push_back({x, y});
    IncludeInBounds({x, y});
    selected_ = true;
}

void TQkViewSelection::AddSeparator()
{
    if (!points_.empty() && IsMaskPolygonSeparator(points_.back()))
        return;
    points_.push_back({MaskPolygonSeparator, SelectionSeparatorY});
    selected_ = true;
}

void TQkViewSelection::BeginSubPolygon()
{
    if (!points_.empty())
        AddSeparator();
}

void TQkViewSelection::RemoveLastSubPolygon()
{
    const auto last = std::find_if(points_.rbegin(), points_.rend(), IsMaskPolygonSeparator);
    if (last == points_.rend()) {
        ClearPolygon();
        return;
    }
    points_.erase(std::prev(last.base()), points_.end());
    SetPolygon(std::move(points_));
}

void TQkViewSelection::DropLastPoint()
{
    if (points_.empty())
        return;
    points_.pop_back();
    while (!points_.empty() && IsMaskPolygonSeparator(points_.back()))
        points_.pop_back();
    SetPolygon(std::move(points_));
}

void TQkViewSelection::Translate(int32_t dx, int32_t dy, int32_t width, int32_t height)
{
    for (TPoint& p : points_) {
        if (IsMaskPolygonSeparator(p))
            continue;
        p.X += dx;
        p.Y += dy;
        ClampToSize(p.X, p.Y, width, height);
    }
    bounds_ = Rect(bounds_.Left + dx, bounds_.Top + dy, bounds_.Right + dx, bounds_.Bottom + dy);
    ClampToSize(bounds_.Left, bounds_.Top, width, height);
    ClampToSize(bounds_.Right, bounds_.Bottom, width, height);
}

bool TQkViewSelection::IsRectangle() const
{
    if (points_.size() != 4)
        return false;
    const TPoint* p = points_.data();
    const bool horizontalFirst = p[0].Y == p[1].Y && p[1].X == p[2].X && p[2].Y == p[3].Y && p[3].X == p[0].X;
    const bool verticalFirst = p[0].X == p[1].X && p[1].Y == p[2].Y && p[2].X == p[3].X && p[3].Y == p[0].Y;
    return horizontalFirst || verticalFirst;
}

bool TQkViewSelection::LimitOffset(int32_t& dx, int32_t& dy, bool cutBorders, int32_t width, int32_t height) const
{
    return LimitBoxOffset(bounds_, dx, dy, cutBorders, width, height);
}

bool TQkViewSelection::Move(int32_t& dx, int32_t& dy, bool cutBorders, int32_t width, int32_t height)
{
    if (!points_.empty() && BoxInside(bounds_, width, height) && !LimitOffset(dx, dy, cutBorders, width, height))
        return false;
    if (!mask_.IsEmpty() && !LimitBoxOffset(MaskBox(mask_), dx, dy, cutBorders, width, height))
        return false;
    if (dx == 0 && dy == 0)
        return false;
    mask_.Translate(dx, dy, cutBorders);
    Translate(dx, dy, width, height);
    return true;
}

void TQkViewSelection::ShiftInside(int32_t width, int32_t height)
{
    int32_t dx = 0, dy = 0;
    if (mask_.Right() >= width)
        dx = width - 1 - mask_.Right();
    if (mask_.Bottom() >= height)
        dy = height - 1 - mask_.Bottom();
    if (dx == 0 && dy == 0)
        return;
    mask_.Translate(dx, dy, false);
    for (TPoint& p : points_)
        if (!IsMaskPolygonSeparator(p)) {
            p.X = SaturateToInt32(int64_t(p.X) + dx);
            p.Y = SaturateToInt32(int64_t(p.Y) + dy);
        }
    SetPolygon(std::move(points_));
}

bool TQkViewSelection::FitToSize(int32_t width, int32_t height)
{
    const bool held = !mask_.IsEmpty();
    mask_.Resize(width, height);
    mask_.UpdateFullFlag();
    mask_.UpdateBounds();
    Translate(0, 0, width, height);
    return !held || !mask_.IsEmpty();
}

// ---- Storage ----

void TQkViewSelection::SaveToStream(TMemoryStream& stream, TPoint layerOrigin) const
{
    TQkByteWriter out;
    out.Int32(mask_.Width());
    out.Int32(mask_.Height());
    out.Int32(PointCount());
    for (const TPoint& p : points_) {
        out.Int32(p.X);
        out.Int32(p.Y);
    }
    PutSelectionRect(out, bounds_);
    out.Flag(selected_);
    out.Int32(layerOrigin.X);
    out.Int32(layerOrigin.Y);
    out.Int32(mask_.BitsPerPixel());
    PutSelectionRect(out, Rect(mask_.Left(), mask_.Top(), mask_.Right(), mask_.Bottom()));
    out.Flag(mask_.Full());
    const int64_t rowLength = MaskRowLength(mask_.Width(), mask_.BitsPerPixel());
    // Rows as the mask stores them: bottom-up.
    for (int32_t y = mask_.Height() - 1; y >= 0; --y)
        out.Bytes(mask_.GetScanline(y), static_cast<size_t>(rowLength));
    stream.WriteBuffer(out.Data().data(), static_cast<int64_t>(out.Data().size()));
}

bool TQkViewSelection::ReadStored(TStream& stream, TStored& stored)
{
    TStreamByteReader in(stream);
    const int64_t available = in.Remaining();
    if (available < SelectionHeadBytes + SelectionTailBytes)
        return false;
    stored.MaskWidth = in.I32();
    stored.MaskHeight = in.I32();
    const int32_t count = in.I32();
    if (in.Failed() || stored.MaskWidth < 0 || stored.MaskHeight < 0 || stored.MaskWidth > MaxSelectionMaskSide ||
        stored.MaskHeight > MaxSelectionMaskSide || count < 0 ||
        count > (available - SelectionHeadBytes - SelectionTailBytes) / 8)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        TPoint point;
        point.X = in.I32();
        point.Y = in.I32();
        stored.Points.push_back(point);
    }
    stored.Bounds = ReadSelectionRect(in);
    stored.Selected = in.Flag();
    stored.LayerLeft = in.I32();
    stored.LayerTop = in.I32();
    stored.BitsPerPixel = in.I32();
    // The mask's own bounds: taking the rows finds them again.
    ReadSelectionRect(in);
    stored.Full = in.Flag();
    if (in.Failed() || (stored.BitsPerPixel != 1 && stored.BitsPerPixel != 8))
        return false;
    const int64_t rowsSize = MaskRowLength(stored.MaskWidth, stored.BitsPerPixel) * stored.MaskHeight;
    if (rowsSize > in.Remaining())
        return false;
    stored.Rows.resize(size_t(rowsSize));
    return in.Read(stored.Rows.data(), rowsSize);
}

void TQkViewSelection::Take(TStored& stored)
{
    SetPolygon(std::move(stored.Points));
    bounds_ = stored.Bounds;
    mask_.AllocateBits(stored.MaskWidth, stored.MaskHeight, stored.BitsPerPixel);
    const int64_t rowLength = MaskRowLength(stored.MaskWidth, stored.BitsPerPixel);
    for (int32_t y = 0; y < stored.MaskHeight && rowLength > 0; ++y)
        std::memcpy(mask_.GetScanline(stored.MaskHeight - 1 - y), stored.Rows.data() + y * rowLength,
                    size_t(rowLength));
    mask_.UpdateBounds();
    mask_.SetFull(stored.Full);
}

void TQkViewSelection::FitTaken(const TStored& stored, int32_t mode, TPoint layerOrigin, int32_t width, int32_t height)
{
    if (mode == 2) {
        points_.clear();
        MoveMaskOntoLayer({stored.LayerLeft, stored.LayerTop}, layerOrigin, width, height);
    } else if (width != stored.MaskWidth || height != stored.MaskHeight) {
        if (!mask_.IsEmpty() && mode == 1)
            ShiftInside(width, height);
        mask_.Resize(width, height);
    }
    mask_.UpdateFullFlag();
    mask_.UpdateBounds();
}

void TQkViewSelection::EndIfMaskEmpty()
{
    selected_ = !mask_.IsEmpty();
    if (!selected_) {
        points_.clear();
        bounds_ = TRect{};
    }
}

// The mask saved on a layer at `from` redrawn in the pixels of the layer at
// `layerOrigin`: what falls left of or above the image, or outside the new
// mask, is cut. Only the stored box is visited, so no stored offset makes
// anything larger than the image.
void TQkViewSelection::MoveMaskOntoLayer(TPoint from, TPoint layerOrigin, int32_t width, int32_t height)
{
    const TQkMask& stored = mask_;
    // An empty stored mask may have no depth: it becomes an empty 1-bit one.
    const int32_t bits = stored.BitsPerPixel() == 8 ? 8 : 1;
    TQkMask moved;
    moved.AllocateBits(width, height, bits);
    for (int32_t y = stored.Top(); !stored.IsEmpty() && y <= stored.Bottom(); ++y) {
        const int64_t imageY = int64_t(y) + from.Y;
        const int64_t ty = imageY - layerOrigin.Y;
        if (imageY < 0 || ty < 0 || ty >= height)
            continue;
        for (int32_t x = stored.Left(); x <= stored.Right(); ++x) {
            const int64_t imageX = int64_t(x) + from.X;
            const int64_t tx = imageX - layerOrigin.X;
            if (imageX >= 0 && tx >= 0 && tx < width)
                moved.SetPixel(int32_t(tx), int32_t(ty), stored.GetPixel(x, y));
        }
    }
    mask_.Swap(moved);
}
