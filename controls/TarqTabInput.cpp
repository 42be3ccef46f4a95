// How the tab control changes its current tab and reacts to the user:
// the TabIndex setter with its events, hit testing, clicks, hot tracking
// and tab hints, the keyboard, scrolling, the close button and dragging a
// tab to a new place.

#include "controls/TarqTabButtons.h"
#include "controls/TarqTabControl.h"
#include "platform/core/ScopeExit.h"
#include "platform/ui/Application.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ScreenOverlay.h"

// ---- Current tab --------------------------------------------------------------------------

bool TTarqCustomTabControl::CanChangeTo(int32_t index)
{
    // Out-of-range indexes are refused without raising any event. The changing event is raised
    // only for a tab that passes the visibility test and is not already current, and the value of
    // allowed after that call is what the caller gets.
    if (index < 0 || index >= tabs_.Count())
        return false;
    const TTarqTabData& tab = *tabs_.Item(index);
    // A hidden tab can never become current. A disabled one can only at design time.
    bool allowed = tab.Visible && (tab.Enabled || HasState(csDesigning));
    if (allowed && index != tabIndex_)
        DoChanging(index, allowed);
    return allowed;
}

void TTarqCustomTabControl::SetTabIndex(int32_t value)
{
    // While the control is loading or reading, the raw value is stored with no range check, no
    // events and no repaint. ChooseCurrentTabAfterLayout corrects it on the next layout.
    if (IsLoadingOrReading()) {
        tabIndex_ = value;
        return;
    }
    // Any out-of-range value, such as -1 or Count(), clears the selection to -1 without asking
    // anyone and without DoChange.
    if (value < 0 || value >= tabs_.Count()) {
        tabIndex_ = -1;
        InvalidateTabs();
    } else {
        const int32_t old = tabIndex_;
        // Reselecting the current tab skips the query. So does a change that KeyDown or
        // ChooseCurrentTabAfterLayout already cleared through CanChangeTo, flagged by
        // changeApproved_, so the changing event is not raised twice.
        if (value == old || changeApproved_ || CanChangeTo(value))
            ApplyTabIndex(value, old);
    }
    // The close and menu buttons are repainted after every call, including out-of-range and
    // refused ones.
    if (closeButton_ && showCloseButton_)
        closeButton_->Invalidate();
    if (menuButton_ && showMenuButton_)
        menuButton_->Invalidate();
}

void TTarqCustomTabControl::ApplyTabIndex(int32_t value, int32_t old)
{
    // The old first displayed tab is kept so that the early return below can tell whether anything
    // visible changed.
    const int32_t oldFirst = firstDisplayed_;
    tabIndex_ = value;
    // Without scrolling, the new tab's row is rotated next to the card. With scrolling, a tab left
    // of the window becomes the first displayed tab. Otherwise the window slides right one tab at
    // a time; for example, with firstDisplayed_ 2 and a new index of 7, it tries 3, 4 and so on
    // until tab 7 fits or firstDisplayed_ reaches 7.
    if (!scrolling_) {
        RotateRows(value);
    } else if (value < firstDisplayed_) {
        firstDisplayed_ = value;
        InvalidateTabs();
    } else {
        while (!TabIsDisplayable(tabIndex_) && firstDisplayed_ < tabIndex_)
            ++firstDisplayed_;
    }
    // If neither the index nor the scroll position moved, nothing is repainted and no events fire.
    if (firstDisplayed_ == oldFirst && tabIndex_ == old)
        return;
    InvalidateTabs();
    if (scroller_)
        scroller_->Invalidate();
    // The change events follow the repaint and fire only when the index really differs. A pure
    // scroll only repaints.
    if (tabIndex_ != old) {
        DoChange();
        DoPageChange();
    }
}

int32_t TTarqCustomTabControl::TabAtPos(int32_t x, int32_t y)
{
    // The layout is brought up to date first, so the rectangles and regions tested below match
    // what is painted.
    UpdateLayout();
    const int32_t count = tabs_.Count();
    if (count == 0 || firstDisplayed_ < 0 || firstDisplayed_ >= count)
        return -1;
    auto hits = [&](int32_t i) {
        if (!TabIsDisplayable(i))
            return false;
        if (!PtInRect(GetTabControlRect(i), {x, y}))
            return false;
        const TRegion* region = GetTabRegion(i);
        return region && PtInRegion(*region, x, y);
    };
    // The current tab is tested first, so where it overlaps a slanted neighbour the current tab
    // wins the hit.
    if (tabIndex_ >= 0 && tabIndex_ < count && hits(tabIndex_))
        return tabIndex_;
    // The walk wraps once over every tab starting at firstDisplayed_. For example, with 5 tabs and
    // a first of 3, it tests 3, 4, 0, 1, 2. The cheap rectangle test runs before the region test.
    for (int32_t n = 0, i = firstDisplayed_; n < count; ++n, i = (i + 1) % count)
        if (i != tabIndex_ && hits(i))
            return i;
    return -1;
}

// ---- Mouse --------------------------------------------------------------------------------

void TTarqCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    // Other buttons and a disabled control get only the base behaviour, and dragStartTab_ keeps
    // its old value.
    if (button != mbLeft || !Enabled())
        return;
    const int32_t i = TabAtPos(x, y);
    if (i >= 0 && tabs_.Item(i)->Enabled) {
        // Clicking the tab that is already current on a tab-stop control only takes the focus. If
        // focus cannot be taken, the method returns before dragStartTab_ is set, so no drag can
        // start.
        if (TabStop() && i == tabIndex_) {
            if (CanFocus() && Showing())
                SetFocus();
            if (!Focused())
                return;
        }
        SetTabIndex(i);
        // DoTabClick fires only when the change actually took place, not when it was refused.
        if (tabIndex_ == i)
            DoTabClick();
    }
    // The pressed tab is recorded even when it is -1 or disabled. MouseMove checks both before it
    // starts a drag.
    dragStartTab_ = i;
}

void TTarqCustomTabControl::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (hotTrack_ || tabHints_) {
        const int32_t i = TabAtPos(x, y);
        // The pointer is off every tab. The hint is cancelled if a tab was hot or the pointer is
        // still in the strip. Inside the strip, savedHint_ is emptied for ClearHotTab's SetHint
        // call and then restored, so gaps between tabs show no hint while the area outside the
        // strip gets the control's own hint back.
        if (i == -1) {
            const bool inStrip = PtInRect(GetTabStripRect(), {x, y});
            std::string kept;
            if (tabHints_ && (hotTab_ != -1 || inStrip))
                Application()->CancelHint();
            if (tabHints_ && inStrip)
                std::swap(kept, savedHint_);
            ClearHotTab();
            if (tabHints_ && inStrip)
                savedHint_ = kept;
        } else if (i != hotTab_) {
            hotTab_ = i;
            if (hotTrack_) {
                hotRepaint_ = true;
                // The strip is invalidated without erasing, and hotRepaint_ is set beforehand for
                // the paint that follows.
                InvalidateRect(GetTabStripRect(), false);
            }
            if (tabHints_) {
                Application()->CancelHint();
                // A tab with an empty Hint leaves the control's current hint as it is.
                if (!tabs_.Item(i)->Hint.empty())
                    SetHint(tabs_.Item(i)->Hint);
            }
            // The timer polls the cursor, so the hot state clears even when the pointer leaves the
            // control with no further MouseMove here.
            StartHotTimer();
        }
    }
    TCustomControl::MouseMove(shift, x, y);
    // A drag starts only while the left button is held over a press that began on an existing,
    // enabled tab.
    if (allowTabDragging_ && (shift & ssLeft) && dragStartTab_ != -1 && dragStartTab_ < tabs_.Count() &&
        tabs_.Item(dragStartTab_)->Enabled)
        BeginDrag(false);
}

void TTarqCustomTabControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // Clearing the start tab stops later moves without a press from starting a drag.
    dragStartTab_ = -1;
    TCustomControl::MouseUp(button, shift, x, y);
}

// ---- Hot tracking -------------------------------------------------------------------------

void TTarqCustomTabControl::StartHotTimer()
{
    // The guard keeps the 60 ms timer from being set twice.
    if (hotTimerRunning_)
        return;
    SetTimer(Handle(), TabHotTrackTimerId, 60);
    hotTimerRunning_ = true;
}

void TTarqCustomTabControl::StopHotTimer()
{
    if (!hotTimerRunning_)
        return;
    // The timer is killed only while the window handle and window system still exist, but the flag
    // is cleared either way.
    if (HandleAllocated() && WindowSystemInstalled())
        KillTimer(Handle(), TabHotTrackTimerId);
    hotTimerRunning_ = false;
}

void TTarqCustomTabControl::ClearHotTab()
{
    StopHotTimer();
    hotTab_ = -1;
    InvalidateRect(GetTabStripRect(), false);
    SetHint(savedHint_);
}

void TTarqCustomTabControl::WMTimer(TMessage& message)
{
    // Other timers are ignored, and so is a late tick after StopHotTimer.
    if (message.WParam != TabHotTrackTimerId || !hotTimerRunning_)
        return;
    // The cursor position is turned into client coordinates. If it is no longer over any tab, the
    // hot state is dropped.
    const TPoint p = ScreenToClient(GetCursorPos());
    if (TabAtPos(p.X, p.Y) == -1)
        ClearHotTab();
}

// ---- Keyboard -----------------------------------------------------------------------------

int32_t TTarqCustomTabControl::WalkFrom(int32_t start, int32_t step)
{
    const int32_t count = tabs_.Count();
    int32_t i = start;
    for (int32_t n = 0; n < count; ++n) {
        // A negative start begins at tab 0 when stepping forward, or at the last tab when stepping
        // back. Otherwise the walk wraps; for example, with 4 tabs, stepping +1 from 3 gives 0,
        // and stepping -1 from 0 gives 3. Each candidate passed to CanChangeTo may raise the
        // changing event.
        i = i < 0 ? (step > 0 ? 0 : count - 1) : (i + step + count) % count;
        if (i == tabIndex_ || CanChangeTo(i))
            return i;
    }
    // If no tab in a full lap accepts the change, the current index is returned and KeyDown does
    // nothing.
    return tabIndex_;
}

int32_t TTarqCustomTabControl::KeyTarget(uint16_t key)
{
    // reversed is true when exactly one of "left orientation" and "reverse sequence" holds. In
    // that case Home searches from the last tab and End from the first.
    const bool reversed = (tabOrientation_ == toLeft) != (tabSequence_ == tsReverse);
    const int32_t count = tabs_.Count();
    if (key == VK_HOME || key == VK_END) {
        const bool fromStart = (key == VK_HOME) != reversed;
        for (int32_t i = fromStart ? 0 : count - 1; fromStart ? i < count : i >= 0; i += fromStart ? 1 : -1)
            if (i == tabIndex_ || CanChangeTo(i))
                return i;
        return tabIndex_;
    }
    bool forward;
    // For left-hand tabs, Left and Up move forward in the standard sequence. For the other
    // orientations, Right and Down do. For example, with top tabs in the standard sequence,
    // VK_RIGHT steps +1.
    if (tabOrientation_ == toLeft)
        forward = (key == VK_LEFT || key == VK_UP) == (tabSequence_ == tsStandard);
    else
        forward = (key == VK_RIGHT || key == VK_DOWN) == (tabSequence_ == tsStandard);
    // Any other key yields the current index, which makes KeyDown return early.
    if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN)
        return tabIndex_;
    return WalkFrom(tabIndex_, forward ? 1 : -1);
}

void TTarqCustomTabControl::KeyDown(uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    if (tabs_.Count() == 0)
        return;
    const int32_t target = KeyTarget(key);
    if (target == tabIndex_)
        return;
    // CanChangeTo already approved the target inside KeyTarget, so the flag stops SetTabIndex from
    // asking again. The scope guard clears the flag even if SetTabIndex throws.
    changeApproved_ = true;
    {
        const TScopeExit endApproval([&] { changeApproved_ = false; });
        SetTabIndex(target);
    }
    DoTabClick();
}

void TTarqCustomTabControl::CMDialogChar(TMessage& message)
{
    // The first enabled, visible tab whose caption carries the typed accelerator wins. The message
    // counts as handled even when focus cannot be taken, and DoTabClick fires only if the index
    // really moved.
    if (CanFocus() && Showing()) {
        const auto ch = static_cast<char32_t>(message.WParam);
        for (int32_t i = 0; i < tabs_.Count(); ++i) {
            const TTarqTabData& tab = *tabs_.Item(i);
            if (!IsAccel(ch, tab.Caption) || !tab.Enabled || !tab.Visible)
                continue;
            message.Result = 1;
            SetFocus();
            if (Focused()) {
                const int32_t old = tabIndex_;
                SetTabIndex(i);
                if (tabIndex_ == i && old != i)
                    DoTabClick();
            }
            return;
        }
    }
    // When no tab matched or the control cannot take focus, the message goes to default handling.
    TCustomControl::Dispatch(message);
}

// ---- Scrolling ----------------------------------------------------------------------------

void TTarqCustomTabControl::ScrollTabs(bool forward)
{
    // Scrolling forward is refused when the first displayed tab is already the last one or the
    // last visible tab is already fully shown. Because TabIsDisplayable depends on
    // firstDisplayed_, the loop advances until the tab at the new start fits. If none does, the
    // old start is restored.
    const int32_t old = firstDisplayed_;
    const int32_t count = tabs_.Count();
    if (forward) {
        if (firstDisplayed_ == count - 1 || TabIsDisplayable(LastVisibleTab()))
            return;
        do
            ++firstDisplayed_;
        while (firstDisplayed_ < count && !TabIsDisplayable(firstDisplayed_));
        if (firstDisplayed_ >= count) {
            firstDisplayed_ = old;
            return;
        }
    } else {
        // Scrolling back mirrors this, stopping at index 0 or when the first visible tab is
        // already in view.
        if (firstDisplayed_ <= 0 || TabIsDisplayable(FirstVisibleTab()))
            return;
        do
            --firstDisplayed_;
        while (firstDisplayed_ >= 0 && !TabIsDisplayable(firstDisplayed_));
        if (firstDisplayed_ < 0) {
            firstDisplayed_ = old;
            return;
        }
    }
    InvalidateTabs();
}

namespace {

bool UpRightScrollsForward(TTarqTabOrientation orientation, TTarqTabSequence sequence)
{
    // The result is true for top, bottom or left tabs in the standard sequence, or for right tabs
    // in reverse. For example, with top tabs in the standard sequence, the up/right arrow scrolls
    // forward.
    return (orientation == toRight) == (sequence == tsReverse);
}

} // namespace

void TTarqCustomTabControl::ScrollUpRightClick(TObject*)
{
    ScrollTabs(UpRightScrollsForward(tabOrientation_, tabSequence_));
}

void TTarqCustomTabControl::ScrollDownLeftClick(TObject*)
{
    ScrollTabs(!UpRightScrollsForward(tabOrientation_, tabSequence_));
}

// ---- Child buttons ------------------------------------------------------------------------

void TTarqCustomTabControl::CreateScroller()
{
    // The scroller's arrow events are routed to the two click handlers, so its direction follows
    // the orientation and sequence at click time.
    scroller_ = new TTarqTabScroller(this);
    scroller_->SetParent(this);
    scroller_->SetFrameColor(LineColor());
    scroller_->OnDownLeftClick = [this](TObject* sender) { ScrollDownLeftClick(sender); };
    scroller_->OnUpRightClick = [this](TObject* sender) { ScrollUpRightClick(sender); };
}

void TTarqCustomTabControl::CreateCloseButton()
{
    // The close button is created hidden. PositionCloseButton shows it once there are tabs.
    closeButton_ = new TTarqTabCloseButton(this);
    closeButton_->SetVisible(false);
    closeButton_->SetParent(this);
    closeButton_->SetFrameColor(LineColor());
    closeButton_->OnClose = [this](TObject* sender) { CloseCurrentTab(sender); };
}

void TTarqCustomTabControl::CreateMenuButton()
{
    menuButton_ = new TTarqTabMenuButton(this);
    menuButton_->SetVisible(false);
    menuButton_->SetParent(this);
    menuButton_->SetFrameColor(LineColor());
}

bool TTarqCustomTabControl::DoClose()
{
    // The default is false, so without an OnClose handler the close button never closes a tab.
    bool allow = false;
    if (OnClose)
        OnClose(this, allow);
    return allow;
}

void TTarqCustomTabControl::CloseCurrentTab(TObject*)
{
    // With no current tab the click is ignored.
    if (tabIndex_ != -1 && DoClose())
        CloseActiveTab();
}

// ---- Tab dragging -------------------------------------------------------------------------

TRect TTarqCustomTabControl::DropIndicatorFor(int32_t target) const
{
    const TRect t = GetTabControlRect(target);
    // before is true when the target lies before the dragged tab in strip order, with reverse
    // sequence swapping the sides. The marker is 15 px long across the chosen edge and 8 px deep
    // at the strip's outer side. For slanted styles it is shifted by half the row thickness to
    // follow the slant. For example, with top tabs, tsDoubleSlant, rowThickness_ 20 and target 2
    // before current 5, dx is 10 and the marker runs from t.Left+2 to t.Left+17.
    const bool before = (target < tabIndex_) == (tabSequence_ == tsStandard);
    const int32_t half = rowThickness_ / 2;
    const bool singleOrDouble = tabStyle_ == tsSingleSlant || tabStyle_ == tsDoubleSlant;
    const bool doubleOrBack = tabStyle_ == tsDoubleSlant || tabStyle_ == tsBackSlant;
    const bool cutOrRound = tabStyle_ == tsCutCorner || tabStyle_ == tsRoundCorners;
    TRect r;
    if (Horizontal()) {
        if (tabOrientation_ == toTop) {
            r.Top = t.Top - 2;
            r.Bottom = t.Top + 6;
        } else {
            r.Top = t.Bottom - 6;
            r.Bottom = t.Bottom + 2;
        }
        const int32_t dx = before ? (doubleOrBack ? half : 0) : (singleOrDouble ? -half : 0) + (cutOrRound ? 1 : 0);
        r.Left = (before ? t.Left - 8 : t.Right - 7) + dx;
        r.Right = (before ? t.Left + 7 : t.Right + 8) + dx;
        return r;
    }
    int32_t dy;
    if (tabOrientation_ == toLeft) {
        r.Left = t.Left - 2;
        r.Right = t.Left + 6;
        dy = before ? (doubleOrBack ? -half : 0) + (cutOrRound ? 1 : 0) : (singleOrDouble ? half : 0);
        r.Top = (before ? t.Bottom - 7 : t.Top - 8) + dy;
        r.Bottom = (before ? t.Bottom + 8 : t.Top + 7) + dy;
    } else {
        r.Left = t.Right - 5;
        r.Right = t.Right + 3;
        dy = before ? (doubleOrBack ? half + 1 : 0) : (singleOrDouble ? -half : 0) + (cutOrRound ? 1 : 0);
        r.Top = (before ? t.Top - 8 : t.Bottom - 7) + dy;
        r.Bottom = (before ? t.Top + 7 : t.Bottom + 8) + dy;
    }
    return r;
}

// Drawn over the screen by exclusive or, reaching outside the control; a
// second drawing at the same place takes it away.
void TTarqCustomTabControl::DrawDropIndicator(const TRect& rect)
{
    // The flag flips even for an empty rectangle, so RemoveDropIndicator stays paired with the
    // earlier draw.
    dropIndicatorShown_ = !dropIndicatorShown_;
    if (IsRectEmpty(rect))
        return;
    XorOntoScreen(*DropIndicatorPicture(rect), ClientToScreen(rect.TopLeft()));
}

void TTarqCustomTabControl::RemoveDropIndicator()
{
    // Drawing the same rectangle again by exclusive or erases it, so this only happens while it is
    // shown.
    if (dropIndicatorShown_)
        DrawDropIndicator(dropIndicator_);
}

void TTarqCustomTabControl::DragOver(TObject* source, int32_t x, int32_t y, TDragState state, bool& accept)
{
    TCustomControl::DragOver(source, x, y, state, accept);
    // Only drags of this control's own tabs are handled, and only when tab dragging is allowed.
    if (!allowTabDragging_ || source != this)
        return;
    const int32_t i = TabAtPos(x, y);
    // Off any tab, the lazily created timer (owned by the control) is armed with the first delay
    // so the strip can auto-scroll.
    if (i == -1) {
        if (!dragScrollTimer_) {
            dragScrollTimer_ = new TTimer(this);
            dragScrollTimer_->OnTimer = [this](TObject* sender) { DragScrollTimer(sender); };
        }
        dragScrollTimer_->SetInterval(dragScrollFirstDelay_);
        dragScrollTimer_->SetEnabled(true);
    }
    // A drop is accepted only over a tab other than the current, dragged one.
    accept = i != -1 && i != tabIndex_;
    // The indicator is redrawn only when the target changes. The old one is erased first because
    // the drawing is exclusive or.
    if (i != dropTarget_) {
        dropTarget_ = i;
        RemoveDropIndicator();
        if (accept) {
            dropIndicator_ = DropIndicatorFor(i);
            DrawDropIndicator(dropIndicator_);
        }
    }
    // On leaving, the indicator is erased and the target reset, so coming back redraws it.
    if (state == dsDragLeave) {
        RemoveDropIndicator();
        dropTarget_ = -1;
    }
}

void TTarqCustomTabControl::DragDrop(TObject* source, int32_t x, int32_t y)
{
    // Before moving, the timer is stopped and the indicator erased so no stray marker stays on
    // screen.
    if (allowTabDragging_ && source == this) {
        if (dragScrollTimer_)
            dragScrollTimer_->SetEnabled(false);
        RemoveDropIndicator();
        dropTarget_ = -1;
        const int32_t i = TabAtPos(x, y);
        if (i != -1)
            MoveActiveTab(i);
    }
    TCustomControl::DragDrop(source, x, y);
}

void TTarqCustomTabControl::DragScrollTimer(TObject*)
{
    // After the first tick the timer switches to the repeat delay.
    dragScrollTimer_->SetInterval(dragScrollRepeatDelay_);
    if (!Dragging())
        return;
    const TPoint p = ScreenToClient(GetCursorPos());
    int32_t direction = 0;
    // Direction comes from where the pointer sits past the control's ends along the strip. Left
    // tabs invert the vertical sense and reverse sequence negates it. For example, with top tabs
    // in the standard sequence and the cursor at x = -5, direction is -1, which calls
    // ScrollTabs(false).
    switch (tabOrientation_) {
    case toTop:
    case toBottom: direction = p.X < 0 ? -1 : p.X > Width() ? 1 : 0; break;
    case toLeft: direction = p.Y < 0 ? 1 : p.Y > Height() ? -1 : 0; break;
    case toRight: direction = p.Y < 0 ? -1 : p.Y > Height() ? 1 : 0; break;
    }
    if (tabSequence_ == tsReverse)
        direction = -direction;
    if (direction != 0)
        ScrollTabs(direction == 1);
}
