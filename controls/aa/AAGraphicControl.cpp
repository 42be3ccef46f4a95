// The base of the anti-aliased controls: when to render, painting without
// re-entry, and the background placement shared by its descendants.

#include "controls/aa/AAGraphicControl.h"

#include <algorithm>

#include "platform/core/ScopeExit.h"

// ---- Property objects ----------------------------------------------------------------

void TPackParam::Assign(const TPersistent* source)
{
    // The object stays with its own control.
    if (dynamic_cast<const TPackParam*>(source))
        return;
    // A TPackParam source returns above, so only other sources reach the base assignment.
    TPersistent::Assign(source);
}

void TParentEffect::Assign(const TPersistent* source)
{
    if (const auto* other = dynamic_cast<const TParentEffect*>(source)) {
        SetParentColor(other->ParentColor());
        SetParentFont(other->ParentFont());
        SetParentShowHint(other->ParentShowHint());
    }
    // A TParentEffect source is itself a TPackParam, so this call returns at once after the three
    // flags are copied.
    TPackParam::Assign(source);
}

// Nothing is stored here: each accessor forwards to the matching flag of Control().
bool TParentEffect::ParentColor() const { return Control()->ParentColor(); }
void TParentEffect::SetParentColor(bool value) { Control()->SetParentColor(value); }
bool TParentEffect::ParentFont() const { return Control()->ParentFont(); }
void TParentEffect::SetParentFont(bool value) { Control()->SetParentFont(value); }
bool TParentEffect::ParentShowHint() const { return Control()->ParentShowHint(); }
void TParentEffect::SetParentShowHint(bool value) { Control()->SetParentShowHint(value); }

// ---- TAAGraphicControl ---------------------------------------------------------------

TAAGraphicControl::TAAGraphicControl(TComponent* owner)
    : TGraphicControl(owner), FParentEffect(std::make_unique<TParentEffect>(this)),
      FMeasureBitmap(std::make_unique<TBitmap>(1, 1)), FDrawer(std::make_unique<TAAFontEx>(FMeasureBitmap->Canvas()))
{
    // FDrawer is built on FMeasureBitmap's canvas, so FMeasureBitmap must be declared before
    // FDrawer. Effect changes are routed to EffectChanged on this control.
    FDrawer->Effect()->SetOnChange([this](TObject* sender) { EffectChanged(sender); });
    // These are set directly rather than through SetAutoSize, so construction requests no rebuild.
    autoSize_ = true;
    parentColor_ = true;
}

TAAGraphicControl::~TAAGraphicControl() = default;

void TAAGraphicControl::SetBorder(int32_t value)
{
    // Negative values clamp to zero, e.g. -5 stores 0.
    value = std::max(value, 0);
    if (FBorder == value)
        return;
    FBorder = value;
    RequestRebuild();
}

void TAAGraphicControl::SetAutoSize(bool value)
{
    TGraphicControl::SetAutoSize(value);
    RequestRebuild();
}

void TAAGraphicControl::Loaded()
{
    TGraphicControl::Loaded();
    // The flag is set before the rebuild so that later RequestRebuild calls are no longer ignored.
    FLoadedFlag = true;
    RebuildDisplay();
}

bool TAAGraphicControl::Busy() const
{
    return (ComponentState() & (csLoading | csReading | csWriting | csDestroying)) != 0;
}

void TAAGraphicControl::RequestRebuild()
{
    // Before Loaded or the first Paint, with FAutoUpdate off, or while Busy(), nothing is
    // invalidated.
    if (FLoadedFlag && FAutoUpdate && !Busy())
        InvalidateDisplay();
}

void TAAGraphicControl::Paint()
{
    if (Busy())
        return;
    // A control that was never given Loaded builds its display on its first paint.
    if (!FLoadedFlag) {
        FLoadedFlag = true;
        RebuildDisplay();
    }
    // A paint started from inside the paint would draw over itself.
    if (FPainting)
        return;
    // endPainting clears the flag on any exit from this scope, so a DisplayHook that throws does
    // not block later paints.
    FPainting = true;
    const TScopeExit endPainting([&] { FPainting = false; });
    DisplayHook();
}

void TAAGraphicControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED: RequestRebuild(); break;
    case CM_MOUSEENTER:
        if (OnMouseEnter)
            OnMouseEnter(this);
        break;
    case CM_MOUSELEAVE:
        if (OnMouseLeave)
            OnMouseLeave(this);
        break;
    default: break;
    }
    // Every message reaches the base WndProc after the switch, so inherited handling still runs
    // after a rebuild request.
    TGraphicControl::WndProc(message);
}

void TAAGraphicControl::Resize()
{
    // Only a real change of size requests a rebuild.
    if (Width() != FLastWidth || Height() != FLastHeight) {
        FLastWidth = Width();
        FLastHeight = Height();
        RequestRebuild();
    }
    TGraphicControl::Resize();
}

void TAAGraphicControl::DrawBackground(TCanvas& canvas, const TRect& rect, TBackGroundMode mode, TGraphic* graphic)
{
    // The fill is forced solid and then the caller's style is restored, so even a bsClear brush
    // paints its colour under the graphic.
    TBrush& brush = *canvas.Brush();
    const TBrushStyle style = brush.Style();
    brush.SetStyle(bsSolid);
    canvas.FillRect(rect);
    brush.SetStyle(style);
    if (!graphic || graphic->Empty())
        return;
    switch (mode) {
    case bmTiled: TileGraphic(canvas, rect, graphic); break;
    case bmStretched: StretchGraphic(canvas, rect, graphic, brush.Color()); break;
    case bmCenter:
        // For a rect from 0 to 100 and a graphic 40 wide, x = (100 + 0 - 40) / 2 = 30.
        canvas.Draw((rect.Right + rect.Left - graphic->Width()) / 2, (rect.Bottom + rect.Top - graphic->Height()) / 2,
                    graphic);
        break;
    case bmNormal: canvas.Draw(rect.Left, rect.Top, graphic); break;
    }
}
