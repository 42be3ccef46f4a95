#pragma once
// TPageControl and TTabSheet: a stack of pages with a row of tabs above
// them, one page shown at a time. A tab sheet joins the page control it is
// parented to (as a form resource nests it). The user changes pages by a
// click on a tab, by the arrow keys while the control has the focus, or by
// Ctrl+Tab and Ctrl+Shift+Tab from anywhere inside it; such a change asks
// OnChanging first, which may veto it, and reports OnChange after. Setting
// ActivePage from code fires neither, as the class library's control does.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class TPageControl;

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* value);
    // The position among all pages, hidden tabs included.
    int32_t PageIndex() const;
    void SetPageIndex(int32_t value);
    // The position among the visible tabs; -1 while the tab is hidden.
    int32_t TabIndex() const;
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool value);

    void SetParent(TWinControl* parent) override;
    // A page always fills its page control's page area.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

protected:
    void Dispatch(TMessage& message) override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
};

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
    TTabSheet* Pages(int32_t index) const { return pages_.at(static_cast<size_t>(index)); }
    TTabSheet* ActivePage() const { return activePage_; }
    void SetActivePage(TTabSheet* page);
    // The active page's position among all pages; -1 without one.
    int32_t ActivePageIndex() const;
    void SetActivePageIndex(int32_t index);
    // The number of visible tabs.
    int32_t TabCount() const;
    // Draws the tab under the mouse in the hot colour.
    bool HotTrack() const { return hotTrack_; }
    void SetHotTrack(bool value);
    // The visible tab under the mouse while hot tracking, else -1.
    int32_t HotTab() const { return hotTab_; }

    // Where the pages lie, in client coordinates.
    TRect PageRect() const;
    // The rectangle of a visible tab (by tab index) in client coordinates.
    TRect TabRect(int32_t tabIndex) const;
    // The tab index at a client point, or -1.
    int32_t IndexOfTabAt(int32_t x, int32_t y) const;
    // The page at a tab index, or null.
    TTabSheet* PageForTab(int32_t tabIndex) const;
    // The next (or previous) page with a visible tab after `current`,
    // wrapping round; null when there is none.
    TTabSheet* FindNextPage(TTabSheet* current, bool goForward) const;
    // Changes the page as the user does: asks OnChanging, then fires
    // OnChange. False when vetoed or unchanged.
    bool SelectPage(TTabSheet* page);

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    void Dispatch(TMessage& message) override;
    void PaintWindow(TCanvas& canvas) override;
    void AdjustClientRect(TRect& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void BoundsChanged() override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void MovePage(TTabSheet* page, int32_t index);
    void TabsChanged();
    void LayoutPages();
    void SetHotTab(int32_t tabIndex);
    int32_t TabHeight() const;
    int32_t TabWidth(const TTabSheet& page) const;
    void PaintTab(TCanvas& canvas, int32_t tabIndex);
    bool ChildKey(uint16_t key);

    std::vector<TTabSheet*> pages_;
    TTabSheet* activePage_ = nullptr;
    bool hotTrack_ = false;
    int32_t hotTab_ = -1;
};
