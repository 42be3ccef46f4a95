/*
 * Manages tab sheets and the page control that holds them, with each side linked to the other. The
 * control keeps its pages in pages_, and each sheet keeps its owner in pageControl_. Inserting,
 * removing and reparenting keep these links in step, and either destructor clears the other side.
 * Any page change calls RequestLayout, which rebuilds the tab list from the pages whose tabs are
 * visible, so a tab index skips hidden pages and can differ from the page index. Switching pages
 * goes through the tab index: DoChanging calls ShowPage, which moves focus, shows the new page and
 * hides the old one. Loading suppresses change events and then applies the stored or default
 * active page.
 */
#include "controls/TarqPageControl.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/ui/Form.h"

// ---- Tab sheet ----------------------------------------------------------------------------

TTarqTabSheet::TTarqTabSheet(TComponent* owner) : TCustomControl(owner)
{
    RegisterTarqTabClasses();
    // A new page starts hidden. SetShown makes it visible when it becomes active.
    TControl::SetVisible(false);
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
    SetAlign(alClient);
    TControl::SetColor(clBtnFace);
}

TTarqTabSheet::~TTarqTabSheet()
{
    // A page destroyed while it still has an owner takes itself out of that control's list.
    if (pageControl_)
        pageControl_->RemovePage(this);
}

void TTarqTabSheet::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Removing the horizontal and vertical redraw class styles stops the whole page from
    // repainting on every resize.
    params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTarqTabSheet::SetPageControl(TTarqPageControl* value)
{
    if (value == pageControl_)
        return;
    // The page leaves its old control before it is reparented, and joins the new one only
    // afterwards.
    if (pageControl_)
        pageControl_->RemovePage(this);
    TCustomControl::SetParent(value);
    if (value)
        value->InsertPage(this);
}

// A page put into a page control (by code or by a form resource) joins it.
void TTarqTabSheet::SetParent(TWinControl* parent)
{
    // A parent that is not a page control gives nullptr here, so the page leaves its page control.
    auto* pageControl = dynamic_cast<TTarqPageControl*>(parent);
    if (pageControl != pageControl_)
        SetPageControl(pageControl);
    if (Parent() != parent)
        TCustomControl::SetParent(parent);
}

int32_t TTarqTabSheet::PageIndex() const { return pageControl_ ? pageControl_->IndexOfPage(this) : -1; }

void TTarqTabSheet::SetPageIndex(int32_t value)
{
    if (!pageControl_)
        return;
    const int32_t last = pageControl_->PageCount() - 1;
    // With 3 pages, only 0 to 2 are accepted, and 3 throws. A page without a page control ignores
    // the call.
    if (value < 0 || value > last)
        throw CreateFmt<Exception>("%d is an invalid PageIndex value. PageIndex must be between 0 and %d", value, last);
    const int32_t old = PageIndex();
    if (old == value)
        return;
    // The page is moved, the tabs are rebuilt, and only then is the tab order change reported.
    pageControl_->MovePage(this, value);
    UpdateTabs();
    pageControl_->DoTabOrderChange(old, value);
}

int32_t TTarqTabSheet::TabIndex() const
{
    if (!tabVisible_ || !pageControl_)
        return -1;
    // Counts only the pages with visible tabs before this one. For pages A (visible), B (hidden)
    // and C (visible), C gets 1, and B gets -1 at the first check.
    int32_t index = 0;
    for (int32_t i = 0; i < pageControl_->PageCount(); ++i) {
        const TTarqTabSheet* page = pageControl_->Pages(i);
        if (page == this)
            return index;
        if (page->tabVisible_)
            ++index;
    }
    return -1;
}

void TTarqTabSheet::SetColor(TColor value)
{
    if (value == Color())
        return;
    // While the form is not being read, giving a page a colour that differs from the control's
    // turns coloured tabs on. For example, on a control coloured clBtnFace, setting one page to
    // clYellow turns them on.
    if (pageControl_ && !HasState(csReading)) {
        if (!pageControl_->UseColoredTabs() && pageControl_->Color() != value)
            pageControl_->SetUseColoredTabs(true);
        if (!pageControl_->UseColoredTabs() && Color() == pageControl_->Color())
            return;
    }
    TControl::SetColor(value);
    UpdateTabs();
}

void TTarqTabSheet::SetImageIndex(int32_t value)
{
    if (imageIndex_ == value)
        return;
    imageIndex_ = value;
    UpdateTabs();
}

void TTarqTabSheet::SetDisabledIndex(int32_t value)
{
    if (disabledIndex_ == value)
        return;
    disabledIndex_ = value;
    UpdateTabs();
}

void TTarqTabSheet::SetTabEnabled(bool value)
{
    if (tabEnabled_ == value)
        return;
    tabEnabled_ = value;
    UpdateTabs();
}

void TTarqTabSheet::SetTabVisible(bool value)
{
    if (tabVisible_ == value)
        return;
    tabVisible_ = value;
    UpdateTabs();
}

// Page visibility belongs to the page control, so this setter throws for every value.
void TTarqTabSheet::SetSheetVisible(bool) { throw Exception("You cannot change the Visible property of a page"); }

void TTarqTabSheet::UpdateTabs()
{
    if (pageControl_)
        pageControl_->RequestLayout();
}

void TTarqTabSheet::CopyToTabData(TTarqTabData& tab) const
{
    tab.Caption = Caption();
    tab.Color = Color();
    tab.Enabled = tabEnabled_;
    tab.Visible = tabVisible_;
    tab.Hint = Hint();
    tab.ImageIndex = imageIndex_;
    tab.DisabledIndex = disabledIndex_;
}

void TTarqTabSheet::Paint()
{
    const TRect r = Rect(0, 0, Width(), Height());
    bool handled = false;
    // A handler that sets handled takes over the painting. Otherwise the whole client area is
    // filled with the page colour.
    if (OnPaintBackground)
        OnPaintBackground(this, Canvas(), r, handled);
    if (!handled)
        Canvas()->FillSolidRect(r, ColorToRGB(Color()));
}

void TTarqTabSheet::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    // Background erasing is skipped because Paint fills the whole area, which avoids flicker.
    case WM_ERASEBKGND: message.Result = 1; break;
    case CM_TEXTCHANGED:
        TCustomControl::Dispatch(message);
        UpdateTabs();
        break;
    default: TCustomControl::Dispatch(message); break;
    }
}

// ---- Page control -------------------------------------------------------------------------

TTarqPageControl::TTarqPageControl(TComponent* owner) : TTarqCustomTabControl(owner)
{
    RegisterTarqTabClasses();
    // The control itself does not accept dropped controls.
    SetControlStyle((ControlStyle() & ~csAcceptsControls) | csOpaque);
    SetHeight(150);
    SetUseColoredTabs(false);
}

TTarqPageControl::~TTarqPageControl()
{
    // Pages are unlinked first, so their destructors do not call RemovePage on a control that is
    // being destroyed.
    for (TTarqTabSheet* page : pages_)
        page->pageControl_ = nullptr;
    pages_.clear();
}

void TTarqPageControl::CreateParams(TCreateParams& params)
{
    TTarqCustomTabControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
}

TTarqTabSheet* TTarqPageControl::Pages(int32_t index) const
{
    // Out-of-range indexes throw instead of reading past the vector.
    if (index < 0 || index >= PageCount())
        throw CreateFmt<EListError>("List index out of bounds (%d)", index);
    return pages_[static_cast<size_t>(index)];
}

int32_t TTarqPageControl::IndexOfPage(const TTarqTabSheet* page) const
{
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int32_t>(it - pages_.begin());
}

void TTarqPageControl::InsertPage(TTarqTabSheet* page)
{
    // The window is created before a page joins.
    HandleNeeded();
    pages_.push_back(page);
    page->pageControl_ = this;
    RequestLayout();
}

void TTarqPageControl::RemovePage(TTarqTabSheet* page)
{
    // An active page is deactivated before it is erased, so activePage_ never points to a page
    // outside the list.
    if (activePage_ == page)
        SetActivePage(nullptr);
    std::erase(pages_, page);
    RequestLayout();
    page->pageControl_ = nullptr;
}

void TTarqPageControl::MovePage(TTarqTabSheet* page, int32_t newIndex)
{
    std::erase(pages_, page);
    // No range check happens here. SetPageIndex checks the range before calling this.
    pages_.insert(pages_.begin() + newIndex, page);
}

void TTarqPageControl::RequestLayout()
{
    // The tab list is rebuilt from scratch, and the active page's tab index is synced again,
    // because hiding or moving a page shifts the indexes. An active page with a hidden tab leaves
    // no tab selected.
    TTarqTabDataList& tabs = *Tabs();
    tabs.Clear();
    for (TTarqTabSheet* page : pages_)
        if (page->TabVisible())
            page->CopyToTabData(*tabs.Add());
    if (activePage_) {
        const int32_t index = activePage_->TabIndex();
        if (activePage_->TabVisible() && index != TabIndex())
            SetTabIndex(index);
        else if (!activePage_->TabVisible())
            SetTabIndex(-1);
    }
    TTarqCustomTabControl::RequestLayout();
}

// ---- Changing pages -----------------------------------------------------------------------

void TTarqPageControl::DoChanging(int32_t newIndex, bool& allow)
{
    // While loading, the inherited handler is skipped, so allow keeps the value it came in with.
    if (!loading_)
        TTarqCustomTabControl::DoChanging(newIndex, allow);
    if (allow)
        ShowPage(PageForTabIndex(newIndex));
}

void TTarqPageControl::DoChange()
{
    if (!loading_)
        TTarqCustomTabControl::DoChange();
}

void TTarqPageControl::DoPageChange()
{
    if (!loading_)
        TTarqCustomTabControl::DoPageChange();
}

TTarqTabSheet* TTarqPageControl::PageForTabIndex(int32_t tabIndex) const
{
    // A negative tab index means no page.
    if (tabIndex < 0)
        return nullptr;
    for (TTarqTabSheet* page : pages_)
        if (page->TabIndex() == tabIndex)
            return page;
    return nullptr;
}

void TTarqPageControl::ShowPage(TTarqTabSheet* page)
{
    if (page == activePage_)
        return;
    TCustomForm* form = GetParentForm(this);
    // If focus sits inside the outgoing page, it is moved to the page itself before that page is
    // hidden.
    if (form && activePage_ && activePage_->ContainsControl(form->ActiveControl()))
        form->SetActiveControl(activePage_);
    if (page) {
        page->BringToFront();
        page->SetShown(true);
        // Focus then passes to the new page, or to the control itself if the new page cannot take
        // focus.
        if (form && activePage_ && form->ActiveControl() == activePage_)
            form->SetActiveControl(page->CanFocus() ? static_cast<TWinControl*>(page) : this);
    }
    if (activePage_) {
        activePage_->SetShown(false);
        // With SaveResources on, a page that becomes hidden gives up its window handle.
        if (saveResources_)
            activePage_->ReleaseHandle();
    }
    activePage_ = page;
    // When the new page itself holds focus, its first control is selected.
    if (form && page && form->ActiveControl() == page)
        page->SelectFirst();
}

void TTarqPageControl::SetActivePage(TTarqTabSheet* page)
{
    // Pages owned by another control are ignored.
    if (page && page->PageControl() != this)
        return;
    if (page)
        page->SetShown(true);
    // While loading or reading, the page is only recorded. Loaded applies it later.
    if (IsLoadingOrReading()) {
        activePage_ = page;
        return;
    }
    const int32_t index = page ? page->TabIndex() : -1;
    // A page without a visible tab, or nullptr, cannot be reached through the tab index, so it is
    // shown and reported here and the tab index becomes -1. Otherwise SetTabIndex leads through
    // DoChanging to ShowPage.
    if (index < 0) {
        ShowPage(page);
        DoPageChange();
    }
    SetTabIndex(index);
}

void TTarqPageControl::SetActivePageDefault(TTarqTabSheet* page) { activePageDefault_.Set(page); }

int32_t TTarqPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TTarqPageControl::SetActivePageIndex(int32_t index)
{
    // Any out-of-range index only clears the tab selection.
    if (index < 0 || index >= PageCount())
        SetTabIndex(-1);
    else
        SetActivePage(Pages(index));
}

void TTarqPageControl::Loaded()
{
    // No change event fires while the form's choice of page is applied.
    loading_ = true;
    // The scope guard turns loading_ off again even if a step below throws.
    const TScopeExit endLoading([&] { loading_ = false; });
    TTarqCustomTabControl::Loaded();
    CalcTabLayout();
    SetTabIndex(-1);
    TTarqTabSheet* page = activePage_;
    // A default page set at design time replaces the stored active page, which is hidden first.
    if (activePageDefault_ && activePageDefault_ != activePage_) {
        if (activePage_)
            activePage_->SetShown(false);
        page = activePageDefault_;
    }
    // Clearing activePage_ makes SetActivePage treat the chosen page as a change.
    activePage_ = nullptr;
    RequestLayout();
    SetActivePage(page);
}

void TTarqPageControl::Notification(TComponent* component, TOperation operation)
{
    TTarqCustomTabControl::Notification(component, operation);
    // activePageDefault_ sees every notification after the inherited handler.
    activePageDefault_.Forget(component, operation);
}

// ---- Colours, closing, moving -------------------------------------------------------------

void TTarqPageControl::DoPaintCardBackground(TCanvas* canvas, int32_t row, const TRect& rect, bool& handled)
{
    TTarqCustomTabControl::DoPaintCardBackground(canvas, row, rect, handled);
    // Only the first row gets the active page's colour, and only when a tab is selected and no
    // handler has painted it already.
    if (handled || row != 0 || TabIndex() < 0 || !activePage_)
        return;
    canvas->FillSolidRect(rect, ColorToRGB(activePage_->Color()));
    handled = true;
}

void TTarqPageControl::SetUseColoredTabs(bool value)
{
    const bool turnedOff = UseColoredTabs() && !value;
    TTarqCustomTabControl::SetUseColoredTabs(value);
    // Turning coloured tabs off sends CM_COLORCHANGED, which gives every page the control's colour
    // again.
    if (turnedOff && Parent())
        Perform(CM_COLORCHANGED);
}

void TTarqPageControl::CloseActiveTab()
{
    if (!activePage_)
        return;
    const int32_t index = TabIndex();
    // Deleting runs the page destructor, which calls RemovePage and clears activePage_. The
    // previous tab is then selected: index 2 becomes 1, and index 0 stays 0, which is now the next
    // page.
    delete activePage_;
    SetTabIndex(index > 0 ? index - 1 : index);
}

void TTarqPageControl::MoveActiveTab(int32_t index)
{
    if (activePage_)
        activePage_->SetPageIndex(index);
}

void TTarqPageControl::HideAllTabs()
{
    // The loop works on a copy, because SetTabVisible rebuilds the layout while the loop runs.
    for (TTarqTabSheet* page : std::vector<TTarqTabSheet*>(pages_))
        page->SetTabVisible(false);
}

void TTarqPageControl::ShowAllTabs()
{
    for (TTarqTabSheet* page : std::vector<TTarqTabSheet*>(pages_))
        page->SetTabVisible(true);
}

void TTarqPageControl::SetSaveResources(bool value)
{
    if (saveResources_ == value)
        return;
    saveResources_ = value;
    // Turning this on also frees the handles of all pages that are hidden now.
    if (value)
        for (TTarqTabSheet* page : pages_)
            if (page != activePage_)
                page->ReleaseHandle();
}

// ---- Page cycling and messages ------------------------------------------------------------

TTarqTabSheet* TTarqPageControl::FindNextPage(TTarqTabSheet* from, bool forward, bool visibleOnly) const
{
    const int32_t count = PageCount();
    if (count == 0)
        return nullptr;
    int32_t start = IndexOfPage(from);
    // A page that is not in the list starts from the end going forward or from the start going
    // back, so the first page checked is index 0 or the last index.
    if (start < 0)
        start = forward ? count - 1 : 0;
    int32_t i = start;
    do {
        // The index wraps around. With 3 pages, forward from 2 gives 0 and backward from 0 gives
        // 2. The start page is checked last, so it comes back if it is the only visible one. If no
        // tab is visible, the result is nullptr.
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        TTarqTabSheet* page = pages_[static_cast<size_t>(i)];
        if (!visibleOnly || page->TabVisible())
            return page;
    } while (i != start);
    return nullptr;
}

void TTarqPageControl::SelectNextPage(bool forward)
{
    if (TTarqTabSheet* page = FindNextPage(activePage_, forward, true))
        SetActivePage(page);
}

void TTarqPageControl::CMDialogKey(TMessage& message)
{
    TTarqCustomTabControl::Dispatch(message);
    // A key the inherited handler has already taken is left alone.
    if (message.Result != 0)
        return;
    TCustomForm* form = GetParentForm(this);
    TWinControl* active = form ? form->ActiveControl() : nullptr;
    // Acts only when the focused control is this control or lies inside it.
    if (!active || (active != this && !ContainsControl(active)))
        return;
    if (message.WParam != VK_TAB || !GetKeyStateDown(VK_CONTROL))
        return;
    // Ctrl+Tab moves forward, and Ctrl+Shift+Tab moves back.
    SelectNextPage(!GetKeyStateDown(VK_SHIFT));
    message.Result = 1;
}

void TTarqPageControl::FocusHiddenTabPage()
{
    // An active page with a hidden tab cannot be reached through the tabs, so focus goes to its
    // first child window that can take focus.
    if (!activePage_ || activePage_->TabVisible())
        return;
    for (int32_t i = 0; i < activePage_->ControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(activePage_->Controls(i)); child && child->CanFocus()) {
            child->SetFocus();
            return;
        }
}

void TTarqPageControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_DIALOGKEY: CMDialogKey(message); break;
    case CM_COLORCHANGED:
        // Without coloured tabs, every page takes the control's colour before the inherited
        // handler runs.
        if (!UseColoredTabs())
            for (TTarqTabSheet* page : pages_)
                page->SetColor(Color());
        TTarqCustomTabControl::Dispatch(message);
        break;
    case WM_SETFOCUS:
        TTarqCustomTabControl::Dispatch(message);
        FocusHiddenTabPage();
        break;
    case CM_DOCKCLIENT: CMDockClient(message); break;
    case CM_DOCKNOTIFICATION: CMDockNotification(message); break;
    case CM_UNDOCKCLIENT: CMUnDockClient(message); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        TTarqCustomTabControl::Dispatch(message);
        DockMouse(message);
        break;
    default: TTarqCustomTabControl::Dispatch(message); break;
    }
}
