#include "imaging/views/vect/BrelvixVect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "imaging/core/support/QkTextRoutines.h"
#include "imaging/views/vect/QkVDrawing.h"
#include "imaging/views/vect/QkVUserObject.h"
#include "imaging/views/vect/VectGesture.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Pen.h"
#include "platform/gfx/Picture.h"
#include "platform/ui/ExtCtrls.h"

namespace {

// The stop icon's number among the system icons: new bitmap objects show it
// until they are given an image.
constexpr int32_t StopIcon = 32513;
constexpr int32_t DefaultImageSide = 64;

} // namespace

TBrelvixVect::TBrelvixVect(TComponent* owner)
    : TBrelvixView(owner), gripPen_(std::make_unique<TPen>()), gripBrush_(std::make_unique<TBrush>()),
      gripImage_(std::make_unique<TPicture>()), dragPen_(std::make_unique<TPen>()),
      hintFont_(std::make_unique<TFont>()), hintBrush_(std::make_unique<TBrush>()),
      gesture_(std::make_unique<TVectGesture>())
{
    gripBrush_->SetColor(0xBAFFFF);
    dragPen_->SetMode(pmNot);
    hintFont_->SetColor(clBlack);
    hintFont_->SetStyle(TFontStyles{fsBold});
    hintBrush_->SetColor(0x60FFFF);
    gripImage_->OnChange = [this](TObject*) {
        FitGripSizeToImage();
        Update();
    };

    // The template writes in the view's font, in Arial.
    TQkVObject& model = objects_.Template();
    TFont& viewFont = *Canvas()->Font();
    model.PenColor = viewFont.Color();
    TLogFont font = FontToLogFont(viewFont);
    font.lfFaceName = "Arial";
    model.Font = font;
    model.RulerUnit = mUnit_;
    objects_.SetObjBitmapIcon(qkvTemplate, StopIcon, DefaultImageSide, DefaultImageSide);

    painter_.OnPresentMeasure = [this](std::string& text, double value) {
        if (OnPresentMeasure)
            OnPresentMeasure(this, text, value, qkvtLENGTH);
    };
    RecomputeUnitFactors();
    CreateTextEditors();
    objects_.BeforeRecordsGo = [this] { return LetGoOfObjects(); };
}

TBrelvixVect::~TBrelvixVect()
{
    destroying_ = true;
    EndTextEdit();
}

// ---- Object storage ----

int32_t TBrelvixVect::AddObjectRecord(const TQkVObject& source)
{
    const int32_t hobj = objects_.AddObjectRecord(source);
    if (TQkVUserObject* user = objects_.GetObjectRecord(hobj)->UserObject.get())
        user->Owner = this;
    return hobj;
}

// An edit under way ends first: its text, as typed, goes into the clear's
// snapshot, and an edit that changed nothing takes its own snapshot back
// before the clear's is taken.
void TBrelvixVect::RemoveAllObjects()
{
    const std::weak_ptr<bool> alive = Lifetime();
    ResetInteraction();
    if (alive.expired())
        return;
    SaveUndoAuto();
    if (alive.expired() || !objects_.RemoveAllObjects())
        return;
    DoVectorialChanged();
    if (!alive.expired())
        Update();
}

// Whatever holds on to objects by their handles lets go of them before they
// go, however they go: the edit ends with the text as typed, and the object
// being created, the hovered one and the picked point are forgotten.
bool TBrelvixVect::LetGoOfObjects()
{
    const std::weak_ptr<bool> alive = Lifetime();
    // The snapshot the edit began with may be the one being loaded back: it
    // is not the edit's to take back now.
    gesture_->EditHasSnapshot = false;
    ResetInteraction();
    return !alive.expired();
}

void TBrelvixVect::SetObjBitmapIcon(int32_t hobj, int32_t iconId, int32_t width, int32_t height)
{
    objects_.SetObjBitmapIcon(hobj, iconId, width, height);
    if (hobj != qkvTemplate)
        Update();
}

void TBrelvixVect::SetObjFont(int32_t hobj, const TLogFont& font)
{
    if (TQkVObject* record = GetObjectRecord(hobj))
        record->Font = font;
    if (hobj != qkvTemplate)
        Update();
}

void TBrelvixVect::SetObjFont(int32_t hobj, const TFont& font)
{
    if (TQkVObject* record = GetObjectRecord(hobj))
        record->PenColor = font.Color();
    SetObjFont(hobj, FontToLogFont(font));
}

TFontStyles TBrelvixVect::GetObjFontStyles(int32_t hobj)
{
    const TQkVObject* record = GetObjectRecord(hobj);
    return record && record->Font ? LogFontToFontStyles(*record->Font) : TFontStyles{};
}

void TBrelvixVect::SetObjUserData(int32_t hobj, std::vector<uint8_t> data)
{
    if (TQkVObject* record = GetObjectRecord(hobj))
        record->UserData = std::move(data);
    if (hobj != qkvTemplate)
        Update();
}

void TBrelvixVect::SetObjUserDataLen(int32_t hobj, int32_t length)
{
    if (length < 0)
        throw EInvalidArgument("A user data length cannot be negative");
    if (TQkVObject* record = GetObjectRecord(hobj))
        record->UserData.resize(size_t(length));
    if (hobj != qkvTemplate)
        Update();
}

TRect TBrelvixVect::GetObjectsExtent()
{
    // An object at the largest coordinate has no pixel after it: the extent
    // stops there.
    int64_t right = 0, bottom = 0;
    for (const int32_t hobj : objects_.ZOrder()) {
        const TQkVObject& record = *GetObjectRecord(hobj);
        right = std::max({right, int64_t{record.X1} + 1, int64_t{record.X2} + 1});
        bottom = std::max({bottom, int64_t{record.Y1} + 1, int64_t{record.Y2} + 1});
    }
    constexpr int64_t largest = std::numeric_limits<int32_t>::max();
    return {0, 0, int32_t(std::min(right, largest)), int32_t(std::min(bottom, largest))};
}

// ---- Selection ----

void TBrelvixVect::FireSelectObject()
{
    if (OnSelectObject)
        OnSelectObject(this);
}

void TBrelvixVect::SelectObjectAndNotify(int32_t hobj)
{
    AddSelObject(hobj);
    FireSelectObject();
}

void TBrelvixVect::UnSelObject(int32_t hobj)
{
    ::UnSelObject(objects_, ResolveHandle(hobj));
    FireSelectObject();
}

void TBrelvixVect::UnSelAllObjects()
{
    objects_.Selection().clear();
    FireSelectObject();
}

void TBrelvixVect::UnSelAllObjectsAndRefresh()
{
    const std::weak_ptr<bool> alive = Lifetime();
    UnSelAllObjects();
    if (!alive.expired())
        Update();
}

TRect TBrelvixVect::GetSelectionBounds()
{
    TQkBitmap* image = GetImageBitmap();
    return ::GetSelectionBounds(objects_, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0);
}

// ---- Hit testing ----

int32_t TBrelvixVect::FindObjectAt(int32_t x, int32_t y, bool selectableOnly, double& distance)
{
    const TQkViewGeometry& g = Geometry();
    const int32_t left = ScreenToBitmapX(g.OffsetX());
    const int32_t top = ScreenToBitmapY(g.OffsetY());
    const TRect visible{left, top, left + g.VisibleWidth(), top + g.VisibleHeight()};
    return ::FindObjectAt(objects_, x, y, selectableOnly, distance, visible, ZoomX() / 100, hitSettings_);
}

int32_t TBrelvixVect::ObjectAtScreen(int32_t x, int32_t y, double& distance)
{
    return FindObjectAt(ScreenToBitmapX(x), ScreenToBitmapY(y), false, distance);
}

void TBrelvixVect::MoveObject(int32_t hobj, int32_t dx, int32_t dy)
{
    if (TQkVObject* record = GetObjectRecord(hobj))
        ::MoveObject(*record, dx, dy);
}

// ---- Measuring ----

void TBrelvixVect::RecomputeUnitFactors()
{
    drawSettings_.DpiX = DpiX();
    drawSettings_.DpiY = DpiY();
    drawSettings_.MeasureScale = objects_.MeasureScale;
    unitFactors_ = ComputeUnitFactors(mUnit_, DpiX(), DpiY(), objects_.MeasureScale);
}

void TBrelvixVect::SetMUnit(TQkUnits value)
{
    mUnit_ = value;
    objects_.Template().RulerUnit = value;
    RecomputeUnitFactors();
    Update();
}

// The hint and the ruler labels are formed again by the redraw.
void TBrelvixVect::SetFloatDigits(int32_t value)
{
    drawSettings_.FloatDigits = value;
    Update();
}

void TBrelvixVect::SetFloatPrecision(int32_t value)
{
    drawSettings_.FloatPrecision = value;
    Update();
}

void TBrelvixVect::SetMeasureScale(double value)
{
    objects_.MeasureScale = value;
    RecomputeUnitFactors();
    Update();
}

void TBrelvixVect::SetDpiX(int32_t value)
{
    TBrelvixView::SetDpiX(value);
    RecomputeUnitFactors();
    Update();
}

void TBrelvixVect::SetDpiY(int32_t value)
{
    TBrelvixView::SetDpiY(value);
    RecomputeUnitFactors();
    Update();
}
