/*
 * Helpers for drawing on a 32-bit working copy of a picture. RunsOfRectangles turns the rectangles
 * that objects reach into sorted pixel runs per row, and RunsHold checks that those runs cover
 * given rectangles. ReshapeForWork sizes the copy and uses the runs to pick which large aligned
 * spans to advise as huge pages. CopyColourRow converts rows between 3- and 4-byte pixels.
 * RenderOntoTBitmap uses it to render onto a 32-bit bitmap through a 24-bit copy of the clipped
 * area.
 */
#include "imaging/views/vect/QkVWorkRows.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// The pages the system backs large blocks with when asked.
constexpr uintptr_t LargePage = uintptr_t{1} << 21;

// What a run of pixels costs to copy, compare and write back beyond its
// pixels, in pixels.
constexpr int64_t RunCost = 64;

// How many of the small pages within each large page from `base` on the
// runs of `work`'s rows touch.
std::vector<uint32_t> SmallPagesTouched(TBitmap& work, const std::vector<TRowRuns>& runs, uintptr_t base,
                                        uintptr_t smallPage)
{
    // Row 0 is the highest row in the bottom-up block, so the byte past its end is the end of the
    // whole block. The vectors are sized so that every offset from base up to end has a slot.
    const uintptr_t end = reinterpret_cast<uintptr_t>(work.ScanLine(0)) + size_t(work.RowBytes());
    std::vector<bool> touched((end - base) / smallPage + 1);
    std::vector<uint32_t> counts((end - base) / LargePage + 1);
    // Bytes per pixel: for example, 4 for a 32-bit copy.
    const size_t bytes = size_t(work.BitCount() / 8);
    for (int32_t y = 0; y < work.Height(); ++y) {
        const uintptr_t row = reinterpret_cast<uintptr_t>(work.ScanLine(y)) - base;
        // A run [left, right) covers bytes from row + bytes*left up to the byte before row +
        // bytes*right. The loop visits every small page between the first byte's page and the last
        // byte's page.
        for (const auto& [left, right] : runs[size_t(y)])
            for (uintptr_t page = (row + bytes * size_t(left)) / smallPage;
                 page <= (row + bytes * size_t(right) - 1) / smallPage; ++page)
                if (!touched[page]) {
                    // Each small page is counted once, against the large page that holds it,
                    // however many runs or rows touch it.
                    touched[page] = true;
                    ++counts[page * smallPage / LargePage];
                }
    }
    return counts;
}

} // namespace

void ReshapeForWork(TBitmap& work, int32_t width, int32_t height, TPixelFormat format,
                    const std::vector<TRowRuns>& runs)
{
    work.ReshapeForOverwrite(width, height, format);
    if (width <= 0 || height <= 0)
        return;
    // The rows lie bottom-up in one block, the last one first; only the
    // large pages that lie wholly within it are asked for.
    const auto first = reinterpret_cast<uintptr_t>(work.ScanLine(height - 1));
    const uintptr_t end = first + size_t(work.RowBytes()) * size_t(height);
    // base rounds first down to a large-page boundary, and from rounds it up. For example, first =
    // 0x1234000 gives base 0x1200000 and from 0x1400000.
    const uintptr_t base = first & ~(LargePage - 1), from = (first + LargePage - 1) & ~(LargePage - 1);
    // No large page lies wholly inside the block, so nothing is advised.
    if (from + LargePage > end)
        return;
    const auto smallPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::vector<uint32_t> touched = SmallPagesTouched(work, runs, base, smallPage);
    for (uintptr_t page = from; page + LargePage <= end; page += LargePage)
        if (touched[(page - base) / LargePage] >= LargePage / smallPage / 8)
            madvise(reinterpret_cast<void*>(page), LargePage, MADV_HUGEPAGE);
}

void CopyColourRow(const uint8_t* from, int32_t fromBytes, uint8_t* to, int32_t toBytes, int32_t count)
{
    // When both pixel sizes match, a plain copy is enough. A count of zero or less copies nothing.
    if (fromBytes == toBytes || count <= 0) {
        std::memcpy(to, from, size_t(std::max(count, 0)) * size_t(toBytes));
        return;
    }
    // Four bytes at a time, all but the last pixel: from 3 to 4 bytes the
    // fourth takes what follows, which holds nothing; from 4 to 3 it lands
    // on the next pixel, written next.
    for (int32_t x = 0; x + 1 < count; ++x, from += fromBytes, to += toBytes)
        std::memcpy(to, from, 4);
    // The last pixel gets only its three colour bytes, so no write goes past its third byte. A
    // 4-byte target keeps whatever its last fourth byte held.
    std::memcpy(to, from, 3);
}

bool RenderOntoTBitmap(TQkBitmap& source, TBitmap& destination, TQkRenderRect destinationRect, TQkRenderRect sourceRect,
                       const TQkRenderOptions& options)
{
    TQkRenderTables tables;
    // Any format other than 32-bit goes straight to the renderer.
    if (destination.PixelFormat() != pf32bit)
        return RenderToTBitmapEx(source, destination, tables, destinationRect, sourceRect, options);
    // part is the destination rectangle clipped to the bitmap. Only this area is copied out and
    // back.
    const TRect part = IntersectRect({destinationRect.X, destinationRect.Y, destinationRect.X + destinationRect.Width,
                                      destinationRect.Y + destinationRect.Height},
                                     {0, 0, destination.Width(), destination.Height()});
    if (IsRectEmpty(part))
        return false;
    // The existing colours are copied into the 24-bit rows so the renderer draws over the
    // picture's real pixels.
    TBitmap rows(part.Width(), part.Height(), pf24bit);
    for (int32_t y = 0; y < part.Height(); ++y)
        CopyColourRow(destination.ScanLine(part.Top + y) + 4 * size_t(part.Left), 4, rows.ScanLine(y), 3, part.Width());
    // Shifts the rectangle into the copy's coordinates. For example, X = 100 with part.Left = 100
    // becomes 0. X = -20 with part.Left = 0 stays -20, keeping the part that is off the bitmap.
    const TQkRenderRect moved{destinationRect.X - part.Left, destinationRect.Y - part.Top, destinationRect.Width,
                              destinationRect.Height};
    TQkRenderOptions movedOptions = options;
    TRect movedClip;
    // The clip is in destination coordinates too, so it is shifted the same way. movedClip lives
    // until the render that points to it returns.
    if (options.Clip) {
        movedClip = OffsetRect(*options.Clip, -part.Left, -part.Top);
        movedOptions.Clip = &movedClip;
    }
    // On failure the destination bitmap is left unchanged.
    if (!RenderToTBitmapEx(source, rows, tables, moved, sourceRect, movedOptions))
        return false;
    for (int32_t y = 0; y < part.Height(); ++y)
        CopyColourRow(rows.ScanLine(y), 3, destination.ScanLine(part.Top + y) + 4 * size_t(part.Left), 4, part.Width());
    return true;
}

// The rectangles crossing a row are kept in order of their left edges, so
// that each row's runs come out in order as they are joined.
std::vector<TRowRuns> RunsOfRectangles(const std::vector<std::vector<TRect>>& sets, int32_t width, int32_t height)
{
    // Each rectangle is clipped to the area, and empty results are dropped.
    std::vector<TRect> rects;
    for (const std::vector<TRect>& set : sets)
        for (const TRect& rect : set)
            if (const TRect within = IntersectRect(rect, {0, 0, width, height}); !IsRectEmpty(within))
                rects.push_back(within);
    // Sorting by top edge lets the sweep add each rectangle once, when y reaches its top.
    std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
    const auto leftOf = [](const TRect& a, const TRect& b) { return a.Left < b.Left; };
    std::vector<TRowRuns> rows(size_t(std::max(height, 0)));
    std::vector<TRect> crossing;
    auto next = rects.begin();
    // changed starts true so row 0 is always built, and rows[y - 1] is never read at y = 0. A
    // later row whose crossing set neither lost nor gained a rectangle copies the row above.
    bool changed = true;
    for (int32_t y = 0; y < height; ++y) {
        const size_t before = crossing.size();
        std::erase_if(crossing, [y](const TRect& rect) { return rect.Bottom <= y; });
        changed = changed || crossing.size() != before;
        for (; next != rects.end() && next->Top <= y; ++next, changed = true)
            crossing.insert(std::upper_bound(crossing.begin(), crossing.end(), *next, leftOf), *next);
        if (!changed) {
            rows[size_t(y)] = rows[size_t(y) - 1];
            continue;
        }
        TRowRuns& merged = rows[size_t(y)];
        int64_t filled = 0;
        // A rectangle starting at or before the current run's end extends that run, so [0,10) and
        // [10,20) join into [0,20). Otherwise it opens a new run. filled counts only newly covered
        // pixels.
        for (const TRect& rect : crossing)
            if (!merged.empty() && rect.Left <= merged.back().second) {
                filled += std::max(rect.Right - merged.back().second, 0);
                merged.back().second = std::max(merged.back().second, rect.Right);
            } else {
                filled += rect.Right - rect.Left;
                merged.emplace_back(rect.Left, rect.Right);
            }
        // For width 1000, two runs covering 800 pixels cost 800 + 128 = 928 and are kept. Three
        // runs of 300 cost 900 + 192 = 1092, so the row becomes [0, 1000).
        if (filled + RunCost * int64_t(merged.size()) >= width)
            merged = {{0, width}};
        changed = false;
    }
    return rows;
}

bool RunsHold(const std::vector<TRowRuns>& runs, int32_t width, const std::vector<TRect>& rects)
{
    // The number of rows in runs is the height.
    const auto height = static_cast<int32_t>(runs.size());
    const auto holds = [&](int32_t y, const TRect& rect) {
        const TRowRuns& row = runs[size_t(y)];
        // This finds the first run starting after rect.Left. Because runs are sorted and apart,
        // only the run before it can contain Left, and it holds the rectangle when it reaches
        // Right.
        const auto after =
            std::upper_bound(row.begin(), row.end(), std::make_pair(rect.Left, std::numeric_limits<int32_t>::max()));
        return after != row.begin() && std::prev(after)->second >= rect.Right;
    };
    for (const TRect& rect : rects) {
        // Only the part of each rectangle inside the rows is checked.
        const TRect within = IntersectRect(rect, {0, 0, width, height});
        for (int32_t y = within.Top; y < within.Bottom; ++y)
            if (!holds(y, within))
                return false;
    }
    return true;
}
