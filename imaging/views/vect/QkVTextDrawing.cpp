// Texts and the labels of label lines: the object's font at the zoom, laid
// straight in the box or character by character along a curve.

#include <cmath>
#include <numbers>

#include "imaging/views/vect/QkVPainterFrame.h"
#include "imaging/views/vect/QkVTextFont.h"
#include "platform/core/Strings.h"

namespace {

// The offset of a text of tw x th, turned by `angle`, within a box `width`
// wide, by alignment: 0 left, 1 right, else centred.
int32_t AlignedOffset(uint8_t align, double angle, int32_t width, int32_t tw, int32_t th)
{
    // Example with angle 0, width 100 and a text 40 wide: left gives 0, right 60 and centred 30.
    switch (align) {
    case 0: return std::abs(int32_t(std::trunc(std::sin(angle) * th)));
    case 1: return int32_t(std::trunc(width - std::cos(angle) * tw));
    default: return int32_t(std::trunc(width - std::cos(angle) * tw - std::sin(angle) * th)) / 2;
    }
}

// The code points of a UTF-8 text, each as its own string.
std::vector<std::string> Characters(const std::string& text)
{
    std::vector<std::string> characters;
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        // UTF-8 continuation bytes have the top bits 10 and join the lead byte before them: "é" as
        // C3 A9 stays one two-byte string.
        while (at + length < text.size() && (uint8_t(text[at + length]) & 0xC0) == 0x80)
            ++length;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

} // namespace

void TQkVObjectPainter::DrawTextObject(TObjectFrame& frame)
{
    TQkVObject& record = frame.Record;
    if (!record.Text)
        return;
    const TRect box = frame.OrderedBox();
    TQkCanvas& canvas = frame.Canvas;
    // The object being edited gets only a clear outline one pixel outside its box; its text is not
    // drawn.
    if (frame.Handle == EditedObject) {
        canvas.Brush().SetStyle(bsClear);
        canvas.Rectangle(box.Left - 1, box.Top - 1, box.Right + 2, box.Bottom + 2);
        return;
    }
    TFont& font = *canvas.GetFont();
    // The font is selected before measuring, so the extent is taken in the zoomed font.
    SelectObjectFont(font, record, frame.ZoomY, box.Bottom - box.Top, 0);
    // An empty text falls through to the straight layout.
    if (!record.CurvePoints.empty() && !record.Text->empty()) {
        DrawCurveText(frame);
        return;
    }
    // lfEscapement is in tenths of a degree: 900 becomes 90 degrees, pi/2 radians.
    const double angle = (record.Font ? record.Font->lfEscapement : 0) / 10.0 * std::numbers::pi / 180;
    const TSize extent = frame.Destination.Canvas()->TextExtent(*record.Text);
    const int32_t width = box.Right - box.Left;
    const int32_t height = box.Bottom - box.Top;
    // Vertical centring of the turned text: with angle 0, a box 50 high and text 20 high give 15.
    const int32_t v = int32_t(std::trunc(height - std::cos(angle) * extent.cy + std::sin(angle) * extent.cx)) / 2;
    int32_t h = AlignedOffset(record.TextAlign, angle, width, extent.cx, extent.cy);
    // A drawn pen keeps the text off the border: with zoom 2 and pen width 3 it moves 8 pixels in
    // from the left or right edge; centred text is not moved.
    if (record.PenStyle != psClear && record.TextAlign <= 1) {
        const int32_t margin = int32_t(std::round(frame.ZoomX * (record.PenWidth + 1)));
        h += record.TextAlign == 0 ? margin : -margin;
    }
    // The box is inclusive on the right and bottom, hence the +1 on calls that exclude them.
    canvas.Rectangle(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRectNoFill(TRect{box.Left, box.Top, box.Right + 1, box.Bottom + 1}, box.Left + h, box.Top + v,
                          *record.Text);
}

void TQkVObjectPainter::DrawCurveText(TObjectFrame& frame)
{
    TQkVObject& record = frame.Record;
    TCanvas& canvas = *frame.Canvas.GetHandle();
    const TRect box = frame.OrderedBox();
    // Curve points are fractions of the box, so every step scales them by its width and height.
    const double width = box.Right - box.Left;
    const double height = box.Bottom - box.Top;
    const std::vector<std::string> characters = Characters(*record.Text);
    const auto& points = record.CurvePoints;
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot((points[i].x - points[i - 1].x) * width, (points[i].y - points[i - 1].y) * height);
    // Characters are spaced evenly along the whole curve: 100 pixels and 4 characters give 25, and
    // the first character falls at 25, not at the start.
    const int32_t spacing = int32_t(std::trunc(length / double(characters.size())));
    // A curve shorter in pixels than the text has characters truncates to 0 and draws nothing.
    if (spacing <= 0)
        return;
    const uint32_t previousAlign = canvas.TextAlign();
    // Each character is centred on its point, standing on the baseline there; the previous
    // alignment is restored at the end.
    canvas.SetTextAlign(TA_BASELINE | TA_CENTER);
    int32_t currentAngle = INT32_MIN;
    size_t next = 0;
    double carry = 0; // walked since the last character
    for (size_t i = 1; i < points.size() && next < characters.size(); ++i) {
        const double dx = (points[i].x - points[i - 1].x) * width;
        const double dy = (points[i].y - points[i - 1].y) * height;
        const double segment = std::hypot(dx, dy);
        int32_t angle = record.CurveTextAngle;
        // -10 asks for the segment's own direction in tenths of a degree; y grows downward, hence
        // the sign flip, and near-vertical segments take 2700 going down and 900 going up.
        if (angle == -10)
            angle = std::abs(dx) < 0.01 ? (dy > 0 ? 2700 : 900)
                                        : int32_t(std::trunc(-std::atan2(dy, dx) * 180 / std::numbers::pi * 10 + 0.5));
        double along = spacing - carry;
        for (; along <= segment && next < characters.size(); along += spacing) {
            // The font is rebuilt only when the angle changes between characters.
            if (angle != currentAngle) {
                SelectObjectFont(*canvas.Font(), record, frame.ZoomY, box.Bottom - box.Top, angle);
                currentAngle = angle;
            }
            const double t = segment > 0 ? along / segment : 0;
            const int32_t x = box.Left + int32_t(points[i - 1].x * width + dx * t);
            const int32_t y = box.Top + int32_t(points[i - 1].y * height + dy * t);
            frame.Canvas.TextOut(x, y, characters[next]);
            ++next;
        }
        // Distance walked past the last character carries into the next segment: spacing 25 on a
        // 30-pixel segment places one character at 25, leaves carry 5, and the next falls 20 into
        // the next segment.
        carry = segment - (along - spacing);
    }
    canvas.SetTextAlign(previousAlign);
}

void TQkVObjectPainter::DrawLabel(TObjectFrame& frame)
{
    TQkVObject& record = frame.Record;
    if (!record.Text)
        return;
    TQkCanvas& canvas = frame.Canvas;
    TFont& font = *canvas.GetFont();
    SelectObjectFont(font, record, frame.ZoomY, 0, 0);
    // LabelPosition 1 puts the label at the first corner; any other value at the second.
    const bool atStart = record.LabelPosition == 1;
    const TPoint at = atStart ? TPoint{frame.X1, frame.Y1} : TPoint{frame.X2, frame.Y2};
    const TPoint other = atStart ? TPoint{frame.X2, frame.Y2} : TPoint{frame.X1, frame.Y1};
    const TSize extent = frame.Destination.Canvas()->TextExtent(*record.Text);
    // A frame keeps its line and a pixel of space off the text, which would
    // otherwise lose its first and last columns under the frame.
    const int32_t margin = record.LabelBorder != 0 ? frame.PenWidth + 1 : 0;
    const int32_t width = extent.cx + 2 * margin;
    const int32_t height = extent.cy + 2 * margin;
    // The label lies on the side away from the line's other end: at (10,10) with the other end at
    // (50,50) and width 30, it spans x from -20 to 10.
    const int32_t left = at.X < other.X ? at.X - width : at.X;
    const int32_t top = at.Y < other.Y ? at.Y - height : at.Y;
    const TRect label{left, top, left + width, top + height};
    canvas.Brush().SetColor(record.LabelBrushColor);
    canvas.Brush().SetStyle(TBrushStyle(record.LabelBrushStyle));
    canvas.Pen().SetStyle(record.LabelBorder != 0 ? psSolid : psClear);
    canvas.Pen().SetColor(record.PenColor);
    // Border 2 draws a rounded rectangle, 3 an ellipse stretched by the text height above and
    // below; any other value draws a rectangle, with a clear pen when the border is 0.
    if (record.LabelBorder == 2)
        canvas.RoundRect(label.Left, label.Top, label.Right, label.Bottom, 10, 10);
    else if (record.LabelBorder == 3)
        canvas.Ellipse(label.Left, label.Top - extent.cy, label.Right, label.Bottom + extent.cy);
    else
        canvas.RectangleRect(label);
    const double angle = (record.Font ? record.Font->lfEscapement : 0) / 10.0 * std::numbers::pi / 180;
    // The width passed is the text's own, so unturned text gets offset 0 for every alignment; only
    // a turned font shifts it.
    const int32_t h = AlignedOffset(record.TextAlign, angle, extent.cx, extent.cx, extent.cy);
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRectNoFill(label, label.Left + margin + h, label.Top + margin, *record.Text);
    const auto back = [&](int32_t screen, bool across) {
        const double zoom = across ? frame.ZoomX : frame.ZoomY;
        // Example: at zoom 2 a label starting 20 screen pixels right of the first corner starts 10
        // bitmap pixels right of X1; a zoom of 0 or less leaves offsets as they are.
        return zoom > 0 ? int32_t(std::round(screen / zoom)) : screen;
    };
    // In bitmap pixels, for hit tests: the view's offset is the first
    // corner's, whose bitmap position is known.
    record.LabelRect = {record.X1 + back(label.Left - frame.X1, true), record.Y1 + back(label.Top - frame.Y1, false),
                        record.X1 + back(label.Right - frame.X1, true),
                        record.Y1 + back(label.Bottom - frame.Y1, false)};
}
