// TControl: bounds, alignment requests, visibility, colour and font
// inheritance, mouse messages and the window procedure chain.

#include <algorithm>

#include "platform/ui/Controls.h"
#include "platform/ui/DockTree.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

// Every message sent by Perform goes through WindowProc, which starts out calling WndProc, so
// replacing it intercepts all messages. Edits to the font reach FontChanged.
TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>())
{
    RegisterUiClasses();
    WindowProc = [this](TMessage& message) { WndProc(message); };
    font_->OnChange = [this](TObject* sender) { FontChanged(sender); };
}

TControl::~TControl()
{
    // Marks the control as being destroyed before any cleanup, so BeingDestroyed is true for the
    // steps below.
    MarkDestroying();
    WindowProc = [this](TMessage& message) { WndProc(message); };
    if (MouseControl() == this || GetCaptureControl() == this)
        SetCaptureControl(nullptr);
    ForgetControl(this);
    ForgetDragControl(this);
    // Removes the control from its dock host's client list and from the host's dock manager before
    // it leaves its parent.
    if (TWinControl* host = hostDockSite_) {
        std::erase(host->dockClients_, this);
        if (host->dockManager_)
            host->dockManager_->RemoveControl(this);
    }
    if (parent_)
        parent_->RemoveControl(this);
}

// ---- Messages ---------------------------------------------------------------

LRESULT TControl::Perform(uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    // Result starts at 0 and is whatever the handlers leave in it.
    TMessage message{msg, wParam, lParam, 0};
    WindowProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& message)
{
    uint32_t msg = message.Msg;
    // A control without double clicks sees the second press as a press.
    if (!HasStyle(csDoubleClicks) && (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK))
        message.Msg = msg = msg - (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
    // Dragging sees the message first; if it consumes it, nothing else runs.
    if (DragMessage(this, message))
        return;
    // A control dragged automatically starts its drag instead of a click.
    if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && dragMode_ == dmAutomatic) {
        BeginDrag(false);
        return;
    }
    Dispatch(message);
    // Other messages may have freed the control (CM_RELEASE): ask the message first.
    if ((msg == CM_VISIBLECHANGED || msg == CM_TEXTCHANGED) && hostDockSite_)
        hostDockSite_->Perform(CM_DOCKNOTIFICATION, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&message));
}

void TControl::Dispatch(TMessage& message)
{
    // Each mouse button message becomes a WMMouseButton call with its button and its press and
    // double flags. Messages not listed go to DefaultHandler.
    switch (message.Msg) {
    case WM_LBUTTONDOWN: WMMouseButton(message, mbLeft, true, false); break;
    case WM_LBUTTONDBLCLK: WMMouseButton(message, mbLeft, true, true); break;
    case WM_LBUTTONUP: WMMouseButton(message, mbLeft, false, false); break;
    case WM_RBUTTONDOWN: WMMouseButton(message, mbRight, true, false); break;
    case WM_RBUTTONDBLCLK: WMMouseButton(message, mbRight, true, true); break;
    case WM_RBUTTONUP: WMMouseButton(message, mbRight, false, false); break;
    case WM_MBUTTONDOWN: WMMouseButton(message, mbMiddle, true, false); break;
    case WM_MBUTTONDBLCLK: WMMouseButton(message, mbMiddle, true, true); break;
    case WM_MBUTTONUP: WMMouseButton(message, mbMiddle, false, false); break;
    case WM_MOUSEMOVE: WMMouseMove(message); break;
    case WM_CONTEXTMENU: WMContextMenu(message); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(message); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(message); break;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(message); break;
    case CM_HITTEST: CMHitTest(message); break;
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED: Invalidate(); break;
    default: DefaultHandler(message); break;
    }
}

void TControl::DefaultHandler(TMessage& message)
{
    switch (message.Msg) {
    case WM_SETTEXT:
        // WM_SETTEXT expects a NUL-terminated char pointer. WM_GETTEXT expects a pointer to a
        // std::string, not a buffer, and returns the length in bytes.
        text_ = reinterpret_cast<const char*>(message.LParam);
        message.Result = 1;
        break;
    case WM_GETTEXT:
        *reinterpret_cast<std::string*>(message.LParam) = text_;
        message.Result = static_cast<LRESULT>(text_.size());
        break;
    default: break;
    }
}

// ---- Tree -------------------------------------------------------------------------

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    // Walks the new parent's chain and throws before anything changes if this control would
    // contain itself.
    for (const TControl* p = parent; p; p = p->parent_)
        if (p == this)
            throw EInvalidOperation("A control cannot be placed inside itself");
    auto* window = dynamic_cast<TWinControl*>(this);
    // Recorded before the move, because the move itself may change the window.
    const bool onDesktop = window && window->native_;
    if (parent_)
        parent_->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
    // A form placed into another window (docked) gives up its desktop window
    // and takes one again when it leaves.
    if ((parent && onDesktop) || (!parent && window && window->HandleAllocated() && dynamic_cast<TCustomForm*>(this)))
        window->RecreateWnd();
}

TCustomForm* TControl::ParentForm() const
{
    const TControl* control = this;
    while (control->parent_)
        control = control->parent_;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

// ---- Bounds -------------------------------------------------------------------------

void TControl::SetBoundsFields(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Position is clamped by ClampExtent; size is clamped to 0..MaxExtent, so a negative width
    // becomes 0.
    left_ = ClampExtent(left);
    top_ = ClampExtent(top);
    width_ = std::clamp(width, 0, MaxExtent);
    height_ = std::clamp(height, 0, MaxExtent);
    TWinControl::LayoutChanged();
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // An unchanged rectangle causes no repaint, realignment or events.
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    bool resized = width != width_ || height != height_;
    // The old area is erased; the new area is erased only if the control is not opaque.
    if (parent_ && visible_)
        parent_->InvalidateClientRect(BoundsRect(), true);
    SetBoundsFields(left, top, width, height);
    if (parent_ && visible_)
        parent_->InvalidateClientRect(BoundsRect(), !HasStyle(csOpaque));
    // The anchor reference is taken from the new bounds before the parent realigns. A move without
    // a size change does not call Resize.
    BoundsChanged();
    UpdateAnchorRules();
    RequestAlign();
    if (resized)
        Resize();
}

TRect TControl::ClientRect() const { return Rect(0, 0, width_, height_); }

void TControl::SetClientSize(int32_t width, int32_t height)
{
    TRect client = ClientRect();
    // Keeps the non-client difference. For example, width 100 with client width 96 becomes 204
    // when a client width of 200 is asked for. At this level ClientRect equals the bounds, so the
    // difference is 0 unless ClientRect is overridden.
    SetBounds(left_, top_, width_ - client.Width() + width, height_ - client.Height() + height);
}

TPoint TControl::ClientOrigin() const
{
    if (!parent_)
        return {left_, top_};
    // Adds offsets up the chain; the root's own left and top serve as its screen position. For
    // example, a parent origin of (100,50) with left 10 and top 20 gives (110,70).
    TPoint origin = parent_->ClientOrigin();
    return {origin.X + left_, origin.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) const
{
    TPoint origin = ClientOrigin();
    return {p.X + origin.X, p.Y + origin.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    TPoint origin = ClientOrigin();
    return {p.X - origin.X, p.Y - origin.Y};
}

TPoint TControl::ClientToParent(TPoint p, const TWinControl* parent) const
{
    // Defaults to the own parent. Without any parent the result stays in screen coordinates.
    if (!parent)
        parent = parent_;
    TPoint screen = ClientToScreen(p);
    return parent ? parent->ScreenToClient(screen) : screen;
}

void TControl::SetAlign(TAlign value)
{
    if (align_ == value)
        return;
    align_ = value;
    // Choosing alNone resets the anchors to DefaultAnchors; other alignments keep them.
    anchors_ = value == alNone ? DefaultAnchors : anchors_;
    RequestAlign();
}

void TControl::SetAnchors(TAnchors value)
{
    if (anchors_ == value)
        return;
    anchors_ = value;
    UpdateAnchorRules();
}

void TControl::UpdateAnchorRules()
{
    // Placement by the parent's own alignment keeps the rules it works from.
    if (!parent_ || parent_->aligning_)
        return;
    // Records the parent's adjusted client size and the control's own origin and size as the
    // reference for anchoring.
    TRect client = parent_->AdjustedClientRect();
    anchorParentSize_ = {client.Width(), client.Height()};
    anchorOrigin_ = {left_, top_};
    anchorSize_ = {width_, height_};
}

void TControl::RequestAlign()
{
    // Skipped during the parent's own alignment pass, so controls it moves do not start another
    // pass.
    if (parent_ && !parent_->aligning_)
        parent_->Realign();
}

void TControl::SetAutoSize(bool value)
{
    if (autoSize_ == value)
        return;
    autoSize_ = value;
    // Switching auto size on resizes at once; switching it off keeps the current size.
    if (value)
        AdjustSize();
}

// Subclasses override this to put a proposed size in the two references and return true.
bool TControl::CanAutoSize(int32_t&, int32_t&) { return false; }

void TControl::AdjustSize()
{
    // Skipped while loading; Loaded calls it again afterwards.
    if (!autoSize_ || IsLoading())
        return;
    int32_t w = width_;
    int32_t h = height_;
    if (CanAutoSize(w, h))
        SetBounds(left_, top_, w, h);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

bool TControl::IsLoading() const { return (ComponentState() & csLoading) != 0; }

void TControl::Loaded()
{
    TComponent::Loaded();
    // The Set* methods skip inheriting while loading, so inherited colour, font and hint are
    // applied here. Anchors, auto size and alignment follow.
    if (parent_) {
        if (parentColor_)
            Perform(CM_PARENTCOLORCHANGED);
        if (parentFont_)
            Perform(CM_PARENTFONTCHANGED);
        if (parentShowHint_)
            Perform(CM_PARENTSHOWHINTCHANGED);
    }
    UpdateAnchorRules();
    AdjustSize();
    RequestAlign();
}

// ---- State ------------------------------------------------------------------------------

void TControl::SetVisible(bool value)
{
    if (visible_ == value)
        return;
    // VisibleChanging runs before the change and CM_VISIBLECHANGED after it. Repaint and
    // realignment of the parent wait while the parent is loading.
    VisibleChanging();
    visible_ = value;
    TWinControl::LayoutChanged();
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    if (parent_ && !parent_->IsLoading()) {
        parent_->InvalidateClientRect(BoundsRect(), true);
        RequestAlign();
    }
}

// This version needs a parent chain that is showing all the way up.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

bool TControl::BeingDestroyed() const
{
    // A control counts as being destroyed when any ancestor is.
    for (const TControl* control = this; control; control = control->parent_)
        if (control->HasState(csDestroying))
            return true;
    return false;
}

bool TControl::WindowMayBeMade() const
{
    // A window may be made only when a window system is installed, nothing in the chain is being
    // destroyed, and no ancestor is tearing down its handle.
    if (!WindowSystemInstalled() || BeingDestroyed())
        return false;
    for (const TControl* control = this; control; control = control->parent_)
        if (control->controlState_ & csDestroyingHandle)
            return false;
    return true;
}

void TControl::SetEnabled(bool value)
{
    if (enabled_ == value)
        return;
    enabled_ = value;
    Perform(CM_ENABLEDCHANGED);
}

bool TControl::IsEnabledInTree() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_)
            return false;
    return true;
}

void TControl::SetColor(TColor value)
{
    // An explicit colour always detaches from the parent's colour, even when it is unchanged. That
    // is why CMParentColorChanged sets parentColor_ back after calling SetColor.
    if (color_ == value) {
        parentColor_ = false;
        return;
    }
    color_ = value;
    parentColor_ = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value)
{
    if (parentColor_ == value)
        return;
    parentColor_ = value;
    if (value && parent_ && !IsLoading())
        Perform(CM_PARENTCOLORCHANGED);
}

void TControl::CMParentColorChanged(TMessage&)
{
    if (!parentColor_ || !parent_)
        return;
    SetColor(parent_->Color());
    parentColor_ = true;
}

void TControl::FontChanged(TObject*)
{
    // applyingFont_ tells an inherited assignment apart from an edit by the user; only an edit
    // clears parentFont_.
    if (!applyingFont_)
        parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool value)
{
    if (parentFont_ == value)
        return;
    parentFont_ = value;
    if (value && parent_ && !IsLoading())
        Perform(CM_PARENTFONTCHANGED);
}

void TControl::CMParentFontChanged(TMessage&)
{
    if (!parentFont_ || !parent_)
        return;
    applyingFont_ = true;
    // Assign fires the font's OnChange, which reaches FontChanged while the flag is set, so
    // parentFont_ stays true.
    font_->Assign(parent_->Font());
    applyingFont_ = false;
}

void TControl::SetShowHint(bool value)
{
    // Cleared before the equality test, so any explicit set, even to the same value, detaches from
    // the parent. CMParentShowHintChanged restores the flag afterwards.
    parentShowHint_ = false;
    if (showHint_ == value)
        return;
    showHint_ = value;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value)
{
    if (parentShowHint_ == value)
        return;
    parentShowHint_ = value;
    if (value && parent_ && !IsLoading())
        Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::CMParentShowHintChanged(TMessage&)
{
    if (!parentShowHint_ || !parent_)
        return;
    SetShowHint(parent_->ShowHint());
    parentShowHint_ = true;
}

void TControl::SetText(const std::string& value)
{
    if (text_ == value)
        return;
    // Sending through WM_SETTEXT lets handlers intercept it; the c_str pointer stays valid during
    // the call. CM_TEXTCHANGED then also reaches the dock host through WndProc.
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    Perform(CM_TEXTCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* value) { popupMenu_.Set(value); }

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Drops any reference to a component that is being removed.
    popupMenu_.Forget(component, operation);
    hostDockSite_.Forget(component, operation);
    if (operation == opRemove && actionLink_ && component == actionLink_->Action())
        actionLink_.reset();
}

// ---- Actions ------------------------------------------------------------------------------

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TControl::SetAction(TBasicAction* value)
{
    if (value == Action())
        return;
    // Stops the old action's free notification. A null value drops the link, and a link is created
    // only when first needed.
    if (TBasicAction* old = Action())
        old->RemoveFreeNotification(this);
    if (!value) {
        actionLink_.reset();
        return;
    }
    if (!actionLink_)
        actionLink_ = CreateActionLink();
    actionLink_->SetAction(value);
    value->FreeNotification(this);
    ActionChange(value, IsLoading());
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() { return std::make_unique<TControlActionLink>(*this); }

void TControl::ActionChange(TBasicAction* action, bool checkDefaults)
{
    auto* custom = dynamic_cast<TCustomAction*>(action);
    if (!custom)
        return;
    // When checkDefaults is true, only an empty caption or hint and a currently true Enabled or
    // Visible are overwritten. For example, a loaded Caption "OK" is kept.
    if (!checkDefaults || Caption().empty())
        SetCaption(custom->Caption());
    if (!checkDefaults || Enabled())
        SetEnabled(custom->Enabled());
    if (!checkDefaults || Hint().empty())
        SetHint(custom->Hint());
    if (!checkDefaults || Visible())
        SetVisible(custom->Visible());
}

void TControl::SetCursor(TCursor value)
{
    if (cursor_ == value)
        return;
    cursor_ = value;
    Perform(CM_CURSORCHANGED);
}

// ---- Z order --------------------------------------------------------------------------------

void TControl::BringToFront()
{
    // The front is the last index and the back is index 0.
    if (parent_)
        parent_->SetChildOrder(this, parent_->ControlCount() - 1);
}

void TControl::SendToBack()
{
    if (parent_)
        parent_->SetChildOrder(this, 0);
}

// ---- Painting ----------------------------------------------------------------------------------

void TControl::Invalidate()
{
    // Nothing is invalidated without a parent or while hidden.
    if (parent_ && visible_)
        parent_->InvalidateClientRect(BoundsRect(), !HasStyle(csOpaque));
}

void TControl::InvalidateRect(const TRect& clientRect, bool erase)
{
    // Moves the rectangle into parent coordinates and clips it to the bounds. For example,
    // (0,0,50,50) on a 30x30 control at (10,20) becomes (10,20,40,50).
    if (parent_ && visible_)
        parent_->InvalidateClientRect(IntersectRect(OffsetRect(clientRect, left_, top_), BoundsRect()), erase);
}

void TControl::Update()
{
    if (parent_)
        parent_->Update();
}

void TControl::Repaint()
{
    if (!parent_ || !visible_)
        return;
    Invalidate();
    parent_->Update();
}

bool TControl::PaletteChanged(bool) { return false; }

// ---- Mouse ------------------------------------------------------------------------------------------

void TControl::Click()
{
    // A handler takes priority; the action runs only when there is no OnClick.
    if (OnClick)
        OnClick(this);
    else if (actionLink_)
        actionLink_->Execute();
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value)
{
    if (MouseCapture() == value)
        return;
    SetCaptureControl(value ? this : nullptr);
}

void TControl::WMMouseButton(TMessage& message, TMouseButton button, bool down, bool dbl)
{
    TPoint p = LParamToPoint(message.LParam);
    TShiftState shift = MouseKeysToShiftState(message.WParam);
    if (down) {
        // A single left press sets csClicked; a double left press fires DblClick instead.
        if (HasStyle(csCaptureMouse))
            SetMouseCapture(true);
        if (button == mbLeft && HasStyle(csClickEvents) && !dbl)
            controlState_ |= csClicked;
        if (dbl) {
            shift |= ssDouble;
            if (button == mbLeft && HasStyle(csClickEvents))
                DblClick();
        }
        if (!HasStyle(csNoStdEvents))
            MouseDown(button, shift, p.X, p.Y);
        return;
    }
    // Click fires only when the release is inside the client rectangle, so dragging off the
    // control cancels it.
    if (HasStyle(csCaptureMouse) && MouseCapture())
        SetMouseCapture(false);
    if (button == mbLeft && (controlState_ & csClicked)) {
        controlState_ &= ~csClicked;
        if (PtInRect(ClientRect(), p))
            Click();
    }
    if (!HasStyle(csNoStdEvents))
        MouseUp(button, shift, p.X, p.Y);
    // A right release raises WM_CONTEXTMENU at the screen point of the release.
    if (button == mbRight)
        Perform(WM_CONTEXTMENU, 0, PointToLParam(ClientToScreen(p)));
}

void TControl::WMMouseMove(TMessage& message)
{
    TPoint p = LParamToPoint(message.LParam);
    if (!HasStyle(csNoStdEvents))
        MouseMove(MouseKeysToShiftState(message.WParam), p.X, p.Y);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::WMContextMenu(TMessage& message)
{
    TPoint screen = LParamToPoint(message.LParam);
    TPoint client = ScreenToClient(screen);
    bool handled = false;
    // Order of handling: OnContextPopup first, then an auto-popup menu, then the parent.
    if (OnContextPopup)
        OnContextPopup(this, client, handled);
    if (handled) {
        message.Result = 1;
        return;
    }
    if (popupMenu_ && popupMenu_->AutoPopup()) {
        // From the keyboard (-1, -1) the menu opens at the control.
        if (screen.X == -1 && screen.Y == -1)
            screen = ClientToScreen({0, 0});
        popupMenu_->SetPopupComponent(this);
        popupMenu_->Popup(screen.X, screen.Y);
        message.Result = 1;
        return;
    }
    // Nobody here wants it: the parent may show its own menu.
    if (parent_)
        message.Result = parent_->Perform(WM_CONTEXTMENU, message.WParam, message.LParam);
}

// Scans the UTF-8 caption for the first '&' that marks a character and compares that character
// case-insensitively. "&&" is a literal ampersand, and a trailing '&' is ignored. For example,
// "Save &As" matches 'a', while "R&&D" matches nothing.
bool IsAccel(char32_t ch, const std::string& caption)
{
    size_t pos = 0;
    while (pos < caption.size()) {
        char32_t c = Utf8Next(caption, pos);
        if (c != '&' || pos >= caption.size())
            continue;
        char32_t marked = Utf8Next(caption, pos);
        if (marked == '&')
            continue;
        return AnsiUpperChar(marked) == AnsiUpperChar(ch);
    }
    return false;
}
