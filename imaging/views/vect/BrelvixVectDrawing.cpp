/*
 * Draws the vector layer over the view's back buffer once the base view has rendered it. The
 * layers go in order: objects through painter_ with the mapping from ViewMapping, then grips for
 * each selected object, then polyline point dots, then the drag band from gesture_, and the
 * measure hint last. The same painter can also render the objects into the image bitmap itself.
 * While the left button is held, Paint switches painter_ into fast drawing, and a timer switches
 * it back. The setters at the end store a drawing option in drawSettings_ and redraw.
 */
#include <algorithm>
#include <utility>

#include "imaging/core/QkSystem.h"
#include "imaging/core/render/QkCanvas.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "imaging/views/vect/VectGesture.h"
#include "platform/core/ScopeExit.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Pen.h"
#include "platform/gfx/Picture.h"
#include "platform/ui/ExtCtrls.h"

namespace {

// Grips are drawn see-through so that the object stays visible beneath.
constexpr uint8_t GripOpacity = 180;
// Half the side, in screen pixels, of the square that holds each point dot drawn while a polyline
// is being edited.
constexpr int32_t PolylineDotRadius = 3;

// Edges are inclusive, so boxes that only share an edge still overlap: a.Right = 10 and b.Left =
// 10 gives true. Both boxes must already have Left <= Right and Top <= Bottom.
bool Overlaps(const TRect& a, const TRect& b)
{
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// These kinds get grips only at their two end points, not at the other corners or the side
// midpoints.
bool HasCornerGripsOnly(TQkVObjKind kind) { return kind == qkvkLine || kind == qkvkRuler || kind == qkvkLabelLine; }

} // namespace

TQkVMapping TBrelvixVect::ViewMapping() const
{
    // Dividing by 100 turns the zoom percentage into a factor, so a zoom of 100 gives the factor 1
    // that MappedBox treats as unzoomed.
    return TQkVMapping([this](int32_t x) { return BitmapToScreenX(x); },
                       [this](int32_t y) { return BitmapToScreenY(y); }, ZoomX() / 100, ZoomY() / 100);
}

// The image's pixels on the screen; right and bottom are the last ones shown.
TRect TBrelvixVect::ImageScreenArea() const
{
    const TQkViewGeometry& g = Geometry();
    // Example: OffsetX 10 and ExtentX 200 give Left 10 and Right 209.
    return {g.OffsetX(), g.OffsetY(), g.OffsetX() + g.ExtentX() - 1, g.OffsetY() + g.ExtentY() - 1};
}

// Zoomed bitmap objects reach to where their last pixel ends.
TRect TBrelvixVect::MappedBox(const TQkVObject& record) const
{
    const TQkVMapping mapping = ViewMapping();
    // The corners are mapped as stored, so the box may have Left > Right or Top > Bottom for an
    // object drawn right to left or bottom to top.
    TRect box{mapping.MapX(record.X1), mapping.MapY(record.Y1), mapping.MapX(record.X2), mapping.MapY(record.Y2)};
    if (record.Kind == qkvkBitmap && (mapping.ZoomX() != 1.0 || mapping.ZoomY() != 1.0)) {
        // When zoomed, the last bitmap pixel covers several screen pixels, so the edge becomes one
        // screen pixel before the next bitmap pixel starts. Example: at zoom 4, X2 = 9 gives
        // MapX(10) - 1, which is the last screen pixel of pixel 9's block.
        box.Right = mapping.MapX(record.X2 + 1) - 1;
        box.Bottom = mapping.MapY(record.Y2 + 1) - 1;
    }
    return box;
}

void TBrelvixVect::AfterRenderBackBuffer(TQkBitmap& buffer)
{
    // The base view renders first, so the objects land on top of the image.
    TBrelvixView::AfterRenderBackBuffer(buffer);
    // Nothing is drawn when NoObjectRendering is set. Otherwise the objects are drawn if there is
    // at least one, or if FullRepaint asks for it regardless.
    if (!NoObjectRendering && (FullRepaint || ObjectCount() > 0))
        DrawObjectsOnBitmap(*buffer.GetVclBitmap());
}

void TBrelvixVect::DrawObjectsOnBitmap(TBitmap& bitmap)
{
    // The painter's count of drawn objects starts from zero on each pass.
    painter_.DrawnObjects = 0;
    const TRect area = ImageScreenArea();
    painter_.DrawObjects(qkvAllObjects, drawSettings_.ObjAntialias, ViewMapping(), &area, bitmap);
    // Grips, dots, band and hint are drawn after the objects, so each lies over everything drawn
    // before it.
    DrawGrips(*bitmap.Canvas());
    if (vectInteract_.Contains(viEditPolyline))
        DrawPolylinePoints(*bitmap.Canvas());
    DrawBands(bitmap);
    DrawHint(bitmap);
}

// ---- Bands ----

void TBrelvixVect::DrawBands(TBitmap& bitmap)
{
    const TVectGesture& g = *gesture_;
    // The band shows only while a drag or click creation has made it visible.
    if (!g.BandVisible)
        return;
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Pen()->Assign(dragPen_.get());
    // CreationKind 0 means no object is being created, for example a rubber-band selection. It
    // draws a plain box, like any kind without its own case.
    switch (g.CreationKind) {
    case 0: DrawDragBox(canvas); break;
    case qkvkLine:
    case qkvkLabelLine:
    case qkvkPolyline: DrawRubberBandLine(canvas); break;
    case qkvkEllipse: DrawDragEllipse(canvas); break;
    case qkvkRuler: DrawDragRuler(bitmap); break;
    case qkvkAngle: DrawDragAngle(bitmap); break;
    default: DrawDragBox(canvas); break;
    }
}

// A polyline's band runs from its last point.
void TBrelvixVect::DrawRubberBandLine(TCanvas& canvas)
{
    const TVectGesture& g = *gesture_;
    // LastPoint holds the screen position of the last point added, so a polyline's band follows on
    // from its latest vertex. A line's band always starts at the press.
    const TPoint from = g.CreationKind == qkvkPolyline ? g.LastPoint : g.Press;
    canvas.MoveTo(from.X, from.Y);
    canvas.LineTo(g.Current.X, g.Current.Y);
}

void TBrelvixVect::DrawDragBox(TCanvas& canvas)
{
    const TVectGesture& g = *gesture_;
    canvas.Brush()->SetStyle(bsClear);
    // The +1 on right and bottom makes the outline include the pixel under the mouse. Example:
    // press (10,10) and current (5,20) give the rectangle 5,10,11,21.
    canvas.Rectangle(std::min(g.Press.X, g.Current.X), std::min(g.Press.Y, g.Current.Y),
                     std::max(g.Press.X, g.Current.X) + 1, std::max(g.Press.Y, g.Current.Y) + 1);
}

void TBrelvixVect::DrawDragEllipse(TCanvas& canvas)
{
    const TVectGesture& g = *gesture_;
    canvas.Brush()->SetStyle(bsClear);
    canvas.Ellipse(std::min(g.Press.X, g.Current.X), std::min(g.Press.Y, g.Current.Y),
                   std::max(g.Press.X, g.Current.X) + 1, std::max(g.Press.Y, g.Current.Y) + 1);
}

// The ruler being created, with the template's ruler settings.
void TBrelvixVect::DrawDragRuler(TBitmap& bitmap)
{
    const TVectGesture& g = *gesture_;
    // A copy of the template is used, so the preview shows the settings the finished ruler will
    // get without changing the template.
    TQkVObject ruler = objects_.Template();
    ruler.Kind = qkvkRuler;
    // The ends go into bitmap coordinates because DrawObject maps them back to the screen through
    // ViewMapping.
    const TPoint a = ToBitmap(g.Press), b = ToBitmap(g.Current);
    ruler.X1 = a.X;
    ruler.Y1 = a.Y;
    ruler.X2 = b.X;
    ruler.Y2 = b.Y;
    painter_.DrawObject(ruler, qkvNoObject, false, ViewMapping(), nullptr, nullptr, bitmap);
}

// The angle gauge being created, its next point under the mouse.
void TBrelvixVect::DrawDragAngle(TBitmap& bitmap)
{
    const TVectGesture& g = *gesture_;
    const TQkVObject* created = GetObjectRecord(g.Creating);
    // Draws nothing if the angle under creation no longer has a record.
    if (!created)
        return;
    TQkVObject angle = *created;
    // This is a copy: the mouse position fills the next unset point only for this preview.
    // Example: with one point set, slot 1 takes the mouse and the first leg follows it live.
    const int32_t set = CountAnglePoints(angle.AnglePoints);
    if (set < 3)
        angle.AnglePoints[size_t(set)] = ToBitmap(g.Current);
    painter_.DrawObject(angle, qkvNoObject, false, ViewMapping(), nullptr, nullptr, bitmap);
}

// What is typed in place belongs to the picture: the object being edited is
// drawn with its text as typed, not as the outline the view shows under its
// editor.
bool TBrelvixVect::DrawObjectsToBitmap(TQkBitmap& bitmap, bool antiAlias, int32_t hobj)
{
    KeepTypedText();
    // EditedObject is set to -1 for the draw and restored by the scope guard, even if the draw
    // throws.
    const TScopeExit restore(
        [this, edited = std::exchange(painter_.EditedObject, -1)] { painter_.EditedObject = edited; });
    return painter_.DrawObjectsToBitmap(bitmap, antiAlias, hobj);
}

bool TBrelvixVect::DrawObjectsIntoImage(bool antiAlias)
{
    TQkBitmap* image = GetImageBitmap();
    bool drawn = false;
    // Fails if there is no image, if the draw ran out of memory, or if the painter reported
    // failure.
    if (image == nullptr ||
        !FinishesWithinMemory([&] { drawn = DrawObjectsToBitmap(*image, antiAlias, qkvAllObjects); }) || !drawn)
        return false;
    // The picture holds the objects: a refresh that runs out of memory
    // leaves the view to its next paint.
    FinishesWithinMemory([&] { Update(); });
    // Reported only once the objects are really in the image.
    DoImageChange();
    return true;
}

// ---- Fast drawing ----

// While the left button is held, objects go straight onto the back buffer,
// unblended and unsmoothed; the timer brings the full drawing back once the
// button is up.
void TBrelvixVect::Paint()
{
    // A timer that exists but is running means fast drawing is already under way.
    const bool timerOff = !fastDrawTimer_ || !fastDrawTimer_->Enabled();
    // Fast drawing starts on a paint made while the left button is down. It does not restart when
    // it is already on and FastDrawWhileDragging is set.
    if (timerOff && !(painter_.FastDrawing && drawSettings_.FastDrawWhileDragging) && IsLeftButtonDown()) {
        painter_.FastDrawing = true;
        if (!fastDrawTimer_) {
            // The timer is made once, on first need, and owned by fastDrawTimer_. Later paints
            // only enable it again.
            fastDrawTimer_ = std::make_unique<TTimer>(nullptr);
            fastDrawTimer_->SetInterval(FastDrawTickMs);
            fastDrawTimer_->OnTimer = [this](TObject*) { FastDrawTimerTick(); };
        }
        fastDrawTimer_->SetEnabled(true);
    }
    TBrelvixView::Paint();
}

void TBrelvixVect::FastDrawTimerTick()
{
    // The timer keeps ticking for as long as the button is held.
    if (IsLeftButtonDown())
        return;
    // Once the button is up, the timer stops, fast drawing ends, and one full redraw follows.
    fastDrawTimer_->SetEnabled(false);
    painter_.FastDrawing = false;
    Update();
}

bool TBrelvixVect::FastDrawing() const { return painter_.FastDrawing; }

// ---- Grips ----

void TBrelvixVect::SetObjGripImage(const TPicture* picture) { gripImage_->Assign(picture); }

void TBrelvixVect::FitGripSizeToImage()
{
    if (gripImage_->Graphic())
        GripSize = std::max(gripImage_->Width(), gripImage_->Height()) / 2;
}

void TBrelvixVect::DrawGrip(TCanvas& canvas, int32_t kind, int32_t x, int32_t y)
{
    if (TGraphic* image = gripImage_->Graphic()) {
        // The image is centred on the grip point, and the size is refitted on each draw in case
        // the picture has changed.
        canvas.Draw(x - gripImage_->Width() / 2, y - gripImage_->Height() / 2, image);
        FitGripSizeToImage();
        return;
    }
    TQkCanvas grip(canvas, true, true);
    grip.Pen().SetColor(gripPen_->Color());
    grip.Pen().SetWidth(float(gripPen_->Width()));
    grip.Pen().SetStyle(gripPen_->Style());
    grip.Pen().SetMode(gripPen_->Mode());
    grip.Pen().SetOpacity(GripOpacity);
    grip.Brush().SetColor(gripBrush_->Color());
    grip.Brush().SetStyle(gripBrush_->Style());
    grip.Brush().SetOpacity(GripOpacity);
    const int32_t s = GripSize;
    // Kind 1 is the centre grip, drawn as a diamond whose polygon returns to its first point.
    // Other grips are squares when GripShape is 0 and circles otherwise. Example: GripSize 4 gives
    // a square from x-4 to x+4.
    if (kind == 1)
        grip.Polygon({{x, y - s}, {x + s, y}, {x, y + s}, {x - s, y}, {x, y - s}});
    else if (GripShape == 0)
        grip.Rectangle(x - s, y - s, x + s, y + s);
    else
        grip.Ellipse(x - s, y - s, x + s, y + s);
}

void TBrelvixVect::DrawObjectGrips(TCanvas& canvas, const TQkVObject& record)
{
    const TRect box = MappedBox(record);
    // The box is ordered before the overlap test because MappedBox can return it inverted.
    const TRect ordered{std::min(box.Left, box.Right), std::min(box.Top, box.Bottom), std::max(box.Left, box.Right),
                        std::max(box.Top, box.Bottom)};
    // Off-image objects and unselectable objects get no grips.
    if (!Overlaps(ordered, ImageScreenArea()) || !(record.Flags & qkvfSelectable))
        return;
    if (record.Kind == qkvkAngle) {
        // An angle gauge gets a grip on each point that has been set, and no box grips.
        for (const TPoint& point : record.AnglePoints)
            if (point.X != UnsetAnglePoint)
                DrawGrip(canvas, 0, BitmapToScreenX(point.X), BitmapToScreenY(point.Y));
        return;
    }
    // The two stored corners always get grips. Non-line kinds get six more, at the other two
    // corners and at the four side midpoints, eight in all.
    DrawGrip(canvas, 0, box.Left, box.Top);
    DrawGrip(canvas, 0, box.Right, box.Bottom);
    if (!HasCornerGripsOnly(record.Kind)) {
        const int32_t midX = (box.Left + box.Right) / 2;
        const int32_t midY = (box.Top + box.Bottom) / 2;
        for (const TPoint& p : {TPoint{box.Right, box.Top}, TPoint{box.Left, box.Bottom}, TPoint{box.Left, midY},
                                TPoint{box.Right, midY}, TPoint{midX, box.Top}, TPoint{midX, box.Bottom}})
            DrawGrip(canvas, 0, p.X, p.Y);
    }
    if (CenterGripOnly)
        DrawGrip(canvas, 1, (ordered.Left + ordered.Right) / 2, (ordered.Top + ordered.Bottom) / 2);
}

void TBrelvixVect::DrawGrips(TCanvas& canvas)
{
    // Handles in the selection that have no record are skipped.
    for (const int32_t hobj : objects_.Selection())
        if (const TQkVObject* record = GetObjectRecord(hobj))
            DrawObjectGrips(canvas, *record);
}

void TBrelvixVect::DrawPolylinePoints(TCanvas& canvas)
{
    const TQkVObject* record = SingleSelectedPolyline();
    // Dots show only when exactly one polyline is selected.
    if (!record)
        return;
    TQkCanvas dots(canvas, false, true);
    dots.Pen().SetColor(clBlack);
    dots.Pen().SetWidth(1);
    dots.Brush().SetColor(clRed);
    dots.Brush().SetStyle(bsSolid);
    // ScreenPoints are already in screen coordinates, so no mapping is applied.
    for (const TPoint& p : record->ScreenPoints)
        dots.Ellipse(p.X - PolylineDotRadius, p.Y - PolylineDotRadius, p.X + PolylineDotRadius,
                     p.Y + PolylineDotRadius);
}

TQkVObject* TBrelvixVect::SingleSelectedPolyline()
{
    if (objects_.Selection().size() != 1)
        return nullptr;
    TQkVObject* record = GetObjectRecord(objects_.Selection().front());
    return record && record->Kind == qkvkPolyline ? record : nullptr;
}

// ---- Settings that redraw ----

void TBrelvixVect::SetZoomObjectsWidth(bool value)
{
    drawSettings_.ZoomObjectsWidth = value;
    Update();
}

void TBrelvixVect::SetObjAntialias(bool value)
{
    // This setter alone skips the redraw when the value has not changed. The other setters always
    // redraw.
    if (drawSettings_.ObjAntialias == value)
        return;
    drawSettings_.ObjAntialias = value;
    Update();
}

void TBrelvixVect::SetBitmapResampleFilter(TResampleFilter value)
{
    drawSettings_.BitmapResampleFilter = value;
    Update();
}

void TBrelvixVect::SetOffscreenObjectDrawing(bool value)
{
    drawSettings_.OffscreenObjectDrawing = value;
    Update();
}
