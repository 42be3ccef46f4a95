// Rulers and angle gauges: lines with ticks and the measured value written
// along them, in the object's pen at its own width.

#include <cmath>
#include <numbers>

#include "imaging/core/render/QkGeometry.h"
#include "imaging/views/vect/QkVPainterFrame.h"
#include "imaging/views/vect/QkVTextFont.h"
#include "platform/core/Strings.h"

namespace {

// Trunc cuts toward zero and Floor toward negative infinity, so -2.5 becomes -2 and -3
// respectively.
int32_t Trunc(double value) { return int32_t(std::trunc(value)); }
int32_t Floor(double value) { return int32_t(std::floor(value)); }

// Each offset is cut toward zero before it is added, so a shift of 0.9 or -0.9 leaves the point
// where it is.
TPoint Offset(TPoint at, double dx, double dy) { return {at.X + Trunc(dx), at.Y + Trunc(dy)}; }

// A line runs up-left or down-right.
bool Falling(TPoint s, TPoint e) { return (e.X < s.X && e.Y < s.Y) || (s.X < e.X && s.Y < e.Y); }

// The angle across the line, at which its ticks stand.
double AcrossAngle(TPoint s, TPoint e)
{
    // The third point, (s.X, e.Y), lies level with the end point and in the start's column, so the
    // line's angle is taken against a horizontal through the end.
    double a = VectorAngle(s.X, s.Y, e.X, e.Y, e.X + (s.X - e.X), e.Y);
    // A vertical line has no horizontal leg to measure against, so its angle is set outright by
    // whether it runs down or up.
    if (s.X == e.X)
        a = s.Y < e.Y ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    // A quarter turn takes the angle from along the line to across it; falling lines are mirrored
    // first so their ticks stand on the same side.
    return Falling(s, e) ? 2 * std::numbers::pi - a + std::numbers::pi / 2 : a + std::numbers::pi / 2;
}

void SetMeasurePen(TQkCanvas& canvas, const TQkVObject& record)
{
    canvas.Pen().SetMode(pmCopy);
    canvas.Pen().SetWidth(float(record.PenWidth));
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetColor(record.PenColor);
    canvas.Brush().SetStyle(bsClear);
}

} // namespace

void TQkVObjectPainter::DrawRuler(TObjectFrame& frame)
{
    TQkVObject& record = frame.Record;
    const TPoint s{frame.X1, frame.Y1};
    const TPoint e{frame.X2, frame.Y2};
    if (s == e)
        return;
    TQkCanvas& canvas = frame.Canvas;
    TCanvas& plain = *frame.Destination.Canvas();
    SetMeasurePen(canvas, record);
    SelectMeasureFont(*plain.Font(), record, frame.ZoomY, 0);
    canvas.DrawLine(s.X, s.Y, e.X, e.Y);
    const double r = AcrossAngle(s, e);
    const double b = std::hypot(e.X - s.X, e.Y - s.Y);
    const TQkVUnitFactors units =
        ComputeUnitFactors(record.RulerUnit, settings_.DpiX, settings_.DpiY, settings_.MeasureScale);
    // Type 0 is the ticked ruler; every other type draws end bars and the measured value.
    if (record.RulerType == 0) {
        // A horizontal line gets a cosine of 0 and a sine of -1, so its ticks stand straight up
        // and down.
        const double cosR = s.Y == e.Y ? 0 : std::cos(r);
        const double sinR = s.Y == e.Y ? -1 : std::sin(r);
        // tx = zoom / (10 * units.X) is one tick, a tenth of a unit, in destination pixels; with
        // units.X = 0.01 at zoom 1, ticks fall 10 pixels apart.
        const double stepX = units.X * 10 / frame.ZoomX;
        const double stepY = units.Y * 10 / frame.ZoomY;
        // A unit factor of zero would leave no tick spacing to divide by.
        if (stepX == 0 || stepY == 0)
            return;
        const double tx = 1 / stepX, ty = 1 / stepY;
        const bool rightwards = e.X >= s.X;
        const double alongX = rightwards ? -sinR : sinR; // sin(r + pi) = -sin r
        const double alongY = rightwards ? cosR : -cosR; // cos(r + pi) = -cos r
        const TRect bounds{std::min(s.X, e.X), std::min(s.Y, e.Y), std::max(s.X, e.X), std::max(s.Y, e.Y)};
        double previous = 0;
        // previous is updated before the bounds test, so ticks skipped off the line still carry
        // the walk on until it covers the line's length b.
        for (int32_t k = 0; previous < b; ++k) {
            const double dx = k * tx * alongX;
            const double dy = k * ty * alongY;
            previous = std::hypot(dx, dy);
            const TPoint base = Offset(s, dx, dy);
            if (base.X < bounds.Left || base.X > bounds.Right || base.Y < bounds.Top || base.Y > bounds.Bottom)
                continue;
            // Every tenth tick is 12 high, every fifth 8, the rest 6, scaled by the zoom; k = 15
            // gives 8.
            const int32_t h = Trunc((k % 10 == 0 ? 12 : k % 5 == 0 ? 8 : 6) * frame.ZoomY);
            const TPoint first = Offset(base, h * cosR, h * sinR);
            const TPoint second = Offset(base, -h * cosR, -h * sinR);
            canvas.DrawLine(first.X, first.Y, second.X, second.Y);
            if (k % 10 != 0)
                continue;
            // Only whole-unit ticks are labelled, with the count of units from the start: k = 30
            // writes "3".
            const std::string label = std::to_string(k / 10);
            const TSize extent = plain.TextExtent(label);
            // The label stands two text heights plus one pixel out from the tick's end, and 20
            // pixels lower.
            const double m = 2.0 * extent.cy + 1;
            const int32_t w = extent.cx / 2;
            // Floored, not cut toward zero: a ruler drawn through a part of
            // the picture, where its numbers may lie above or left of the
            // part's origin, puts them where they go on the whole.
            const TPoint at = Falling(s, e)
                ? TPoint{Floor(first.X + m * cosR - 2 * w * cosR + w * sinR), Floor(first.Y + m * sinR - w * cosR) + 20}
                : TPoint{Floor(first.X + m * cosR + w * sinR), Floor(first.Y + m * sinR + w * cosR) + 20};
            canvas.TextRectNoFill(TRect{at.X, at.Y, at.X + extent.cx, at.Y + extent.cy}, at.X, at.Y, label);
        }
        return;
    }
    // Each end gets a bar 9 pixels to either side across the line, scaled by the zoom in each
    // direction.
    for (const TPoint end : {s, e}) {
        const TPoint first = Offset(end, 9 * frame.ZoomX * std::cos(r), 9 * frame.ZoomY * std::sin(r));
        const TPoint second = Offset(end, 9 * frame.ZoomX * std::cos(r + std::numbers::pi),
                                     9 * frame.ZoomY * std::sin(r + std::numbers::pi));
        canvas.DrawLine(first.X, first.Y, second.X, second.Y);
    }
    const double direction = LineAngle(s.X, s.Y, e.X, e.Y);
    double q = 2 * std::numbers::pi - direction;
    if (settings_.KeepRulerTextUpright && q > std::numbers::pi / 2 && q <= 3 * std::numbers::pi / 2)
        q -= std::numbers::pi;
    // The font's angle is given in tenths of a degree.
    SelectMeasureFont(*plain.Font(), record, frame.ZoomY, Trunc(-q * 180 / std::numbers::pi * 10));
    // The value comes from the record's bitmap coordinates, so zooming or scrolling does not
    // change it.
    const double value =
        std::hypot(std::abs(record.X2 - record.X1) * units.X, std::abs(record.Y2 - record.Y1) * units.Y);
    std::string text = MeasureText(value, record.RulerUnit, settings_);
    // The handler may rewrite the text that is shown for the value.
    if (OnPresentMeasure)
        OnPresentMeasure(text, value);
    // Turned text is set from the end point; the small tolerance keeps a line pointing exactly a
    // quarter turn from flipping back and forth.
    const bool turned = settings_.KeepRulerTextUpright && direction >= std::numbers::pi / 2 - 0.000001 &&
        direction <= 3 * std::numbers::pi / 2;
    if (record.RulerType == 1)
        text = " " + text;
    else if (record.RulerType == 3)
        text += " ";
    const double l = plain.TextExtent(text).cx;
    TPoint at = turned ? e : s;
    // Type 2 centres the text on the line, type 3 sets it against the far end, and the others set
    // it at the starting point.
    if (record.RulerType == 2)
        at = turned ? Offset(s, -std::cos(q) * (l + b) / 2, -std::sin(q) * (l + b) / 2)
                    : Offset(s, std::cos(q) * (b - l) / 2, std::sin(q) * (b - l) / 2);
    else if (record.RulerType == 3)
        at = Offset(turned ? e : s, std::cos(q) * (b - l), std::sin(q) * (b - l));
    plain.Brush()->SetStyle(bsClear);
    canvas.TextOut(at.X, at.Y, text);
}

void TQkVObjectPainter::DrawAngleGauge(TObjectFrame& frame)
{
    TQkVObject& record = frame.Record;
    // An unset first point means the gauge has no points yet, and nothing is drawn.
    if (record.AnglePoints[0].X == UnsetAnglePoint)
        return;
    TQkCanvas& canvas = frame.Canvas;
    TCanvas& plain = *frame.Destination.Canvas();
    SetMeasurePen(canvas, record);
    SelectMeasureFont(*plain.Font(), record, frame.ZoomY, 0);
    std::vector<TPoint> points;
    for (const TPoint& point : record.AnglePoints)
        if (point.X != UnsetAnglePoint)
            points.push_back({frame.Mapping.MapX(point.X), frame.Mapping.MapY(point.Y)});
    canvas.Polyline(points);
    // With fewer than three points only the legs placed so far are drawn, with no value and no
    // arc.
    if (points.size() < 3)
        return;
    const TPoint first = points[0], vertex = points[1], third = points[2];
    // The angle is taken from the record's bitmap coordinates, not the mapped ones.
    double degrees = VertexAngle(record.AnglePoints[0].X, record.AnglePoints[0].Y, record.AnglePoints[1].X,
                                 record.AnglePoints[1].Y, record.AnglePoints[2].X, record.AnglePoints[2].Y) *
        180 / std::numbers::pi;
    // When AngleAbove180 is set, an angle of 180 or more is shown as its complement: 270 is
    // written as 90.
    const bool other = settings_.AngleAbove180 && degrees >= 180;
    if (other)
        degrees = 360 - degrees;
    const std::string text = FloatToStrF(degrees, ffFixed, settings_.FloatPrecision, settings_.FloatDigits) + "°";
    plain.Brush()->SetStyle(bsClear);
    canvas.TextOut(vertex.X, vertex.Y, text);
    // The arc's radius is a quarter of the shorter leg, in mapped pixels.
    const int32_t radius = std::min(Trunc(std::hypot(vertex.X - third.X, vertex.Y - third.Y)) / 4,
                                    Trunc(std::hypot(vertex.X - first.X, vertex.Y - first.Y)) / 4);
    const TRect arc{vertex.X - radius, vertex.Y - radius, vertex.X + radius, vertex.Y + radius};
    // An arc runs counter-clockwise from its start leg, and the vertex angle
    // turns the other way round: starting from the first leg, the arc spans
    // the angle that is written.
    if (other)
        canvas.Arc(arc.Left, arc.Top, arc.Right, arc.Bottom, third.X, third.Y, first.X, first.Y);
    else
        canvas.Arc(arc.Left, arc.Top, arc.Right, arc.Bottom, first.X, first.Y, third.X, third.Y);
}
