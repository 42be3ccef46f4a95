// TWinControl painting: update regions, the paint pass into the top-level
// window's backing store, erasing, window-less children, the non-client
// area and painting into a supplied canvas.

#include <algorithm>
#include <optional>

#include "platform/core/Exceptions.h"
#include "platform/gfx/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DockTree.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/WindowSystem.h"

// Invalidation calls collect, per window, an update region in window coordinates and an erase
// flag, and PaintTree walks the window tree so that each window needing paint handles WM_PAINT.
// That handler clips the taken region to what the window shows in its top-level window's backing
// store. It draws the frame through WM_NCPAINT, then the client area either directly or through an
// off-screen buffer, with window-less children painted after the window itself. TPaintAncestry
// carries each window's top-level window, placement and reach down the walk, and works them out
// again once LayoutChanged has bumped the shared generation. Painted areas pile up in the
// top-level's presentRect_, and PresentChanges hands that area to the native window. PaintTo draws
// a window and its child windows into a caller's canvas instead.
TRect TWinControl::ClientToWindow(const TRect& clientRect) const
{
    return OffsetRect(clientRect, ncInsets_.Left, ncInsets_.Top);
}

// Follows parent_ links until one is null; a window without a parent returns itself.
TWinControl* TWinControl::TopLevel()
{
    TWinControl* control = this;
    while (control->parent_)
        control = control->parent_;
    return control;
}

// ---- Invalidation ---------------------------------------------------------------

void TWinControl::AddToUpdateRegion(const TRegion& windowRegion, bool erase)
{
    // Hidden windows collect nothing, and the region is clipped to the window's own extent: on a
    // 100x50 window, (-5,-5)-(10,10) becomes (0,0)-(10,10).
    if (!Showing())
        return;
    TRegion clipped;
    clipped.Combine(windowRegion, TRegion(Rect(0, 0, width_, height_)), RGN_AND);
    if (clipped.Empty())
        return;
    updateRegion_.Combine(updateRegion_, clipped, RGN_OR);
    // The erase request is sticky: once any invalidation asks for it, it stays set until WMPaint
    // takes it.
    eraseNeeded_ = eraseNeeded_ || erase;
}

// Covers the whole window, frame included, and asks for erasing unless the control is opaque.
void TWinControl::Invalidate() { AddToUpdateRegion(TRegion(Rect(0, 0, width_, height_)), !HasStyle(csOpaque)); }

void TWinControl::InvalidateClientRect(const TRect& clientRect, bool erase)
{
    // clientRect is in client coordinates. It is shifted by the left and top insets and then cut
    // to the client area, so nothing of the frame is touched: with insets of 2, (0,0)-(10,10)
    // becomes (2,2)-(12,12).
    TRect r = IntersectRect(ClientToWindow(clientRect), ClientRectInWindow());
    if (!IsRectEmpty(r))
        AddToUpdateRegion(TRegion(r), erase);
}

void TWinControl::InvalidateTree()
{
    if (!Showing())
        return;
    // Below a showing window, a visible child shows too: asking each window
    // whether it shows would climb the tree again at every level.
    auto invalidate = [](auto& self, TWinControl* window) -> void {
        // The whole window replaces any earlier region, so nothing needs combining; a window of
        // zero width or height keeps its old region and erase flag.
        const TRect whole = Rect(0, 0, window->width_, window->height_);
        if (!IsRectEmpty(whole)) {
            window->updateRegion_ = TRegion(whole);
            window->eraseNeeded_ = window->eraseNeeded_ || !window->HasStyle(csOpaque);
        }
        for (TControl* child : window->controls_)
            if (auto* win = dynamic_cast<TWinControl*>(child); win && win->visible_)
                self(self, win);
    };
    invalidate(invalidate, this);
}

// Whole window minus the client rectangle: only the frame, and without erasing.
void TWinControl::InvalidateNonClient()
{
    TRegion frame(Rect(0, 0, width_, height_));
    frame.Combine(frame, TRegion(ClientRectInWindow()), RGN_DIFF);
    AddToUpdateRegion(frame, false);
}

TCanvas* TWinControl::WindowCanvas()
{
    // The visible region leaves out child windows but keeps the frame.
    return windowCanvas_.Over(this, WindowRectInTop());
}

// windowRect is in this window's coordinates. Each visible child window gets the part it covers,
// moved into its own coordinates: with a left inset of 2, a child at client (10,10) sits at
// (12,12), so (0,0)-(20,20) gives it (0,0)-(8,8).
void TWinControl::InvalidateTreeRect(const TRect& windowRect)
{
    AddToUpdateRegion(TRegion(windowRect), true);
    for (TControl* child : controls_) {
        auto* win = dynamic_cast<TWinControl*>(child);
        if (!win || !win->visible_)
            continue;
        TRect childRect = ClientToWindow(win->BoundsRect());
        TRect overlap = IntersectRect(windowRect, childRect);
        if (!IsRectEmpty(overlap))
            win->InvalidateTreeRect(OffsetRect(overlap, -childRect.Left, -childRect.Top));
    }
}

void TWinControl::Update()
{
    // Paints whatever is pending in this window and its visible descendants, then pushes the
    // top-level window's collected changes to the screen.
    if (!Showing())
        return;
    PaintTree();
    TopLevel()->PresentChanges();
}

void TWinControl::Repaint()
{
    Invalidate();
    Update();
}

// ---- The paint pass -----------------------------------------------------------------

namespace {

// Shared by every TPaintAncestry; an ancestry whose stored generation differs from this counter
// works its answers out again.
uint64_t layoutGeneration = 0;

// A child's window rectangle from its parent's, both in top-level coordinates.
TRect ChildWindowRect(const TRect& parentWindow, const TRect& parentClientInWindow, const TRect& childBounds)
{
    // Example: a parent at (100,50) in the top-level window with a client inset of (2,2) puts a
    // child with bounds starting at (10,10) at (112,62).
    return OffsetRect(childBounds, parentWindow.Left + parentClientInWindow.Left,
                      parentWindow.Top + parentClientInWindow.Top);
}

} // namespace

void TWinControl::LayoutChanged() { ++layoutGeneration; }

// Asking each window for its top-level window, its place in it and what
// its ancestors leave visible climbed the tree once per window: painting
// nested windows took time quadratic in the depth. The pass works each
// level out once from its parent's answers, on first use. A paint handler
// may move, hide, re-parent or re-stack windows; answers from an older
// layout are then worked out again, from the tree as it now stands.
struct TWinControl::TPaintAncestry {
    // above is the ancestry of the window one level up in the walk, or null where a walk starts; w
    // is the window described.
    TPaintAncestry(const TPaintAncestry* above, TWinControl* w) : parent(above), window(w) {}

    const TPaintAncestry* parent;
    TWinControl* window;

    TWinControl* Top() const { return Resolved().top; }
    const TRect& WindowInTop() const { return Resolved().windowInTop; }
    // Where in the top-level window the window shows when its own child
    // windows are left out of account.
    const TRegion& Reach() const { return Resolved().reach; }

private:
    struct TAnswers {
        TWinControl* top = nullptr;
        TRect windowInTop;
        TRegion reach;
    };

    // Answers are worked out lazily and kept until the layout generation moves.
    const TAnswers& Resolved() const
    {
        if (!answers || generation != layoutGeneration) {
            // The parent's answers are used only while the window still has the parent that
            // ancestry describes; after a re-parent, the tree is walked afresh.
            answers = parent && window->parent_ == parent->window ? FromParent(parent->Resolved()) : FromTree();
            generation = layoutGeneration;
        }
        return *answers;
    }

    // Needs window->parent_ to be set. The window's rectangle comes from its parent's. Its reach
    // is the parent's reach cut to the parent's client area and to the window's own rectangle.
    // Visible sibling windows after it in the parent's list are then taken away from that reach,
    // since they lie over it.
    std::optional<TAnswers> FromParent(const TAnswers& above) const
    {
        const TWinControl* p = window->parent_;
        const TRect parentInsets = p->ClientRectInWindow();
        TAnswers found{above.top, ChildWindowRect(above.windowInTop, parentInsets, window->BoundsRect()), {}};
        const TRect parentClient = OffsetRect(parentInsets, above.windowInTop.Left, above.windowInTop.Top);
        found.reach.Combine(above.reach, TRegion(IntersectRect(parentClient, found.windowInTop)), RGN_AND);
        auto it = std::find(p->controls_.begin(), p->controls_.end(), static_cast<const TControl*>(window));
        for (++it; it != p->controls_.end(); ++it)
            if (auto* sibling = dynamic_cast<TWinControl*>(*it); sibling && sibling->visible_)
                SubtractIfOverlapping(found.reach,
                                      ChildWindowRect(above.windowInTop, parentInsets, sibling->BoundsRect()));
        return found;
    }

    // The chain from the top-level window down to this one, walked once.
    std::optional<TAnswers> FromTree() const
    {
        // The chain runs from this window up to the top-level window, which is therefore its last
        // entry.
        std::vector<TWinControl*> line;
        for (TWinControl* w = window; w; w = w->parent_)
            line.push_back(w);
        TWinControl* top = line.back();
        // The top-level window sits at the origin and reaches its whole extent; each level below
        // is then derived from the one above by FromParent.
        std::optional<TAnswers> found =
            TAnswers{top, Rect(0, 0, top->width_, top->height_), TRegion(Rect(0, 0, top->width_, top->height_))};
        for (auto it = std::next(line.rbegin()); it != line.rend(); ++it)
            found = TPaintAncestry{nullptr, *it}.FromParent(*found);
        return found;
    }

    // The bounding-box test skips the region operation when the rectangle lies wholly outside.
    static void SubtractIfOverlapping(TRegion& region, const TRect& rect)
    {
        if (!IsRectEmpty(IntersectRect(region.BoundingBox(), rect)))
            region.Combine(region, TRegion(rect), RGN_DIFF);
    }

    // Mutable because the const accessors fill these in on first use.
    mutable std::optional<TAnswers> answers;
    mutable uint64_t generation = 0;
};

void TWinControl::PaintTree()
{
    if (!Showing())
        return;
    // A paint handler may hide, move or free windows of the tree, so each
    // child is checked again before its turn; below a showing window, a
    // visible child shows.
    auto paint = [](auto& self, TWinControl* window, const TPaintAncestry& ancestry) -> void {
        if (window->NeedsPaint()) {
            // Set only while WM_PAINT runs, so that WMPaint reuses this walk's ancestry instead of
            // climbing the tree again.
            window->paintAncestry_ = &ancestry;
            window->Perform(WM_PAINT);
            window->paintAncestry_ = nullptr;
        }
        // The list is copied, since handlers may add or remove children. ContainsControl then
        // skips any child that has left this window in the meantime.
        std::vector<TControl*> children = window->controls_;
        for (TControl* child : children)
            if (auto* win = dynamic_cast<TWinControl*>(child); win && window->ContainsControl(win) && win->visible_)
                self(self, win, TPaintAncestry{&ancestry, win});
    };
    // Each ancestry lives on the stack for as long as the recursive call that uses it.
    paint(paint, this, TPaintAncestry{nullptr, this});
}

// The window's reach minus its visible child windows, in top-level coordinates: the pixels this
// window itself paints.
TRegion TWinControl::VisibleRegionIn(const TPaintAncestry& ancestry) const
{
    const TRect window = ancestry.WindowInTop();
    TRegion region = ancestry.Reach();
    for (TControl* c : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(c); win && win->visible_) {
            const TRect child = ChildWindowRect(window, ClientRectInWindow(), win->BoundsRect());
            if (!IsRectEmpty(IntersectRect(region.BoundingBox(), child)))
                region.Combine(region, TRegion(child), RGN_DIFF);
        }
    return region;
}

// Builds the ancestry by walking the tree, outside any paint pass.
TRegion TWinControl::VisibleRegion() { return VisibleRegionIn(TPaintAncestry{nullptr, this}); }

void TWinControl::WMPaint(TMessage& message)
{
    // A non-zero WParam carries a canvas (from PaintTo or PaintControls), which is painted into
    // directly; the update region is left as it is.
    if (message.WParam) {
        PaintHandler(message);
        return;
    }
    // The region and erase flag are taken before any handler runs, so invalidations made during
    // this paint collect for the next pass.
    TRegion update = std::move(updateRegion_);
    updateRegion_ = TRegion();
    bool erase = eraseNeeded_;
    eraseNeeded_ = false;
    const TPaintAncestry fromTree{nullptr, this};
    const TPaintAncestry& ancestry = paintAncestry_ ? *paintAncestry_ : fromTree;
    TWinControl* top = ancestry.Top();
    TBitmap* store = top->backingStore_.get();
    // Without a backing store nothing is drawn, and the region taken above is dropped.
    if (!store)
        return;
    TRect window = ancestry.WindowInTop();
    // The update region moves from window to top-level coordinates, matching the visible region.
    update.Offset(window.Left, window.Top);
    TRegion area;
    area.Combine(update, VisibleRegionIn(ancestry), RGN_AND);
    if (area.Empty())
        return;
    // Only the bounding box of the painted area is recorded for presenting.
    top->AddPresentRect(area.BoundingBox());

    // The frame part is drawn with a device clip in store coordinates and the viewport at the
    // window's corner, so the frame painter works in window coordinates.
    TRect clientInTop = OffsetRect(ClientRectInWindow(), window.Left, window.Top);
    TRegion nonClient;
    nonClient.Combine(area, TRegion(clientInTop), RGN_DIFF);
    if (!nonClient.Empty()) {
        TCanvas canvas(store);
        canvas.SetDeviceClip(&nonClient);
        canvas.SetViewportOrigin(window.TopLeft());
        Perform(WM_NCPAINT, reinterpret_cast<WPARAM>(&canvas));
    }
    TRegion client;
    client.Combine(area, TRegion(clientInTop), RGN_AND);
    if (client.Empty())
        return;
    if (doubleBuffered_)
        PaintClientBuffered(*store, client, clientInTop);
    else
        PaintClientDirect(*store, client, clientInTop.TopLeft(), erase);
}

// The clip is in the target bitmap's device coordinates, and the origin is the client area's
// corner there, so handlers draw in client coordinates.
void TWinControl::PaintClientDirect(TBitmap& store, const TRegion& clip, TPoint origin, bool erase)
{
    TCanvas canvas(&store);
    canvas.SetDeviceClip(&clip);
    canvas.SetViewportOrigin(origin);
    if (erase)
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&canvas));
    TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(&canvas), 0, 0};
    PaintHandler(paint);
}

// Flicker-free: everything is composed off-screen and copied in one step.
void TWinControl::PaintClientBuffered(TBitmap& store, const TRegion& clip, const TRect& clientInTop)
{
    // The buffer is the size of the client area, at least 1x1.
    TBitmap buffer(std::max(clientInTop.Width(), 1), std::max(clientInTop.Height(), 1), pf32bit);
    TRegion localClip = clip;
    // The clip is moved into buffer coordinates. The buffer is always erased, whatever the erase
    // flag says, since a new bitmap holds none of the window's earlier pixels.
    localClip.Offset(-clientInTop.Left, -clientInTop.Top);
    PaintClientDirect(buffer, localClip, {0, 0}, true);
    TCanvas canvas(&store);
    canvas.SetDeviceClip(&clip);
    TCanvas source(&buffer);
    // The copy runs under the original clip, so only the update area of the store changes.
    canvas.BitBlt(clientInTop.Left, clientInTop.Top, clientInTop.Width(), clientInTop.Height(), &source, 0, 0, SRCCOPY);
}

// Without visible window-less children, PaintWindow draws alone. Otherwise the opaque ones are cut
// out of the clip while the window paints, the clip is restored, and PaintControls draws every
// window-less child on top. A dock site with a manager is painted last of all.
void TWinControl::PaintHandler(TMessage& message)
{
    TCanvas& canvas = *reinterpret_cast<TCanvas*>(message.WParam);
    bool hasGraphic = std::any_of(controls_.begin(), controls_.end(),
                                  [](TControl* c) { return c->visible_ && !dynamic_cast<TWinControl*>(c); });
    if (!hasGraphic) {
        PaintWindow(canvas);
    } else {
        int saved = canvas.SaveDC();
        for (TControl* c : controls_)
            if (c->visible_ && c->HasStyle(csOpaque) && !dynamic_cast<TWinControl*>(c))
                canvas.ExcludeClipRect(c->left_, c->top_, c->left_ + c->width_, c->top_ + c->height_);
        PaintWindow(canvas);
        canvas.RestoreDC(saved);
        PaintControls(canvas, nullptr);
    }
    if (dockSite_ && dockManager_)
        dockManager_->PaintSite(canvas);
}

// Draws nothing at this level.
void TWinControl::PaintWindow(TCanvas&) {}

// Starts at first, or at the start of the list when first is null; a first that is not in the list
// gives an empty run. The list is copied because a child's painting may change controls_.
void TWinControl::PaintControls(TCanvas& canvas, TControl* first)
{
    auto it = first ? std::find(controls_.begin(), controls_.end(), first) : controls_.begin();
    std::vector<TControl*> list(it, controls_.end());
    for (TControl* c : list) {
        if (!c->visible_ || dynamic_cast<TWinControl*>(c) || !ContainsControl(c))
            continue;
        // Children lying wholly outside the clip are skipped.
        if (!canvas.RectVisible(c->BoundsRect()))
            continue;
        int saved = canvas.SaveDC();
        TPoint origin = canvas.ViewportOrigin();
        // Each child draws at its own origin, clipped to its own extent, and the canvas state is
        // restored afterwards.
        canvas.SetViewportOrigin({origin.X + c->left_, origin.Y + c->top_});
        canvas.IntersectClipRect(0, 0, c->width_, c->height_);
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&canvas));
        canvas.RestoreDC(saved);
    }
}

// With a parent background, the parent's drawing shows through; otherwise the client rectangle is
// filled with color_. Result 1 reports the background as erased.
void TWinControl::WMEraseBkgnd(TMessage& message)
{
    TCanvas& canvas = *reinterpret_cast<TCanvas*>(message.WParam);
    if (ParentBackground() && parent_) {
        PaintParentBackground(canvas);
    } else {
        canvas.Brush()->SetColor(color_);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.FillRect(ClientRect());
    }
    message.Result = 1;
}

void TWinControl::SetParentBackground(bool value)
{
    if (ParentBackground() == value)
        return;
    // Toggles the csParentBackground bit and repaints so the new background shows.
    controlStyle_ = value ? (controlStyle_ | csParentBackground) : (controlStyle_ & ~csParentBackground);
    Invalidate();
}

// Does nothing without a parent. The parent's erase and PaintWindow run with the viewport shifted
// by this control's position, so they line up beneath it, clipped to this control's extent.
void TControl::PaintParentBackground(TCanvas& canvas)
{
    if (!parent_)
        return;
    int saved = canvas.SaveDC();
    canvas.IntersectClipRect(0, 0, width_, height_);
    TPoint origin = canvas.ViewportOrigin();
    canvas.SetViewportOrigin({origin.X - left_, origin.Y - top_});
    parent_->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&canvas));
    parent_->PaintWindow(canvas);
    // Only what lies beneath: window-less siblings below this control.
    auto self = std::find(parent_->controls_.begin(), parent_->controls_.end(), this);
    // Only controls before this one in the parent's list are drawn, and window-less ones at that.
    // If this control is missing from the list, every window-less sibling is drawn.
    for (auto it = parent_->controls_.begin(); it != self && it != parent_->controls_.end(); ++it) {
        TControl* c = *it;
        if (!c->visible_ || dynamic_cast<TWinControl*>(c))
            continue;
        int inner = canvas.SaveDC();
        TPoint o = canvas.ViewportOrigin();
        canvas.SetViewportOrigin({o.X + c->left_, o.Y + c->top_});
        canvas.IntersectClipRect(0, 0, c->width_, c->height_);
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&canvas));
        canvas.RestoreDC(inner);
    }
    canvas.RestoreDC(saved);
}

// x and y place the window's top-left corner in the canvas. The frame is drawn in window
// coordinates, then the client in client coordinates; the child windows follow, each offset by
// this window's insets plus its own position.
void TWinControl::PaintTo(TCanvas& canvas, int32_t x, int32_t y)
{
    int saved = canvas.SaveDC();
    TPoint origin = canvas.ViewportOrigin();
    canvas.SetViewportOrigin({origin.X + x, origin.Y + y});
    canvas.IntersectClipRect(0, 0, width_, height_);
    Perform(WM_NCPAINT, reinterpret_cast<WPARAM>(&canvas));
    canvas.SetViewportOrigin({origin.X + x + ncInsets_.Left, origin.Y + y + ncInsets_.Top});
    TRect client = ClientRect();
    canvas.IntersectClipRect(client.Left, client.Top, client.Right, client.Bottom);
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&canvas));
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(&canvas));
    canvas.RestoreDC(saved);
    for (TControl* c : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(c); win && win->visible_)
            win->PaintTo(canvas, x + ncInsets_.Left + win->left_, y + ncInsets_.Top + win->top_);
}

// ---- Non-client area ----------------------------------------------------------------------

void TWinControl::WMNCCalcSize(TMessage& message)
{
    // LParam points at the window rectangle, which is shrunk in place into the client rectangle. A
    // client edge takes 2 pixels per side and a border 1, while scroll bars take ScrollBarSize off
    // the right or bottom: 100x80 with a border and a vertical bar gives (1,1) to (99 -
    // ScrollBarSize, 79).
    TRect& rect = *reinterpret_cast<TRect*>(message.LParam);
    if (createdWith_.ExStyle & WS_EX_CLIENTEDGE)
        rect = InflateRect(rect, -2, -2);
    if (createdWith_.Style & WS_BORDER)
        rect = InflateRect(rect, -1, -1);
    if (createdWith_.Style & WS_VSCROLL)
        rect.Right -= ScrollBarSize;
    if (createdWith_.Style & WS_HSCROLL)
        rect.Bottom -= ScrollBarSize;
}

TWindowScrollBars* TWinControl::WindowScrollBars()
{
    // The handle is made before the creation styles are read. Bars exist only for windows created
    // with a scroll style, and they are built on first use.
    HandleNeeded();
    if (!(createdWith_.Style & (WS_HSCROLL | WS_VSCROLL)))
        return nullptr;
    if (!scrollBars_)
        scrollBars_ = std::make_unique<TWindowScrollBars>(*this);
    return scrollBars_.get();
}

void TWinControl::WMNCPaint(TMessage& message) { PaintNonClient(*reinterpret_cast<TCanvas*>(message.WParam)); }

void TWinControl::PaintNonClient(TCanvas& canvas)
{
    TRect r = Rect(0, 0, width_, height_);
    // Draws a one-pixel ring, with the left and top in the first colour and the right and bottom
    // in the second, then shrinks the rectangle by one so the next ring falls inside it.
    auto edge = [&canvas](TRect& rect, TColor topLeft, TColor bottomRight) {
        canvas.Pen()->SetColor(topLeft);
        canvas.MoveTo(rect.Left, rect.Bottom - 1);
        canvas.LineTo(rect.Left, rect.Top);
        canvas.LineTo(rect.Right - 1, rect.Top);
        canvas.Pen()->SetColor(bottomRight);
        canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
        canvas.LineTo(rect.Left - 1, rect.Bottom - 1);
        rect = InflateRect(rect, -1, -1);
    };
    // A border gives one ring and a client edge two, which matches the widths WMNCCalcSize takes
    // off.
    if (createdWith_.Style & WS_BORDER)
        edge(r, clWindowFrame, clWindowFrame);
    if (createdWith_.ExStyle & WS_EX_CLIENTEDGE) {
        edge(r, clBtnShadow, clBtnHighlight);
        edge(r, cl3DDkShadow, cl3DLight);
    }
    if (TWindowScrollBars* bars = WindowScrollBars())
        bars->Paint(canvas);
}

void TWinControl::WMNCHitTest(TMessage& message)
{
    TPoint screen = LParamToPoint(message.LParam);
    TPoint origin = ClientOrigin();
    // The screen point minus the client origin gives client coordinates; adding the insets gives
    // window coordinates.
    TPoint local{screen.X - origin.X + ncInsets_.Left, screen.Y - origin.Y + ncInsets_.Top};
    if (!PtInRect(Rect(0, 0, width_, height_), local))
        message.Result = HTNOWHERE;
    else if (PtInRect(ClientRectInWindow(), local))
        message.Result = HTCLIENT;
    else if (LRESULT bar = WindowScrollBars() ? WindowScrollBars()->HitTest(local) : HTNOWHERE; bar != HTNOWHERE)
        message.Result = bar;
    else
        message.Result = HTBORDER;
}

// ---- Presenting top-level windows --------------------------------------------------------------

void TWinControl::AddPresentRect(const TRect& windowRect)
{
    // Clipped to the window, the rectangle grows by union until PresentChanges clears it.
    presentRect_ = UnionRect(presentRect_, IntersectRect(windowRect, Rect(0, 0, width_, height_)));
}

void TWinControl::UpdateLayered(const TBitmap& premultiplied, uint8_t constantAlpha)
{
    // The image goes to a window of the window system, which raises when none is installed.
    WindowSystem();
    HandleNeeded();
    if (!(createdWith_.ExStyle & WS_EX_LAYERED) || premultiplied.PixelFormat() != pf32bit)
        throw EInvalidOperation("Not a layered window or not a 32-bit image");
    // The image is stored without premultiplication: each colour is c*255/a, capped at 255, or 0
    // where alpha is 0, and alpha is scaled by constantAlpha. Example: a=128 and c=64 give 127,
    // and with constantAlpha 128 the alpha becomes 64.
    auto image = std::make_unique<TBitmap>(premultiplied.Width(), premultiplied.Height(), pf32bit);
    for (int32_t y = 0; y < image->Height(); ++y) {
        const uint8_t* src = premultiplied.ScanLine(y);
        uint8_t* dst = image->ScanLine(y);
        for (int32_t x = 0; x < image->Width(); ++x) {
            uint32_t a = src[4 * x + 3];
            for (int c = 0; c < 3; ++c)
                dst[4 * x + c] = a ? static_cast<uint8_t>(std::min<uint32_t>(src[4 * x + c] * 255u / a, 255u)) : 0;
            dst[4 * x + 3] = static_cast<uint8_t>(a * constantAlpha / 255u);
        }
    }
    layeredImage_ = std::move(image);
    // The window takes the image's size, and all of it is marked for presenting.
    SetBounds(left_, top_, layeredImage_->Width(), layeredImage_->Height());
    AddPresentRect(Rect(0, 0, width_, height_));
    if (Showing())
        PresentChanges();
}

// A layered image is used as it is. Otherwise the backing store's first three bytes of each pixel
// are copied and alpha is set to 255, so the window shows opaque.
void TWinControl::ComposeForDesktop(TBitmap& image) const
{
    if (layeredImage_) {
        image.Assign(layeredImage_.get());
        return;
    }
    image.SetPixelFormat(pf32bit);
    image.SetSize(backingStore_->Width(), backingStore_->Height());
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* src = backingStore_->ScanLine(y);
        uint8_t* dst = image.ScanLine(y);
        for (int32_t x = 0; x < image.Width(); ++x) {
            dst[4 * x] = src[4 * x];
            dst[4 * x + 1] = src[4 * x + 1];
            dst[4 * x + 2] = src[4 * x + 2];
            dst[4 * x + 3] = 255;
        }
    }
}

void TWinControl::PresentChanges()
{
    // Nothing happens without a native window, a backing store or a changed area. The whole image
    // is composed and the caret drawn over it, but only presentRect_ is handed over, and it is
    // then cleared.
    if (!native_ || !backingStore_ || IsRectEmpty(presentRect_))
        return;
    TBitmap image(width_, height_, pf32bit);
    ComposeForDesktop(image);
    WindowSystem().Caret().DrawInto(*this, image);
    native_->Present(image, presentRect_);
    presentRect_ = TRect{};
}
