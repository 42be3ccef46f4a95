// TWinControl: the window id, children and z-order, bounds through the
// window-position messages, alignment and anchors, showing and hiding.

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DockTree.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScrollBars.h"

// Keeps a window control's id, its children and tab list, and its bounds, routing every move or
// resize through SetWindowPos so WM_WINDOWPOSCHANGING may adjust the request and
// WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE follow, which then realign the children. Handle makes
// the id lazily through CreateWnd, which fills TCreateParams from the fields and keeps them in
// createdWith_. Only a top-level window created without WS_CHILD also gets a native desktop window
// and backing bitmap, made when UpdateShowing first finds it visible. Showing is derived from
// visible_ up the parent chain and pushed down into each child's showing_ by SpreadShowing.
// Realign defers while loading, disabled or already aligning, recording csAlignmentNeeded; free
// functions at the end map ids back to controls.
TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Marked before anything else, so the removals and messages below all run against a control
    // already known to be going.
    MarkDestroying();
    // A replaced window procedure may belong to a part of this object that
    // is already gone; the last messages go to this class's own.
    WindowProc = [this](TMessage& message) { WndProc(message); };
    // Leaving the parent first takes this control out of the parent's controls_ and tab list
    // before its own children are dismantled.
    if (parent_)
        parent_->RemoveControl(this);
    // Children go with their parent; one that nobody owns belongs to whoever
    // created it and is only let go.
    while (!controls_.empty()) {
        // Children are taken from the back and each RemoveControl erases that entry, so the loop
        // ends when controls_ is empty; a child without an owner survives with parent_ cleared.
        TControl* child = controls_.back();
        RemoveControl(child);
        if (child->Owner()) {
            child->MarkDestroying();
            delete child;
        }
    }
    // The id goes last; the children are already detached, so DestroyHandle's walk over controls_
    // finds none.
    DestroyHandle();
}

// ---- Window id -------------------------------------------------------------------

HWND TWinControl::Handle()
{
    // The id is made on first request and only where WindowMayBeMade allows; otherwise 0 comes
    // back and the next call tries again.
    if (!handle_ && WindowMayBeMade())
        CreateWnd();
    return handle_;
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params.Caption = text_;
    // Every window starts with WS_CHILD, and WantsNativeWindow reads that bit from createdWith_,
    // so a class that wants a desktop window must clear it in its override.
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (!enabled_)
        params.Style |= WS_DISABLED;
    if (tabStop_)
        params.Style |= WS_TABSTOP;
    params.X = left_;
    params.Y = top_;
    params.Width = width_;
    params.Height = height_;
    params.WindowClassStyle = CS_DBLCLKS;
    // Double clicks are offered by default and withdrawn when the control lacks csDoubleClicks.
    if (!HasStyle(csDoubleClicks))
        params.WindowClassStyle &= ~CS_DBLCLKS;
    // HandleAllocated is asked rather than the parent's Handle, so making this window never makes
    // the parent's.
    if (parent_ && parent_->HandleAllocated())
        params.WndParent = parent_->handle_;
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    // Kept so later steps (WantsNativeWindow, CreateNativeWindow, topmost changes) read the style
    // the window was made with.
    createdWith_ = params;
    handle_ = WindowSystem().Register(this);
    // The insets are taken before WM_CREATE, so ClientRect and the client origins already account
    // for the frame when creation handlers run.
    UpdateNonClientInsets();
    Perform(WM_CREATE);
    if (parent_)
        parent_->Perform(WM_PARENTNOTIFY, MakeWParam(WM_CREATE, 0), static_cast<LPARAM>(handle_));
    // A visible top-level window appears as soon as it exists.
    if (WantsNativeWindow() && visible_)
        UpdateShowing();
}

void TWinControl::DestroyWnd()
{
    // The native window is released before the id is unregistered, since ReleaseNativeWindow
    // removes the top-level entry by handle_.
    ReleaseNativeWindow();
    backingStore_.reset();
    WindowSystem().Unregister(handle_);
    handle_ = 0;
    showing_ = false;
}

void TWinControl::DestroyHandle()
{
    // With no window system installed there is nothing to unregister, so the id is just cleared.
    if (!handle_ || !WindowSystemInstalled()) {
        handle_ = 0;
        return;
    }
    // csDestroyingHandle stays set through the children's teardown and this window's WM_DESTROY,
    // so code reached from them can see that ids are being dropped.
    controlState_ |= csDestroyingHandle;
    // Children lose their ids first, while this window's id is still registered.
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child))
            win->DestroyHandle();
    Perform(WM_DESTROY);
    if (parent_)
        parent_->Perform(WM_PARENTNOTIFY, MakeWParam(WM_DESTROY, 0), static_cast<LPARAM>(handle_));
    DestroyWnd();
    controlState_ &= ~csDestroyingHandle;
}

// A control that may not have a window made keeps the one it has until it goes.
void TWinControl::RecreateWnd()
{
    // Without an id there is nothing to recreate; the new one comes from Handle when first needed.
    if (!handle_ || !WindowMayBeMade())
        return;
    bool wasShowing = Showing();
    // The keyboard stays where it was: a list whose scroll bar comes or goes
    // is made anew, and the keys that follow would reach its dialog instead.
    TWinControl* focused = WindowSystem().FindControl(GetFocus());
    // Focus is restored only when it was on this window or a descendant; focus elsewhere is not
    // touched.
    if (focused && !ContainsControl(focused))
        focused = nullptr;
    DestroyHandle();
    HandleNeeded();
    // DestroyHandle dropped the direct children's ids too, so each is asked for a new one right
    // after the parent's.
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child))
            win->HandleNeeded();
    // Showing is brought back only if it was there before; DestroyWnd cleared showing_ and
    // released any native window, which UpdateShowing makes anew.
    if (wasShowing)
        UpdateShowing();
    InvalidateTree();
    if (focused && focused->CanFocus())
        WindowSystem().SetFocus(focused->Handle());
}

void TWinControl::UpdateNonClientInsets()
{
    // A large dummy window goes through WM_NCCALCSIZE and the shrink on each side is taken as the
    // inset: a handler returning 2,20,9998,9998 gives insets left 2, top 20, right 2, bottom 2.
    TRect window = Rect(0, 0, 10000, 10000);
    TRect client = window;
    Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&client));
    ncInsets_ = Rect(client.Left, client.Top, window.Right - client.Right, window.Bottom - client.Bottom);
    LayoutChanged();
}

// ---- Children ----------------------------------------------------------------------

void TWinControl::InsertControl(TControl* control)
{
    // parent_ is set before the child joins controls_ and before any message, so the child's
    // handlers already see the new parent.
    control->parent_ = this;
    controls_.push_back(control);
    LayoutChanged();
    // Only window controls join tabList_; one that already has an id is announced to this window,
    // and one without gets an id when this window has one.
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        tabList_.push_back(win);
        if (win->HandleAllocated())
            Perform(WM_PARENTNOTIFY, MakeWParam(WM_CREATE, 0), static_cast<LPARAM>(win->handle_));
        else if (handle_)
            win->HandleNeeded();
    }
    if (!IsLoading()) {
        if (control->parentColor_)
            control->Perform(CM_PARENTCOLORCHANGED);
        if (control->parentFont_)
            control->Perform(CM_PARENTFONTCHANGED);
        if (control->parentShowHint_)
            control->Perform(CM_PARENTSHOWHINTCHANGED);
    }
    // The anchor rule is refreshed before the Realign below, whose AlignControls ends in
    // ApplyAnchors.
    control->UpdateAnchorRules();
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
    if (auto* win = dynamic_cast<TWinControl*>(control))
        win->UpdateShowing();
    if (control->visible_)
        InvalidateClientRect(control->BoundsRect(), true);
    if (control->align_ != alNone || control->visible_)
        Realign();
}

void TWinControl::RemoveControl(TControl* control)
{
    // A control that is not a child is ignored, so a second removal of the same control does
    // nothing.
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end())
        return;
    // The form hears of the removal while the control is still listed as a child.
    if (TCustomForm* form = ParentForm())
        form->ControlRemoving(control);
    ForgetControl(control);
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
    if (auto* win = dynamic_cast<TWinControl*>(control); win && win->HandleAllocated())
        Perform(WM_PARENTNOTIFY, MakeWParam(WM_DESTROY, 0), static_cast<LPARAM>(win->handle_));
    controls_.erase(std::find(controls_.begin(), controls_.end(), control));
    LayoutChanged();
    // Compared as TControl pointers, so a window-less control simply matches nothing in tabList_.
    std::erase_if(tabList_, [control](TWinControl* w) { return static_cast<TControl*>(w) == control; });
    if (control->visible_)
        InvalidateClientRect(control->BoundsRect(), true);
    // parent_ is cleared before UpdateShowing, so an ordinary child window's Showing turns false
    // and SpreadShowing hides its subtree.
    control->parent_ = nullptr;
    if (auto* win = dynamic_cast<TWinControl*>(control))
        win->UpdateShowing();
    Realign();
}

bool TWinControl::ContainsControl(const TControl* control) const
{
    // Walks up from control through parent_, so a control contains itself and every descendant;
    // null gives false.
    for (const TControl* c = control; c; c = c->parent_)
        if (c == this)
            return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint clientPos, bool allowDisabled, bool allowWinControls) const
{
    // A candidate must be visible, enabled unless allowDisabled, and hold clientPos in its bounds;
    // a window control then counts at once, while a window-less one answers CM_HITTEST with the
    // point made local: (30,40) over a child at 10,15 asks about (20,25).
    auto hit = [&](TControl* c) {
        if (!c->visible_ || (!allowDisabled && !c->enabled_) || !PtInRect(c->BoundsRect(), clientPos))
            return false;
        if (dynamic_cast<TWinControl*>(c))
            return true;
        TPoint local{clientPos.X - c->left_, clientPos.Y - c->top_};
        return c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0;
    };
    // Windows lie above every window-less sibling.
    if (allowWinControls)
        for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
            if (dynamic_cast<TWinControl*>(*it) && hit(*it))
                return *it;
    // Later children lie above earlier ones, so each pass searches from the back.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if (!dynamic_cast<TWinControl*>(*it) && hit(*it))
            return *it;
    return nullptr;
}

void TWinControl::SetChildOrder(TControl* child, int32_t order)
{
    auto it = std::find(controls_.begin(), controls_.end(), child);
    if (it == controls_.end())
        return;
    controls_.erase(it);
    // The order is clamped after the child is removed, so any value past the end puts it last:
    // with four children, order 9 becomes 3.
    order = std::clamp<int32_t>(order, 0, static_cast<int32_t>(controls_.size()));
    controls_.insert(controls_.begin() + order, child);
    LayoutChanged();
    // Whatever overlaps the child may now be above or below it.
    if (child->visible_)
        InvalidateTreeRect(ClientToWindow(child->BoundsRect()));
}

// ---- Bounds -------------------------------------------------------------------------

TRect TWinControl::ClientRect() const
{
    // The non-client edges are known once the window exists; where none may be made, the edges last
    // known hold.
    if (!handle_)
        const_cast<TWinControl*>(this)->HandleNeeded();
    // The bounds less the insets, floored at 0: width 100 with side insets of 2 gives 96, width 3
    // gives 0.
    return Rect(0, 0, std::max(0, width_ - ncInsets_.Left - ncInsets_.Right),
                std::max(0, height_ - ncInsets_.Top - ncInsets_.Bottom));
}

TPoint TWinControl::ClientOrigin() const
{
    TPoint origin = parent_ ? parent_->ClientOrigin() : TPoint{0, 0};
    // left_ and top_ are relative to the parent's client area, so adding them and this window's
    // own insets to the parent's client origin sums up the chain.
    return {origin.X + left_ + ncInsets_.Left, origin.Y + top_ + ncInsets_.Top};
}

TPoint TWinControl::ClientOriginInTop() const
{
    TRect window = WindowRectInTop();
    return {window.Left + ncInsets_.Left, window.Top + ncInsets_.Top};
}

TRect TWinControl::ClientRectInWindow() const
{
    return Rect(ncInsets_.Left, ncInsets_.Top, width_ - ncInsets_.Right, height_ - ncInsets_.Bottom);
}

TRect TWinControl::WindowRectInTop() const
{
    if (!parent_)
        return Rect(0, 0, width_, height_);
    TRect parentWindow = parent_->WindowRectInTop();
    // The parent's insets are added because left_ and top_ count from its client area: a parent at
    // 0,0 with insets left 0, top 20 and a child at 5,5 gives 5,25.
    int32_t x = parentWindow.Left + parent_->ncInsets_.Left + left_;
    int32_t y = parentWindow.Top + parent_->ncInsets_.Top + top_;
    return Bounds(x, y, width_, height_);
}

void TWinControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    TWindowPos pos;
    pos.hwnd = handle_;
    pos.x = left;
    pos.y = top;
    pos.cx = width;
    pos.cy = height;
    pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Flags mark whichever of position and size is unchanged; when both are, no window-position
    // messages are sent at all.
    if (left == left_ && top == top_)
        pos.flags |= SWP_NOMOVE;
    if (width == width_ && height == height_)
        pos.flags |= SWP_NOSIZE;
    if ((pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE))
        return;
    SetWindowPos(pos);
}

void TWinControl::SetWindowPos(TWindowPos pos)
{
    // The handler may rewrite pos, so the clamping and comparisons below use what it left.
    Perform(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (WantsNativeWindow()) {
        pos.cx = std::min(pos.cx, MaxTopLevelExtent);
        pos.cy = std::min(pos.cy, MaxTopLevelExtent);
    }
    // A move or resize counts only when its flag is clear and the value differs from the field, so
    // repeating the bounds changes nothing.
    bool move = !(pos.flags & SWP_NOMOVE) && (pos.x != left_ || pos.y != top_);
    bool size = !(pos.flags & SWP_NOSIZE) && (pos.cx != width_ || pos.cy != height_);
    if (pos.flags & SWP_FRAMECHANGED)
        UpdateNonClientInsets();
    if (move || size) {
        if (parent_ && visible_)
            parent_->InvalidateTreeRect(parent_->ClientToWindow(BoundsRect()));
        SetBoundsFields(move ? pos.x : left_, move ? pos.y : top_, size ? pos.cx : width_, size ? pos.cy : height_);
        // A change reported by the desktop (syncingFromDesktop_ set) is not sent back to the
        // native window that reported it.
        if (native_ && !syncingFromDesktop_)
            native_->SetBounds(BoundsRect());
        if (size)
            ResizeBackingStore();
        InvalidateTree();
    }
    if (pos.flags & SWP_SHOWWINDOW)
        SetVisible(true);
    if (pos.flags & SWP_HIDEWINDOW)
        SetVisible(false);
    if (!(pos.flags & SWP_NOZORDER) && IsTopLevel() && handle_)
        ApplyTopLevelZOrder(pos.hwndInsertAfter);
    if (pos.flags & SWP_FRAMECHANGED)
        InvalidateTree();
    // The flags are narrowed to what really changed, so WMWindowPosChanged sends WM_MOVE or
    // WM_SIZE only then.
    if (!move)
        pos.flags |= SWP_NOMOVE;
    if (!size)
        pos.flags |= SWP_NOSIZE;
    Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void TWinControl::ApplyTopLevelZOrder(HWND insertAfter)
{
    TWindowSystem& ws = WindowSystem();
    // The topmost bit is stored in createdWith_ even without a native window, so one made later by
    // CreateNativeWindow starts topmost.
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        bool topMost = insertAfter == HWND_TOPMOST;
        createdWith_.ExStyle =
            topMost ? (createdWith_.ExStyle | WS_EX_TOPMOST) : (createdWith_.ExStyle & ~WS_EX_TOPMOST);
        if (native_)
            native_->SetTopMost(topMost);
    }
    if (!native_)
        return;
    if (insertAfter == HWND_BOTTOM) {
        ws.SendToBottom(handle_);
        return;
    }
    TWinControl* sibling = insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST
        ? nullptr
        : ws.FindControl(insertAfter);
    // Only a sibling that has a native window means place below it; the special values and unknown
    // ids bring this window forward, and only while it shows.
    if (sibling && sibling->native_) {
        ws.PlaceBelow(handle_, sibling->handle_);
        native_->PlaceBelow(*sibling->native_);
    } else if (Showing()) {
        ws.BringToFront(handle_);
        native_->BringToFront(false);
    }
}

void TWinControl::WMWindowPosChanged(TMessage& message)
{
    // The flags narrowed by SetWindowPos decide what follows: WM_MOVE with left/top, WM_SIZE with
    // the client size, then the bounds, anchor and alignment updates.
    auto* pos = reinterpret_cast<TWindowPos*>(message.LParam);
    if (!(pos->flags & SWP_NOMOVE))
        Perform(WM_MOVE, 0, PointToLParam({left_, top_}));
    if (!(pos->flags & SWP_NOSIZE))
        Perform(WM_SIZE, SIZE_RESTORED, PointToLParam({ClientWidth(), ClientHeight()}));
    if (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOSIZE)) {
        BoundsChanged();
        UpdateAnchorRules();
        RequestAlign();
    }
}

void TWinControl::WMSize(TMessage&)
{
    // Children are realigned before Resize, so code run from Resize sees them placed.
    Realign();
    Resize();
}

void TWinControl::ResizeBackingStore()
{
    if (!backingStore_)
        return;
    // The bitmap never goes below 1×1, so a zero-size window still keeps a store.
    backingStore_->SetSize(std::max(width_, 1), std::max(height_, 1));
}

// ---- Alignment ------------------------------------------------------------------------

void TWinControl::Loaded()
{
    TControl::Loaded();
    UpdateDockManager();
    // Catches up on the Realign calls deferred while IsLoading was true.
    Realign();
}

void TWinControl::EnableAlign()
{
    // The counter stops at 0 instead of going negative; reaching 0 realigns only if a Realign was
    // asked for meanwhile.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && (controlState_ & csAlignmentNeeded))
        Realign();
}

void TWinControl::Realign()
{
    if (BeingDestroyed())
        return;
    // A request while disabled, loading or already aligning is only recorded; aligning_ keeps a
    // call made during AlignControls from starting a nested pass.
    if (alignDisabled_ > 0 || IsLoading() || aligning_) {
        controlState_ |= csAlignmentNeeded;
        return;
    }
    controlState_ &= ~csAlignmentNeeded;
    aligning_ = true;
    TRect rect = ClientRect();
    AlignControls(nullptr, rect);
    aligning_ = false;
    // AdjustSize runs after aligning_ is cleared, so a Realign reached from it is not deferred.
    AdjustSize();
}

// Shrinks by borderWidth_ on each side: a 100×50 client with border 4 becomes 4,4,96,46.
void TWinControl::AdjustClientRect(TRect& rect) { rect = InflateRect(rect, -borderWidth_, -borderWidth_); }

TRect TWinControl::AdjustedClientRect()
{
    TRect rect = ClientRect();
    AdjustClientRect(rect);
    return rect;
}

void TWinControl::SetBorderWidth(int32_t value)
{
    if (borderWidth_ == value)
        return;
    borderWidth_ = value;
    Realign();
    Invalidate();
}

namespace {

// True when `a` goes before `b` among controls of the same alignment.
bool AlignsBefore(TAlign align, const TControl* a, const TControl* b)
{
    // Top and left controls order by their leading edge, bottom and right ones by their trailing
    // edge, nearest the far side first; equal edges give true both ways for bottom and right,
    // false both ways for top and left.
    switch (align) {
    case alTop: return a->Top() < b->Top();
    case alBottom: return a->Top() + a->Height() >= b->Top() + b->Height();
    case alLeft: return a->Left() < b->Left();
    case alRight: return a->Left() + a->Width() >= b->Left() + b->Width();
    default: return false;
    }
}

} // namespace

void TWinControl::AlignControls(TControl* control, TRect& rect)
{
    AdjustClientRect(rect);
    // Edges are filled in a fixed order, each shrinking rect, so top and bottom controls span the
    // full width and side controls only the height left between them.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->align_ == align && c->visible_)
                list.push_back(c);
        // The control being placed wins ties.
        std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
            // a goes first only when it is before b and not the reverse; when both or neither
            // hold, only the control being placed goes ahead, and stable_sort keeps child order
            // for the rest.
            if (AlignsBefore(align, a, b) && !AlignsBefore(align, b, a))
                return true;
            if (AlignsBefore(align, a, b) == AlignsBefore(align, b, a))
                return a == control && b != control;
            return false;
        });
        for (TControl* c : list)
            AlignOne(c, align, rect);
    }
    ApplyAnchors();
}

void TWinControl::AlignOne(TControl* c, TAlign align, TRect& rect)
{
    switch (align) {
    case alTop:
        // Each edge control keeps its own height or width and takes the rest from rect, which then
        // shrinks by the size it ended with: in a 200×100 rect a 30-high top control gets
        // 0,0,200,30 and rect's top moves to 30.
        c->SetBounds(rect.Left, rect.Top, rect.Width(), c->height_);
        rect.Top += c->height_;
        break;
    case alBottom:
        c->SetBounds(rect.Left, rect.Bottom - c->height_, rect.Width(), c->height_);
        rect.Bottom -= c->height_;
        break;
    case alLeft:
        c->SetBounds(rect.Left, rect.Top, c->width_, rect.Height());
        rect.Left += c->width_;
        break;
    case alRight:
        c->SetBounds(rect.Right - c->width_, rect.Top, c->width_, rect.Height());
        rect.Right -= c->width_;
        break;
    // alClient takes what is left without shrinking rect, so several client controls overlap.
    case alClient: c->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height()); break;
    default: break;
    }
}

void TWinControl::ApplyAnchors()
{
    TRect client = AdjustedClientRect();
    for (TControl* c : controls_) {
        // Skipped: aligned controls, those with the default anchors, and those whose parent size
        // was never recorded (cx 0).
        if (c->align_ != alNone || c->anchors_ == DefaultAnchors || c->anchorParentSize_.cx == 0)
            continue;
        int32_t dx = client.Width() - c->anchorParentSize_.cx;
        int32_t dy = client.Height() - c->anchorParentSize_.cy;
        int32_t left = c->anchorOrigin_.X;
        int32_t top = c->anchorOrigin_.Y;
        int32_t width = c->anchorSize_.cx;
        int32_t height = c->anchorSize_.cy;
        // From the recorded origin and size: both opposite anchors stretch by the parent's growth,
        // only the far one moves by it, neither moves by half; a parent 40 wider moves a
        // right-only control by 40, an unanchored one by 20.
        if (c->anchors_ & akRight) {
            if (c->anchors_ & akLeft)
                width += dx;
            else
                left += dx;
        } else if (!(c->anchors_ & akLeft)) {
            left += dx / 2;
        }
        if (c->anchors_ & akBottom) {
            if (c->anchors_ & akTop)
                height += dy;
            else
                top += dy;
        } else if (!(c->anchors_ & akTop)) {
            top += dy / 2;
        }
        c->SetBounds(left, top, width, height);
    }
}

// The farthest right and bottom edges of visible non-client children are the content size, to
// which the frame and border margins are added: width 120, client 116, border 4 and children
// reaching 80 give 120-116+80+4 = 88; with no such child, false and outputs untouched.
bool TWinControl::CanAutoSize(int32_t& newWidth, int32_t& newHeight)
{
    int32_t right = 0;
    int32_t bottom = 0;
    bool any = false;
    for (TControl* c : controls_) {
        if (!c->visible_ || c->align_ == alClient)
            continue;
        any = true;
        right = std::max(right, c->left_ + c->width_);
        bottom = std::max(bottom, c->top_ + c->height_);
    }
    if (!any)
        return false;
    TRect adjusted = AdjustedClientRect();
    TRect client = ClientRect();
    newWidth = width_ - client.Width() + right + (client.Width() - adjusted.Right);
    newHeight = height_ - client.Height() + bottom + (client.Height() - adjusted.Bottom);
    return true;
}

// ---- Showing -----------------------------------------------------------------------------

bool TWinControl::Showing() const
{
    // Needs visible_ on every control up to the top, and the top one must have a native window.
    if (!visible_)
        return false;
    if (parent_)
        return parent_->Showing();
    return native_ != nullptr;
}

bool TWinControl::WantsNativeWindow() const { return IsTopLevel() && !(createdWith_.Style & WS_CHILD); }

void TWinControl::UpdateShowing()
{
    // The native window is made on first showing, not with the id, and on hiding is only made
    // invisible; it activates on show unless WS_EX_NOACTIVATE was set.
    if (WantsNativeWindow() && handle_) {
        if (visible_ && !native_)
            CreateNativeWindow(createdWith_);
        if (native_ && visible_)
            ApplyNativeOwner();
        if (native_)
            native_->SetVisible(visible_, visible_ && !(createdWith_.ExStyle & WS_EX_NOACTIVATE));
        if (visible_)
            WindowSystem().BringToFront(handle_);
    }
    SpreadShowing();
}

void TWinControl::SpreadShowing()
{
    // The children follow with what their parent just learned (a visible
    // child of a showing window shows), and the window where the change
    // started invalidates the whole tree once: asking every window again
    // would climb and repaint the tree at every level.
    auto follow = [this](auto& self, TWinControl* window, bool showing) -> void {
        // Stopping where showing_ already matches keeps unchanged subtrees from being walked or
        // notified.
        if (showing == window->showing_)
            return;
        window->showing_ = showing;
        if (showing)
            window->HandleNeeded();
        // Copied because the loop runs handlers; a child whose parent_ changed meanwhile is
        // skipped.
        std::vector<TControl*> children = window->controls_;
        for (TControl* child : children)
            if (auto* win = dynamic_cast<TWinControl*>(child); win && win->parent_ == window)
                self(self, win, showing && win->visible_);
        if (showing && window == this)
            InvalidateTree();
        // Sent after the children are done, so each window hears of the change after its
        // descendants.
        window->ShowingChanged();
    };
    follow(follow, this, Showing());
}

void TWinControl::ShowingChanged() { Perform(CM_SHOWINGCHANGED); }

void TWinControl::CreateNativeWindow(const TCreateParams& params)
{
    TNativeWindowParams native;
    native.Bounds = BoundsRect();
    native.Caption = text_;
    bool popup = (params.Style & WS_POPUP) != 0;
    // A popup is never decorated; other windows only when every bit of WS_CAPTION is set.
    native.Decorated = !popup && (params.Style & WS_CAPTION) == WS_CAPTION;
    native.Resizable = (params.Style & WS_THICKFRAME) != 0;
    native.ToolWindow = (params.ExStyle & WS_EX_TOOLWINDOW) != 0;
    native.NoActivate = (params.ExStyle & WS_EX_NOACTIVATE) != 0;
    // A borderless window that is never activated (a menu, a drop-down list,
    // a hint, a shadow) is no window the user manages; a borderless form is.
    native.Popup = popup && native.NoActivate;
    native.TopMost = (params.ExStyle & WS_EX_TOPMOST) != 0;
    native.PerPixelAlpha = (params.ExStyle & WS_EX_LAYERED) != 0;
    // The store first: when it cannot be had, no native window is left behind.
    backingStore_ = std::make_unique<TBitmap>(std::max(width_, 1), std::max(height_, 1), pf32bit);
    native_ = WindowSystem().Backend().CreateNativeWindow(native);
    WindowSystem().AddTopLevel(handle_);
    AddPresentRect(Rect(0, 0, width_, height_));
}

void TWinControl::ApplyNativeOwner()
{
    const TNativeOwner owner = NativeOwner();
    // An owner is set only when it names another control that has a native window; otherwise
    // ownerWindow_ is 0 and the native window gets none.
    TWinControl* control = owner.Window && owner.Window != handle_ ? WindowSystem().FindControl(owner.Window) : nullptr;
    ownerWindow_ = control && control->native_ ? owner.Window : 0;
    native_->SetOwner(ownerWindow_ ? control->native_.get() : nullptr, owner.Modal);
}

void TWinControl::CMVisibleChanged(TMessage& message)
{
    // Keys must not reach a window no one sees: the form takes the keyboard
    // back, and will not hand it to the hidden window when activated again.
    if (!visible_)
        GiveUpKeyboard();
    UpdateShowing();
    TControl::Dispatch(message);
}

void TWinControl::CMEnabledChanged(TMessage&)
{
    // As on hiding: a disabled window, or one inside it, takes no key.
    if (!enabled_)
        GiveUpKeyboard();
    Invalidate();
}

void TWinControl::GiveUpKeyboard()
{
    // A control without a parent has no form to give the keyboard back to.
    if (parent_)
        if (TCustomForm* form = ParentForm())
            form->DefocusControl(this, false);
}

// ---- Desktop events on top-level windows -------------------------------------------------------

void TWinControl::DesktopMoved(TPoint screenPos)
{
    // A desktop move goes through SetWindowPos like any other so the messages fire, with
    // syncingFromDesktop_ set so it is not echoed back; an unchanged position is ignored.
    if (screenPos.X == left_ && screenPos.Y == top_)
        return;
    TWindowPos pos{handle_, 0, screenPos.X, screenPos.Y, width_, height_, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE};
    syncingFromDesktop_ = true;
    SetWindowPos(pos);
    syncingFromDesktop_ = false;
}

void TWinControl::DesktopResized(TSize size)
{
    if (size.cx == width_ && size.cy == height_)
        return;
    TWindowPos pos{handle_, 0, left_, top_, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE};
    syncingFromDesktop_ = true;
    SetWindowPos(pos);
    syncingFromDesktop_ = false;
    AddPresentRect(Rect(0, 0, width_, height_));
}

void TWinControl::DesktopStateChanged(TNativeWindowState) {}

void TWinControl::DesktopDestroyed()
{
    // The control and its id stay; only the native window goes, after which Showing is false at
    // the top and SpreadShowing hides the tree.
    ReleaseNativeWindow();
    SpreadShowing();
}

void TWinControl::ReleaseNativeWindow()
{
    if (!native_)
        return;
    WindowSystem().RemoveTopLevel(handle_);
    native_.reset();
    ownerWindow_ = 0;
}

// Each free function looks the id up in the window system; an unknown id gives false.
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags)
{
    TWinControl* control = WindowSystem().FindControl(window);
    if (!control)
        return false;
    control->SetWindowPos(TWindowPos{window, insertAfter, x, y, cx, cy, flags});
    return true;
}

bool EnableWindow(HWND window, bool enable)
{
    TWinControl* control = WindowSystem().FindControl(window);
    if (!control)
        return false;
    control->SetEnabled(enable);
    return true;
}

bool IsWindowEnabled(HWND window)
{
    TWinControl* control = WindowSystem().FindControl(window);
    return control && control->IsEnabledInTree();
}

bool IsWindowVisible(HWND window)
{
    TWinControl* control = WindowSystem().FindControl(window);
    return control && control->Showing();
}

bool InvalidateRect(HWND window, const TRect* rect, bool erase)
{
    TWinControl* control = WindowSystem().FindControl(window);
    if (!control)
        return false;
    // A null rect means the whole client area.
    if (rect)
        control->InvalidateClientRect(*rect, erase);
    else
        control->InvalidateClientRect(control->ClientRect(), erase);
    return true;
}

bool UpdateWindow(HWND window)
{
    TWinControl* control = WindowSystem().FindControl(window);
    if (!control)
        return false;
    control->Update();
    return true;
}
