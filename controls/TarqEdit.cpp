/*
 * A masked single-line edit that recolours its background by state and can draw its own frame in
 * the non-client area. Every colour decision goes through UpdateColors, which picks the disabled,
 * focus, read-only or normal colour and shows it through colors_; colors_ in turn takes in colour
 * changes made from outside, via ColorChanged. Frame setters update frame_ and then invalidate the
 * frame or recreate the window, and PaintNonClient draws frame_ on top of the inherited non-client
 * paint. Messages pass first through DispatchHotMessage, which reports mouse and focus changes
 * back through SetMouseState. Two free helpers serve edits with attached buttons: one reserves
 * margin room for the buttons, the other moves the focus before a button press.
 */
#include "controls/TarqEdit.h"

#include "controls/TarqFrames.h"
#include "controls/TarqGrafx.h"
#include "controls/TarqRegistration.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Themes.h"
#include "platform/ui/WindowSystem.h"

TTarqCustomEdit::TTarqCustomEdit(TComponent* owner) : TCustomMaskEdit(owner)
{
    // Every constructor calls this, but the static guard inside it makes only the first call do
    // the registering.
    RegisterTarqEditClasses();
    // The component's name must not become the text.
    SetControlStyle(ControlStyle() & ~csSetCaption);
}

TTarqCustomEdit::~TTarqCustomEdit() { MarkDestroying(); }

// ---- Colours --------------------------------------------------------------------

void TTarqCustomEdit::UpdateColors()
{
    // Skipped while loading; Loaded reaches this again through SetMouseState once every property
    // is set.
    if (IsLoading())
        return;
    // Disabled wins over focus, focus wins over read-only, and read-only wins over normal. For
    // example, a focused read-only edit with readOnlyColorOnFocus_ false shows the focus colour.
    if (!Enabled())
        colors_.Show(*this, colors_.disabled);
    else if (hot_.focused)
        colors_.Show(*this, IsReadOnly() && readOnlyColorOnFocus_ ? readOnlyColor_ : colors_.focus);
    else if (IsReadOnly())
        colors_.Show(*this, readOnlyColor_);
    else
        colors_.Show(*this, colors_.normal);
}

void TTarqCustomEdit::ColorChanged()
{
    // Show's own SetColor also ends up here, but Adopt ignores it while showing_ is set, so only
    // colours set from outside become the normal colour.
    colors_.Adopt(Color());
    // Themed windows draw their own border, while the custom frame depends on Color and has to be
    // redrawn.
    if (frame_.visible && !UsesThemes())
        InvalidateFrame();
}

void TTarqCustomEdit::SetDisabledColor(TColor value)
{
    colors_.disabled = value;
    // The edit repaints only when the changed colour is the one in effect now.
    if (!Enabled())
        UpdateColors();
}

void TTarqCustomEdit::SetFocusColor(TColor value)
{
    colors_.focus = value;
    if (Focused())
        UpdateColors();
}

void TTarqCustomEdit::SetReadOnlyColor(TColor value)
{
    readOnlyColor_ = value;
    if (IsReadOnly())
        UpdateColors();
}

void TTarqCustomEdit::SetReadOnlyColorOnFocus(bool value)
{
    if (readOnlyColorOnFocus_ == value)
        return;
    readOnlyColorOnFocus_ = value;
    // The flag changes the shown colour only while the edit is both focused and read-only.
    if (hot_.focused && IsReadOnly())
        UpdateColors();
}

void TTarqCustomEdit::SetReadOnly(bool value)
{
    // The base setter and the hooks run once per real change, never for a repeated value.
    if (ReadOnly() == value)
        return;
    TCustomMaskEdit::SetReadOnly(value);
    ReadOnlyChanged();
}

void TTarqCustomEdit::ReadOnlyChanged()
{
    if (IsReadOnly())
        EnterReadOnly();
    else
        LeaveReadOnly();
    // The non-client area is repainted so the frame, which is drawn with Color, follows the new
    // background.
    UpdateColors();
    RepaintNonClient();
}

// ---- Hot state ------------------------------------------------------------------

void TTarqCustomEdit::SetMouseState(TTarqMouseStateKind kind, bool value)
{
    // The frame depends on the hot state only when hot tracking is on, but the colours are always
    // recomputed because focus selects the focus colour.
    hot_.Set(kind, value);
    if (frame_.hotTrack)
        InvalidateFrame();
    UpdateColors();
}

// ---- Frame ------------------------------------------------------------------------

void TTarqCustomEdit::InvalidateFrame()
{
    if (HandleAllocated())
        RedrawNonClientFrame(*this, Rect(0, 0, Width(), Height()));
}

void TTarqCustomEdit::RepaintNonClient()
{
    if (HandleAllocated())
        InvalidateNonClient();
}

void TTarqCustomEdit::PaintNonClient(TCanvas& windowCanvas)
{
    // The inherited paint runs first, so the custom frame is drawn over the standard border.
    TCustomMaskEdit::PaintNonClient(windowCanvas);
    frame_.DrawNonClient(windowCanvas, Width(), Height(), Color(), IsHot());
}

void TTarqCustomEdit::SetFrameColor(TColor value) { ChangeFrame(frame_.color, value); }
void TTarqCustomEdit::SetFrameHotColor(TColor value) { ChangeFrame(frame_.hotColor, value); }
void TTarqCustomEdit::SetFrameHotStyle(TFrameStyle value) { ChangeFrame(frame_.hotStyle, value); }
void TTarqCustomEdit::SetFrameSides(TSides value) { ChangeFrame(frame_.sides, value); }
void TTarqCustomEdit::SetFrameStyle(TFrameStyle value) { ChangeFrame(frame_.style, value); }

void TTarqCustomEdit::SetFrameHotTrack(bool value)
{
    // The setter stops when TakeHotTrack reports nothing to apply. Turning hot tracking on also
    // makes the frame visible.
    if (!frame_.TakeHotTrack(value, IsLoading()))
        return;
    if (value)
        SetFrameVisible(true);
    InvalidateFrame();
    // Invalidate repaints the client area as well as the frame.
    Invalidate();
}

void TTarqCustomEdit::SetFrameVisible(bool value)
{
    if (frame_.visible == value)
        return;
    frame_.visible = value;
    // The frame is drawn into the 2-pixel client edge.
    if (value)
        SetCtl3D(true);
    // Recreating the window runs CreateParams again and rebuilds the non-client area with the new
    // setting.
    if (HandleAllocated())
        RecreateWnd();
}

void TTarqCustomEdit::SetFramingPreference(TFramingPreference value)
{
    if (frame_.framingPreference == value)
        return;
    frame_.framingPreference = value;
    // Only a switch to fpCustomFraming forces a frame repaint here.
    if (value == fpCustomFraming)
        InvalidateFrame();
}

void TTarqCustomEdit::SetFlatButtons(bool value)
{
    if (flatButtons_ == value)
        return;
    flatButtons_ = value;
    RepaintNonClient();
}

void TTarqCustomEdit::SetAlignment(TAlignment value)
{
    if (alignment_ == value)
        return;
    alignment_ = value;
    // The alignment lives in the ES_RIGHT style that CreateParams sets, and an existing window
    // does not pick that up, so the window is recreated.
    if (HandleAllocated())
        RecreateWnd();
}

// ---- Frame controller ---------------------------------------------------------------

void TTarqCustomEdit::Notification(TComponent* component, TOperation operation)
{
    TCustomMaskEdit::Notification(component, operation);
    // frameLink_ sees each component notification after the base class has handled it.
    frameLink_.Forget(component, operation);
}

// ---- Window and messages ---------------------------------------------------------

void TTarqCustomEdit::CreateParams(TCreateParams& params)
{
    TCustomMaskEdit::CreateParams(params);
    // With WS_CLIPCHILDREN the edit's painting leaves the area of its child windows alone.
    params.Style |= WS_CLIPCHILDREN;
    params.Style &= ~ES_MULTILINE;
    // Only taRightJustify adds a style bit; any other alignment adds no alignment bit here.
    if (alignment_ == taRightJustify)
        params.Style |= ES_RIGHT;
}

void TTarqCustomEdit::Loaded()
{
    TCustomMaskEdit::Loaded();
    // Clearing the focus flag ends in UpdateColors, which was skipped during loading, so the
    // correct colour shows once.
    SetMouseState(msFocus, false);
}

void TTarqCustomEdit::Dispatch(TMessage& message)
{
    const auto inherited = [this](TMessage& routed) { TCustomMaskEdit::Dispatch(routed); };
    const auto setMouseState = [this](TTarqMouseStateKind kind, bool value) { SetMouseState(kind, value); };
    // A true result means DispatchHotMessage handled the message and already routed it to the
    // inherited dispatch where needed.
    if (DispatchHotMessage(*this, message, inherited, setMouseState))
        return;
    switch (message.Msg) {
    case CM_ENABLEDCHANGED:
        // The inherited handler runs first, so Enabled() already reports the new state when the
        // colours are chosen.
        TCustomMaskEdit::Dispatch(message);
        UpdateColors();
        RepaintNonClient();
        break;
    case CM_COLORCHANGED:
        TCustomMaskEdit::Dispatch(message);
        ColorChanged();
        break;
    case WM_SIZE:
        TCustomMaskEdit::Dispatch(message);
        // The frame spans Width and Height, so a resize redraws it.
        if (frame_.visible && !UsesThemes())
            InvalidateFrame();
        break;
    default: TCustomMaskEdit::Dispatch(message); break;
    }
}

// Enter moves on like Tab: the key goes back through the message loop as a
// Tab press, so the form's dialog-key handling picks the next control.
void TTarqCustomEdit::KeyPress(char32_t& key)
{
    if (tabOnEnter_ && key == U'\r') {
        // Zeroing the key stops the base class from handling Enter. Posting the Tab, rather than
        // sending it, lets the current key handling finish first.
        key = 0;
        PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
        return;
    }
    TCustomMaskEdit::KeyPress(key);
}

// A press first moves the focus to the edit the buttons serve (or to the
// buttons themselves); a press that cannot take the focus is dropped.
void SetButtonMargins(TCustomEdit& edit, int32_t buttonsWidth)
{
    // The margins are reset from the font first, so an old button margin does not remain when
    // buttonsWidth drops to zero or below.
    edit.Perform(EM_SETMARGINS, EC_USEFONTINFO, 0);
    if (buttonsWidth <= 0)
        return;
    // The margin is a 16-bit field: wider buttons wrap, as the message packs them.
    const auto room = static_cast<uint16_t>(static_cast<uint32_t>(buttonsWidth) + 2);
    // In a right-to-left layout the room goes to the left margin.
    if (edit.UseRightToLeftAlignment())
        edit.Perform(EM_SETMARGINS, EC_LEFTMARGIN, static_cast<LPARAM>(MakeWParam(room, 0)));
    else
        edit.Perform(EM_SETMARGINS, EC_RIGHTMARGIN, static_cast<LPARAM>(MakeWParam(0, room)));
}

void FocusForButtonPress(TWinControl& buttons, TWinControl* focusControl)
{
    TWinControl* target = nullptr;
    // focusControl is preferred. If it already has the focus, or cannot take it, the buttons get
    // it when they are a focusable tab stop that is not focused yet.
    if (focusControl && focusControl->TabStop() && focusControl->CanFocus() && !focusControl->Focused())
        target = focusControl;
    else if (buttons.TabStop() && !buttons.Focused() && buttons.CanFocus())
        target = &buttons;
    if (!target)
        return;
    target->SetFocus();
    // The focus may still be refused after SetFocus, so Abort throws to end the press.
    if (!target->Focused())
        Abort();
}

TTarqEdit::TTarqEdit(TComponent* owner) : TTarqCustomEdit(owner) {}
