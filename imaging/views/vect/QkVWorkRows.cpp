#include "imaging/views/vect/QkVWorkRows.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace {

// The pages the system backs large blocks with when asked.
constexpr uintptr_t LargePage = uintptr_t{1} << 21;

} // namespace

void ReshapeForWork(TBitmap& work, int32_t width, int32_t height, TPixelFormat format)
{
    work.ReshapeForOverwrite(width, height, format);
    if (width <= 0 || height <= 0)
        return;
    // The rows lie bottom-up in one block, the last one first; only the
    // large pages that lie wholly within it are asked for.
    const auto first = reinterpret_cast<uintptr_t>(work.ScanLine(height - 1));
    const uintptr_t end = first + size_t(work.RowBytes()) * size_t(height);
    const uintptr_t from = (first + LargePage - 1) & ~(LargePage - 1), to = end & ~(LargePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void CopyColourRow(const uint8_t* from, int32_t fromBytes, uint8_t* to, int32_t toBytes, int32_t count)
{
    if (fromBytes == toBytes || count <= 0) {
        std::memcpy(to, from, size_t(std::max(count, 0)) * size_t(toBytes));
        return;
    }
    // Four bytes at a time, all but the last pixel: from 3 to 4 bytes the
    // fourth takes what follows, which holds nothing; from 4 to 3 it lands
    // on the next pixel, written next.
    for (int32_t x = 0; x + 1 < count; ++x, from += fromBytes, to += toBytes)
        std::memcpy(to, from, 4);
    std::memcpy(to, from, 3);
}

bool RenderOntoTBitmap(TQkBitmap& source, TBitmap& destination, TQkRenderRect destinationRect, TQkRenderRect sourceRect,
                       const TQkRenderOptions& options)
{
    TQkRenderTables tables;
    if (destination.PixelFormat() != pf32bit)
        return RenderToTBitmapEx(source, destination, tables, destinationRect, sourceRect, options);
    const TRect part = IntersectRect({destinationRect.X, destinationRect.Y, destinationRect.X + destinationRect.Width,
                                      destinationRect.Y + destinationRect.Height},
                                     {0, 0, destination.Width(), destination.Height()});
    if (IsRectEmpty(part))
        return false;
    TBitmap rows(part.Width(), part.Height(), pf24bit);
    for (int32_t y = 0; y < part.Height(); ++y)
        CopyColourRow(destination.ScanLine(part.Top + y) + 4 * size_t(part.Left), 4, rows.ScanLine(y), 3, part.Width());
    const TQkRenderRect moved{destinationRect.X - part.Left, destinationRect.Y - part.Top, destinationRect.Width,
                              destinationRect.Height};
    TQkRenderOptions movedOptions = options;
    TRect movedClip;
    if (options.Clip) {
        movedClip = OffsetRect(*options.Clip, -part.Left, -part.Top);
        movedOptions.Clip = &movedClip;
    }
    if (!RenderToTBitmapEx(source, rows, tables, moved, sourceRect, movedOptions))
        return false;
    for (int32_t y = 0; y < part.Height(); ++y)
        CopyColourRow(rows.ScanLine(y), 3, destination.ScanLine(part.Top + y) + 4 * size_t(part.Left), 4, part.Width());
    return true;
}

std::vector<TRowRuns> RunsOfRectangles(std::vector<TRect> rects, int32_t width, int32_t height)
{
    for (TRect& rect : rects)
        rect = IntersectRect(rect, {0, 0, width, height});
    std::erase_if(rects, [](const TRect& rect) { return IsRectEmpty(rect); });
    std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
    std::vector<TRowRuns> rows(size_t(std::max(height, 0)));
    std::vector<TRect> crossing;
    auto next = rects.begin();
    bool changed = true;
    for (int32_t y = 0; y < height; ++y) {
        const size_t before = crossing.size();
        std::erase_if(crossing, [y](const TRect& rect) { return rect.Bottom <= y; });
        changed = changed || crossing.size() != before;
        for (; next != rects.end() && next->Top <= y; ++next, changed = true)
            crossing.push_back(*next);
        if (!changed) {
            rows[size_t(y)] = rows[size_t(y) - 1];
            continue;
        }
        TRowRuns runs;
        for (const TRect& rect : crossing)
            runs.emplace_back(rect.Left, rect.Right);
        std::sort(runs.begin(), runs.end());
        TRowRuns& merged = rows[size_t(y)];
        for (const auto& run : runs)
            if (!merged.empty() && run.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, run.second);
            else
                merged.push_back(run);
        changed = false;
    }
    return rows;
}
