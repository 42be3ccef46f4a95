/*
 * Measures how far a point lies from each kind of vector object and uses that to pick the object
 * under the cursor. The search goes from the top of the drawing order down and keeps the nearest
 * object; a distance of 0 means on or inside. The file also moves and resizes objects by corner
 * deltas, keeping the aspect against SavedRect when asked. It maps polyline points from their base
 * frame into the object's box, bounds angle gauges from their three points, and keeps the set's
 * selection list. A polyline's Points stay in the base frame (BaseX1..BaseY2); the box X1..Y2
 * scales and places them.
 */
#include "imaging/views/vect/QkVObjectGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/core/render/QkGeometry.h"

namespace {

// Some kinds keep X1 > X2 or Y1 > Y2 to record a direction, so the box tests sort the corners
// first.
TRect Ordered(const TQkVObject& record)
{
    return {std::min(record.X1, record.X2), std::min(record.Y1, record.Y2), std::max(record.X1, record.X2),
            std::max(record.Y1, record.Y2)};
}

double LineDistance(const TQkVObject& record, int32_t x, int32_t y)
{
    const double distance = PointToSegmentDistance(x, y, record.X1, record.Y1, record.X2, record.Y2);
    // A thick pen counts from the stroke's edge: a distance of 5 with a pen width of 4 gives 3,
    // and points inside the stroke give 0.
    return record.PenWidth > 1 ? std::max(distance - record.PenWidth / 2, 0.0) : distance;
}

double BoxDistance(const TQkVObject& record, int32_t x, int32_t y, bool filled)
{
    const TRect box = Ordered(record);
    return DistanceToRectangle(x, y, box.Left, box.Top, box.Right, box.Bottom, record.PenWidth, filled);
}

double BitmapDistance(TQkVObjectSet& objects, const TQkVObject& record, int32_t x, int32_t y,
                      const TQkVHitSettings& settings)
{
    // The point is first tested against the filled box; only a point inside it (distance 0) may go
    // on to the alpha test.
    const double distance = BoxDistance(record, x, y, true);
    TQkBitmap* image = objects.GetSharedBitmap(record.BitmapIndex);
    if (distance != 0 || !settings.BitmapAlphaHit || !image || !image->HasAlphaChannel())
        return distance;
    const TRect box = Ordered(record);
    // Maps the point proportionally into the image and clamps it to its pixels; the 64-bit product
    // avoids overflow. With Left 100, Right 199, an image 50 wide and x = 150, the column is 50 *
    // 50 / 100 = 25.
    const auto scaled = [](int32_t at, int32_t from, int32_t extent, int32_t size) {
        return std::clamp(extent > 0 ? int32_t(int64_t(at - from) * size / extent) : 0, 0, size - 1);
    };
    const int32_t column = scaled(x, box.Left, box.Right - box.Left + 1, image->GetWidth());
    const int32_t row = scaled(y, box.Top, box.Bottom - box.Top + 1, image->GetHeight());
    // A fully transparent pixel reports 1000, far enough to lose to objects beneath it.
    return image->GetAlphaChannel()->GetScanline(row)[column] == 0 ? 1000 : 0;
}

double PolylineDistance(const TQkVObject& record, int32_t x, int32_t y)
{
    double sx = 1, sy = 1;
    GetPolylineScale(record, sx, sy);
    const TScreenMapping mapping{
        sx, sy, double(record.X1), double(record.Y1), double(record.BaseX1), double(record.BaseY1)};
    // A closed polyline with a brush counts its whole interior as a hit.
    if (record.Closed && record.BrushStyle != bsClear && PointInScaledPolygon(x, y, record.Points, mapping))
        return 0;
    return PointToPolylineDistance(x, y, record.Points, record.Closed, mapping, record.PenWidth);
}

double AngleDistance(const TQkVObject& record, int32_t x, int32_t y)
{
    // Only the angle points that are set, up to three, form an open path measured with width 1.
    const std::vector<TPoint> points(record.AnglePoints.begin(),
                                     record.AnglePoints.begin() + CountAnglePoints(record.AnglePoints));
    return PointToPolylineDistance(x, y, points, false, TScreenMapping{}, 1);
}

} // namespace

double ObjectDistance(TQkVObjectSet& objects, const TQkVObject& record, int32_t x, int32_t y,
                      const TQkVHitSettings& settings)
{
    const bool filled = record.BrushStyle != bsClear;
    switch (record.Kind) {
    case qkvkLine: return LineDistance(record, x, y);
    case qkvkLabelLine: {
        const TRect& label = record.LabelRect;
        // Either the line or its label hits, and the label always counts as filled.
        return std::min(
            LineDistance(record, x, y),
            DistanceToRectangle(x, y, label.Left, label.Top, label.Right, label.Bottom, record.PenWidth, true));
    }
    // FillBoxHit makes a box with a clear brush hit inside as well.
    case qkvkBox: return BoxDistance(record, x, y, filled || settings.FillBoxHit);
    case qkvkEllipse:
    case qkvkArc: {
        const TRect box = Ordered(record);
        // An arc is never filled, so only its curve hits.
        return DistanceToEllipse(x, y, box.Left, box.Top, box.Right, box.Bottom, record.PenWidth,
                                 record.Kind == qkvkEllipse && filled);
    }
    case qkvkBitmap: return BitmapDistance(objects, record, x, y, settings);
    case qkvkText:
    case qkvkMemo:
    case qkvkUserObject: return BoxDistance(record, x, y, true);
    // A ruler ignores its pen width.
    case qkvkRuler: return PointToSegmentDistance(x, y, record.X1, record.Y1, record.X2, record.Y2);
    case qkvkPolyline: return PolylineDistance(record, x, y);
    case qkvkAngle: return AngleDistance(record, x, y);
    // Kinds not listed here never win the search.
    default: return ShapeFarAway;
    }
}

int32_t FindObjectAt(TQkVObjectSet& objects, int32_t x, int32_t y, bool selectableOnly, double& distance,
                     const TRect& visiblePart, double zoom, const TQkVHitSettings& settings)
{
    // If nothing qualifies, the result is qkvAllObjects and distance keeps this large start value.
    distance = 2147483647.0;
    int32_t found = qkvAllObjects;
    const std::vector<int32_t>& order = objects.ZOrder();
    // Reverse drawing order tests the topmost object first, and the strict comparison keeps the
    // upper object on a tie.
    for (auto handle = order.rbegin(); handle != order.rend(); ++handle) {
        const TQkVObject& record = *objects.GetObjectRecord(*handle);
        if (!(record.Flags & qkvfVisible) || (selectableOnly && !(record.Flags & qkvfSelectable)))
            continue;
        // Objects outside the visible part are skipped before any distance is measured.
        if (!RectsOverlap(record.X1, record.Y1, record.X2, record.Y2, visiblePart.Left, visiblePart.Top,
                          visiblePart.Right, visiblePart.Bottom))
            continue;
        const double d = ObjectDistance(objects, record, x, y, settings);
        if (d < distance) {
            distance = d;
            found = *handle;
        }
    }
    // The tolerance is in screen pixels, so it is divided by the zoom: 4 at zoom 2 allows 2 image
    // units. A negative tolerance or a zoom of 0 or less disables the cutoff. distance still
    // reports the nearest distance when nothing is returned.
    if (settings.HitTolerance >= 0 && zoom > 0 && distance > settings.HitTolerance / zoom)
        return qkvAllObjects;
    return found;
}

void MoveObject(TQkVObject& record, int32_t dx, int32_t dy)
{
    record.X1 += dx;
    record.X2 += dx;
    record.Y1 += dy;
    record.Y2 += dy;
    // Polyline points need no change because the box places them, but angle points are absolute
    // and move themselves.
    if (record.Kind == qkvkAngle)
        for (int32_t i = 0; i < CountAnglePoints(record.AnglePoints); ++i)
            record.AnglePoints[size_t(i)] = {record.AnglePoints[size_t(i)].X + dx,
                                             record.AnglePoints[size_t(i)].Y + dy};
}

// Applies the corner deltas, then, when keepAspect is set, restores SavedRect's ratio. Grips 1, 2,
// 4, 5, 6 and 7 derive the height from the new width: saved 200 by 100 and width 300 give h = 150,
// applied upward from Y2 for grips 1 and 4 and downward from Y1 otherwise. Grips 8 and 9 derive
// the width from the height the same way. Other grips, or a zero size, keep the deltas as they
// are.
void ResizeObject(TQkVObject& record, int32_t dX1, int32_t dY1, int32_t dX2, int32_t dY2, bool keepAspect, int32_t grip)
{
    record.X1 += dX1;
    record.Y1 += dY1;
    record.X2 += dX2;
    record.Y2 += dY2;
    if (!keepAspect)
        return;
    const double savedWidth = record.SavedRect.Right - record.SavedRect.Left;
    const double savedHeight = record.SavedRect.Bottom - record.SavedRect.Top;
    const bool heightFollows = grip == 1 || grip == 2 || grip == 4 || grip == 5 || grip == 6 || grip == 7;
    if (heightFollows) {
        const double product = double(record.X2 - record.X1) * savedHeight;
        if (product == 0 || savedWidth == 0)
            return;
        const auto h = int32_t(std::lround(product / savedWidth));
        if (grip == 1 || grip == 4)
            record.Y1 = record.Y2 - h;
        else
            record.Y2 = record.Y1 + h;
    } else if (grip == 8 || grip == 9) {
        const double product = double(record.Y2 - record.Y1) * savedWidth;
        if (product == 0 || savedHeight == 0)
            return;
        const auto w = int32_t(std::lround(product / savedHeight));
        if (grip == 8)
            record.X1 = record.X2 - w;
        else
            record.X2 = record.X1 + w;
    }
}

void GetPolylineScale(const TQkVObject& record, double& sx, double& sy)
{
    // The scale is the box size over the base size: base 0..100 and box 50..250 give sx = 2. Equal
    // base corners give 1 to avoid dividing by zero.
    sx = record.BaseX2 != record.BaseX1 ? double(record.X2 - record.X1) / double(record.BaseX2 - record.BaseX1) : 1.0;
    sy = record.BaseY2 != record.BaseY1 ? double(record.Y2 - record.Y1) / double(record.BaseY2 - record.BaseY1) : 1.0;
}

void NormalizePolyline(TQkVObject& record)
{
    if (record.Points.empty())
        return;
    double sx = 1, sy = 1;
    GetPolylineScale(record, sx, sy);
    // Starting the bounds inverted lets the first point set both corners.
    TRect mapped{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    TRect own = mapped;
    for (const TPoint& point : record.Points) {
        // The box becomes the tight bounds of the mapped, rounded points, and the base frame the
        // tight bounds of the raw points; the points themselves do not change.
        IncludePointInRect(mapped, int32_t(std::lround((point.X - record.BaseX1) * sx)) + record.X1,
                           int32_t(std::lround((point.Y - record.BaseY1) * sy)) + record.Y1);
        IncludePointInRect(own, point.X, point.Y);
    }
    record.X1 = mapped.Left;
    record.Y1 = mapped.Top;
    record.X2 = mapped.Right;
    record.Y2 = mapped.Bottom;
    record.BaseX1 = own.Left;
    record.BaseY1 = own.Top;
    record.BaseX2 = own.Right;
    record.BaseY2 = own.Bottom;
}

int32_t CountAnglePoints(const std::array<TPoint, 3>& points)
{
    int32_t count = 0;
    // Points are set in order, and the first whose X is UnsetAnglePoint ends the count.
    while (count < 3 && points[size_t(count)].X != UnsetAnglePoint)
        ++count;
    return count;
}

// Centres the box on the vertex, with half sizes reaching the larger coordinate of the other two
// points. Vertex (50,50), first (80,40) and third (60,90) give half sizes 30 and 40, so the box is
// 20..80 by 10..90. With fewer than three points the box is left unchanged.
void AngleGaugeBounds(TQkVObject& record)
{
    if (CountAnglePoints(record.AnglePoints) < 3)
        return;
    const auto& [first, vertex, third] = record.AnglePoints;
    const int32_t halfWidth = std::abs(vertex.X - std::max(first.X, third.X));
    const int32_t halfHeight = std::abs(vertex.Y - std::max(first.Y, third.Y));
    record.X1 = vertex.X - halfWidth;
    record.X2 = vertex.X + halfWidth;
    record.Y1 = vertex.Y - halfHeight;
    record.Y2 = vertex.Y + halfHeight;
}

void AddSelObject(TQkVObjectSet& objects, int32_t hobj)
{
    if (hobj == qkvLastObject)
        hobj = objects.ObjectCount() - 1;
    const TQkVObject* record = objects.GetObjectRecord(hobj);
    // Twice in the list, an object would move twice as far.
    if (record && hobj >= 0 && (record->Flags & qkvfSelectable) && !IsSelObject(objects, hobj))
        objects.Selection().push_back(hobj);
}

bool IsSelObject(TQkVObjectSet& objects, int32_t hobj)
{
    const auto& selection = objects.Selection();
    // A linear search through the selection list.
    return std::find(selection.begin(), selection.end(), hobj) != selection.end();
}

void UnSelObject(TQkVObjectSet& objects, int32_t hobj)
{
    auto& selection = objects.Selection();
    // Removes one occurrence, which is enough because AddSelObject never adds a duplicate.
    const auto found = std::find(selection.begin(), selection.end(), hobj);
    if (found != selection.end())
        selection.erase(found);
}

void SelectObjectsInRect(TQkVObjectSet& objects, int32_t hobj, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // qkvAllObjects tests every object in the drawing order; any other handle tests just that
    // object.
    const std::vector<int32_t> handles = hobj == qkvAllObjects ? objects.ZOrder() : std::vector<int32_t>{hobj};
    for (const int32_t handle : handles) {
        const TQkVObject* record = objects.GetObjectRecord(handle);
        if (!record || IsSelObject(objects, handle))
            continue;
        const bool directed = record->Kind == qkvkLine || record->Kind == qkvkRuler || record->Kind == qkvkPolyline ||
            record->Kind == qkvkAngle || record->Kind == qkvkLabelLine;
        // Directed kinds are sorted before the test. The test itself assumes x1 <= x2 and y1 <=
        // y2, and an object must lie wholly inside, edges included.
        const TRect box = directed ? Ordered(*record) : TRect{record->X1, record->Y1, record->X2, record->Y2};
        if (box.Left >= x1 && box.Right <= x2 && box.Top >= y1 && box.Bottom <= y2)
            AddSelObject(objects, handle);
    }
}

TRect GetSelectionBounds(TQkVObjectSet& objects, int32_t imageWidth, int32_t imageHeight)
{
    // With an empty selection the result is the inverted rectangle {imageWidth, imageHeight, 0,
    // 0}.
    TRect bounds{imageWidth, imageHeight, 0, 0};
    for (const int32_t handle : objects.Selection())
        if (const TQkVObject* record = objects.GetObjectRecord(handle)) {
            IncludePointInRect(bounds, record->X1, record->Y1);
            IncludePointInRect(bounds, record->X2, record->Y2);
        }
    return bounds;
}
