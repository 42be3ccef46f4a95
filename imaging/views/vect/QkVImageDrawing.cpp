// Objects drawn permanently into a picture: straight onto a 24-bit picture
// in a TBitmap store, and onto any other through 24-bit copies of the parts
// of it they reach, whose changed pixels go back in the picture's format.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkAxisScale.h"
#include "imaging/views/vect/QkVDrawing.h"
#include "imaging/views/vect/QkVObjectSet.h"
#include "platform/core/ScopeExit.h"
#include "platform/gfx/Bitmap.h"

// Pixels of a 24-bit picture as they were before objects were drawn over
// them, run after run: `Length` pixels of row `Y` from column `X`, one
// run's after the other's in `Was`, which grows by small blocks as the
// drawing goes on rather than by copies of all it holds.
struct TQkVObjectPainter::TWrittenRuns {
    struct TRun {
        int32_t X;
        int32_t Y;
        int32_t Length;
    };
    std::deque<TRun> Runs;
    std::deque<TRGBPixel> Was;

    void Keep(int32_t x, int32_t y, const TRGBPixel* was, int32_t length)
    {
        Runs.push_back({x, y, length});
        Was.insert(Was.end(), was, was + length);
    }
    // Puts every run back, the last first.
    void PutBack(TQkBitmap& image) const
    {
        auto end = Was.end();
        for (auto run = Runs.rbegin(); run != Runs.rend(); ++run) {
            const auto begin = end - run->Length;
            std::copy(begin, end, reinterpret_cast<TRGBPixel*>(image.GetScanline(run->Y)) + run->X);
            end = begin;
        }
    }
};

namespace {

// Room left around each object's box for what it draws beyond it: arrow
// heads, labels, the pen's own corners. An object that reaches further is
// found after drawing and drawn again over what it reached.
constexpr int32_t ReachSlack = 16;
// Copies start on multiples of this, so that brush patterns lie on them as
// they lie on the whole picture.
constexpr int32_t WindowAlign = 16;

// The part of the picture a copy is made of: never empty, its corner on the
// patterns' grid.
TRect CopiedPart(const TRect& wanted, int32_t width, int32_t height)
{
    TRect part = IntersectRect(wanted, TRect{0, 0, width, height});
    if (IsRectEmpty(part))
        part = {0, 0, 1, 1};
    part.Left -= part.Left % WindowAlign;
    part.Top -= part.Top % WindowAlign;
    return part;
}

// How far a soft shadow reaches past the shape it is cast from.
int32_t ShadowReach(const TQkVSoftShadow& shadow)
{
    if (!shadow.Enabled)
        return 0;
    const double radius = shadow.Radius == 0 ? 2 : std::abs(shadow.Radius);
    return 2 * std::max(std::abs(shadow.OffsetX), std::abs(shadow.OffsetY)) + static_cast<int32_t>(radius * 5) + 1;
}

bool SamePixel(const TRGBPixel& a, const TRGBPixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

} // namespace

bool TQkVObjectPainter::DrawObjectsToBitmap(TQkBitmap& image, bool antiAlias, int32_t hobj)
{
    const bool wasFast = FastDrawing;
    FastDrawing = false;
    drawingIntoImage_ = antiAlias;
    // Also when memory runs out midway, the view draws as it did.
    const TScopeExit restore([&] {
        drawingIntoImage_ = false;
        FastDrawing = wasFast;
    });
    if (!(image.Location() == qkTBitmap && image.GetPixelFormat() == qk24RGB))
        return settings_.HideObjects || DrawObjectsThroughCopy(image, antiAlias, hobj);
    DrawObjects(hobj, antiAlias, TQkVMapping(), nullptr, *image.GetVclBitmap());
    return true;
}

// The visible objects' boxes with room for their pens, shadows and slack,
// right and bottom exclusive; the whole plane when an event may draw
// anywhere.
TRect TQkVObjectPainter::PredictedReach(int32_t hobj)
{
    if (OnBeforeDrawObject || OnAfterDrawObject)
        return {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    TRect reach{};
    for (const int32_t handle : HandlesToDraw(hobj)) {
        const TQkVObject& record = *objects_.GetObjectRecord(handle);
        if ((record.Flags & qkvfVisible) == 0)
            continue;
        const int64_t margin =
            int64_t{ScaledPenWidth(record, TQkVMapping())} + ShadowReach(record.SoftShadow) + ReachSlack;
        reach = UnionRect(reach,
                          TRect{SaturateToInt32(std::min(record.X1, record.X2) - margin),
                                SaturateToInt32(std::min(record.Y1, record.Y2) - margin),
                                SaturateToInt32(std::max(record.X1, record.X2) + margin + 1),
                                SaturateToInt32(std::max(record.Y1, record.Y2) + margin + 1)});
    }
    return reach;
}

// The objects are drawn on 24-bit copies, in a TBitmap store, of the parts
// of the picture they reach, and only the pixels they changed go back into
// the picture, each in its own format (the nearest entry of its palette):
// every other sample stays exactly as it was, the low bytes of deep pixels
// and the inks of CMYK ones included. A 24-bit picture takes the pixels
// back as they are, so each object goes through a copy of its own part, in
// turn, as it would be drawn over those before it; any other takes back
// the pixels of all the objects at once, converted once. Should memory run
// out midway, the pixels written back are put back.
bool TQkVObjectPainter::DrawObjectsThroughCopy(TQkBitmap& image, bool antiAlias, int32_t hobj)
{
    if (image.IsEmpty())
        return true;
    if (image.GetPixelFormat() != qk24RGB)
        return DrawThroughCopyOfReach(image, antiAlias, hobj, nullptr);
    TWrittenRuns written;
    try {
        for (const int32_t handle : HandlesToDraw(hobj))
            if (!DrawThroughCopyOfReach(image, antiAlias, handle, &written)) {
                written.PutBack(image);
                return false;
            }
    } catch (...) {
        written.PutBack(image);
        throw;
    }
    return true;
}

// Through a copy of the part the objects are expected to reach; should they
// reach further, through one of all they reached, and at last of the whole.
bool TQkVObjectPainter::DrawThroughCopyOfReach(TQkBitmap& image, bool antiAlias, int32_t hobj, TWrittenRuns* written)
{
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    TRect part = CopiedPart(PredictedReach(hobj), width, height);
    for (int32_t attempt = 0;; ++attempt) {
        TRect reached;
        const TWindowDrawing drawing = DrawThroughWindow(image, antiAlias, hobj, part, reached, written);
        if (drawing != TWindowDrawing::Overflowed)
            return drawing == TWindowDrawing::Drawn;
        part = CopiedPart(attempt == 0 ? UnionRect(part, reached) : TRect{0, 0, width, height}, width, height);
    }
}

namespace {

// The pixels of one row of the drawing that differ from the row as it was
// go back into the picture, from column `left` of its row `y`: copied as
// they are into 24-bit colour (what they replace kept in `written` when
// given), or in runs of one colour through the picture's own fill, which
// finds each colour in its format.
template <typename TKept>
void WriteBackRow(TQkBitmap& image, int32_t left, int32_t y, const TRGBPixel* was, const TRGBPixel* now, int32_t width,
                  TKept* written)
{
    if (std::memcmp(was, now, sizeof(TRGBPixel) * size_t(width)) == 0)
        return;
    const bool asTheyAre = image.GetPixelFormat() == qk24RGB;
    for (int32_t x = 0; x < width;) {
        if (SamePixel(was[x], now[x])) {
            ++x;
            continue;
        }
        int32_t end = x + 1;
        while (end < width && !SamePixel(was[end], now[end]) && (asTheyAre || SamePixel(now[end], now[x])))
            ++end;
        if (asTheyAre) {
            if (written)
                written->Keep(left + x, y, was + x, end - x);
            std::memcpy(image.GetScanline(y) + 3 * size_t(left + x), now + x, sizeof(TRGBPixel) * size_t(end - x));
        } else {
            image.FillRect(left + x, y, left + end - 1, y, image.ColorFillValue(RGBPixelToColor(now[x])));
        }
        x = end;
    }
}

} // namespace

// The part's pixels are drawn on in 24-bit colour in a TBitmap store: a
// copy of the picture's own rows where it holds 24-bit colour, else of the
// part converted, kept aside to tell what the objects changed. `reached`
// receives the part of the picture the objects reached.
TQkVObjectPainter::TWindowDrawing TQkVObjectPainter::DrawThroughWindow(TQkBitmap& image, bool antiAlias, int32_t hobj,
                                                                       const TRect& window, TRect& reached,
                                                                       TWrittenRuns* written)
{
    const int32_t width = window.Right - window.Left;
    const int32_t height = window.Bottom - window.Top;
    const bool colour = image.GetPixelFormat() == qk24RGB;
    TQkBitmap converted;
    if (!colour) {
        converted.SetLocation(qkMemory);
        if (!converted.Allocate(width, height, image.GetPixelFormat()))
            return TWindowDrawing::Failed;
        image.CopyPaletteTo(&converted);
        image.CopyRectTo(converted, window.Left, window.Top, 0, 0, width, height);
        if (!converted.SetPixelFormat(qk24RGB))
            return TWindowDrawing::Failed;
    }
    TQkBitmap drawn;
    drawn.SetLocation(qkTBitmap);
    if (!colour)
        drawn.AssignImage(converted);
    else if (drawn.Allocate(width, height, qk24RGB))
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(drawn.GetScanline(y), image.GetScanline(window.Top + y) + 3 * size_t(window.Left),
                        3 * size_t(width));
    TBitmap* canvas = drawn.GetVclBitmap();
    if (drawn.IsEmpty() || canvas == nullptr)
        return TWindowDrawing::Failed;
    const TQkVMapping intoWindow([&](int32_t x) { return x - window.Left; }, [&](int32_t y) { return y - window.Top; },
                                 1.0, 1.0);
    DrawObjects(hobj, antiAlias, intoWindow, nullptr, *canvas);
    // What the objects reached must lie in the part, where the picture's own
    // edges do not cut it.
    reached =
        IntersectRect(OffsetRect(reach_, window.Left, window.Top), TRect{0, 0, image.GetWidth(), image.GetHeight()});
    if (!IsRectEmpty(reached) && IntersectRect(reached, window) != reached)
        return TWindowDrawing::Overflowed;
    std::vector<TRGBPixel> was(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* before =
            colour ? image.GetScanline(window.Top + y) + 3 * size_t(window.Left) : converted.GetScanline(y);
        std::memcpy(was.data(), before, sizeof(TRGBPixel) * size_t(width));
        WriteBackRow(image, window.Left, window.Top + y, was.data(),
                     reinterpret_cast<const TRGBPixel*>(drawn.GetScanline(y)), width, written);
    }
    return TWindowDrawing::Drawn;
}
