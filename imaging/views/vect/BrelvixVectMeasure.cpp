// Measuring: the area and length of the view's polygon selection, and the
// hint box that shows a measure next to the mouse.

#include <algorithm>
#include <cmath>

#include "imaging/core/dialogs/QkHintBox.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "imaging/views/vect/VectGesture.h"
#include "platform/gfx/Bitmap.h"

// Polygons separated by a point at MaskPolygonSeparator, each closed back to
// its first point. Each polygon's area counts by its size, so two polygons
// drawn in opposite directions add up instead of cancelling out.
double TBrelvixVect::MeasureArea()
{
    const TPoint* points = GetSelectionPolygon();
    const int32_t count = GetSelectionPolygonCount();
    if (count < 3) {
        TQkMask& mask = SelectionMask();
        if (mask.IsEmpty() || mask.BitsPerPixel() != 1)
            return 0;
        int64_t set = 0;
        for (int32_t y = mask.Top(); y <= mask.Bottom(); ++y)
            for (int32_t x = mask.Left(); x <= mask.Right(); ++x)
                set += mask.GetPixel(x, y) != 0;
        return double(set) * unitFactors_.X * unitFactors_.Y;
    }
    double total = 0;
    int32_t first = 0;
    while (first < count) {
        int32_t end = first;
        while (end < count && points[end].X != MaskPolygonSeparator)
            ++end;
        double sum = 0;
        for (int32_t i = first; i < end; ++i) {
            const TPoint& p = points[i];
            const TPoint& q = points[i + 1 < end ? i + 1 : first];
            sum += double(p.X - q.X) * double(q.Y + p.Y);
        }
        total += std::fabs(sum * unitFactors_.X * unitFactors_.Y / 2);
        first = end + 1;
    }
    return total;
}

// A selection still being drawn is open: its last polygon is not closed,
// and with IncludeLiveSegment the segment on to the mouse counts.
double TBrelvixVect::MeasurePolyLength()
{
    const TPoint* points = GetSelectionPolygon();
    const int32_t count = GetSelectionPolygonCount();
    const bool stillDrawn = SelectionStillDrawn();
    const auto length = [this](const TPoint& a, const TPoint& b) {
        return std::hypot(std::abs(b.X - a.X) * unitFactors_.X, std::abs(b.Y - a.Y) * unitFactors_.Y);
    };
    double total = 0;
    int32_t polygonStart = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (points[i].X == MaskPolygonSeparator)
            continue;
        if (points[i + 1].X == MaskPolygonSeparator) {
            total += length(points[i], points[polygonStart]);
            polygonStart = i + 2;
        } else {
            total += length(points[i], points[i + 1]);
        }
    }
    const bool lastIsPoint = count > 0 && points[count - 1].X != MaskPolygonSeparator;
    if (!stillDrawn && count > 2 && lastIsPoint)
        total += length(points[count - 1], points[polygonStart]);
    if (stillDrawn && IncludeLiveSegment && lastIsPoint)
        total += length(points[count - 1], ToBitmap(gesture_->LastMouse));
    return total;
}

void TBrelvixVect::DrawMeasureHint(int32_t x, int32_t y)
{
    TVectGesture& g = *gesture_;
    if (!g.HintVisible)
        return;
    x = std::max(x == LastHintPosition ? g.HintAt.X : x, 0);
    y = std::max(y == LastHintPosition ? g.HintAt.Y : y, 0);
    double value = 0;
    TQkVValType type = qkvtLENGTH;
    if (vectInteract_.Contains(viMeasureArea)) {
        value = MeasureArea();
        type = qkvtAREA;
    } else if (vectInteract_.Contains(viMeasurePolyLength)) {
        value = MeasurePolyLength();
    } else {
        const TPoint at = ToBitmap({x, y}), pressed = ToBitmap(g.Press);
        value = std::hypot((at.X - pressed.X + 1) * unitFactors_.X, (at.Y - pressed.Y + 1) * unitFactors_.Y);
    }
    if (value == 0)
        value = g.LastMeasured;
    g.LastMeasured = value;
    std::string text = MeasureText(value, mUnit_, drawSettings_) + (type == qkvtAREA ? "²" : "");
    const std::weak_ptr<bool> alive = Lifetime();
    if (OnMeasureHint)
        OnMeasureHint(this, text, value);
    if (!alive.expired() && OnPresentMeasure)
        OnPresentMeasure(this, text, value, type);
    if (alive.expired())
        return;
    g.HintAt = {x, y};
    g.HintText = text;
    Update();
}

void TBrelvixVect::ShowMeasureHint(bool visible)
{
    gesture_->HintVisible = visible;
    if (!visible)
        Update();
}

bool TBrelvixVect::MeasureHintVisible() const { return gesture_->HintVisible; }

// The hint goes over the objects, kept inside the view.
void TBrelvixVect::DrawHint(TBitmap& bitmap)
{
    const TVectGesture& g = *gesture_;
    if (!g.HintVisible || g.HintText.empty())
        return;
    int32_t x = g.HintAt.X, y = g.HintAt.Y;
    TBitmap covered;
    DrawHintBox(*bitmap.Canvas(), x, y, g.HintText, *hintFont_, *hintBrush_, covered, bitmap.Width(), bitmap.Height(),
                HintColors[0], HintColors[1]);
}
