/*
 * Exercises a report-style list view of three columns and three rows built in SetUp: cell and
 * hit-test geometry, selection and check-box events, keyboard scrolling, header clicks, divider
 * drags, owner drawing, sorting, custom draw and in-place editing. TLoggingListView writes header
 * notifications into the fixture's log and captures owner-draw requests, so tests compare that
 * log, together with the entries from LogEvents, against exact sequences. Input goes through the
 * backend, whose clock tests advance between clicks on one spot so they are not taken as a double
 * click.
 */
#include "UiTestSupport.h"

#include "platform/ui/Edit.h"
#include "platform/ui/HeaderControl.h"
#include "platform/ui/ListView.h"

namespace {

// Logs the header notifications and owner-draw requests the list view
// receives, and can refuse the start of a column resize.
class TLoggingListView : public TListView {
public:
    TLoggingListView(TComponent* owner, std::vector<std::string>& log) : TListView(owner), log_(log) {}
    bool RefuseTracking = false;
    std::vector<TDrawItemStruct> Drawn;

protected:
    // Only the three header codes are logged; a refused begin-track answers 1 and skips the base
    // dispatch, so the drag never starts. WM_DRAWITEM is copied and answered 1 here, so the base
    // class never sees it.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_NOTIFY) {
            int32_t code = reinterpret_cast<const TNMHdr*>(message.LParam)->code;
            if (code == HDN_BEGINTRACK || code == HDN_ENDTRACK || code == HDN_ITEMCLICK) {
                log_.push_back(code == HDN_BEGINTRACK ? "begintrack" : code == HDN_ENDTRACK ? "endtrack" : "itemclick");
                if (code == HDN_BEGINTRACK && RefuseTracking) {
                    message.Result = 1;
                    return;
                }
            }
        }
        if (message.Msg == WM_DRAWITEM) {
            Drawn.push_back(*reinterpret_cast<TDrawItemStruct*>(message.LParam));
            message.Result = 1;
            return;
        }
        TListView::Dispatch(message);
    }

private:
    std::vector<std::string>& log_;
};

class ListViewTest : public UiTest {
protected:
    void SetUp() override
    {
        // Columns span x 0 to 100, 100 to 160 and 160 to 210; the rows are b.avi, a.mp4 and c.mkv,
        // with a.mp4's time left empty for the sort test.
        form = MakeForm(100, 100, 400, 300);
        list = new TLoggingListView(form.get(), log);
        list->SetParent(form.get());
        list->SetBounds(10, 10, 300, 200);
        list->SetViewStyle(vsReport);
        const std::pair<const char*, int32_t> columns[] = {{"Video File", 100}, {"Format", 60}, {"Time", 50}};
        for (const auto& [caption, width] : columns) {
            TListColumn* column = list->Columns()->Add();
            column->SetCaption(caption);
            column->SetWidth(width);
        }
        const char* rows[][3] = {{"b.avi", "AVI", "0:10"}, {"a.mp4", "MP4", ""}, {"c.mkv", "MKV", "0:05"}};
        for (const auto& row : rows) {
            TListItem* item = list->Items()->Add();
            item->SetCaption(row[0]);
            item->SubItems()->Add(row[1]);
            item->SubItems()->Add(row[2]);
        }
        form->Show();
        Pump();
    }

    // Appends changing, change and select or unselect entries, by caption, to the same log the
    // header notifications use.
    void LogEvents()
    {
        list->OnChanging = [this](TObject*, TListItem* item, TItemChange, bool&) {
            log.push_back("changing " + item->Caption());
        };
        list->OnChange = [this](TObject*, TListItem* item, TItemChange) { log.push_back("change " + item->Caption()); };
        list->OnSelectItem = [this](TObject*, TListItem* item, bool selected) {
            log.push_back(std::string(selected ? "select " : "unselect ") + item->Caption());
        };
    }

    TPoint Screen(TPoint client) { return list->ClientToScreen(client); }
    // A point 4 pixels into the cell's label and halfway down, in screen coordinates for the
    // backend.
    TPoint CellPoint(int32_t item, int32_t column)
    {
        TRect r = list->SubItemRect(list->Items()->Item(item), column, drLabel);
        return Screen({r.Left + 4, r.Top + r.Height() / 2});
    }
    TPoint DividerPoint(int32_t section)
    {
        TRect r = list->Header()->SectionRect(section);
        return list->Header()->ClientToScreen({r.Right - 1, r.Height() / 2});
    }

    std::unique_ptr<TForm> form;
    TLoggingListView* list = nullptr;
    std::vector<std::string> log;
};

TEST_F(ListViewTest, CellRectanglesFollowColumnsCheckBoxesAndHeader)
{
    int32_t header = list->HeaderHeight();
    int32_t row = list->RowHeight();
    TListItem* second = list->Items()->Item(1);
    // Row 1 spans header + row to header + 2 * row; sub-item 1 sits in column 1, x 100 to 160, and
    // the item's bounds end at 210, the columns' total, not at the client width.
    EXPECT_EQ(list->SubItemRect(second, 1, drBounds), Rect(100, header + row, 160, header + 2 * row));
    EXPECT_EQ(second->DisplayRect(drBounds), Rect(0, header + row, 210, header + 2 * row));
    EXPECT_EQ(second->DisplayRect(drLabel).Left, 2);

    list->SetCheckboxes(true);
    // A check box pushes the label 16 pixels right, from 2 to 18, without moving the header
    // sections.
    EXPECT_EQ(list->Items()->Item(1)->DisplayRect(drLabel).Left, 18);
    EXPECT_EQ(list->Header()->SectionRect(2), Rect(160, 0, 210, header));
}

TEST_F(ListViewTest, HitTestsNameThePartUnderThePoint)
{
    list->SetCheckboxes(true);
    int32_t y = list->HeaderHeight() + list->RowHeight() / 2;
    struct TCase {
        int32_t X, Y;
        THitTests Hits;
    };
    // All points use check boxes: on row 0, x 8 is the box, 40 the label, 120 a sub-item, which
    // without row select is not part of the item, and 250 lies past the 210 pixels of columns; y 2
    // is in the header, and row 10 lies below the three rows.
    const TCase cases[] = {
        {8, y, htOnItem | htOnStateIcon},
        {40, y, htOnItem | htOnLabel},
        {120, y, htNowhere},
        {250, y, htToRight},
        {40, 2, htAbove},
        {40, list->HeaderHeight() + 10 * list->RowHeight(), htNowhere},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(list->GetHitTestInfoAt(c.X, c.Y), c.Hits) << c.X << "," << c.Y;
    list->SetRowSelect(true);
    EXPECT_EQ(list->GetItemAt(120, y), list->Items()->Item(0)) << "with row select a sub-item belongs to its item";
}

TEST_F(ListViewTest, ClickingItemsMovesSelectionAndFocusWithEventsInOrder)
{
    LogEvents();
    backend.Click(CellPoint(0, 0));
    Pump();
    EXPECT_EQ(list->Selected(), list->Items()->Item(0));
    log.clear();
    backend.Click(CellPoint(2, 0));
    Pump();
    EXPECT_EQ(list->Selected(), list->Items()->Item(2));
    EXPECT_EQ(list->ItemFocused(), list->Items()->Item(2));
    // Moving from b.avi to c.mkv gives each item a changing and change pair before its select
    // event, then one more pair each after the select events.
    EXPECT_EQ(
        log,
        (std::vector<std::string>{"changing b.avi", "change b.avi", "unselect b.avi", "changing c.mkv", "change c.mkv",
                                  "select c.mkv", "changing b.avi", "change b.avi", "changing c.mkv", "change c.mkv"}));
}

TEST_F(ListViewTest, ACheckBoxToggleCanBeVetoed)
{
    list->SetCheckboxes(true);
    LogEvents();
    bool allow = false;
    // Replaces LogEvents' changing handler with one that lets allow decide and logs state changes
    // apart from others.
    list->OnChanging = [&](TObject*, TListItem*, TItemChange change, bool& allowChange) {
        log.push_back(change == ctState ? "changing state" : "changing");
        allowChange = allow;
    };
    TRect box = list->Items()->Item(1)->DisplayRect(drBounds);
    TPoint onBox = Screen({8, box.Top + box.Height() / 2});
    backend.Click(onBox);
    Pump();
    EXPECT_FALSE(list->Items()->Item(1)->Checked());
    // The vetoed toggle logs only the state request and no select event.
    EXPECT_EQ(log, (std::vector<std::string>{"changing state"}));

    allow = true;
    backend.TestClock().AdvanceMs(1000);
    backend.Click(onBox);
    Pump();
    EXPECT_TRUE(list->Items()->Item(1)->Checked());
    EXPECT_EQ(list->Selected(), nullptr) << "the box toggles without selecting";

    list->SetItemFocused(list->Items()->Item(1));
    // Space toggles the focused item's box back off.
    backend.PressKey(VK_SPACE);
    Pump();
    EXPECT_FALSE(list->Items()->Item(1)->Checked());
}

TEST_F(ListViewTest, KeysMoveTheFocusAndScrollItIntoView)
{
    // Thirty more rows make 33. Inside the update the vertical bar must not appear yet; EndUpdate
    // brings it, while 210 pixels of columns still fit the 300-pixel list, so no horizontal one.
    list->Items()->BeginUpdate();
    for (int i = 0; i < 30; ++i)
        list->Items()->Add()->SetCaption("more " + std::to_string(i));
    EXPECT_FALSE(list->CreatedStyle() & WS_VSCROLL) << "no re-measuring inside an update";
    list->Items()->EndUpdate();
    EXPECT_TRUE(list->CreatedStyle() & WS_VSCROLL);
    EXPECT_FALSE(list->CreatedStyle() & WS_HSCROLL);

    list->SetFocus();
    Pump();
    backend.PressKey(VK_DOWN);
    backend.PressKey(VK_DOWN);
    Pump();
    // With nothing focused, the first Down lands on row 0 and the second on row 1.
    EXPECT_EQ(list->Selected()->Index(), 1);
    backend.PressKey(VK_END);
    Pump();
    EXPECT_EQ(list->ItemFocused()->Index(), 32);
    // After End the last row, 32, sits at the bottom, so the top row is 33 minus the rows that
    // fit.
    EXPECT_EQ(list->Perform(LVM_GETTOPINDEX), 33 - list->VisibleRowCount());
    backend.PressKey(VK_HOME);
    Pump();
    EXPECT_EQ(list->Perform(LVM_GETTOPINDEX), 0);

    // LVM_SCROLL takes pixels here: three row heights move the top row to 3.
    list->Perform(LVM_SCROLL, 0, 3 * list->RowHeight());
    EXPECT_EQ(list->Perform(LVM_GETTOPINDEX), 3);
}

// A scroll bar that comes or goes makes the list's window anew; the
// keyboard stays with the list, with no exit and enter on the way.
TEST_F(ListViewTest, TheListKeepsTheKeyboardAsItsScrollBarComesAndGoes)
{
    list->SetFocus();
    Pump();
    std::vector<std::string> focusEvents;
    list->OnEnter = [&](TObject*) { focusEvents.push_back("enter"); };
    list->OnExit = [&](TObject*) { focusEvents.push_back("exit"); };
    // Forty rows bring the vertical bar and three take it away; Clear drops the focused item, so
    // Down focuses row 0 each time.
    for (const int32_t rows : {40, 3}) {
        list->Items()->BeginUpdate();
        list->Items()->Clear();
        for (int32_t i = 0; i < rows; ++i)
            list->Items()->Add()->SetCaption("row " + std::to_string(i));
        list->Items()->EndUpdate();
        ASSERT_EQ((list->CreatedStyle() & WS_VSCROLL) != 0, rows == 40);
        EXPECT_EQ(GetFocus(), list->Handle()) << rows;
        backend.PressKey(VK_DOWN);
        Pump();
        ASSERT_NE(list->ItemFocused(), nullptr) << rows;
        EXPECT_EQ(list->ItemFocused()->Index(), 0) << rows;
    }
    EXPECT_TRUE(focusEvents.empty());
}

TEST_F(ListViewTest, WideColumnsBringTheHorizontalBarAndScrollTheHeader)
{
    // Column 0 at 400 pushes the total to 510, past the client width, so a horizontal bar appears;
    // scrolled by 50, column 1 starts at 400 - 50 = 350 in both header and rows.
    list->Column(0)->SetWidth(400);
    EXPECT_TRUE(list->CreatedStyle() & WS_HSCROLL);
    list->Scroll(50, 0);
    EXPECT_EQ(list->ScrollLeft(), 50);
    EXPECT_EQ(list->Header()->SectionRect(1).Left, 350);
    EXPECT_EQ(list->SubItemRect(list->Items()->Item(0), 1, drBounds).Left, 350);
}

TEST_F(ListViewTest, AutoSizeColumnTakesTheRestOfTheWidth)
{
    list->Column(2)->SetAutoSize(true);
    // The other two columns take 100 + 60 = 160.
    EXPECT_EQ(list->Column(2)->Width(), list->ClientWidth() - 160);
}

TEST_F(ListViewTest, HeaderClickReportsTheColumn)
{
    std::vector<std::string> clicked;
    list->OnColumnClick = [&clicked](TObject*, TListColumn* column) { clicked.push_back(column->Caption()); };
    TRect r = list->Header()->SectionRect(1);
    TPoint p = list->Header()->ClientToScreen({r.Left + 20, 5});
    // The press is checked before release; the column click comes only with the release, and the
    // header logs one itemclick.
    backend.MouseDown(p);
    Pump();
    EXPECT_EQ(list->Header()->PressedIndex(), 1);
    backend.MouseUp(p);
    Pump();
    EXPECT_EQ(list->Header()->PressedIndex(), -1);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Format"}));
    EXPECT_EQ(log, (std::vector<std::string>{"itemclick"}));

    // With column clicks off, a later click must not reach OnColumnClick.
    list->SetColumnClick(false);
    backend.TestClock().AdvanceMs(1000);
    backend.Click(p);
    Pump();
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(ListViewTest, DraggingADividerResizesTheColumnUnlessRefused)
{
    // Dragging 30 pixels right widens column 0 from 100 to 130 while still tracking, and column
    // 1's cells follow once released.
    TPoint divider = DividerPoint(0);
    backend.MouseDown(divider);
    backend.MouseMove({divider.X + 30, divider.Y});
    Pump();
    EXPECT_EQ(list->Header()->TrackingIndex(), 0);
    EXPECT_EQ(list->Column(0)->Width(), 130) << "columns follow the drag";
    backend.MouseUp({divider.X + 30, divider.Y});
    Pump();
    EXPECT_EQ(list->Header()->TrackingIndex(), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"begintrack", "endtrack"}));
    EXPECT_EQ(list->SubItemRect(list->Items()->Item(0), 1, drBounds).Left, 130);

    // The divider has moved to 130, so its point is taken again; the refused begin-track keeps the
    // width at 130 despite the 50-pixel drag left.
    list->RefuseTracking = true;
    divider = DividerPoint(0);
    backend.TestClock().AdvanceMs(1000);
    backend.MouseDown(divider);
    backend.MouseMove({divider.X - 50, divider.Y});
    backend.MouseUp({divider.X - 50, divider.Y});
    Pump();
    EXPECT_EQ(list->Column(0)->Width(), 130);
}

TEST_F(ListViewTest, HeaderHotTrackingAndOwnerDrawnSections)
{
    TRect r = list->Header()->SectionRect(2);
    backend.MouseMove(list->Header()->ClientToScreen({r.Left + 20, 5}));
    Pump();
    EXPECT_EQ(list->Header()->HotIndex(), 2);

    THDItem format;
    format.mask = HDI_FORMAT;
    format.fmt = HDF_OWNERDRAW | HDF_RIGHT;
    // Making section 2 owner-drawn sends one WM_DRAWITEM to the list, covering exactly the
    // section's rectangle and marked hot, since the mouse is still over that section.
    list->Header()->Perform(HDM_SETITEM, 2, reinterpret_cast<LPARAM>(&format));
    Pump();
    ASSERT_EQ(list->Drawn.size(), 1u);
    EXPECT_EQ(list->Drawn[0].CtlType, ODT_HEADER);
    EXPECT_EQ(list->Drawn[0].itemID, 2);
    EXPECT_EQ(list->Drawn[0].rcItem, r);
    EXPECT_TRUE(list->Drawn[0].itemState & ODS_HOTLIGHT);

    TLVColumn column;
    column.mask = LVCF_TEXT | LVCF_FMT;
    list->Column(2)->SetAlignment(taRightJustify);
    // Right alignment set on the column must read back through LVM_GETCOLUMN as LVCFMT_RIGHT,
    // along with the caption.
    list->Perform(LVM_GETCOLUMN, 2, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(column.text, "Time");
    EXPECT_EQ(column.fmt, LVCFMT_RIGHT);
}

TEST_F(ListViewTest, CustomSortAndAlphaSort)
{
    // Item data travels with its row: b.avi holds 42 and must still hold it after moving to index
    // 1.
    list->Items()->Item(0)->SetData(reinterpret_cast<void*>(uintptr_t{42}));
    // Empty texts last, by the third column.
    list->CustomSort(
        [](TListItem* a, TListItem* b, intptr_t column) {
            // The sort parameter 2 is a column index and sub-item 0 is column 1, so column - 1
            // picks the Time texts.
            std::string x = a->SubItems()->Strings(static_cast<int32_t>(column) - 1);
            std::string y = b->SubItems()->Strings(static_cast<int32_t>(column) - 1);
            // When exactly one text is empty it sorts after, so a.mp4 goes last; otherwise "0:05"
            // before "0:10" puts c.mkv ahead of b.avi.
            if (x.empty() != y.empty())
                return x.empty() ? 1 : -1;
            return x.compare(y);
        },
        2);
    EXPECT_EQ(list->Items()->Item(0)->Caption(), "c.mkv");
    EXPECT_EQ(list->Items()->Item(1)->Caption(), "b.avi");
    EXPECT_EQ(list->Items()->Item(1)->Data(), reinterpret_cast<void*>(uintptr_t{42}));
    EXPECT_EQ(list->Items()->Item(2)->Caption(), "a.mp4");

    list->AlphaSort();
    EXPECT_EQ(list->Items()->Item(0)->Caption(), "a.mp4");
}

TEST_F(ListViewTest, CustomDrawPrePaintColoursTheItem)
{
    list->OnCustomDrawItem = [](TCustomListView* sender, TListItem* item, TCustomDrawState, bool& defaultDraw) {
        sender->Canvas()->Brush()->SetColor(clYellow);
        // Row 2 skips the default drawing, so the yellow brush shows only on the other rows.
        defaultDraw = item->Index() != 2;
    };
    list->Invalidate();
    Pump();
    auto pixelOfRow = [this](int32_t index) {
        TRect r = list->Items()->Item(index)->DisplayRect(drBounds);
        // A point 5 pixels in from the row's right end and near its top, away from the text,
        // turned from list to form coordinates.
        TPoint p = form->ScreenToClient(Screen({r.Right - 5, r.Top + 2}));
        return StorePixel(*form, p.X, p.Y);
    };
    EXPECT_EQ(pixelOfRow(0), ColorToRGB(clYellow));
    EXPECT_EQ(pixelOfRow(2), ColorToRGB(clWindow)) << "an item not drawn the default way keeps the background";
}

TEST_F(ListViewTest, CaptionsAreEditedInPlaceAndOnEditedHasTheLastWord)
{
    std::vector<std::string> edited;
    list->OnEdited = [&](TObject*, TListItem* item, std::string& text) {
        edited.push_back(item->Caption() + ">" + text);
        if (text == "veto")
            text = item->Caption();
    };
    TListItem* item = list->Items()->Item(1);
    // The first click selects row 1; the second, after the wait, finds the row already selected
    // and starts editing.
    backend.Click(CellPoint(1, 0));
    Pump();
    Wait(1000); // not a double click
    backend.Click(CellPoint(1, 0));
    Pump();
    ASSERT_TRUE(list->IsEditing()) << "a click on the selected item edits it";
    EXPECT_EQ(list->EditControl()->Text(), "a.mp4");
    EXPECT_EQ(list->EditControl()->BoundsRect().Left, item->DisplayRect(drLabel).Left);
    Type("d.mov"); // replaces the selected caption
    Press(VK_RETURN);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(item->Caption(), "d.mov");
    // Enter commits, returns the keyboard to the list and is not passed on to the form, which
    // stays visible.
    EXPECT_TRUE(list->Focused());
    EXPECT_TRUE(form->Visible()) << "Enter went to the edit, not to the form";

    Press(VK_F1 + 1); // F2
    ASSERT_TRUE(list->IsEditing());
    Type("dropped");
    Press(VK_ESCAPE);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(item->Caption(), "d.mov");

    Press(VK_F1 + 1); // F2
    Type("veto");
    // OnEdited sees the old caption and the new text and may rewrite the text, so "veto" is put
    // back to d.mov; the Escape edit never reached OnEdited.
    Press(VK_RETURN);
    EXPECT_EQ(item->Caption(), "d.mov");
    EXPECT_EQ(edited, (std::vector<std::string>{"a.mp4>d.mov", "d.mov>veto"}));

    // OnEditing refusing stops F2, and ReadOnly makes EditCaption report false.
    list->OnEditing = [](TObject*, TListItem*, bool& allow) { allow = false; };
    Press(VK_F1 + 1); // F2
    EXPECT_FALSE(list->IsEditing());
    list->OnEditing = nullptr;
    list->SetReadOnly(true);
    EXPECT_FALSE(item->EditCaption());
    list->SetReadOnly(false);

    // Leaving the edit keeps the text.
    auto* other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 220, 100, 21);
    ASSERT_TRUE(item->EditCaption());
    Type("e.webm");
    // Moving focus to another control ends the edit and keeps the typed text, as Enter does.
    Focus(*other);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(item->Caption(), "e.webm");
}

} // namespace
