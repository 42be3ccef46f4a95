/*
 * Implements a tabbed page control. A tab sheet links itself to the page control it is parented
 * to. The control keeps its sheets in pages_ in order and shows only activePage_. Page indices
 * count all sheets, while tab indices count only sheets whose tab is visible; PageForTab and
 * TabIndex convert between the two. Tabs run left to right at caption width without wrapping, and
 * every page fills PageRect below them. Sheet and control clear each other's links when destroyed.
 * Changes made by the user go through SelectPage and its events, while SetActivePage changes the
 * page silently.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/gfx/DrawText.h"
#include "platform/gfx/Frames.h"
#include "platform/ui/Form.h"
#include "platform/ui/TextMeasure.h"

namespace {

// The row of tabs starts this far in; the selected tab stands out by this
// much on its sides and top.
constexpr int32_t TabRowIndent = 2;
// SelectedGrowth is also the top of an unselected tab, which leaves room for the selected tab to
// rise to y 0.
constexpr int32_t SelectedGrowth = 2;
// Space on each side of a tab's caption.
constexpr int32_t TabPadding = 6;
// The pages lie this far inside the raised frame of the display area.
constexpr int32_t PageInset = 4;

} // namespace

// ---- TTabSheet ---------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner)
{
    // A sheet holds child controls and starts hidden; it is shown only when its page control makes
    // it active.
    controlStyle_ |= csAcceptsControls;
    SetVisible(false);
}

TTabSheet::~TTabSheet()
{
    // Unlinks from the control so pages_ keeps no pointer to this sheet, and another page becomes
    // active if this was the active one.
    if (pageControl_)
        pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* value) { SetParent(value); }

void TTabSheet::SetParent(TWinControl* parent)
{
    // The link is cleared before RemovePage, so the old control no longer treats this sheet as its
    // own; SetActivePage would now refuse it.
    if (pageControl_ && parent != pageControl_) {
        TPageControl* old = pageControl_;
        pageControl_ = nullptr;
        old->RemovePage(this);
    }
    TWinControl::SetParent(parent);
    // Only a TPageControl parent makes the sheet a page. Parenting to the control it already
    // belongs to does not insert it twice.
    auto* control = dynamic_cast<TPageControl*>(parent);
    if (control && pageControl_ != control) {
        pageControl_ = control;
        control->InsertPage(this);
    }
}

void TTabSheet::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // While the sheet is linked, the requested bounds are ignored and the sheet takes PageRect;
    // this is why callers pass zeros.
    if (pageControl_) {
        const TRect page = pageControl_->PageRect();
        TWinControl::SetBounds(page.Left, page.Top, page.Width(), page.Height());
    } else {
        TWinControl::SetBounds(left, top, width, height);
    }
}

int32_t TTabSheet::PageIndex() const
{
    if (!pageControl_)
        return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int32_t>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int32_t value)
{
    if (pageControl_)
        pageControl_->MovePage(this, value);
}

int32_t TTabSheet::TabIndex() const
{
    if (!pageControl_ || !tabVisible_)
        return -1;
    // Counts the visible tabs before this sheet. With A visible, B hidden and C visible, C has
    // page index 2 but tab index 1.
    int32_t index = 0;
    for (TTabSheet* page : pageControl_->pages_) {
        if (page == this)
            return index;
        index += page->tabVisible_ ? 1 : 0;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool value)
{
    if (tabVisible_ == value)
        return;
    tabVisible_ = value;
    // The control picks another active page if this tab was the active one and is now hidden.
    if (pageControl_)
        pageControl_->TabsChanged();
}

void TTabSheet::Dispatch(TMessage& message)
{
    // The page control draws the sheet's caption on the tab, so a text change repaints the
    // control.
    if (message.Msg == CM_TEXTCHANGED && pageControl_)
        pageControl_->Invalidate();
    TWinControl::Dispatch(message);
}

// ---- TPageControl ------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
    // Marked opaque because PaintWindow fills the whole client area. Clicks and double clicks are
    // not delivered as events, and sheets join through SetParent rather than as accepted controls.
    controlStyle_ = (controlStyle_ | csOpaque) & ~(csClickEvents | csDoubleClicks | csAcceptsControls);
}

TPageControl::~TPageControl()
{
    // Unlinks every sheet so that a sheet destroyed later does not call back into this control.
    for (TTabSheet* page : pages_)
        page->pageControl_ = nullptr;
}

void TPageControl::InsertPage(TTabSheet* page)
{
    pages_.push_back(page);
    // The zeros are ignored, because a linked sheet sizes itself to PageRect.
    page->SetBounds(0, 0, 0, 0);
    // The first sheet with a visible tab becomes active; every other sheet stays hidden.
    if (!activePage_ && page->TabVisible())
        SetActivePage(page);
    else
        page->SetVisible(page == activePage_);
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* page)
{
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    if (page == activePage_) {
        activePage_ = nullptr;
        // activePage_ is cleared first, so SetActivePage neither moves the focus off the removed
        // sheet nor hides it. A null start makes FindNextPage search from the first page.
        SetActivePage(FindNextPage(nullptr, true));
    }
    // A removal shifts the tab indices, so the hot tab is dropped.
    SetHotTab(-1);
    Invalidate();
}

void TPageControl::MovePage(TTabSheet* page, int32_t index)
{
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end())
        return;
    pages_.erase(it);
    // The clamp runs after the erase, so an index equal to the new count appends. For example,
    // MovePage(p, 9) among 3 pages puts p last.
    index = std::clamp(index, 0, PageCount());
    pages_.insert(pages_.begin() + index, page);
    Invalidate();
}

// A hidden tab cannot stay the active page.
void TPageControl::TabsChanged()
{
    if (activePage_ && !activePage_->TabVisible())
        SetActivePage(FindNextPage(activePage_, true));
    SetHotTab(-1);
    Invalidate();
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    // Refuses a sheet of another control or one with a hidden tab. Null is accepted and leaves no
    // page shown.
    if (page && (page->pageControl_ != this || !page->TabVisible()))
        return;
    if (page == activePage_)
        return;
    TTabSheet* old = activePage_;
    activePage_ = page;
    // The focus must not stay on a page that is being hidden.
    if (old) {
        TCustomForm* form = ParentForm();
        TWinControl* focused = form ? form->ActiveControl() : nullptr;
        // The focus moves to the control itself before the old page is hidden.
        if (focused && old->ContainsControl(focused) && Showing() && CanFocus())
            SetFocus();
    }
    if (page) {
        page->BringToFront();
        page->SetVisible(true);
    }
    if (old)
        old->SetVisible(false);
    Invalidate();
}

int32_t TPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int32_t index)
{
    SetActivePage(index >= 0 && index < PageCount() ? Pages(index) : nullptr);
}

int32_t TPageControl::TabCount() const
{
    return static_cast<int32_t>(
        std::count_if(pages_.begin(), pages_.end(), [](TTabSheet* p) { return p->TabVisible(); }));
}

TTabSheet* TPageControl::PageForTab(int32_t tabIndex) const
{
    for (TTabSheet* page : pages_) {
        if (!page->TabVisible())
            continue;
        // Counts down over visible tabs only, so a negative or too-large index falls through to
        // null.
        if (tabIndex-- == 0)
            return page;
    }
    return nullptr;
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward) const
{
    const auto count = static_cast<int32_t>(pages_.size());
    if (count == 0)
        return nullptr;
    auto it = std::find(pages_.begin(), pages_.end(), current);
    // When current is not found (null or a foreign sheet), forward search starts at count-1 so the
    // first step lands on index 0, and backward search starts at 0 so the first step lands on the
    // last page.
    int32_t start = it == pages_.end() ? (goForward ? count - 1 : 0) : static_cast<int32_t>(it - pages_.begin());
    for (int32_t step = 1; step <= count; ++step) {
        // The double modulo keeps a backward step non-negative; for example, with start 0, one
        // step back and count 4, ((-1)%4+4)%4 = 3. The last step reaches current itself, so a lone
        // visible page returns itself.
        const int32_t index = ((start + (goForward ? step : -step)) % count + count) % count;
        if (pages_[static_cast<size_t>(index)]->TabVisible())
            return pages_[static_cast<size_t>(index)];
    }
    return nullptr;
}

bool TPageControl::SelectPage(TTabSheet* page)
{
    // An invalid or unchanged page returns false without asking OnChanging.
    if (!page || page == activePage_ || page->pageControl_ != this || !page->TabVisible())
        return false;
    bool allow = true;
    // The handler vetoes the change by setting allow to false.
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return false;
    SetActivePage(page);
    if (OnChange)
        OnChange(this);
    return true;
}

void TPageControl::SetHotTrack(bool value)
{
    if (hotTrack_ == value)
        return;
    hotTrack_ = value;
    SetHotTab(-1);
    Invalidate();
}

void TPageControl::SetHotTab(int32_t tabIndex)
{
    // Without hot tracking hotTab_ stays -1, so no tab is drawn in the hot colour.
    if (!hotTrack_)
        tabIndex = -1;
    if (hotTab_ == tabIndex)
        return;
    hotTab_ = tabIndex;
    Invalidate();
}

// ---- Geometry ----------------------------------------------------------------------------

int32_t TPageControl::TabHeight() const { return MeasureText(*Font(), "Wg").cy + 6; }

int32_t TPageControl::TabWidth(const TTabSheet& page) const
{
    return MeasureText(*Font(), page.Caption()).cx + 2 * TabPadding;
}

TRect TPageControl::TabRect(int32_t tabIndex) const
{
    // Tabs are placed from x = TabRowIndent at y = SelectedGrowth. Captions 40 and 30 wide give
    // tab 0 at x 2..54 and tab 1 at 54..96. An unknown index gives an empty rectangle.
    int32_t left = TabRowIndent;
    int32_t index = 0;
    for (TTabSheet* page : pages_) {
        if (!page->TabVisible())
            continue;
        const int32_t width = TabWidth(*page);
        if (index++ == tabIndex)
            return Bounds(left, SelectedGrowth, width, TabHeight());
        left += width;
    }
    return {};
}

int32_t TPageControl::IndexOfTabAt(int32_t x, int32_t y) const
{
    // The selected tab stands out over its neighbours, so it is asked first.
    const int32_t active = activePage_ ? activePage_->TabIndex() : -1;
    // The active tab is tested on its grown rectangle but cut off at the bottom of the tab row, so
    // points in the display area never count as a tab.
    if (active >= 0 && PtInRect(InflateRect(TabRect(active), SelectedGrowth, SelectedGrowth), {x, y}) &&
        y < SelectedGrowth + TabHeight())
        return active;
    const int32_t count = TabCount();
    for (int32_t i = 0; i < count; ++i)
        if (PtInRect(TabRect(i), {x, y}))
            return i;
    return -1;
}

TRect TPageControl::PageRect() const
{
    // top is the bottom of the tab row. The max calls keep right and bottom from falling below
    // left and top when the control is very small.
    const int32_t top = SelectedGrowth + TabHeight();
    return Rect(PageInset, top + PageInset, std::max(PageInset, ClientWidth() - PageInset),
                std::max(top + PageInset, ClientHeight() - PageInset));
}

void TPageControl::AdjustClientRect(TRect& rect)
{
    TWinControl::AdjustClientRect(rect);
    // The base result is replaced by the page area.
    rect = PageRect();
}

void TPageControl::LayoutPages()
{
    // Each sheet ignores the zeros and takes PageRect again. A font change needs this too, because
    // it changes TabHeight.
    for (TTabSheet* page : pages_)
        page->SetBounds(0, 0, 0, 0);
}

void TPageControl::BoundsChanged()
{
    TWinControl::BoundsChanged();
    LayoutPages();
}

// ---- Input -------------------------------------------------------------------------------

void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TWinControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    const int32_t tab = IndexOfTabAt(x, y);
    if (tab < 0)
        return;
    // The focus is taken before the selection, so it stays on the control even when OnChanging
    // vetoes the change.
    if (CanFocus())
        SetFocus();
    SelectPage(PageForTab(tab));
}

void TPageControl::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TWinControl::MouseMove(shift, x, y);
    SetHotTab(IndexOfTabAt(x, y));
}

// The arrows move one tab along the row without wrapping round.
void TPageControl::KeyDown(uint16_t& key, TShiftState shift)
{
    TWinControl::KeyDown(key, shift);
    if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN)
        return;
    const int32_t current = activePage_ ? activePage_->TabIndex() : -1;
    const int32_t next = current + (key == VK_LEFT || key == VK_UP ? -1 : 1);
    // Stops at either end of the row. The key is zeroed for every arrow, even one that moved
    // nothing, so no further handling sees it.
    if (next >= 0 && next < TabCount())
        SelectPage(PageForTab(next));
    key = 0;
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages from anywhere inside.
bool TPageControl::ChildKey(uint16_t key)
{
    // Acts only while Ctrl is down and the control is enabled; Shift reverses the direction.
    // Returning true makes Dispatch answer 1 and stop there.
    if (key != VK_TAB || !GetKeyStateDown(VK_CONTROL) || !IsEnabledInTree())
        return false;
    SelectPage(FindNextPage(activePage_, !GetKeyStateDown(VK_SHIFT)));
    return true;
}

void TPageControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    // Asks for arrow keys to reach KeyDown instead of moving the focus; the base dispatch is
    // skipped.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; return;
    case CM_CHILDKEY:
        if (ChildKey(static_cast<uint16_t>(message.WParam))) {
            message.Result = 1;
            return;
        }
        break;
    case CM_MOUSELEAVE: SetHotTab(-1); break;
    case CM_FONTCHANGED: LayoutPages(); break;
    case CM_ENTER:
    case CM_EXIT:
    // Focus and enabled state change how tabs are drawn: the focus rectangle and the greyed text.
    case CM_ENABLEDCHANGED: Invalidate(); break;
    default: break;
    }
    TWinControl::Dispatch(message);
}

// ---- Painting ----------------------------------------------------------------------------

void TPageControl::PaintTab(TCanvas& canvas, int32_t tabIndex)
{
    TTabSheet* page = PageForTab(tabIndex);
    const bool selected = page == activePage_;
    TRect r = TabRect(tabIndex);
    // The selected tab widens by SelectedGrowth on each side, rises to y 0 and reaches 2 pixels
    // below the tab row, covering the display frame's top edge.
    if (selected)
        r = Rect(r.Left - SelectedGrowth, 0, r.Right + SelectedGrowth, r.Bottom + 2);
    // The fill is inset so it does not cover the border lines drawn next.
    canvas.FillSolidRect(Rect(r.Left + 1, r.Top + 1, r.Right - 2, r.Bottom), Color());
    const auto line = [&](TColor color, TPoint from, TPoint to) {
        canvas.Pen()->SetColor(color);
        canvas.MoveTo(from.X, from.Y);
        canvas.LineTo(to.X, to.Y);
    };
    // Highlight up the left side and across the top, with the corners cut;
    // shadow down the right.
    line(clBtnHighlight, {r.Left, r.Bottom - 1}, {r.Left, r.Top + 2});
    line(clBtnHighlight, {r.Left + 1, r.Top + 1}, {r.Left + 2, r.Top});
    line(clBtnHighlight, {r.Left + 2, r.Top}, {r.Right - 2, r.Top});
    line(cl3DDkShadow, {r.Right - 1, r.Top + 2}, {r.Right - 1, r.Bottom});
    line(cl3DDkShadow, {r.Right - 2, r.Top + 1}, {r.Right - 1, r.Top + 2});
    line(clBtnShadow, {r.Right - 2, r.Top + 2}, {r.Right - 2, r.Bottom});

    canvas.Font()->Assign(Font());
    if (!IsEnabledInTree())
        canvas.Font()->SetColor(clGrayText);
    else if (tabIndex == hotTab_)
        canvas.Font()->SetColor(clHotLight);
    canvas.Brush()->SetStyle(bsClear);
    // The selected tab's text leaves out the extra 2 pixels, so its caption is centred above the
    // display area.
    TRect text = Rect(r.Left, r.Top, r.Right, selected ? r.Bottom - 2 : r.Bottom);
    DrawText(canvas, page->Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    canvas.Brush()->SetStyle(bsSolid);
    if (selected && Focused())
        canvas.DrawFocusRect(InflateRect(text, -3, -3));
}

void TPageControl::PaintWindow(TCanvas& canvas)
{
    canvas.FillSolidRect(ClientRect(), Color());
    // The display frame starts under the tab row, where PageRect's top is measured from.
    TRect display = Rect(0, SelectedGrowth + TabHeight(), ClientWidth(), ClientHeight());
    DrawEdge(canvas, display, EDGE_RAISED, BF_RECT);
    const int32_t active = activePage_ ? activePage_->TabIndex() : -1;
    const int32_t count = TabCount();
    for (int32_t i = 0; i < count; ++i)
        if (i != active)
            PaintTab(canvas, i);
    // The selected tab goes over its neighbours and opens into the display area.
    if (active >= 0)
        PaintTab(canvas, active);
}
