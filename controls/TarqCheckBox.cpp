// TTarqCustomCheckBox: the three-state check box, its glyphs (custom strip,
// theme, drawn square with hot tracking, classic box) and its toggles by
// mouse, space bar and accelerator.

#include "controls/TarqRadChk.h"

#include "controls/TarqColors.h"
#include "controls/TarqGlyphs.h"
#include "platform/gfx/Frames.h"
#include "platform/ui/Themes.h"

// Keeps a three-state check value in state_ and routes every change through SetState, which
// repaints with UpdateButtonState and fires Click unless the form is loading. RenderGlyph takes
// the first drawing path that applies: custom glyph strip, theme, drawn square when hot tracking
// is on, then the classic frame control. Each path picks one look in the same order: disabled
// first, then pressed, then hot. The nine states set here match the custom strip of three check
// values times normal, down and disabled. A space-bar toggle takes two steps: key down arms
// keyToggle_ and shows the pressed look, and key up advances the state only if Escape or losing
// focus has not cleared the flag in between.
TTarqCustomCheckBox::TTarqCustomCheckBox(TComponent* owner) : TTarqCustomGlyphButton(owner)
{
    SetAlignmentVertical(avTop);
    SetNumStates(9);
    SetParentColor(true);
}

TTarqCheckBox::TTarqCheckBox(TComponent* owner) : TTarqCustomCheckBox(owner) { RegisterTarqRadChkClasses(); }

// ---- State -------------------------------------------------------------------------------

void TTarqCustomCheckBox::SetState(TCheckBoxState value)
{
    // Setting the current value again returns here, so it neither repaints nor fires Click.
    if (value == state_)
        return;
    state_ = value;
    UpdateButtonState();
    // A state read from a form resource is no user's click.
    if (!IsLoading())
        Click();
}

void TTarqCustomCheckBox::AdvanceState()
{
    // A read-only box ignores both toggle paths that come here, the space-bar release and the
    // accelerator character.
    if (ReadOnly())
        return;
    // The cycle is unchecked, checked, unchecked; with allowGrayed_ it is unchecked, grayed,
    // checked, unchecked.
    switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

// ---- Glyph -------------------------------------------------------------------------------

void TTarqCustomCheckBox::RenderGlyph(TBitmap& glyph)
{
    if (CustomGlyphsUsable()) {
        // Strip cells run state_ plus 0 for normal, 3 for down and 6 for disabled, so checked (1)
        // while pressed takes cell 4 and grayed (2) while disabled takes cell 8.
        int32_t index = state_;
        if (!Enabled())
            index += 6;
        else if (ShowDownVersion())
            index += 3;
        TBitmap cell;
        ExtractGlyph(index, cell, GlyphHeight(), GlyphWidth(), *CustomGlyphs());
        glyph.Canvas()->BitBlt(0, 0, GlyphWidth(), GlyphHeight(), cell.Canvas(), 0, 0, SRCCOPY);
    } else if (ThemeServices()->ThemesEnabled()) {
        RenderThemed(glyph);
    } else if (HotTrack()) {
        RenderSquare(glyph);
    } else {
        RenderClassic(glyph);
    }
}

void TTarqCustomCheckBox::RenderThemed(TBitmap& glyph)
{
    static constexpr int32_t FirstState[] = {CBS_UNCHECKEDNORMAL, CBS_CHECKEDNORMAL, CBS_MIXEDNORMAL};
    // The distance measured on the unchecked row is reused on the other rows, so checked and
    // pressed becomes CBS_CHECKEDNORMAL plus (CBS_UNCHECKEDPRESSED minus CBS_UNCHECKEDNORMAL).
    int32_t state = FirstState[state_];
    if (!Enabled())
        state += CBS_UNCHECKEDDISABLED - CBS_UNCHECKEDNORMAL;
    else if (ShowDownVersion())
        state += CBS_UNCHECKEDPRESSED - CBS_UNCHECKEDNORMAL;
    else if (MouseOverButton())
        state += CBS_UNCHECKEDHOT - CBS_UNCHECKEDNORMAL;
    TThemeServices& themes = *ThemeServices();
    TCanvas& canvas = *glyph.Canvas();
    // The parent shows where the element is transparent.
    const TRect place = GlyphRect();
    // Shifting the viewport by the glyph's position makes the parent's background for that place
    // land at the bitmap's origin. RestoreDC undoes the shift before the element is drawn at 0,0.
    const int saved = canvas.SaveDC();
    canvas.SetViewportOrigin({-place.Left, -place.Top});
    themes.DrawParentBackground(*this, canvas, &place);
    canvas.RestoreDC(saved);
    themes.DrawElement(canvas, themes.GetElementDetails(TThemedClass::Button, BP_CHECKBOX, state),
                       Rect(0, 0, GlyphWidth(), GlyphHeight()));
}

void TTarqCustomCheckBox::RenderSquare(TBitmap& glyph)
{
    TCheckBoxLook look;
    // With the actual colour, the dark tone is the hot colour itself and the light tone is about
    // 190/255 white mixed into it. Otherwise both tones come from the opposite hue at luminance
    // 180, with the dark tone 30 steps lower.
    if (HotTrackColorType() == htctActual) {
        look.Colors.HotDark = HotTrackColor();
        look.Colors.HotLight = MixColors(clWhite, HotTrackColor(), 190);
    } else {
        look.Colors.HotLight = OppositeHueColor(HotTrackColor(), 180);
        look.Colors.HotDark = DarkenColor(look.Colors.HotLight, 30);
    }
    // When none of these apply, DrawState keeps the default of TCheckDrawState.
    if (!Enabled())
        look.DrawState = TCheckDrawState::Disabled;
    else if (ShowDownVersion())
        look.DrawState = TCheckDrawState::Pressed;
    else if (MouseOverButton())
        look.DrawState = TCheckDrawState::Hot;
    look.CheckState = state_;
    look.Focused = Focused();
    look.HotTrackStyle = HotTrackStyle();
    look.ReadOnly = ReadOnly();
    look.ReadOnlyColorOnFocus = ReadOnlyColorOnFocus();
    look.Colors.Frame = FrameColor();
    look.Colors.Glyph = HighlightColor();
    look.Colors.Fill = FillColor();
    look.Colors.Focus = FocusColor();
    look.Colors.Disabled = DisabledColor();
    look.Colors.ReadOnly = ReadOnlyColor();
    DrawCheckBoxSquare(*glyph.Canvas(), Rect(0, 0, GlyphWidth(), GlyphHeight()), look);
}

void TTarqCustomCheckBox::RenderClassic(TBitmap& glyph)
{
    uint32_t flags = DFCS_BUTTONCHECK;
    if (state_ == cbChecked)
        flags |= DFCS_CHECKED;
    else if (state_ == cbGrayed)
        flags |= DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (ShowDownVersion())
        flags |= DFCS_PUSHED;
    if (!Enabled())
        flags |= DFCS_INACTIVE;
    DrawFrameControl(*glyph.Canvas(), Rect(0, 0, GlyphWidth(), GlyphHeight()), DFC_BUTTON, flags);
}

// ---- Keyboard ------------------------------------------------------------------------------

void TTarqCustomCheckBox::KeyDown(uint16_t& key, TShiftState shift)
{
    TTarqCustomGlyphButton::KeyDown(key, shift);
    if (ReadOnly())
        return;
    // Space only arms the toggle here; the state changes on release in KeyUp.
    if (key == VK_SPACE) {
        keyToggle_ = true;
        SetShowDownVersion(true);
        UpdateButtonState();
    } else if (key == VK_ESCAPE && keyToggle_) {
        // Escape while the space bar is down cancels the toggle.
        keyToggle_ = false;
        SetShowDownVersion(false);
        UpdateButtonState();
    }
}

void TTarqCustomCheckBox::KeyUp(uint16_t& key, TShiftState shift)
{
    TTarqCustomGlyphButton::KeyUp(key, shift);
    // Only the space-bar release matters. Read-only boxes never armed the toggle, so they skip the
    // repaint as well.
    if (ReadOnly() || key != VK_SPACE)
        return;
    SetShowDownVersion(false);
    // If Escape or DoExit cleared the flag, releasing space only drops the pressed look.
    if (keyToggle_) {
        keyToggle_ = false;
        AdvanceState();
    }
    UpdateButtonState();
}

void TTarqCustomCheckBox::DoExit()
{
    TTarqCustomGlyphButton::DoExit();
    // Leaving while space is held drops the pending toggle, so the box is not left drawn pressed.
    keyToggle_ = false;
    SetShowDownVersion(false);
    UpdateButtonState();
}

void TTarqCustomCheckBox::DialogChar(TMessage& message)
{
    // Characters that are not this caption's accelerator, or that arrive while the box cannot take
    // focus, go to the base handler untouched.
    if (!IsAccel(static_cast<char32_t>(message.WParam), Caption()) || !CanFocus()) {
        TTarqCustomGlyphButton::Dispatch(message);
        return;
    }
    SetFocus();
    // SetFocus may not succeed, so the state advances only once focus has actually arrived.
    if (Focused()) {
        AdvanceState();
        UpdateButtonState();
    }
    // A nonzero Result marks the character as handled.
    message.Result = 1;
}

void TTarqCustomCheckBox::Dispatch(TMessage& message)
{
    if (message.Msg == CM_DIALOGCHAR)
        DialogChar(message);
    else
        TTarqCustomGlyphButton::Dispatch(message);
}
