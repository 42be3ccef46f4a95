/*
 * Extends the platform combo box with state-dependent colours, a hot-tracked frame, a read-only
 * mode, incremental search with auto-completion, and stepping through items with the mouse wheel.
 * Dispatch is the hub: it handles focus, mouse, colour, text and command messages, then calls
 * UpdateColors, SetMouseState, the completion code or the event wrappers. Shared flags tie these
 * together. hot_ holds the mouse and focus state that both colours and frame painting read.
 * searchText_ is cleared by navigation keys and focus loss. suppressCompletion_ lets one text
 * change after a confirmed selection skip completion.
 */
#include "controls/TarqCmboBx.h"

#include "controls/TarqFrames.h"
#include "controls/TarqScheme.h"
#include "platform/ui/KeyChars.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/Themes.h"
#include "platform/ui/WindowSystem.h"

TTarqCustomComboBox::TTarqCustomComboBox(TComponent* owner) : TCustomComboBox(owner)
{
    RegisterTarqComboBoxClasses();
    // The component's name must not become the text.
    SetControlStyle(ControlStyle() & ~csSetCaption);
    // The timer starts disabled with SearchIntervalMs as its interval and calls SearchTimerFired
    // when it fires.
    searchTimer_ = new TTimer(this);
    searchTimer_->SetEnabled(false);
    searchTimer_->SetInterval(SearchIntervalMs);
    searchTimer_->OnTimer = [this](TObject* sender) { SearchTimerFired(sender); };
}

TTarqCustomComboBox::~TTarqCustomComboBox() { MarkDestroying(); }

void TTarqCustomComboBox::AddItem(const std::string& text) { Items()->Add(text); }

int32_t TTarqCustomComboBox::IndexOfItem(const std::string& text) { return Items()->IndexOf(text); }

int32_t TTarqCustomComboBox::FindItem(const std::string& prefix)
{
    // CB_FINDSTRING with -1 searches the whole list for the first item that starts with the
    // prefix. It returns CB_ERR (-1) when there is none.
    return static_cast<int32_t>(
        Perform(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix.c_str())));
}

void TTarqCustomComboBox::SetTextSilently(const std::string& text)
{
    if (Text() == text)
        return;
    // Completion is switched off around SetText so the text change this causes does not
    // auto-complete. The saved value is put back afterwards.
    const bool saved = autoComplete_;
    autoComplete_ = false;
    SetText(text);
    autoComplete_ = saved;
}

void TTarqCustomComboBox::FireKeyPress(char32_t& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TTarqCustomComboBox::FireClickAndChange()
{
    Click();
    Change();
}

void TTarqCustomComboBox::InvalidKeyBeep()
{
    if (beepOnInvalidKey_)
        MessageBeep();
}

void TTarqCustomComboBox::DoDeleteItem(void* item)
{
    if (OnDeleteItem)
        OnDeleteItem(this, item);
}

void TTarqCustomComboBox::Match()
{
    if (OnMatch)
        OnMatch(this);
}

void TTarqCustomComboBox::NotInList()
{
    if (OnNotInList)
        OnNotInList(this);
}

void TTarqCustomComboBox::SelEndCancel()
{
    if (OnSelEndCancel)
        OnSelEndCancel(this);
}

void TTarqCustomComboBox::SelEndOk()
{
    if (OnSelEndOk)
        OnSelEndOk(this);
}

// ---- Colours ------------------------------------------------------------------------

void TTarqCustomComboBox::UpdateColors()
{
    if (IsLoading())
        return;
    // Priority runs disabled, then focused, then read-only, then normal. A focused read-only combo
    // keeps the read-only colour only when readOnlyColorOnFocus_ is set.
    if (!Enabled())
        colors_.Show(*this, colors_.disabled);
    else if (hot_.focused)
        colors_.Show(*this, readOnly_ && readOnlyColorOnFocus_ ? readOnlyColor_ : colors_.focus);
    else if (readOnly_)
        colors_.Show(*this, readOnlyColor_);
    else
        colors_.Show(*this, colors_.normal);
}

void TTarqCustomComboBox::ColorChanged() { colors_.Adopt(Color()); }

void TTarqCustomComboBox::SetDisabledColor(TColor value)
{
    colors_.disabled = value;
    // The new colour is applied at once only if it is the one showing now; otherwise the next
    // UpdateColors picks it up.
    if (!Enabled())
        UpdateColors();
}

void TTarqCustomComboBox::SetFocusColor(TColor value)
{
    colors_.focus = value;
    if (hot_.focused)
        UpdateColors();
}

void TTarqCustomComboBox::SetReadOnlyColor(TColor value)
{
    readOnlyColor_ = value;
    if (readOnly_)
        UpdateColors();
}

void TTarqCustomComboBox::SetReadOnlyColorOnFocus(bool value)
{
    if (readOnlyColorOnFocus_ == value)
        return;
    readOnlyColorOnFocus_ = value;
    if (hot_.focused && readOnly_)
        UpdateColors();
}

void TTarqCustomComboBox::SetReadOnly(bool value)
{
    if (readOnly_ == value)
        return;
    readOnly_ = value;
    // The edit child exists only with a window handle; without one, CreateWnd applies read-only
    // later.
    if (HasEdit() && HandleAllocated() && EditControl())
        EditControl()->SetReadOnly(value);
    UpdateColors();
    Invalidate();
}

// ---- Hot state ------------------------------------------------------------------------

void TTarqCustomComboBox::SetMouseState(TTarqMouseStateKind kind, bool value)
{
    hot_.Set(kind, value);
    // The hot area is repainted only when flat buttons or a hot-track frame show it and the list
    // is closed. Colours are updated in every case because focus changes them.
    if ((flatButtons_ || frame_.hotTrack) && !DroppedDown())
        InvalidateHotArea();
    UpdateColors();
}

// The edit child is part of the combo: moving between the two is no
// entering or leaving.
void TTarqCustomComboBox::MouseEntered()
{
    // Repeated enter notices, such as from the edit child, are ignored once the mouse is already
    // marked over.
    if (hot_.mouseOver)
        return;
    if (OnMouseEnter)
        OnMouseEnter(this);
    SetMouseState(msMouse, true);
}

void TTarqCustomComboBox::MouseLeft()
{
    // A leave notice while the cursor is still inside the client rectangle, such as when it moves
    // onto the edit child, is ignored.
    if (!hot_.mouseOver || PtInRect(ClientRect(), ScreenToClient(GetCursorPos())))
        return;
    if (OnMouseLeave)
        OnMouseLeave(this);
    SetMouseState(msMouse, false);
}

// ---- Frame settings ---------------------------------------------------------------------

void TTarqCustomComboBox::SetFlatButtons(bool value) { ChangeFrame(flatButtons_, value); }
void TTarqCustomComboBox::SetFlatButtonColor(TColor value) { ChangeFrame(flatButtonColor_, value); }
void TTarqCustomComboBox::SetFrameColor(TColor value) { ChangeFrame(frame_.color, value); }
void TTarqCustomComboBox::SetFrameHotColor(TColor value) { ChangeFrame(frame_.hotColor, value); }
void TTarqCustomComboBox::SetFrameHotStyle(TFrameStyle value) { ChangeFrame(frame_.hotStyle, value); }
void TTarqCustomComboBox::SetFrameSides(TSides value) { ChangeFrame(frame_.sides, value); }
void TTarqCustomComboBox::SetFrameStyle(TFrameStyle value) { ChangeFrame(frame_.style, value); }

void TTarqCustomComboBox::SetFrameHotTrack(bool value)
{
    // Returns early when TakeHotTrack reports nothing to act on. Turning hot tracking on forces
    // the frame to show.
    if (!frame_.TakeHotTrack(value, IsLoading()))
        return;
    if (value)
        SetFrameVisible(true);
    Invalidate();
}

// A framed combo is flat underneath: its own frame replaces the 3-D border.
void TTarqCustomComboBox::SetFrameVisible(bool value)
{
    if (frame_.visible == value)
        return;
    frame_.visible = value;
    // The 3-D border is switched off while the frame shows.
    SetCtl3D(!value);
    Invalidate();
}

void TTarqCustomComboBox::SetFramingPreference(TFramingPreference value)
{
    if (frame_.framingPreference == value)
        return;
    frame_.framingPreference = value;
    // Only a switch to custom framing needs a repaint.
    if (value == fpCustomFraming)
        Invalidate();
}

void TTarqCustomComboBox::SetDropDownWidth(int32_t value)
{
    if (dropDownWidth_ == value)
        return;
    dropDownWidth_ = value;
    // Without a handle, the width is stored and CreateWnd sends it later.
    if (HandleAllocated())
        Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(value));
}

void TTarqCustomComboBox::SetOwnerDrawItemHeight(int32_t value)
{
    // The height applies only to owner-drawn lists; recreating the window makes the platform take
    // the new height.
    if (!IsOwnerDraw() || value == ItemHeight())
        return;
    SetItemHeight(value);
    if (HandleAllocated())
        RecreateWnd();
}

// ---- Frame controller -------------------------------------------------------------------

void TTarqCustomComboBox::Notification(TComponent* component, TOperation operation)
{
    TCustomComboBox::Notification(component, operation);
    frameLink_.Forget(component, operation);
}

// ---- Life cycle ---------------------------------------------------------------------------

void TTarqCustomComboBox::Loaded()
{
    TCustomComboBox::Loaded();
    UpdateColors();
    // After loading, the combo starts as unfocused, which also triggers a repaint of the hot area
    // when needed.
    SetMouseState(msFocus, false);
}

void TTarqCustomComboBox::CreateWnd()
{
    TCustomComboBox::CreateWnd();
    // A width of 0 leaves the platform's default drop-down width.
    if (dropDownWidth_ != 0)
        Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(dropDownWidth_));
    // A recreated window has a new edit child, so read-only is applied to it again.
    if (readOnly_ && HasEdit() && EditControl())
        EditControl()->SetReadOnly(true);
}

void TTarqCustomComboBox::CloseUp()
{
    TCustomComboBox::CloseUp();
    Invalidate();
}

// ---- Messages of the combo window -----------------------------------------------------

void TTarqCustomComboBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_KEYDOWN:
        // Esc and the keys from PageUp to Down (PageUp, PageDown, End, Home and the arrows)
        // restart the incremental search.
        if (message.WParam == VK_ESCAPE || (message.WParam >= VK_PRIOR && message.WParam <= VK_DOWN))
            searchText_.clear();
        TCustomComboBox::Dispatch(message);
        // The platform's combo window turns no key into a character itself;
        // the search needs Backspace and Esc as characters.
        if (!HasEdit() && HandleAllocated())
            PostKeyDownChar(Handle(), message);
        return;
    case WM_CUT:
        // With editing off, cut and paste are swallowed and never reach the base.
        if (!allowEdit_)
            return;
        // For a cut, the search text is read and completed first; the base then handles the cut
        // after the switch.
        searchText_ = Text();
        AutoCompleteText(searchText_);
        break;
    case WM_PASTE:
        if (!allowEdit_)
            return;
        // For a paste, the base inserts the text first, so the search starts from the pasted
        // result.
        TCustomComboBox::Dispatch(message);
        searchText_ = Text();
        AutoCompleteText(searchText_);
        return;
    case WM_KILLFOCUS: searchText_.clear(); break;
    case CN_DRAWITEM: DrawOwnerItem(message); return;
    case WM_DELETEITEM: {
        auto& notice = *reinterpret_cast<TDeleteItemStruct*>(message.LParam);
        // Item data is passed to OnDeleteItem once and then zeroed, so the base handler sees no
        // data left.
        if (notice.itemData != 0) {
            DoDeleteItem(reinterpret_cast<void*>(notice.itemData));
            notice.itemData = 0;
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // In read-only mode, left clicks and double clicks never reach the base.
        if (readOnly_)
            return;
        break;
    case CM_ENTER:
        TCustomComboBox::Dispatch(message);
        SetMouseState(msFocus, true);
        return;
    case CM_EXIT: CMExit(); return;
    case CM_MOUSEENTER:
        TCustomComboBox::Dispatch(message);
        MouseEntered();
        return;
    case CM_MOUSELEAVE:
        TCustomComboBox::Dispatch(message);
        MouseLeft();
        return;
    case CM_ENABLEDCHANGED:
        TCustomComboBox::Dispatch(message);
        UpdateColors();
        return;
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
        TCustomComboBox::Dispatch(message);
        ColorChanged();
        return;
    case CM_TEXTCHANGED:
        TCustomComboBox::Dispatch(message);
        // Completion runs on a text change unless it is off, the list is open, or the change came
        // from a confirmed selection. The flag is reset on every change, so suppression covers
        // just one.
        if (autoComplete_ && !suppressCompletion_ && !DroppedDown())
            CompleteFromText();
        suppressCompletion_ = false;
        return;
    case CN_COMMAND:
        TCustomComboBox::Dispatch(message);
        // The high word of WParam carries the notification code.
        CommandNotified(HiWord(message.WParam));
        return;
    case WM_SIZE:
        TCustomComboBox::Dispatch(message);
        if (frame_.visible && !UsesThemes())
            Invalidate();
        return;
    default: break;
    }
    TCustomComboBox::Dispatch(message);
}

// A selected item or face shows a dotted focus rectangle rather than the
// platform's focus rectangle of the focused one.
void TTarqCustomComboBox::DrawOwnerItem(TMessage& message)
{
    auto& item = *reinterpret_cast<TDrawItemStruct*>(message.LParam);
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // Clearing ODS_FOCUS before the base draws stops the platform focus rectangle; selected items
    // then get the dotted one drawn on top.
    item.itemState &= ~ODS_FOCUS;
    TCustomComboBox::Dispatch(message);
    if (selected)
        DrawDottedFocusRect(*item.hDC, item.rcItem);
}

void TTarqCustomComboBox::CMExit()
{
    TMessage message{CM_EXIT, 0, 0, 0};
    TCustomComboBox::Dispatch(message);
    SetMouseState(msFocus, false);
    // Only drop-down style reports text not in the list, and only when the text is non-empty and
    // matches no item exactly.
    if (Style() == csDropDown && !Text().empty() && Items()->IndexOf(Text()) < 0)
        NotInList();
}

void TTarqCustomComboBox::CommandNotified(uint16_t code)
{
    if (code == CBN_SELENDOK) {
        suppressCompletion_ = true;
        SelEndOk();
    } else if (code == CBN_SELENDCANCEL) {
        SelEndCancel();
    }
}

// ---- Keyboard -----------------------------------------------------------------------------

void TTarqCustomComboBox::KeyPress(char32_t& key)
{
    // Enter with the list closed is consumed and reposted as Tab, moving focus on.
    if (tabOnEnter_ && key == U'\r' && !DroppedDown()) {
        key = 0;
        PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
        return;
    }
    // At the length limit, counted in UTF-8 characters, a printable key with nothing selected to
    // replace beeps and is dropped. For example, with MaxLength 5, text "abcde" and no selection,
    // typing 'f' beeps.
    if (Style() == csDropDown && key >= 32 && MaxLength() > 0 &&
        static_cast<int32_t>(Utf8Length(Text())) >= MaxLength() && SelLength() == 0) {
        MessageBeep();
        key = 0;
    }
    TCustomComboBox::KeyPress(key);
    // Keys that were dropped, Backspace and Esc (27) never open or close the list.
    if (key == 0 || key == U'\b' || key == 27)
        return;
    if (key == U'\t') {
        if (AutoDropDown() && DroppedDown())
            SetDroppedDown(false);
    } else if (AutoDropDown() && !DroppedDown()) {
        SetDroppedDown(true);
    }
}

// ---- Mouse wheel ----------------------------------------------------------------------------

bool TTarqCustomComboBox::DoMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos)
{
    // A read-only combo swallows the wheel and reports it handled without changing anything.
    if (readOnly_)
        return true;
    if (TCustomComboBox::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    // A negative delta means the wheel turned down.
    return wheelDelta < 0 ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos);
}

bool TTarqCustomComboBox::DoMouseWheelDown(TShiftState shift, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, shift, mousePos, handled);
    if (handled)
        return true;
    if (DroppedDown()) {
        // With the list open, the wheel scrolls the visible list by WheelScrollLines and leaves
        // the selection alone.
        const auto top = static_cast<int32_t>(Perform(CB_GETTOPINDEX));
        Perform(CB_SETTOPINDEX, static_cast<WPARAM>(top + WheelScrollLines));
    } else if (ItemIndex() < Items()->Count() - 1) {
        SetItemIndex(ItemIndex() + 1);
        FireClickAndChange();
    }
    return true;
}

bool TTarqCustomComboBox::DoMouseWheelUp(TShiftState shift, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, shift, mousePos, handled);
    if (handled)
        return true;
    if (DroppedDown()) {
        const auto top = static_cast<int32_t>(Perform(CB_GETTOPINDEX));
        Perform(CB_SETTOPINDEX, static_cast<WPARAM>(std::max(top - WheelScrollLines, 0)));
    } else if (ItemIndex() > 0) {
        SetItemIndex(ItemIndex() - 1);
        FireClickAndChange();
    } else {
        // At the first item or with no selection (-1), wheel up selects item 0 without firing
        // Click or Change.
        SetItemIndex(0);
    }
    return true;
}
