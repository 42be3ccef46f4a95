// The vector view's pages: every kind of object with shadows and
// transparency; selected objects with their grips and a selection band
// being dragged; a memo being edited in place; and the measuring objects
// with the hint of a selected area.

#include <memory>

#include "imaging/views/gallery/ViewPageParts.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "imaging/views/vect/BrelvixVect.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "platform/backend/Gallery.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

// Paper is the colour every page fills its image with before adding objects, so a check at a point
// no object reaches expects it.
constexpr TColor Paper = RGB(236, 236, 228);
constexpr TColor BoxFill = RGB(200, 40, 40);
constexpr TColor EllipseFill = RGB(40, 90, 200);
constexpr TColor Ink = RGB(20, 20, 20);

// The image fills the view, so image and view pixels coincide.
TBrelvixVect* NewVectorView(TCustomForm& form)
{
    // The view covers the whole page with no border, so a client point on the view is also a point
    // of the image.
    auto* view = new TBrelvixVect(&form);
    view->SetBorderStyle(bsNone);
    view->SetParent(&form);
    view->SetBounds(0, 0, PageWidth, PageHeight);
    // The image is sized to the page and painted Paper; Update then makes the view show the new
    // bitmap.
    TBitmap& image = *view->GetLegacyBitmap();
    image.SetSize(PageWidth, PageHeight);
    image.Canvas()->FillSolidRect(Rect(0, 0, PageWidth, PageHeight), Paper);
    view->Update();
    return view;
}

// Each record starts as a copy of the object set's template, so any field not set here keeps the
// set's default; only kind, the two corners and the pen colour (Ink) are overridden.
TQkVObject Shape(TBrelvixVect& view, TQkVObjKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    TQkVObject record = view.Objects().Template();
    record.Kind = kind;
    record.X1 = x1;
    record.Y1 = y1;
    record.X2 = x2;
    record.Y2 = y2;
    record.PenColor = Ink;
    return record;
}

// The record is taken by value and returned changed, so calls chain as Filled(Shape(...), colour)
// without a named variable.
TQkVObject Filled(TQkVObject record, TColor fill)
{
    record.BrushColor = fill;
    record.BrushStyle = bsSolid;
    return record;
}

// A user object that draws a green diamond in its box.
class TDiamond : public TQkVUserObject {
public:
    // The diamond keeps no state of its own, so there is nothing to save or load and Clone only
    // copies the empty object.
    void SaveToStream(TStream&) override {}
    void LoadFromStream(TStream&) override {}
    std::unique_ptr<TQkVUserObject> Clone() const override { return std::make_unique<TDiamond>(*this); }
    // The two scales and the flag are ignored; the diamond joins the midpoints of the box's edges,
    // so the box 300,170 to 340,195 gives mx 320 and my 182, since 365 / 2 rounds down.
    void Draw(TBitmap& destination, int32_t left, int32_t top, int32_t right, int32_t bottom, double, double,
              bool) override
    {
        TCanvas& canvas = *destination.Canvas();
        canvas.Brush()->SetColor(RGB(40, 160, 60));
        canvas.Brush()->SetStyle(bsSolid);
        const int32_t mx = (left + right) / 2, my = (top + bottom) / 2;
        canvas.Polygon({{mx, top}, {right, my}, {mx, bottom}, {left, my}});
    }
};

// Adds one object of each kind; the yellow box overlaps the red box and the blue ellipse, so its
// transparency of 120 has their colours beneath it.
void AddKinds(TBrelvixVect& view)
{
    TQkVObject line = Shape(view, qkvkLine, 20, 30, 120, 80);
    line.EndShape = 1;
    line.PenWidth = 2;
    view.AddObjectRecord(line);
    TQkVObject box = Filled(Shape(view, qkvkBox, 150, 20, 230, 80), BoxFill);
    box.SoftShadow.Enabled = true;
    box.SoftShadow.OffsetX = 5;
    box.SoftShadow.OffsetY = 5;
    view.AddObjectRecord(box);
    view.AddObjectRecord(Filled(Shape(view, qkvkEllipse, 260, 20, 380, 80), EllipseFill));
    TQkVObject glass = Filled(Shape(view, qkvkBox, 200, 50, 300, 110), RGB(255, 220, 0));
    glass.Transparency = 120;
    view.AddObjectRecord(glass);
    TQkVObject arc = Shape(view, qkvkArc, 20, 100, 100, 160);
    arc.EndAngle = 3.0;
    arc.PenWidth = 3;
    view.AddObjectRecord(arc);
    view.AddObjectRecord(Shape(view, qkvkBitmap, 120, 110, 183, 173));
    TQkVObject text = Shape(view, qkvkText, 200, 130, 380, 160);
    text.Text = "Vector text";
    text.Transparency = 160;
    view.AddObjectRecord(text);
    // The polyline is added with an empty box and then gets its four points through the handle
    // that AddObjectRecord returns.
    TQkVObject polyline = Shape(view, qkvkPolyline, 0, 0, 0, 0);
    const int32_t handle = view.AddObjectRecord(polyline);
    for (const TPoint& p : {TPoint{20, 190}, TPoint{60, 230}, TPoint{100, 180}, TPoint{140, 240}})
        view.Objects().AddPolylinePoint(handle, p.X, p.Y);
    TQkVObject memo = Filled(Shape(view, qkvkMemo, 160, 190, 270, 250), RGB(255, 255, 255));
    memo.Text = "A memo\nof two lines";
    view.AddObjectRecord(memo);
    TQkVObject label = Shape(view, qkvkLabelLine, 290, 260, 360, 200);
    label.Text = "label";
    label.BeginShape = 2;
    view.AddObjectRecord(label);
    TQkVObject user = Shape(view, qkvkUserObject, 300, 170, 340, 195);
    user.UserObject = TQkVUserObjectHolder(std::make_unique<TDiamond>());
    view.AddObjectRecord(user);
}

std::unique_ptr<TCustomForm> CreateKindsPage()
{
    auto form = NewGalleryForm(PageWidth, PageHeight);
    AddKinds(*NewVectorView(*form));
    return form;
}

// (170,30) lies in the red box above and left of the yellow box, which starts at 200,50; (320,50)
// lies in the ellipse right of the yellow box's edge at 300; (5,5) is outside every object.
const bool kindsRegistered = RegisterGalleryPage({
    "view-vector-kinds",
    CreateKindsPage,
    {
        {{170, 30}, BoxFill},
        {{320, 50}, EllipseFill},
        {{5, 5}, Paper},
    },
});

std::unique_ptr<TCustomForm> CreateSelectPage()
{
    auto form = NewGalleryForm(PageWidth, PageHeight);
    TBrelvixVect* view = NewVectorView(*form);
    // The box and the ellipse become selected and the line stays unselected; Update after the
    // selection repaints the view with the grips.
    const int32_t box = view->AddObjectRecord(Filled(Shape(*view, qkvkBox, 40, 40, 160, 120), BoxFill));
    const int32_t ellipse = view->AddObjectRecord(Filled(Shape(*view, qkvkEllipse, 200, 60, 330, 140), EllipseFill));
    view->AddObjectRecord(Shape(*view, qkvkLine, 60, 200, 300, 260));
    view->SetVectInteract({viSelectObjects});
    view->AddSelObject(box);
    view->AddSelObject(ellipse);
    view->Update();
    return form;
}

// A band dragged around every object selects them all; it is drawn
// inverted.
void DragSelectionBand(TCustomForm& form)
{
    // The form's first control is taken as the view; the drag runs from (20,30) to (360,290) in
    // view coordinates, which encloses the box, the ellipse and the line (60,200 to 300,260).
    TControl& view = *form.Controls(0);
    InjectDrag(view.ClientToScreen({20, 30}), view.ClientToScreen({360, 290}));
}

const bool selectRegistered = RegisterGalleryPage({
    "view-vector-select",
    CreateSelectPage,
    {
        {{100, 80}, BoxFill},
        {{5, 5}, Paper},
        // The band's left edge inverts the paper.
        {{20, 230}, RGB(255 - 236, 255 - 236, 255 - 228)},
    },
    DragSelectionBand,
});

std::unique_ptr<TCustomForm> CreateMemoEditPage()
{
    auto form = NewGalleryForm(PageWidth, PageHeight);
    TBrelvixVect* view = NewVectorView(*form);
    view->AddObjectRecord(Filled(Shape(*view, qkvkBox, 20, 20, 100, 60), BoxFill));
    TQkVObject memo = Filled(Shape(*view, qkvkMemo, 120, 80, 360, 200), RGB(255, 255, 240));
    memo.Text = "Edited in place:\nthe caret follows the text";
    const int32_t handle = view->AddObjectRecord(memo);
    form->Show();
    view->StartTextEdit(handle);
    return form;
}

const bool memoEditRegistered = RegisterGalleryPage({
    "view-vector-memo-edit",
    CreateMemoEditPage,
    {
        {{50, 40}, BoxFill},
        {{5, 290}, Paper},
    },
});

std::unique_ptr<TCustomForm> CreateMeasurePage()
{
    auto form = NewGalleryForm(PageWidth, PageHeight);
    TBrelvixVect* view = NewVectorView(*form);
    // At 100 dpi the graduated ruler from x 30 to x 370 spans 340 pixels, 3.4 inches or about 8.64
    // centimetres.
    view->SetDpiX(100);
    view->SetDpiY(100);
    view->SetMUnit(qkuCENTIMETERS);
    view->DrawSettings().AngleAbove180 = true;
    TQkVObject graduated = Shape(*view, qkvkRuler, 30, 60, 370, 60);
    // Only the first ruler sets RulerType; the second keeps the template's type.
    graduated.RulerType = 0;
    graduated.RulerUnit = qkuCENTIMETERS;
    view->AddObjectRecord(graduated);
    TQkVObject labelled = Shape(*view, qkvkRuler, 40, 260, 300, 150);
    labelled.RulerUnit = qkuCENTIMETERS;
    view->AddObjectRecord(labelled);
    // The angle is added with an empty box and gets its three points afterwards; AngleGaugeBounds
    // is called only once they are set, before the record is added.
    TQkVObject angle = Shape(*view, qkvkAngle, 0, 0, 0, 0);
    angle.AnglePoints = {TPoint{330, 130}, TPoint{250, 230}, TPoint{370, 250}};
    AngleGaugeBounds(angle);
    view->AddObjectRecord(angle);
    // A selected area of 80 x 50 pixels: 2.58 square centimetres at 100 dpi.
    view->SetSelectionPolygon({{40, 100}, {120, 100}, {120, 150}, {40, 150}});
    view->SetVectInteract({viMeasureArea});
    return form;
}

// The area hint follows the mouse.
void PointAtTheSelection(TCustomForm& form)
{
    // (130,160) lies just below and right of the selected rectangle, which ends at x 120 and y
    // 150.
    InjectMouse(TInputKind::MouseMove, form.Controls(0)->ClientToScreen({130, 160}));
}

// (200,60) lies on the graduated ruler, drawn at y 60 from x 30 to x 370 in Ink.
const bool measureRegistered = RegisterGalleryPage({
    "view-vector-measure",
    CreateMeasurePage,
    {
        {{5, 5}, Paper},
        {{200, 60}, Ink},
    },
    PointAtTheSelection,
});

} // namespace
