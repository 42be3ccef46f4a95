// TTarqCustomButton: press tracking, hot tracking, the transparent
// background and the 3-D caption painter of the text buttons.

#include "controls/TarqButton.h"

#include "controls/TarqGrafx.h"
#include "platform/gfx/DrawText.h"
#include "platform/ui/Form.h"
#include "platform/ui/Themes.h"

TTarqCustomButton::TTarqCustomButton(TComponent* owner) : TCustomControl(owner)
{
    // No automatic click: the button raises Click itself through AdvanceState.
    SetControlStyle(csCaptureMouse | csSetCaption | csDoubleClicks | csReplicatable | csReflector);
    SetBounds(Left(), Top(), 115, 17);
    SetTabStop(true);
}

TTarqCustomButton::~TTarqCustomButton() = default;

// ---- Caption ----------------------------------------------------------------------

namespace {

// DT_CALCRECT makes DrawText measure instead of draw; with DT_WORDBREAK, the height is that of the
// caption wrapped to the rectangle's width.
constexpr uint32_t MeasureFlags = DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_CENTER;

// Example with a rect from top 0 to bottom 17 and a text height of 13: avTop gives 0..13, avCenter
// 2..15, and avBottom 3..17, one pixel above flush.
TRect PlaceVertically(const TRect& rect, int32_t textHeight, TAlignmentVertical alignment)
{
    TRect r = rect;
    switch (alignment) {
    case avTop: r.Bottom = r.Top + textHeight; break;
    case avCenter:
        r.Top = (r.Top + r.Bottom - textHeight) / 2;
        r.Bottom = r.Top + textHeight;
        break;
    case avBottom: r.Top = r.Bottom - textHeight - 1; break;
    }
    return r;
}

void DrawPass(TCanvas& canvas, const std::string& text, TRect rect, uint32_t flags, TColor color)
{
    canvas.Font()->SetColor(color);
    DrawText(canvas, text, rect, flags);
}

} // namespace

// The caption is measured with MeasureFlags, whatever flags were passed, then placed and drawn in
// passes. Shadow passes come first and the face last, so the face stays on top. The brush is set
// back to bsSolid on both exits.
void TTarqCustomButton::DrawStyledText(TCanvas& canvas, const TRect& rect, uint32_t flags)
{
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->Assign(Font());
    const std::string& text = Caption();
    TRect measured = rect;
    const int32_t textHeight = DrawText(canvas, text, measured, MeasureFlags);
    TRect r = PlaceVertically(rect, textHeight, alignmentVertical_);
    if (UseRightToLeftAlignment())
        flags |= DT_RTLREADING;

    // A disabled caption ignores TextStyle: the highlight is drawn one pixel down-right, then the
    // shadow over it, giving an engraved look.
    if (!Enabled()) {
        DrawPass(canvas, text, OffsetRect(r, 1, 1), flags, clBtnHighlight);
        DrawPass(canvas, text, r, flags, clBtnShadow);
        canvas.Brush()->SetStyle(bsSolid);
        return;
    }
    const bool rightAligned = (flags & DT_RIGHT) != 0;
    // tsRaised draws the shadow color at +1,+1 and the highlight at -1,-1; tsRecessed swaps the
    // two colors. In both styles, LightTextStyle drops the pass that uses the shadow color.
    if (textStyle_ == tsRaised || textStyle_ == tsRecessed) {
        const TColor light = textHighlightColor_, dark = textShadowColor_;
        const bool raised = textStyle_ == tsRaised;
        if (!raised || !lightTextStyle_)
            DrawPass(canvas, text, OffsetRect(r, 1, 1), flags, raised ? dark : light);
        if (raised || !lightTextStyle_)
            DrawPass(canvas, text, OffsetRect(r, -1, -1), flags, raised ? light : dark);
    } else if (textStyle_ == tsShadow) {
        const int32_t depth = textShadowDepth_;
        // A right-aligned shadow moves only down, and the face is then moved left by the depth.
        // With depth 2 the shadow still ends up 2 right and 2 down of the face.
        DrawPass(canvas, text, OffsetRect(r, rightAligned ? 0 : depth, depth), flags, textShadowColor_);
    }
    // A right-aligned caption leaves room for a shadow inside the rectangle.
    if (rightAligned)
        r = OffsetRect(r, -textShadowDepth_, 0);
    DrawPass(canvas, text, r, flags, Font()->Color());
    canvas.Brush()->SetStyle(bsSolid);
}

// ---- Press tracking ----------------------------------------------------------------

void TTarqCustomButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // A press starts only with the left button on an enabled control that accepts the focus.
    // showDownVersion_ is set before UpdateButtonState so that subclasses draw the pressed look.
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled())
        return;
    SetFocus();
    if (!Focused())
        return;
    showDownVersion_ = true;
    UpdateButtonState();
    dragging_ = true;
}

void TTarqCustomButton::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!dragging_)
        return;
    // The row just below the control still counts as inside.
    const bool inside = x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
    // UpdateButtonState runs only when the pointer crosses the edge, not on every move.
    if (inside != showDownVersion_) {
        showDownVersion_ = inside;
        UpdateButtonState();
    }
}

void TTarqCustomButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (!dragging_)
        return;
    dragging_ = false;
    // showDownVersion_ is cleared before AdvanceState, so the final UpdateButtonState draws the
    // released look. A release outside ClientRect ends the press with no action.
    showDownVersion_ = false;
    if (PtInRect(ClientRect(), TPoint{x, y}))
        AdvanceState();
    UpdateButtonState();
}

// ---- Messages ----------------------------------------------------------------------

void TTarqCustomButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(message);
        RepaintButton();
        break;
    case WM_ERASEBKGND: WMEraseBkgnd(message); break;
    case CM_MOUSEENTER: CMMouseEnter(message); break;
    case CM_MOUSELEAVE: CMMouseLeave(message); break;
    case CM_TEXTCHANGED:
        TCustomControl::Dispatch(message);
        Repaint();
        break;
    default: TCustomControl::Dispatch(message); break;
    }
}

void TTarqCustomButton::WMEraseBkgnd(TMessage& message)
{
    // A transparent button paints its parent's background into the DC carried in WParam and
    // reports Result 1, so the base erase does not run.
    if (!transparent_) {
        TCustomControl::Dispatch(message);
        return;
    }
    PaintParentBackgroundDC(*this, reinterpret_cast<HDC>(message.WParam), true);
    message.Result = 1;
}

void TTarqCustomButton::InvalidateHotRect()
{
    // Hover repaints happen only with HotTrack on, or with ThemeAware set while themes are
    // enabled; GetHotRect lets a subclass limit the area.
    if (hotTrack_ || (themeAware_ && ThemeServices()->ThemesEnabled()))
        InvalidateClientRect(GetHotRect(), false);
}

void TTarqCustomButton::CMMouseEnter(TMessage& message)
{
    // mouseOverButton_ is updated before OnMouseEnter, so handlers see the new value.
    mouseOverButton_ = true;
    TCustomControl::Dispatch(message);
    if (OnMouseEnter)
        OnMouseEnter(this);
    InvalidateHotRect();
}

void TTarqCustomButton::CMMouseLeave(TMessage& message)
{
    mouseOverButton_ = false;
    TCustomControl::Dispatch(message);
    if (OnMouseLeave)
        OnMouseLeave(this);
    InvalidateHotRect();
}
