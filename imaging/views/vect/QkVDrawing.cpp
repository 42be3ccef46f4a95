/*
 * Holds the shared drawing helpers for vector objects and the painter's per-kind drawing. The
 * helpers cover unit factors and labels, the logical-to-device mapping, arrow heads and AND fills.
 * DrawObject builds a TObjectFrame for one record and resets the record's DrawnRect to the
 * inverted NothingDrawn. The rectangle then grows through frame.Include as each kind draws.
 * Afterwards the frame's pieces go to drawnPieces_, which the compositing code turns into reach.
 * Coordinates come from the frame's X1..Y2 and its mapping, which may be scaled for a supersampled
 * buffer; DrawPolyline maps its own points through it.
 */
#include "imaging/views/vect/QkVDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/core/render/QkCanvas.h"
#include "imaging/core/render/QkGeometry.h"
#include "imaging/core/render/QkRender.h"
#include "imaging/core/render/QkRenderStretch.h"
#include "imaging/core/render/QkSoftShadow.h"
#include "imaging/views/vect/QkVPainterFrame.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "imaging/views/vect/QkVWorkRows.h"
#include "platform/core/Strings.h"
#include "platform/gfx/Bitmap.h"

namespace {

// The empty rectangle that the first included point replaces.
constexpr TRect NothingDrawn{2000000000, 2000000000, -2000000000, -2000000000};

} // namespace

TQkVUnitFactors ComputeUnitFactors(TQkUnits unit, double dpiX, double dpiY, double measureScale)
{
    // Pixels, or a missing resolution, leave only the measure scale in both directions.
    if (unit == qkuPIXELS || dpiX <= 0 || dpiY <= 0)
        return {measureScale, measureScale};
    // Factors from inches.
    constexpr double fromInches[] = {1,          1,        2.54 / 100000, 2.54 / 100, 2.54, 2.54 * 10, 2.54 * 10000,
                                     2.54 * 1e7, 1.0 / 12, 1.0 / 36,      1.0 / 63360};
    // The factor turns inches into the unit; divided by the dots per inch it gives units per
    // pixel. For unit 4, abbreviated "cm", at 100 dpi and scale 1 this is 2.54 / 100 = 0.0254 cm a
    // pixel. A unit past the table takes its last entry.
    const double factor = fromInches[std::min<size_t>(unit, std::size(fromInches) - 1)];
    return {factor / dpiX * measureScale, factor / dpiY * measureScale};
}

std::string UnitAbbreviation(TQkUnits unit)
{
    static const char* const names[] = {"pixels",  "inches",     "km",   "mt",    "cm",   "mm",
                                        "microns", "nanometers", "feet", "yards", "miles"};
    return unit < std::size(names) ? names[unit] : "";
}

std::string MeasureText(double value, TQkUnits unit, const TQkVDrawSettings& settings)
{
    return FloatToStrF(value, ffFixed, settings.FloatPrecision, settings.FloatDigits) + " " + UnitAbbreviation(unit);
}

TQkVMapping::TQkVMapping(std::function<int32_t(int32_t)> toX, std::function<int32_t(int32_t)> toY, double zoomX,
                         double zoomY)
    : toX_(std::move(toX)), toY_(std::move(toY)), zoomX_(zoomX), zoomY_(zoomY)
{}

TQkVMapping TQkVMapping::Scaled(int32_t scale) const
{
    TQkVMapping scaled = *this;
    // Only the scale changes; the copy keeps the coordinate functions and zooms. DrawPolyline
    // reads the scale back through Scale().
    scaled.scale_ = scale;
    return scaled;
}

std::vector<TPoint> ArrowTriangle(int32_t shape, int32_t ex, int32_t ey, int32_t ox, int32_t oy, int32_t length,
                                  int32_t width)
{
    // Only shapes 1 and 2 have a triangle; any other shape gives no points.
    if (shape != 1 && shape != 2)
        return {};
    // This is integer division, so a width of 7 gives a half width of 3.
    const double halfWidth = width / 2;
    double a = VectorAngle(ex, ey, ox, oy, ex, oy);
    // A vertical line gets its angle set directly, a quarter turn whose sign follows which end is
    // lower.
    if (ex == ox)
        a = oy > ey ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    const bool across = (ex > ox && ey > oy) || (ex < ox && oy > ey);
    const double q = across ? 2 * std::numbers::pi - a + std::numbers::pi / 2 : std::numbers::pi / 2 + a;
    const bool backwards = (ex > ox && ey != oy) || (ex < ox && ey == oy);
    // middle lies length pixels from end at angle toM, and the base corners sit halfWidth to each
    // side along q.
    const double toM = backwards ? q - std::numbers::pi / 2 : q + std::numbers::pi / 2;
    const TPoint end{ex, ey};
    const TPoint middle{ex + int32_t(std::trunc(length * std::cos(toM))),
                        ey + int32_t(std::trunc(length * std::sin(toM)))};
    const auto side = [&](TPoint at, double angle) {
        return TPoint{at.X + int32_t(std::trunc(halfWidth * std::cos(angle))),
                      at.Y + int32_t(std::trunc(halfWidth * std::sin(angle)))};
    };
    // Shape 1 puts the two corners at end and the third point at middle; shape 2 puts the corners
    // at middle and the third point at end.
    if (shape == 1)
        return {side(end, q), side(end, q + std::numbers::pi), middle};
    return {side(middle, q), side(middle, q + std::numbers::pi), end};
}

void FillRectAnd(TBitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor colour)
{
    const int32_t left = std::clamp(std::min(x1, x2), 0, bitmap.Width() - 1);
    const int32_t right = std::clamp(std::max(x1, x2), 0, bitmap.Width() - 1);
    const int32_t top = std::clamp(std::min(y1, y2), 0, bitmap.Height() - 1);
    const int32_t bottom = std::clamp(std::max(y1, y2), 0, bitmap.Height() - 1);
    // TColor keeps red in its lowest byte, while pixels are stored blue, green, red, so each byte
    // is ANDed with its own channel.
    const uint8_t red = uint8_t(colour), green = uint8_t(colour >> 8), blue = uint8_t(colour >> 16);
    // Formats other than 24 and 32 bits get 0 bytes a pixel. Of those, 8-bit rows are filled with
    // the red byte rather than ANDed, and other formats are left alone.
    const int32_t bytes = bitmap.PixelFormat() == pf24bit ? 3 : bitmap.PixelFormat() == pf32bit ? 4 : 0;
    // A bitmap of zero width is left untouched.
    for (int32_t y = top; y <= bottom && bitmap.Width() > 0; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        if (bytes > 0)
            for (uint8_t* pixel = row + bytes * left; pixel <= row + bytes * right; pixel += bytes) {
                pixel[0] &= blue;
                pixel[1] &= green;
                pixel[2] &= red;
            }
        else if (bitmap.PixelFormat() == pf8bit)
            std::fill(row + left, row + right + 1, red);
    }
}

TQkVObjectPainter::TQkVObjectPainter(TQkVObjectSet& objects, const TQkVDrawSettings& settings)
    : objects_(objects), settings_(settings)
{}

TQkVObjectPainter::~TQkVObjectPainter() = default;

int32_t TQkVObjectPainter::ScaledPenWidth(const TQkVObject& record, const TQkVMapping& mapping) const
{
    if (!settings_.ZoomObjectsWidth)
        return record.PenWidth;
    // The smaller zoom scales the width, rounded up and at least 1. A pen of 3 at zooms 0.4 and
    // 0.5 gives 1.2, drawn as 2.
    const double zoomed = std::min(mapping.ZoomX(), mapping.ZoomY()) * record.PenWidth;
    return int32_t(std::ceil(std::max(zoomed, 1.0)));
}

bool TQkVObjectPainter::DrawObject(TQkVObject& record, int32_t hobj, bool alphaPass, const TQkVMapping& mapping,
                                   TQkBitmap* offscreen, const TRect* imageArea, TBitmap& destination)
{
    if (settings_.HideObjects)
        return false;
    // The record itself keeps the width of 1 afterwards.
    if (record.AndFill)
        record.PenWidth = 1;
    const bool antiAlias = settings_.ObjAntialias && !(FastDrawing && settings_.FastDrawWhileDragging);
    // Drawing into the in-place bitmap uses saUnused; any other destination uses saOpaque.
    TObjectFrame frame(record, hobj, alphaPass, mapping, offscreen, destination, antiAlias,
                       ScaledPenWidth(record, mapping), &destination == inPlace_ ? saUnused : saOpaque);
    frame.Canvas.SetTracesOutlines(tracingOutlines_);
    // DrawnRect and DrawMargin are set before the visibility tests, so an object that is skipped
    // leaves an empty rectangle behind.
    record.DrawnRect = NothingDrawn;
    record.DrawMargin = frame.PenWidth;
    drawnPieces_.clear();
    const TRect box = frame.OrderedBox();
    if (!(record.Flags & qkvfVisible))
        return false;
    // The box and the image area are compared as inclusive ranges; an object wholly outside draws
    // nothing and returns false.
    if (imageArea &&
        (box.Right < imageArea->Left || box.Left > imageArea->Right || box.Bottom < imageArea->Top ||
         box.Top > imageArea->Bottom))
        return false;
    const TRect mappedBox{frame.X1, frame.Y1, frame.X2, frame.Y2};
    bool handled = false;
    if (OnBeforeDrawObject) {
        OnBeforeDrawObject(hobj, destination, mappedBox, alphaPass, handled);
        // A handler may draw anywhere in the box, so the whole box counts as drawn.
        frame.Include(box);
    }
    // When the before handler reports the object as handled, the kind's own drawing is skipped and
    // DrawnObjects is not counted.
    if (!handled) {
        DrawByKind(frame);
        ++DrawnObjects;
    }
    if (OnAfterDrawObject) {
        bool ignored = false;
        // The after handler's handled flag is not used.
        OnAfterDrawObject(hobj, destination, mappedBox, alphaPass, ignored);
        frame.Include(box);
    }
    frame.IncludeReached();
    // The pieces move to drawnPieces_, which DrawHandles passes to NoteReach for direct draws.
    drawnPieces_ = std::move(frame.Pieces);
    return true;
}

void TQkVObjectPainter::DrawByKind(TObjectFrame& frame)
{
    TQkVObject& record = frame.Record;
    TQkCanvas& canvas = frame.Canvas;
    switch (record.Kind) {
    case qkvkLine:
    case qkvkLabelLine: DrawLine(frame); break;
    case qkvkBox: {
        frame.UseRecordBrush();
        canvas.Pen().SetLineJoin(0);
        const TRect box = frame.OrderedBox();
        if (!record.AndFill) {
            // The +1 on X2 and Y2 makes the far edges part of the shape, as for the ellipse and
            // arc.
            canvas.Rectangle(frame.X1, frame.Y1, frame.X2 + 1, frame.Y2 + 1);
            break;
        }
        if (frame.AlphaPass)
            // The coverage is drawn on black in 24 bits, where ANDing would
            // leave it black: the box covers its whole area, in the gray of
            // its opacity.
            frame.Destination.Canvas()->FillSolidRect(Rect(box.Left, box.Top, box.Right + 1, box.Bottom + 1),
                                                      record.PenColor);
        else
            FillRectAnd(frame.Destination, frame.X1, frame.Y1, frame.X2, frame.Y2, record.BrushColor);
        frame.Include(box);
        break;
    }
    case qkvkEllipse:
        frame.UseRecordBrush();
        canvas.Ellipse(frame.X1, frame.Y1, frame.X2 + 1, frame.Y2 + 1);
        break;
    case qkvkArc: DrawArc(frame); break;
    case qkvkBitmap:
        frame.UseRecordBrush();
        DrawBitmapObject(frame, frame.BitmapBox());
        break;
    case qkvkText:
        canvas.Pen().SetLineJoin(0);
        frame.UseRecordBrush();
        DrawTextObject(frame);
        break;
    case qkvkMemo:
        canvas.Pen().SetLineJoin(0);
        frame.UseRecordBrush();
        DrawMemo(frame);
        break;
    case qkvkRuler:
        canvas.Pen().SetLineJoin(0);
        frame.UseRecordBrush();
        DrawRuler(frame);
        break;
    case qkvkPolyline: DrawPolyline(frame); break;
    case qkvkAngle:
        canvas.Pen().SetLineJoin(0);
        frame.UseRecordBrush();
        DrawAngleGauge(frame);
        break;
    case qkvkUserObject:
        frame.UseRecordBrush();
        if (record.UserObject)
            record.UserObject->Draw(frame.Destination, frame.X1, frame.Y1, frame.X2, frame.Y2, frame.ZoomX, frame.ZoomY,
                                    frame.AlphaPass);
        // What a user object draws is unknown here, so its whole box counts as drawn.
        frame.Include(frame.OrderedBox());
        break;
    default: break;
    }
}

void TQkVObjectPainter::DrawLine(TObjectFrame& frame)
{
    TQkVObject& record = frame.Record;
    TQkCanvas& canvas = frame.Canvas;
    // Thick lines get join style 2; thin ones keep the join the frame set.
    if (frame.PenWidth > 1)
        canvas.Pen().SetLineJoin(2);
    canvas.DrawLine(frame.X1, frame.Y1, frame.X2, frame.Y2);
    // Arrow sizes follow the zoom: ShapeHeight gives the length along the line and ShapeWidth the
    // base width, both truncated.
    const int32_t length = int32_t(std::trunc(record.ShapeHeight * frame.ZoomY));
    const int32_t width = int32_t(std::trunc(record.ShapeWidth * frame.ZoomX));
    frame.UseRecordBrush();
    // Each end gets its own triangle, aimed using the opposite end; a shape other than 1 or 2
    // gives no points.
    for (const auto& [shape, end, other] :
         {std::tuple{record.BeginShape, TPoint{frame.X1, frame.Y1}, TPoint{frame.X2, frame.Y2}},
          std::tuple{record.EndShape, TPoint{frame.X2, frame.Y2}, TPoint{frame.X1, frame.Y1}}}) {
        canvas.Polygon(ArrowTriangle(shape, end.X, end.Y, other.X, other.Y, length, width));
    }
    if (record.Kind == qkvkLabelLine)
        DrawLabel(frame);
}

void TQkVObjectPainter::DrawArc(TObjectFrame& frame)
{
    const TQkVObject& record = frame.Record;
    frame.UseRecordBrush();
    // rx and ry are half the box, and onEllipse places an angle in radians on that ellipse. In a
    // box 0..100 by 0..100, angle 0 gives (100, 50).
    const double rx = (frame.X2 - frame.X1) / 2.0;
    const double ry = (frame.Y2 - frame.Y1) / 2.0;
    const auto onEllipse = [&](double angle) {
        return TPoint{frame.X1 + int32_t(std::trunc(rx + std::cos(angle) * rx)),
                      frame.Y1 + int32_t(std::trunc(ry + std::sin(angle) * ry))};
    };
    const TPoint start = onEllipse(record.BeginAngle);
    const TPoint end = onEllipse(record.EndAngle);
    frame.Canvas.Arc(frame.X1, frame.Y1, frame.X2 + 1, frame.Y2 + 1, start.X, start.Y, end.X, end.Y);
}

void TQkVObjectPainter::DrawPolyline(TObjectFrame& frame)
{
    TQkVObject& record = frame.Record;
    frame.UseRecordBrush();
    frame.Canvas.Pen().SetLineJoin(2);
    // With no points, or a base box that is a single point, nothing is drawn and ScreenPoints keep
    // their previous values.
    if (record.Points.empty() || (record.BaseX1 == record.BaseX2 && record.BaseY1 == record.BaseY2))
        return;
    // Points are stored relative to the base box and stretched into X1..Y2. With base 0..100 and
    // box 10..60, a point at 50 becomes round(50 * 0.5) + 10 = 35 before mapping. An axis whose
    // base has no extent keeps scale 1.
    const double scaleX =
        record.BaseX2 != record.BaseX1 ? double(record.X2 - record.X1) / double(record.BaseX2 - record.BaseX1) : 1.0;
    const double scaleY =
        record.BaseY2 != record.BaseY1 ? double(record.Y2 - record.Y1) / double(record.BaseY2 - record.BaseY1) : 1.0;
    record.ScreenPoints.clear();
    for (const TPoint& point : record.Points) {
        const TPoint mapped{frame.Mapping.MapX(int32_t(std::round((point.X - record.BaseX1) * scaleX)) + record.X1),
                            frame.Mapping.MapY(int32_t(std::round((point.Y - record.BaseY1) * scaleY)) + record.Y1)};
        record.ScreenPoints.push_back(mapped);
    }
    if (record.Closed)
        frame.Canvas.Polygon(record.ScreenPoints);
    else
        frame.Canvas.Polyline(record.ScreenPoints);
    const int32_t scale = frame.Mapping.Scale();
    // At a supersampled scale the stored screen points are divided back, truncating, so they end
    // up in destination pixels.
    if (scale > 1)
        for (TPoint& point : record.ScreenPoints)
            point = {point.X / scale, point.Y / scale};
}

void TQkVObjectPainter::DrawBitmapObject(TObjectFrame& frame, TRect box)
{
    TQkVObject& record = frame.Record;
    TQkBitmap* image = objects_.GetSharedBitmap(record.BitmapIndex);
    // Without an image, a crossed rectangle is drawn on the destination's plain canvas with a
    // clear brush.
    if (!image) {
        TCanvas& plain = *frame.Destination.Canvas();
        plain.MoveTo(box.Left, box.Top);
        plain.LineTo(box.Right, box.Bottom);
        plain.MoveTo(box.Right, box.Top);
        plain.LineTo(box.Left, box.Bottom);
        plain.Brush()->SetStyle(bsClear);
        plain.Rectangle(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
        frame.Include(box);
        return;
    }
    if (record.BitmapBorder)
        DrawBitmapBorder(frame, box);
    // From fast-drawing step 1 on, no resampling filter is used.
    const TResampleFilter filter = FastDrawStep >= 1 ? rfNone : settings_.BitmapResampleFilter;
    const TQkRenderRect target{box.Left, box.Top, box.Right - box.Left + 1, box.Bottom - box.Top + 1};
    const TQkRenderRect whole{0, 0, image->GetWidth(), image->GetHeight()};
    // Into the composite buffer the image is stretched with its transparency; elsewhere it is
    // rendered onto the destination with the same transparency.
    if (frame.Offscreen) {
        StretchRectTo(*image, *frame.Offscreen, target, whole, filter, record.Transparency);
    } else {
        TQkRenderOptions options;
        options.Transparency = record.Transparency;
        options.Filter = filter;
        RenderOntoTBitmap(*image, frame.Destination, target, whole, options);
    }
    frame.Include(box);
}

void TQkVObjectPainter::DrawBitmapBorder(TObjectFrame& frame, const TRect& box)
{
    const TQkVObject& record = frame.Record;
    // The alpha channel is written only when drawing into a buffer that has one, and border pixels
    // there become fully opaque.
    TQkBitmap* alpha =
        frame.Offscreen && frame.Offscreen->HasAlphaChannel() ? frame.Offscreen->GetAlphaChannel() : nullptr;
    TCanvas& canvas = *frame.Destination.Canvas();
    const auto set = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= frame.Destination.Width() || y >= frame.Destination.Height())
            return;
        canvas.SetPixel(x, y, record.PenColor);
        if (alpha)
            alpha->GetScanline(y)[x] = 255;
    };
    // There is one ring per pen pixel, each inset by one more, so a pen width of 2 draws the box's
    // edge and the ring just inside it. Pixels outside the destination are skipped.
    for (int32_t inset = 0; inset < frame.PenWidth; ++inset) {
        const TRect ring{box.Left + inset, box.Top + inset, box.Right - inset, box.Bottom - inset};
        for (int32_t x = ring.Left; x <= ring.Right; ++x) {
            set(x, ring.Top);
            set(x, ring.Bottom);
        }
        for (int32_t y = ring.Top; y <= ring.Bottom; ++y) {
            set(ring.Left, y);
            set(ring.Right, y);
        }
    }
}
