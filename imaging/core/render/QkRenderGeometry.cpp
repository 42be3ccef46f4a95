/*
 * Plans where a source rectangle lands in a destination bitmap. Each axis is cut on its own to the
 * destination's pixels, and the source span the kept pixels show is found by scaling from the
 * asked corner. That span is then limited to the source bitmap, and the drawn pixels are cut to
 * the clip. BuildAxisMap and its column and row wrappers map every drawn pixel back to a source
 * pixel. They measure from the asked rectangles, not the cut ones, and clamp each entry into the
 * source.
 */
#include "imaging/core/render/QkRenderGeometry.h"

#include <algorithm>

#include "imaging/core/support/QkAxisScale.h"

namespace {

// The limits used when no clip is given. They never bind, because the drawn area is also limited
// to 0..destSize-1.
constexpr int32_t NoClipLimit = 2147483646;

// The source position the destination pixel `offset` pixels into the
// asked span shows.
int64_t SourceOffset(const TQkRenderAxis& asked, int64_t offset)
{
    return ScaleAlongAxis(offset, asked.Size, asked.SourceSize);
}

// The asked span cut to the destination's pixels, with the source pixels
// the kept ones show: from the first kept pixel's source pixel to the end
// of the last one's run.
TQkRenderAxis CutToDestination(const TQkRenderAxis& asked, int32_t destSize)
{
    // `first` counts the asked pixels before destination pixel 0, and `end` is the offset just
    // past the last pixel inside the destination. For Start -3, Size 10 and destSize 5, first is 3
    // and end is 5, so the kept pixels start at 0 and span 2.
    const int64_t first = std::max<int64_t>(0, -int64_t{asked.Start});
    const int64_t end = std::min<int64_t>(asked.Size, int64_t{destSize} - asked.Start);
    // With no pixel kept, the axis has size 0; PlanRenderArea rejects it.
    if (end <= first)
        return {std::clamp(asked.Start, 0, destSize - 1), 0, asked.SourceStart, 0};
    const int64_t sourceFirst = SourceOffset(asked, first);
    // Taking the larger of these two values keeps the whole run of source pixels under the last
    // kept pixel when the span shrinks.
    const int64_t sourceEnd = std::max(SourceOffset(asked, end - 1) + 1, SourceOffset(asked, end));
    // The 64-bit sums are saturated back to int32, so very large starts and sizes cannot wrap.
    return {SaturateToInt32(asked.Start + first), SaturateToInt32(end - first),
            SaturateToInt32(asked.SourceStart + sourceFirst), SaturateToInt32(sourceEnd - sourceFirst)};
}

bool InsideSource(const TQkRenderAxis& axis, int32_t sourceSize)
{
    // The end is summed in 64 bits so that start plus size cannot overflow.
    return axis.SourceStart >= 0 && int64_t{axis.SourceStart} + axis.SourceSize <= sourceSize;
}

void LimitSource(TQkRenderAxis& axis, int32_t sourceSize)
{
    // The start is clamped to a valid index and the size to at most the bitmap's size.
    axis.SourceStart = std::clamp(axis.SourceStart, 0, sourceSize - 1);
    axis.SourceSize = std::clamp(axis.SourceSize, 0, sourceSize);
}

TQkRenderAxis AxisX(const TQkRenderRect& destination, const TQkRenderRect& source)
{
    return {destination.X, destination.Width, source.X, source.Width};
}

TQkRenderAxis AxisY(const TQkRenderRect& destination, const TQkRenderRect& source)
{
    return {destination.Y, destination.Height, source.Y, source.Height};
}

} // namespace

std::optional<TQkRenderArea> PlanRenderArea(int32_t destWidth, int32_t destHeight, int32_t sourceWidth,
                                            int32_t sourceHeight, TQkRenderRect destination, TQkRenderRect source,
                                            const TRect* clip)
{
    // A negative destination start is allowed here; CutToDestination trims it.
    if (destination.Width <= 0 || destination.Height <= 0 || source.Width <= 0 || source.Height <= 0 ||
        destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0 || destination.X >= destWidth ||
        destination.Y >= destHeight)
        return std::nullopt;
    TQkRenderArea area;
    area.AskedDestination = destination;
    area.AskedSource = source;
    TQkRenderAxis x = CutToDestination(AxisX(destination, source), destWidth);
    TQkRenderAxis y = CutToDestination(AxisY(destination, source), destHeight);
    // This is decided before LimitSource, so a source rectangle reaching beyond its bitmap is
    // never treated as 1:1.
    area.OneToOne = destination.Width == source.Width && destination.Height == source.Height &&
        InsideSource(x, sourceWidth) && InsideSource(y, sourceHeight);
    LimitSource(x, sourceWidth);
    LimitSource(y, sourceHeight);
    if (x.Size == 0 || y.Size == 0 || x.SourceSize == 0 || y.SourceSize == 0)
        return std::nullopt;
    area.Destination = {x.Start, y.Start, x.Size, y.Size};
    area.Source = {x.SourceStart, y.SourceStart, x.SourceSize, y.SourceSize};

    // The clip's limits are inclusive and are intersected with the cut rectangle and the bitmap.
    const TRect limits = clip != nullptr ? *clip : TRect{-NoClipLimit, -NoClipLimit, NoClipLimit, NoClipLimit};
    area.FirstColumn = std::max({limits.Left, x.Start, 0});
    area.LastColumn = std::min({limits.Right, x.Start + x.Size - 1, destWidth - 1});
    area.FirstRow = std::max({limits.Top, y.Start, 0});
    area.LastRow = std::min({limits.Bottom, y.Start + y.Size - 1, destHeight - 1});
    if (area.FirstColumn > area.LastColumn || area.FirstRow > area.LastRow)
        return std::nullopt;
    return area;
}

void BuildAxisMap(int32_t first, int32_t last, const TQkRenderAxis& axis, int32_t sourceLimit,
                  std::vector<int32_t>& map)
{
    // With last < first, the map is empty.
    map.resize(static_cast<size_t>(std::max(0, last - first + 1)));
    for (int32_t c = first; c <= last; ++c) {
        // The offset counts from the asked start, so trimming the rectangle never changes which
        // source pixel a column shows.
        const int64_t position = axis.SourceStart + SourceOffset(axis, int64_t{c} - axis.Start);
        map[size_t(c - first)] = static_cast<int32_t>(std::clamp<int64_t>(position, 0, sourceLimit - 1));
    }
}

void BuildColumnMap(const TQkRenderArea& area, int32_t sourceWidth, std::vector<int32_t>& map)
{
    // The asked rectangles are passed here, not the cut ones.
    BuildAxisMap(area.FirstColumn, area.LastColumn, AxisX(area.AskedDestination, area.AskedSource), sourceWidth, map);
}

void BuildRowMap(const TQkRenderArea& area, int32_t sourceHeight, std::vector<int32_t>& map)
{
    BuildAxisMap(area.FirstRow, area.LastRow, AxisY(area.AskedDestination, area.AskedSource), sourceHeight, map);
}
