// Objects drawn permanently into a picture: straight onto a 24-bit picture
// in a TBitmap store, and onto any other through a 24-bit copy of the part
// of it they reach, whose changed pixels go back in the picture's format.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkAxisScale.h"
#include "imaging/views/vect/QkVDrawing.h"
#include "imaging/views/vect/QkVObjectSet.h"
#include "platform/core/ScopeExit.h"
#include "platform/gfx/Bitmap.h"

namespace {

// Room left around each object's box for what it draws beyond it: arrow
// heads, labels, the pen's own corners. An object that reaches further
// is found after drawing and drawn again over the whole picture.
constexpr int32_t ReachSlack = 32;
// Windows start on multiples of this, so that brush patterns lie on the
// picture as they lie on the whole of it.
constexpr int32_t WindowAlign = 16;

int32_t AlignDown(int32_t value) { return value - value % WindowAlign; }

// How far a soft shadow reaches past the shape it is cast from.
int32_t ShadowReach(const TQkVSoftShadow& shadow)
{
    if (!shadow.Enabled)
        return 0;
    const double radius = shadow.Radius == 0 ? 2 : std::abs(shadow.Radius);
    return 2 * std::max(std::abs(shadow.OffsetX), std::abs(shadow.OffsetY)) + static_cast<int32_t>(radius * 5) + 1;
}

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

// The objects' boxes with room for their pens, shadows and slack, right and
// bottom exclusive; the whole plane when an event may draw anywhere.
TRect TQkVObjectPainter::PredictedReach(int32_t hobj)
{
    if (OnBeforeDrawObject || OnAfterDrawObject)
        return {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    TRect reach{};
    for (const int32_t handle : HandlesToDraw(hobj)) {
        const TQkVObject& record = *objects_.GetObjectRecord(handle);
        const int64_t margin = int64_t{ScaledPenWidth(record, TQkVMapping())} + ShadowReach(record.SoftShadow) +
            ReachSlack;
        reach = UnionRect(reach, TRect{SaturateToInt32(std::min(record.X1, record.X2) - margin),
                                       SaturateToInt32(std::min(record.Y1, record.Y2) - margin),
                                       SaturateToInt32(std::max(record.X1, record.X2) + margin + 1),
                                       SaturateToInt32(std::max(record.Y1, record.Y2) + margin + 1)});
    }
    return reach;
}

// The objects are drawn on a 24-bit copy, in a TBitmap store, of the part of
// the picture they are expected to reach, and only the pixels they changed
// go back into the picture, each in its own format (the nearest entry of its
// palette): every other sample stays exactly as it was, the low bytes of
// deep pixels and the inks of CMYK ones included. Objects found to reach
// beyond that part are drawn again on a copy of the whole picture.
bool TQkVObjectPainter::DrawObjectsThroughCopy(TQkBitmap& image, bool antiAlias, int32_t hobj)
{
    if (image.IsEmpty())
        return true;
    const TRect whole{0, 0, image.GetWidth(), image.GetHeight()};
    TRect window = IntersectRect(PredictedReach(hobj), whole);
    if (IsRectEmpty(window))
        window = {0, 0, 1, 1};
    window.Left = AlignDown(window.Left);
    window.Top = AlignDown(window.Top);
    const TWindowDrawing first = DrawThroughWindow(image, antiAlias, hobj, window);
    if (first != TWindowDrawing::Overflowed)
        return first == TWindowDrawing::Drawn;
    return DrawThroughWindow(image, antiAlias, hobj, whole) == TWindowDrawing::Drawn;
}

TQkVObjectPainter::TWindowDrawing TQkVObjectPainter::DrawThroughWindow(TQkBitmap& image, bool antiAlias, int32_t hobj,
                                                                       const TRect& window)
{
    const int32_t width = window.Right - window.Left;
    const int32_t height = window.Bottom - window.Top;
    TQkBitmap before;
    before.SetLocation(qkMemory);
    if (!before.Allocate(width, height, image.GetPixelFormat()))
        return TWindowDrawing::Failed;
    image.CopyPaletteTo(&before);
    image.CopyRectTo(before, window.Left, window.Top, 0, 0, width, height);
    if (!before.SetPixelFormat(qk24RGB))
        return TWindowDrawing::Failed;
    TQkBitmap drawn;
    drawn.SetLocation(qkTBitmap);
    drawn.AssignImage(before);
    TBitmap* canvas = drawn.GetVclBitmap();
    if (drawn.IsEmpty() || canvas == nullptr)
        return TWindowDrawing::Failed;
    const TQkVMapping intoWindow([&](int32_t x) { return x - window.Left; },
                                 [&](int32_t y) { return y - window.Top; }, 1.0, 1.0);
    DrawObjects(hobj, antiAlias, intoWindow, nullptr, *canvas);
    // What the objects reached, on the picture, must lie in the window,
    // where it is not cut by the picture's own edges.
    const TRect reached = IntersectRect(OffsetRect(reach_, window.Left, window.Top),
                                        TRect{0, 0, image.GetWidth(), image.GetHeight()});
    if (!IsRectEmpty(reached) && IntersectRect(reached, window) != reached)
        return TWindowDrawing::Overflowed;
    for (int32_t y = 0; y < height; ++y) {
        const auto* old = reinterpret_cast<const TRGBPixel*>(before.GetScanline(y));
        const auto* now = reinterpret_cast<const TRGBPixel*>(drawn.GetScanline(y));
        for (int32_t x = 0; x < width; ++x)
            if (std::memcmp(&old[x], &now[x], sizeof(TRGBPixel)) != 0)
                image.FillRect(window.Left + x, window.Top + y, window.Left + x, window.Top + y,
                               image.ColorFillValue(RGBPixelToColor(now[x])));
    }
    return TWindowDrawing::Drawn;
}
