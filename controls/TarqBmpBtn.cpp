// TTarqBmpButton's state bitmaps, sizing, press handling and groups.

#include "controls/TarqBmpBtn.h"

#include "platform/ui/Form.h"

// ---- TTarqButtonBitmaps ---------------------------------------------------------------

TTarqButtonBitmaps::TTarqButtonBitmaps()
    : up_(MakeBitmap()), upAndFocused_(MakeBitmap()), disabled_(MakeBitmap()), down_(MakeBitmap()),
      stayDown_(MakeBitmap()), hot_(MakeBitmap())
{}

// The six state bitmaps are unique_ptr members and are destroyed with the holder. Their OnChange
// lambdas capture the holder, so none of them may be kept beyond its life.
TTarqButtonBitmaps::~TTarqButtonBitmaps() = default;

// Each of the six state bitmaps gets an OnChange that calls Changed. An edit of any one image
// therefore reaches the holder's single OnChange and, through it, the button.
std::unique_ptr<TBitmap> TTarqButtonBitmaps::MakeBitmap()
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->OnChange = [this](TObject*) { Changed(); };
    return bitmap;
}

// Setting the same color returns before Changed, so no resize or repaint follows.
void TTarqButtonBitmaps::SetTransparentColor(TColor value)
{
    if (value == transparentColor_)
        return;
    transparentColor_ = value;
    Changed();
}

// OnChange is empty until a button takes the set; TTarqBmpButton's constructor points it at
// BitmapsChanged.
void TTarqButtonBitmaps::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---- TTarqBmpButton ---------------------------------------------------------------------

TTarqBmpButton::TTarqBmpButton(TComponent* owner)
    : TCustomControl(owner), bitmaps_(std::make_unique<TTarqButtonBitmaps>())
{
    // Called from every constructor; the registration runs its body only on the first call,
    // through a function-local static.
    RegisterTarqBmpBtnClasses();
    // No automatic click: presses are finished by FinishPress.
    SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks);
    // 80 by 30 and clBtnFace match the Width, Height and Color defaults that the registration
    // declares.
    SetBounds(Left(), Top(), 80, 30);
    SetColor(clBtnFace);
    SetParentFont(true);
    SetTabStop(true);
    // Any change to a state bitmap or to the transparent color ends in BitmapsChanged, which may
    // resize the button to the new Up image.
    bitmaps_->OnChange = [this](TObject* sender) { BitmapsChanged(sender); };
    // Paired with ReleaseDownPattern in the destructor.
    RetainDownPattern();
}

TTarqBmpButton::~TTarqBmpButton() { ReleaseDownPattern(); }

// ---- Properties ------------------------------------------------------------------------

void TTarqBmpButton::SetAllowAllUp(bool value)
{
    if (value == allowAllUp_)
        return;
    allowAllUp_ = value;
    NotifyGroup();
    Invalidate();
}

void TTarqBmpButton::SetButtonBorder(TButtonBorder value)
{
    if (value == buttonBorder_)
        return;
    buttonBorder_ = value;
    AdjustSizeToBitmap();
    Invalidate();
}

void TTarqBmpButton::SetButtonSize(TBtnSize value)
{
    if (value == buttonSize_)
        return;
    buttonSize_ = value;
    AdjustSizeToBitmap();
    Invalidate();
}

void TTarqBmpButton::SetButtonStyle(TButtonStyle value)
{
    if (value == buttonStyle_)
        return;
    buttonStyle_ = value;
    AdjustSizeToBitmap();
    Invalidate();
}

// With a new nonzero index the button announces itself to that group. The members take its
// AllowAllUp, and if it is down they give up their own Down.
void TTarqBmpButton::SetGroupIndex(int32_t value)
{
    if (value == groupIndex_)
        return;
    groupIndex_ = value;
    NotifyGroup();
    Invalidate();
}

void TTarqBmpButton::SetMargin(int32_t value)
{
    // Values below -1 are ignored; -1 is the registered default.
    if (value < -1)
        return;
    Change(margin_, value);
}

// A down button of a group cannot be raised by itself unless AllowAllUp.
void TTarqBmpButton::SetDown(bool value)
{
    // A form resource may hold Down before GroupIndex: Loaded settles it.
    if (IsLoading()) {
        down_ = value;
        state_ = value ? bsStayDown : bsUp;
        return;
    }
    // Without a group a button cannot stay down, so SetDown(true) acts as SetDown(false).
    if (groupIndex_ == 0)
        value = false;
    // Returns when nothing changes, and also whenever the button is down and AllowAllUp is false.
    // In that case a down group member is raised only by another member going down.
    if (value == down_ || (down_ && !allowAllUp_))
        return;
    down_ = value;
    state_ = value ? bsStayDown : bsUp;
    Invalidate();
    // Only going down is announced; GroupButtonPressed then raises every other down member with
    // the same GroupIndex.
    if (value)
        NotifyGroup();
}

// bsAutoDetect counts as new style along with bsNew.
bool TTarqBmpButton::NewStyle() const { return buttonStyle_ != bsWin31; }

// Skipped while loading (Loaded runs it afterwards), with bszNeither, or with no Up bitmap. Sizes
// other than bszButtonToBitmap only repaint.
void TTarqBmpButton::AdjustSizeToBitmap()
{
    if (IsLoading() || buttonSize_ == bszNeither || !BitmapPresent(bitmaps_->Up()))
        return;
    // The frame adds its border on each side: a 32x16 Up bitmap with bbButton gives 36x20 in the
    // new style and 38x22 in bsWin31. Because WM_SIZE calls back here, any other size set later is
    // pulled back to this one.
    if (buttonSize_ == bszButtonToBitmap) {
        int32_t border = 0;
        if (buttonBorder_ == bbSingle)
            border = 1;
        else if (buttonBorder_ == bbButton)
            border = NewStyle() ? 2 : 3;
        const TBitmap& up = *bitmaps_->Up();
        SetBounds(Left(), Top(), up.Width() + 2 * border, up.Height() + 2 * border);
    }
    Invalidate();
}

void TTarqBmpButton::BitmapsChanged(TObject*)
{
    if (buttonSize_ == bszButtonToBitmap)
        AdjustSizeToBitmap();
    Invalidate();
}

// Runs after all stored properties are read, so a Down stored before GroupIndex is settled here. A
// down button with no group is raised, and state_ is rebuilt from down_.
void TTarqBmpButton::Loaded()
{
    TCustomControl::Loaded();
    if (groupIndex_ == 0)
        down_ = false;
    state_ = down_ ? bsStayDown : bsUp;
    AdjustSizeToBitmap();
}

// Every click path (mouse, Enter, Space, accelerator) passes here, so each one copies ModalResult
// into the parent form before the base Click runs.
void TTarqBmpButton::Click()
{
    if (TCustomForm* form = ParentForm())
        form->SetModalResult(modalResult_);
    TCustomControl::Click();
}

// ---- Presses -------------------------------------------------------------------------------

// The row just below the button still counts as inside.
bool TTarqBmpButton::Inside(int32_t x, int32_t y) const
{
    return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
}

// Focus is taken first. The press starts only for the left button, only when enabled, and only if
// the focus was actually gained. A button already down keeps its bsStayDown look, but pressing_ is
// still set so that MouseMove and MouseUp track the press.
void TTarqBmpButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (Enabled() && !hasFocus_ && Showing())
        SetFocus();
    if (button != mbLeft || !Enabled() || !Focused())
        return;
    if (!down_) {
        state_ = bsPressed;
        Repaint();
    }
    pressing_ = true;
}

void TTarqBmpButton::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!pressing_)
        return;
    // While pressing, the look follows the pointer: inside shows bsPressed, outside shows bsUp,
    // and a down button shows bsStayDown either way. A repaint happens only when the state
    // changes.
    TState now = down_ ? bsStayDown : bsUp;
    if (Inside(x, y))
        now = down_ ? bsStayDown : bsPressed;
    if (now != state_) {
        state_ = now;
        Repaint();
    }
}

void TTarqBmpButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (!pressing_)
        return;
    pressing_ = false;
    const bool inside = Inside(x, y);
    // NotifyGroup runs before Down toggles. Without a group it resets state_ to bsUp for
    // FinishPress to repaint. In a group the members see the old Down and the current AllowAllUp,
    // and SetDown notifies again if the button goes down.
    NotifyGroup();
    FinishPress(inside);
}

void TTarqBmpButton::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // Enter clicks at once, with no pressed look and no Down toggle. Space starts a press that
    // KeyUp finishes, as a mouse press would.
    if (key == VK_RETURN) {
        Click();
    } else if (key == VK_SPACE && Enabled()) {
        if (!down_) {
            state_ = bsPressed;
            Repaint();
        }
        pressing_ = true;
    }
}

void TTarqBmpButton::KeyUp(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyUp(key, shift);
    if (!pressing_)
        return;
    pressing_ = false;
    // A down button that stays down keeps its look.
    state_ = down_ ? bsStayDown : bsUp;
    // A keyboard press has no pointer position, so it always counts as a completed click.
    FinishPress(true);
}

// Without a group, the state set by the caller is repainted. In a group, a completed press toggles
// Down through SetDown, which still applies its AllowAllUp rule, and a cancelled press restores
// the bsStayDown look. Click comes last, so OnClick sees the new Down.
void TTarqBmpButton::FinishPress(bool clicked)
{
    if (groupIndex_ == 0) {
        Repaint();
    } else if (clicked) {
        SetDown(!down_);
    } else {
        if (down_)
            state_ = bsStayDown;
        Repaint();
    }
    if (clicked)
        Click();
}

// ---- Groups ----------------------------------------------------------------------------------

void TTarqBmpButton::NotifyGroup()
{
    // Without a group or a parent nothing is sent; only the look resets to bsUp. Otherwise every
    // control of the parent, this one included, gets the message with the group index and this
    // button's address, so only siblings under one parent form a group.
    TWinControl* parent = Parent();
    if (groupIndex_ == 0 || !parent) {
        state_ = bsUp;
        return;
    }
    for (int32_t i = 0; i < parent->ControlCount(); ++i)
        parent->Controls(i)->Perform(CM_TARQBUTTONPRESSED, static_cast<WPARAM>(groupIndex_),
                                     reinterpret_cast<LPARAM>(this));
}

void TTarqBmpButton::GroupButtonPressed(TMessage& message)
{
    // LParam is read back as the sending button, as NotifyGroup passes it. Messages for another
    // index, or from this button, are ignored. A down sender raises this button if it is down,
    // keeping one down member per group, and AllowAllUp is copied in every case.
    auto* sender = reinterpret_cast<TTarqBmpButton*>(message.LParam);
    if (static_cast<int32_t>(message.WParam) != groupIndex_ || sender == this)
        return;
    if (sender->Down() && down_) {
        down_ = false;
        state_ = bsUp;
        Invalidate();
    }
    allowAllUp_ = sender->AllowAllUp();
}

// ---- Messages -------------------------------------------------------------------------------

void TTarqBmpButton::MouseTracking(TMessage& message, bool entered)
{
    // mouseOver_ changes before the base dispatch and the events, so handlers read the new value;
    // without a Hot bitmap no repaint is requested.
    mouseOver_ = entered;
    TCustomControl::Dispatch(message);
    const TNotifyEvent& event = entered ? OnMouseEnter : OnMouseLeave;
    if (event)
        event(this);
    if (BitmapPresent(bitmaps_->Hot()))
        Invalidate();
}

// Only a button the user can reach takes its accelerator: not one hidden or
// disabled itself or with its parent (a locked window's panels), though the
// form offers every key to all its controls.
void TTarqBmpButton::DialogChar(TMessage& message)
{
    if (IsAccel(static_cast<char32_t>(message.WParam), Caption()) && CanFocus()) {
        Click();
        // A Result of 1 marks the accelerator as taken; otherwise the message goes on to the base
        // handling.
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

void TTarqBmpButton::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_SIZE:
        // Base handling comes first, so the new size is in place before AdjustSizeToBitmap may set
        // it back to the bitmap's size.
        TCustomControl::Dispatch(message);
        AdjustSizeToBitmap();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(message);
        // MouseDown reads hasFocus_ to avoid calling SetFocus a second time.
        hasFocus_ = message.Msg == WM_SETFOCUS;
        Invalidate();
        break;
    case WM_LBUTTONDBLCLK:
        TCustomControl::Dispatch(message);
        // A double click raises DblClick only on a button that is down.
        if (down_)
            DblClick();
        break;
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
    case CM_SYSCOLORCHANGE:
        TCustomControl::Dispatch(message);
        Invalidate();
        break;
    case CM_DIALOGCHAR: DialogChar(message); break;
    case CM_MOUSEENTER: MouseTracking(message, true); break;
    case CM_MOUSELEAVE: MouseTracking(message, false); break;
    case CM_TARQBUTTONPRESSED: GroupButtonPressed(message); break;
    default: TCustomControl::Dispatch(message); break;
    }
}
