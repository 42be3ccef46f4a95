/*
 * Tests for TPageControl. The fixture builds a form holding a page control with three tab sheets
 * and an edit on the first sheet. It logs OnChanging with the index still active and OnChange with
 * the new index, and a veto flag lets OnChanging refuse. The tests check that user clicks and keys
 * ask and report while changes made from code fire nothing. They also cover which sheet shows,
 * where focus goes, sheet bounds, hot-track drawing, and reading and writing the control as form
 * resource text.
 */
#include "platform/ui/PageControl.h"

#include "UiTestSupport.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FormResources.h"
#include "platform/ui/StandardControlsRegistration.h"

namespace {

class PageControlTest : public UiTest {
protected:
    void SetUp() override
    {
        form = MakeForm(100, 100, 300, 200);
        pages = new TPageControl(form.get());
        pages->SetParent(form.get());
        pages->SetBounds(10, 10, 260, 160);
        pages->SetHotTrack(true);
        for (const char* caption : {"One", "Two", "Three"}) {
            auto* sheet = new TTabSheet(form.get());
            sheet->SetPageControl(pages);
            sheet->SetCaption(caption);
            sheets.push_back(sheet);
        }
        edit = new TEdit(form.get());
        edit->SetParent(sheets[0]);
        edit->SetBounds(4, 4, 80, 21);
        // The index is read before the change takes effect, so "changing:2" means leaving page 2;
        // setting allow from veto lets a step refuse the change.
        pages->OnChanging = [this](TObject*, bool& allow) {
            log.push_back("changing:" + std::to_string(pages->ActivePageIndex()));
            allow = !veto;
        };
        pages->OnChange = [this](TObject*) { log.push_back("change:" + std::to_string(pages->ActivePageIndex())); };
        form->Show();
        Pump();
    }
    // Aims at the centre of the tab's rectangle in the page control's own coordinates; a tab
    // spanning x 0 to 40 is clicked at x 20.
    void ClickTab(int32_t tab)
    {
        const TRect r = pages->TabRect(tab);
        ClickAt(*pages, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }

    std::unique_ptr<TForm> form;
    TPageControl* pages = nullptr;
    std::vector<TTabSheet*> sheets;
    TEdit* edit = nullptr;
    std::vector<std::string> log;
    bool veto = false;
};

TEST_F(PageControlTest, UserChangesAskOnChangingAndReportOnChangeWhileCodeFiresNothing)
{
    struct TStep {
        const char* What;
        std::function<void()> Act;
        std::vector<std::string> Log;
        int32_t Active;
    };
    // Steps run in order and share state: each starts on the page the step before left active, and
    // only the log is cleared between them. For example, Ctrl+Shift+Tab from page 0 wraps to the
    // last page, 2.
    const std::vector<TStep> steps = {
        {"the first page is active at once", [] {}, {}, 0},
        {"ActivePage from code", [&] { pages->SetActivePage(sheets[2]); }, {}, 2},
        {"a click on a tab", [&] { ClickTab(0); }, {"changing:2", "change:0"}, 0},
        {"a click on the active tab", [&] { ClickTab(0); }, {}, 0},
        {"Right", [&] { Press(VK_RIGHT); }, {"changing:0", "change:1"}, 1},
        {"Left", [&] { Press(VK_LEFT); }, {"changing:1", "change:0"}, 0},
        {"Left at the first tab stops", [&] { Press(VK_LEFT); }, {}, 0},
        {"Ctrl+Tab from an edit on the page",
         [&] {
             // Focus sits in a child of a page, so Ctrl+Tab must still reach the page control from
             // there.
             Focus(*edit);
             Press(VK_TAB, {VK_CONTROL});
         },
         {"changing:0", "change:1"},
         1},
        {"Ctrl+Shift+Tab",
         [&] {
             Press(VK_TAB, {VK_CONTROL, VK_SHIFT});
         },
         {"changing:1", "change:0"},
         0},
        {"Ctrl+Shift+Tab wraps round",
         [&] {
             Press(VK_TAB, {VK_CONTROL, VK_SHIFT});
         },
         {"changing:0", "change:2"},
         2},
        {"a veto",
         [&] {
             // A refused change logs OnChanging only and leaves page 2 active; veto is reset at
             // once so the later steps are allowed.
             veto = true;
             ClickTab(1);
             veto = false;
         },
         {"changing:2"},
         2},
        {"a hidden tab is passed over",
         [&] {
             // With sheet 0's tab hidden, Ctrl+Tab from page 2 wraps past it to page 1.
             sheets[0]->SetTabVisible(false);
             Press(VK_TAB, {VK_CONTROL});
         },
         {"changing:2", "change:1"},
         1},
    };
    for (const TStep& step : steps) {
        log.clear();
        step.Act();
        EXPECT_EQ(log, step.Log) << step.What;
        EXPECT_EQ(pages->ActivePageIndex(), step.Active) << step.What;
    }
}

TEST_F(PageControlTest, OnlyTheActivePageShowsAndTheFocusLeavesAPageBeingHidden)
{
    // The edit lives on sheet 0, so switching to sheet 1 hides it and its focus must move to the
    // page control.
    Focus(*edit);
    ClickTab(1);
    EXPECT_FALSE(sheets[0]->Visible());
    EXPECT_TRUE(sheets[1]->Visible());
    EXPECT_FALSE(edit->Focused());
    EXPECT_TRUE(pages->Focused());
    // Every sheet, shown or hidden, gets the page area as its bounds, and a resize reaches hidden
    // sheets too: sheets[2] is not active here.
    const TRect page = pages->PageRect();
    for (TTabSheet* sheet : sheets)
        EXPECT_EQ(sheet->BoundsRect(), page);
    pages->SetBounds(10, 10, 200, 120);
    EXPECT_EQ(sheets[2]->Width(), pages->PageRect().Width());

    // Hiding the active page's tab moves on; removing a page takes it out.
    sheets[1]->SetTabVisible(false);
    // Hiding the active tab 1 activates sheet 2. The page count stays 3 while the tab count drops
    // to 2, so tab index 1 now maps to sheets[2].
    EXPECT_EQ(pages->ActivePage(), sheets[2]);
    EXPECT_EQ(pages->TabCount(), 2);
    EXPECT_EQ(pages->PageForTab(1), sheets[2]);
    // Deleting the active sheet takes it out of the control and activates sheets[0].
    delete sheets[2];
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
}

TEST_F(PageControlTest, TheTabUnderTheMouseIsDrawnInTheHotColour)
{
    // Counts the pixels of a tab drawn in the hot colour; the offset of 10 converts page control
    // coordinates to the form's, since the control sits at 10,10.
    const auto hotPixels = [&](int32_t tab) {
        const TRect r = pages->TabRect(tab);
        int count = 0;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                count += StorePixel(*form, 10 + x, 10 + y) == ColorToPixelRGB(clHotLight);
        return count;
    };
    const TRect second = pages->TabRect(1);
    backend.MouseMove(At(*pages, second.Left + 4, second.Top + 4));
    Pump();
    EXPECT_EQ(pages->HotTab(), 1);
    EXPECT_GT(hotPixels(1), 0);
    EXPECT_EQ(hotPixels(0), 0);
    // The point 290,190 lies outside the page control, which ends at 270,170, so the hot tab
    // clears to -1.
    backend.MouseMove(At(*form, 290, 190));
    Pump();
    EXPECT_EQ(pages->HotTab(), -1);
    EXPECT_EQ(hotPixels(1), 0);

    // With hot tracking off, hovering a tab sets no hot tab.
    pages->SetHotTrack(false);
    backend.MouseMove(At(*pages, second.Left + 4, second.Top + 4));
    Pump();
    EXPECT_EQ(pages->HotTab(), -1);
}

// There is no fixture here: the test makes its own desktop and registers the standard controls so
// the reader can create classes by name, and event names are resolved through the handler table.
TEST(PageControlResourceTest, NestedSheetsJoinTheControlAndTheNamedPageIsActive)
{
    THeadlessDesktop desktop;
    RegisterStandardControls();
    TForm form(nullptr);
    std::vector<std::string> log;
    THandlerTable handlers;
    handlers.Add("PagesChanging", TTabChangingEvent([&](TObject*, bool&) { log.push_back("changing"); }));
    handlers.Add("PagesChange", TNotifyEvent([&](TObject*) { log.push_back("change"); }));
    ReadComponentText(&form, R"(object F: TForm
  object PageControl1: TPageControl
    Left = 8
    Top = 172
    Width = 417
    Height = 217
    ActivePage = TabSheetTIFF1
    HotTrack = True
    OnChange = PagesChange
    OnChanging = PagesChanging
    object TabSheetJPEG1: TTabSheet
      Caption = 'JPEG'
    end
    object TabSheetTIFF1: TTabSheet
      Caption = 'TIFF'
      Left = 0
      Top = 0
      Width = 10
      Height = 10
    end
    object TabSheetGIF1: TTabSheet
      Caption = 'GIF'
      TabVisible = False
    end
  end
end
)",
                      &handlers);
    auto* pages = dynamic_cast<TPageControl*>(form.FindComponent("PageControl1"));
    auto* tiff = dynamic_cast<TTabSheet*>(form.FindComponent("TabSheetTIFF1"));
    ASSERT_TRUE(pages && tiff);
    EXPECT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(pages->TabCount(), 2);
    EXPECT_EQ(pages->ActivePage(), tiff);
    EXPECT_TRUE(pages->HotTrack());
    // The TIFF sheet's 10 by 10 bounds from the resource are replaced by the page area.
    EXPECT_EQ(tiff->BoundsRect(), pages->PageRect()) << "a sheet fills the page area whatever the resource says";
    // Reading the resource, including ActivePage, fires no events, while a SelectPage call from
    // code fires both.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(pages->SelectPage(pages->Pages(0)));
    EXPECT_EQ(log, (std::vector<std::string>{"changing", "change"}));
    // The written text names the active page and keeps the GIF sheet's hidden tab.
    const std::string written = WriteComponentText(&form, &handlers);
    EXPECT_NE(written.find("ActivePage = TabSheetJPEG1"), std::string::npos) << written;
    EXPECT_NE(written.find("TabVisible = False"), std::string::npos) << written;
}

} // namespace
