// Objects that are translucent, blended, shadowed or AND-filled are drawn
// into an off-screen buffer first: once in colour, once more in gray for
// their coverage (the alpha channel), then shadowed and blended onto the
// destination over the area they touched.

#include <algorithm>
#include <cstring>

#include "imaging/core/render/QkCanvas.h"
#include "imaging/core/render/QkRender.h"
#include "imaging/core/render/QkSoftShadow.h"
#include "imaging/core/support/QkAxisScale.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/views/vect/QkVDrawing.h"
#include "imaging/views/vect/QkVWorkRows.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Bitmap.h"

namespace {

TColor Gray(int32_t level)
{
    // Levels outside 0..255 are clamped, so 300 gives white and -5 gives black. The three channels
    // are equal, so any one of them reads back the level.
    const auto value = uint8_t(std::clamp(level, 0, 255));
    return RGB(value, value, value);
}

TRect Clamped(const TRect& rect, int32_t width, int32_t height)
{
    // Puts the corners in order and pulls each into the inclusive pixel range: {10, 5, -3, 20} in
    // an 8 by 30 bitmap becomes {0, 5, 7, 20}.
    return {std::clamp(std::min(rect.Left, rect.Right), 0, width - 1),
            std::clamp(std::min(rect.Top, rect.Bottom), 0, height - 1),
            std::clamp(std::max(rect.Left, rect.Right), 0, width - 1),
            std::clamp(std::max(rect.Top, rect.Bottom), 0, height - 1)};
}

} // namespace

bool TQkVObjectPainter::DrawnDirectly(const TQkVObject& record) const
{
    // While dragging with fast drawing enabled, every object goes straight to the destination and
    // nothing is composited.
    if (FastDrawing && settings_.FastDrawWhileDragging)
        return true;
    const bool textual = record.Kind == qkvkText || record.Kind == qkvkMemo;
    // Shadows, AND fills and blend operations always need the buffer. Partial transparency needs
    // it only for text and memos.
    return !record.SoftShadow.Enabled && !record.AndFill && record.BlendOperation == 0 &&
        (record.Transparency == 255 || !textual);
}

void TQkVObjectPainter::DrawObjects(int32_t hobj, bool antiAlias, const TQkVMapping& mapping, const TRect* imageArea,
                                    TBitmap& destination)
{
    DrawHandles(HandlesToDraw(hobj), antiAlias, mapping, imageArea, destination);
}

void TQkVObjectPainter::DrawHandles(const std::vector<int32_t>& handles, bool antiAlias, const TQkVMapping& mapping,
                                    const TRect* imageArea, TBitmap& destination)
{
    if (settings_.HideObjects || destination.Width() <= 0 || destination.Height() <= 0)
        return;
    // The reach is rebuilt on every call, so it describes only the objects drawn now.
    reach_ = {};
    reachPieces_.clear();
    // Offscreen mode also needs at least one object and no active GDI+. In that mode every object
    // is composited, even a plain one, and it is the only mode that supersamples at 2, and then
    // only with anti-aliasing.
    const bool offscreen =
        (settings_.OffscreenObjectDrawing || drawingIntoImage_) && objects_.ObjectCount() > 0 && !IsGdiPlusActive();
    const int32_t supersample = offscreen && antiAlias ? 2 : 1;
    for (const int32_t handle : handles) {
        TQkVObject& record = *objects_.GetObjectRecord(handle);
        const bool direct = !offscreen && DrawnDirectly(record);
        ++(direct ? DirectPaths : CompositedPaths);
        if (direct) {
            DrawObject(record, handle, false, mapping, nullptr, imageArea, destination);
            // A direct draw adds its reach at scale 1 with no shadow, using the pieces DrawObject
            // left in drawnPieces_.
            NoteReach(record, 1, 0, drawnPieces_);
        } else {
            CompositeObject(record, handle, mapping, imageArea, destination, offscreen ? supersample : 1);
        }
    }
}

std::vector<int32_t> TQkVObjectPainter::HandlesToDraw(int32_t hobj)
{
    // qkvAllObjects means the whole z-order; an unknown handle yields nothing to draw.
    if (hobj == qkvAllObjects)
        return objects_.ZOrder();
    if (objects_.GetObjectRecord(hobj))
        return {hobj};
    return {};
}

void TQkVObjectPainter::NoteReach(const TQkVObject& record, int32_t scale, int32_t beyond,
                                  const std::vector<TRect>& pieces)
{
    const TRect& drawn = record.DrawnRect;
    // A rectangle that is still inverted, as DrawObject leaves it when nothing was drawn, adds no
    // reach.
    if (drawn.Left > drawn.Right || drawn.Top > drawn.Bottom)
        return;
    // The margin is in the same supersampled pixels as DrawnRect and is divided along with it.
    const int64_t margin = int64_t{record.DrawMargin} + beyond;
    // down divides rounding toward minus infinity, so v = -3 at scale 2 gives -2. up rounds the
    // other way and adds one pixel, so v = 5 at scale 2 gives 4.
    const auto down = [scale](int64_t v) { return SaturateToInt32(v >= 0 ? v / scale : -((scale - 1 - v) / scale)); };
    const auto up = [&](int64_t v) { return SaturateToInt32(int64_t{down(v + scale - 1)} + 1); };
    const auto reached = [&](const TRect& rect) {
        return TRect{down(rect.Left - margin), down(rect.Top - margin), up(rect.Right + margin),
                     up(rect.Bottom + margin)};
    };
    reach_ = UnionRect(reach_, reached(drawn));
    // Without pieces, the whole drawn rectangle counts as one piece.
    if (pieces.empty())
        reachPieces_.push_back(reached(drawn));
    for (const TRect& piece : pieces)
        reachPieces_.push_back(reached(piece));
}

// The buffers of another size are given up before the new ones are made,
// so that they never take room together; the new ones count only once all
// of them were had, and a refused one raises EOutOfMemory before anything
// is drawn.
void TQkVObjectPainter::PrepareBuffer(int32_t width, int32_t height)
{
    if (buffer_ && buffer_->GetWidth() == width && buffer_->GetHeight() == height)
        return;
    buffer_.reset();
    coverage_.reset();
    auto buffer = std::make_unique<TQkBitmap>();
    buffer->SetLocation(qkTBitmap);
    // A buffer without an alpha channel counts as refused too, since the coverage pass writes into
    // that channel.
    if (!buffer->Allocate(width, height, qk24RGB) || buffer->GetAlphaChannel()->IsEmpty())
        throw EOutOfMemory(NoMemoryOrFileSpace);
    coverage_ = std::make_unique<TBitmap>(width, height, pf24bit);
    buffer_ = std::move(buffer);
}

void TQkVObjectPainter::CompositeObject(TQkVObject& record, int32_t hobj, const TQkVMapping& mapping,
                                        const TRect* imageArea, TBitmap& destination, int32_t supersample)
{
    // The buffer is sized to the destination times supersample and is kept between objects while
    // that size holds.
    PrepareBuffer(destination.Width() * supersample, destination.Height() * supersample);
    TBitmap& colour = *buffer_->GetVclBitmap();
    const TQkVMapping drawing = mapping.Scaled(supersample);
    const TRect scaledArea = imageArea ? TRect{imageArea->Left * supersample, imageArea->Top * supersample,
                                               imageArea->Right * supersample, imageArea->Bottom * supersample}
                                       : TRect{};
    const TRect* clip = imageArea ? &scaledArea : nullptr;
    // Edges that anti-aliasing softens blend toward the object's own colour.
    colour.Canvas()->Brush()->SetStyle(bsSolid);
    colour.Canvas()->Brush()->SetColor(record.PenColor);
    colour.Canvas()->FillRect(TRect{0, 0, colour.Width(), colour.Height()});
    // For an AND fill, the picture underneath must be in the buffer before the object is drawn
    // over it.
    if (record.AndFill)
        CopyUnder(record, drawing, destination, supersample);
    // When DrawObject draws nothing, because the object is hidden, invisible or outside the image
    // area, nothing is composited.
    if (!DrawObject(record, hobj, false, drawing, buffer_.get(), clip, colour))
        return;
    // Alpha starts at zero, so only pixels the next pass touches are blended.
    buffer_->GetAlphaChannel()->Fill(0);
    if (record.Kind == qkvkBitmap && objects_.GetSharedBitmap(record.BitmapIndex))
        DrawObject(record, hobj, false, drawing, buffer_.get(), clip, colour); // writes the image's own alpha
    else
        DrawCoverage(record, hobj, drawing, clip);
    TRect area = CompositedArea(record, supersample);
    // The shadow's result widens both the composited area and the reach.
    const int32_t shadow = record.SoftShadow.Enabled ? AddShadow(record, area, supersample) : 0;
    NoteReach(record, supersample, shadow);
    area = {std::max(area.Left - shadow, 0), std::max(area.Top - shadow, 0),
            std::min(area.Right + shadow, buffer_->GetWidth() - 1),
            std::min(area.Bottom + shadow, buffer_->GetHeight() - 1)};
    TQkRenderOptions options;
    options.Operation = record.BlendOperation;
    // The triangle filter averages the supersampled pixels down to destination size.
    options.Filter = supersample > 1 ? rfTriangle : rfNone;
    // Area edges are inclusive, hence the +1. At supersample 2, an area 10..29 gives a 20-pixel
    // source at 10 and a 10-pixel target at 5.
    const TQkRenderRect source{area.Left, area.Top, area.Right - area.Left + 1, area.Bottom - area.Top + 1};
    const TQkRenderRect target{area.Left / supersample, area.Top / supersample, source.Width / supersample,
                               source.Height / supersample};
    RenderOntoTBitmap(*buffer_, destination, target, source, options);
}

// The destination under the object's box, stretched into the buffer, so that
// an AND fill combines with the picture underneath.
void TQkVObjectPainter::CopyUnder(const TQkVObject& record, const TQkVMapping& drawing, TBitmap& destination,
                                  int32_t supersample)
{
    const TRect box =
        Clamped({drawing.MapX(record.X1), drawing.MapY(record.Y1), drawing.MapX(record.X2), drawing.MapY(record.Y2)},
                buffer_->GetWidth(), buffer_->GetHeight());
    // The destination may have 3 or 4 bytes a pixel; only the first three go into the buffer's
    // 3-byte pixels.
    const int32_t bytes = destination.BitCount() / 8;
    for (int32_t y = box.Top; y <= box.Bottom; ++y) {
        // Each buffer pixel takes the destination pixel it falls in at the lower resolution,
        // clamped to the last row and column.
        const uint8_t* from = destination.ScanLine(std::min(y / supersample, destination.Height() - 1));
        uint8_t* to = buffer_->GetScanline(y);
        for (int32_t x = box.Left; x <= box.Right; ++x)
            std::memcpy(to + 3 * x, from + bytes * std::min(x / supersample, destination.Width() - 1), 3);
    }
}

// The object drawn once more in the gray of its opacity, on black: where it
// covers the buffer, and how much, becomes the buffer's alpha channel.
void TQkVObjectPainter::DrawCoverage(TQkVObject& record, int32_t hobj, const TQkVMapping& drawing, const TRect* clip)
{
    // Only the area the colour pass drew is cleared and taken over: the
    // coverage pass draws the same shapes.
    const TRect area = CompositedArea(record, 1);
    TBitmap& coverage = *coverage_;
    coverage.Canvas()->Brush()->SetStyle(bsSolid);
    coverage.Canvas()->Brush()->SetColor(clBlack);
    // The fill runs one past the right and bottom edges so that the inclusive area is covered.
    coverage.Canvas()->FillRect(TRect{area.Left, area.Top, area.Right + 1, area.Bottom + 1});
    const TColor gray = Gray(record.Transparency);
    const TColor saved[] = {record.PenColor, record.BrushColor, record.LabelBrushColor, record.MemoBorderColor};
    // Every colour the shapes may use becomes the gray of the opacity, so a Transparency of 255
    // writes full coverage and 128 about half.
    record.PenColor = record.BrushColor = record.LabelBrushColor = record.MemoBorderColor = gray;
    DrawObject(record, hobj, true, drawing, nullptr, clip, coverage);
    // The colours are put back so the record keeps its real look for later draws.
    record.PenColor = saved[0];
    record.BrushColor = saved[1];
    record.LabelBrushColor = saved[2];
    record.MemoBorderColor = saved[3];
    TQkBitmap& alpha = *buffer_->GetAlphaChannel();
    for (int32_t y = area.Top; y <= area.Bottom; ++y) {
        const uint8_t* from = coverage.ScanLine(y);
        uint8_t* to = alpha.GetScanline(y);
        // Byte 2 of each 24-bit pixel is taken; since all channels are equal, it holds the gray
        // level.
        for (int32_t x = area.Left; x <= area.Right; ++x)
            to[x] = from[3 * x + 2];
    }
}

TRect TQkVObjectPainter::CompositedArea(const TQkVObject& record, int32_t supersample)
{
    const int32_t margin = record.DrawMargin;
    TRect area{record.DrawnRect.Left - margin, record.DrawnRect.Top - margin, record.DrawnRect.Right + margin,
               record.DrawnRect.Bottom + margin};
    // With supersampling, the area is pulled in by 2 pixels on each side. A drawn range 40..80
    // with margin 3 becomes 37..83, then 39..81.
    if (supersample > 1)
        area = {area.Left + 2, area.Top + 2, area.Right - 2, area.Bottom - 2};
    return Clamped(area, buffer_->GetWidth(), buffer_->GetHeight());
}

int32_t TQkVObjectPainter::AddShadow(const TQkVObject& record, const TRect& area, int32_t supersample)
{
    const TQkVSoftShadow& shadow = record.SoftShadow;
    // ShadowColor is read in reverse order: its element 2 goes into the red of the tint.
    const TColor tint = RGB(shadow.ShadowColor[2], shadow.ShadowColor[1], shadow.ShadowColor[0]);
    // Offset and radius are scaled into buffer pixels. The caller uses the result as the shadow's
    // extra margin.
    return AddSoftShadow(*buffer_, shadow.OffsetX * supersample, shadow.OffsetY * supersample,
                         shadow.Radius * supersample, shadow.Intensity, tint, area.Left, area.Top, area.Right,
                         area.Bottom);
}
