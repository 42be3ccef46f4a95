/*
 * Tests a combo box through the headless backend. A subclass records the combo's command
 * notifications, item deletions and user events into one log in arrival order, and can drop chosen
 * characters on their way to the edit. The fixture creates a shown form with a 145-pixel-wide
 * combo holding five items. UseListStyle switches the combo to a drop-down list, focuses it and
 * clears the log. Tests drive the keyboard and mouse, then compare the log, the selection, the
 * text and the geometry of the drop-down list window.
 */
#include "UiTestSupport.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/ComboListWindow.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Logs the notifications and events a combo box goes through.
class TLoggingCombo : public TComboBox {
public:
    TLoggingCombo(TComponent* owner, std::vector<std::string>& log) : TComboBox(owner), log_(log)
    {
        // All four handlers write to the same log as Dispatch, so event names interleave with
        // notification names in call order.
        OnChange = [this](TObject*) { log_.push_back("OnChange"); };
        OnClick = [this](TObject*) { log_.push_back("OnClick"); };
        OnDropDown = [this](TObject*) { log_.push_back("OnDropDown"); };
        OnCloseUp = [this](TObject*) { log_.push_back("OnCloseUp"); };
    }
    // Characters listed here are dropped in ComboWndProc before the combo's own handling sees
    // them.
    std::vector<char32_t> SwallowedChars;
    // Gets one entry per WM_CHAR that reaches ComboWndProc, whether the character is then dropped
    // or passed on.
    std::vector<std::string> EditMessages;

protected:
    void Dispatch(TMessage& message) override
    {
        // The notification code in the high word of WParam indexes names; focus changes and edit
        // updates are left out of the log.
        if (message.Msg == CN_COMMAND) {
            static const char* names[] = {"",           "selchange", "dblclk",  "setfocus", "killfocus",   "editchange",
                                          "editupdate", "dropdown",  "closeup", "selendok", "selendcancel"};
            uint16_t code = HiWord(message.WParam);
            if (code != CBN_SETFOCUS && code != CBN_KILLFOCUS && code != CBN_EDITUPDATE)
                log_.push_back(names[code]);
        }
        // LParam points at a TDeleteItemStruct, and its itemData is logged as a number, so item
        // data 7 appears as delete:7.
        if (message.Msg == WM_DELETEITEM)
            log_.push_back("delete:" + std::to_string(reinterpret_cast<TDeleteItemStruct*>(message.LParam)->itemData));
        // Passed on after logging in every case, so the combo still handles each message itself.
        TComboBox::Dispatch(message);
    }
    void ComboWndProc(TMessage& message, HWND comboWnd, const TWndMethod& comboProc) override
    {
        // Returning without calling the base drops the character, so it produces no text change
        // and no notification.
        if (message.Msg == WM_CHAR) {
            EditMessages.push_back("char");
            for (char32_t c : SwallowedChars)
                if (message.WParam == c)
                    return;
        }
        TComboBox::ComboWndProc(message, comboWnd, comboProc);
    }

private:
    std::vector<std::string>& log_;
};

class ComboBoxTest : public UiTest {
protected:
    void SetUp() override
    {
        form = MakeForm(100, 100, 300, 300);
        combo = new TLoggingCombo(form.get(), log);
        combo->SetParent(form.get());
        // The combo sits at client point (10,10) of a form at (100,100), and is 145 by 21; the
        // list position and width checks are worked from these numbers.
        combo->SetBounds(10, 10, 145, 21);
        for (const char* text : {"AAC", "AC3", "AVI", "MP3", "OGG"})
            combo->Items()->Add(text);
        form->Show();
        Pump();
    }

    void UseListStyle()
    {
        // The log is cleared after the style change and focusing, so their notifications stay out
        // of each test's expectations.
        combo->SetStyle(csDropDownList);
        combo->SetFocus();
        Pump();
        log.clear();
    }

    // Five pixels into the button rectangle and 8 down, converted to screen coordinates, so the
    // press lands on the drop-down button.
    TPoint ButtonPoint() { return combo->ClientToScreen({combo->ButtonRect().Left + 5, 8}); }

    // Screen point inside the list's row `row`.
    TPoint ListRow(int32_t row)
    {
        TComboListWindow* list = combo->ListWindow();
        // Rows are counted from the first visible one, so after scrolling ListRow(0) is the item
        // at TopIndex.
        TRect r = list->ItemRect(list->TopIndex() + row);
        return list->ClientToScreen({r.Left + 5, r.Top + r.Height() / 2});
    }

    std::unique_ptr<TForm> form;
    TLoggingCombo* combo = nullptr;
    std::vector<std::string> log;
};

TEST_F(ComboBoxTest, ListStyleStepsWithArrowsAndJumpsByLetter)
{
    UseListStyle();
    Press(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Text(), "AAC");
    // From no selection, Down selects item 0. In list style the order is the selchange
    // notification, then OnClick, then OnChange.
    EXPECT_EQ(log, (std::vector<std::string>{"selchange", "OnClick", "OnChange"}));

    Press(VK_END);
    EXPECT_EQ(combo->Text(), "OGG");
    Press(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), 4) << "no step past the last item";

    // A letter jumps to the first item starting with it, and the same letter again moves to the
    // next such item: AAC, then AC3.
    backend.TypeText("a");
    Pump();
    EXPECT_EQ(combo->Text(), "AAC");
    backend.TypeText("a");
    Pump();
    EXPECT_EQ(combo->Text(), "AC3") << "the same letter again finds the next match";
}

TEST_F(ComboBoxTest, OnSelectReplacesOnChangeForAListChoice)
{
    UseListStyle();
    // With OnSelect set, the same Down gives OnSelect in place of OnChange.
    combo->OnSelect = [this](TObject*) { log.push_back("OnSelect"); };
    Press(VK_DOWN);
    EXPECT_EQ(log, (std::vector<std::string>{"selchange", "OnClick", "OnSelect"}));
}

TEST_F(ComboBoxTest, ClickingTheFaceDropsTheListAndClickingAnItemChoosesIt)
{
    UseListStyle();
    combo->SetItemIndex(1);
    backend.Click(ButtonPoint());
    Pump();
    ASSERT_TRUE(combo->DroppedDown());
    TComboListWindow* list = combo->ListWindow();
    // Left 110 is the form's 100 plus the combo's 10, and top 131 is 100 + 10 + 21, the combo's
    // bottom. The five items take five rows plus 2 pixels, and the hot row starts on the current
    // item 1.
    EXPECT_EQ(list->Left(), 110);
    EXPECT_EQ(list->Top(), 131);
    EXPECT_EQ(list->Height(), 5 * combo->ItemHeight() + 2);
    EXPECT_EQ(list->HotIndex(), 1);

    backend.MouseMove(ListRow(3));
    Pump();
    EXPECT_EQ(list->HotIndex(), 3) << "the highlight follows the mouse";
    backend.Click(ListRow(3));
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->Text(), "MP3");
    // Choosing a row closes the list first (selendok, closeup, OnCloseUp) and only then reports
    // the new selection.
    EXPECT_EQ(log,
              (std::vector<std::string>{"dropdown", "OnDropDown", "selendok", "closeup", "OnCloseUp", "selchange",
                                        "OnClick", "OnChange"}));
}

TEST_F(ComboBoxTest, PressDragAndReleaseOnAnItemChoosesIt)
{
    UseListStyle();
    // The press opens the list; releasing over row 2, with no separate click, chooses that row.
    backend.MouseDown(ButtonPoint());
    Pump();
    backend.MouseMove(ListRow(2));
    backend.MouseUp(ListRow(2));
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 2);
}

TEST_F(ComboBoxTest, AClickOutsideClosesTheListWithoutChoosingAndIsNotPassedOn)
{
    std::vector<std::string> otherLog;
    auto* other = new TRecordingControl(form.get(), &otherLog);
    other->SetParent(form.get());
    other->SetBounds(200, 200, 50, 50);
    // Records mouse-downs on the other control, to show that the click outside the list was
    // consumed.
    other->OnMouseDown = [&otherLog](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
        otherLog.push_back("down");
    };
    UseListStyle();
    combo->SetItemIndex(0);
    backend.Click(ButtonPoint());
    Pump();
    log.clear();
    // Screen (320,320) falls on the other control, which spans 300 to 350 both ways. The click
    // must only close the list, and the control must never see it.
    backend.Click({320, 320});
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"selendcancel", "closeup", "OnCloseUp"}));
    EXPECT_TRUE(std::find(otherLog.begin(), otherLog.end(), "down") == otherLog.end());

    // Two clicks on the button: the first opens the list and the second closes it.
    backend.Click(ButtonPoint());
    backend.Click(ButtonPoint());
    Pump();
    EXPECT_FALSE(combo->DroppedDown()) << "a second click on the button closes the list";
}

TEST_F(ComboBoxTest, KeyboardOpensStepsAndClosesTheList)
{
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 200, 75, 25);
    // A default button would take Enter if the combo passed the key on; clicks shows whether it
    // did.
    button->SetDefault(true);
    int32_t clicks = 0;
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    UseListStyle();

    Press(VK_F4);
    ASSERT_TRUE(combo->DroppedDown());
    // Two Downs from no selection reach item 1, and the hot row follows the selection while the
    // list is open.
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->ListWindow()->HotIndex(), 1);
    Press(VK_RETURN);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(clicks, 0) << "Enter closes the list before it reaches the default button";

    // Alt+Down also opens the list; Escape then cancels it with the same closing order as a click
    // outside.
    Press(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(combo->DroppedDown());
    log.clear();
    Press(VK_ESCAPE);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(log, (std::vector<std::string>{"selendcancel", "closeup", "OnCloseUp"}));
}

TEST_F(ComboBoxTest, LongListsScrollAndKeepTheirTopIndex)
{
    // This makes twenty items in all, so the list shows eight rows and a scroll bar that narrows
    // its client area by ScrollBarSize.
    for (int i = 0; i < 15; ++i)
        combo->Items()->Add("Item " + std::to_string(i));
    UseListStyle();
    backend.Click(ButtonPoint());
    Pump();
    TComboListWindow* list = combo->ListWindow();
    EXPECT_EQ(list->Height(), 8 * combo->ItemHeight() + 2);
    EXPECT_EQ(list->ClientWidth(), combo->Width() - 2 - ScrollBarSize);

    // Five pixels right of the client area lands in the scroll bar, and five up from the bottom
    // lands on its down arrow; one click scrolls one row.
    TPoint downArrow = list->ClientToScreen({list->ClientWidth() + 5, list->ClientHeight() - 5});
    backend.Click(downArrow);
    Pump();
    EXPECT_TRUE(combo->DroppedDown()) << "the scroll bar keeps the list open";
    EXPECT_EQ(combo->Perform(CB_GETTOPINDEX), 1);

    combo->Perform(CB_SETTOPINDEX, 100);
    // The top index is held to the item count minus the visible rows, 20 - 8 = 12, so row 0 then
    // holds item 12.
    EXPECT_EQ(combo->Perform(CB_GETTOPINDEX), 20 - 8);
    backend.Click(ListRow(0));
    Pump();
    EXPECT_EQ(combo->ItemIndex(), 12);
}

TEST_F(ComboBoxTest, DroppedWidthWidensTheList)
{
    // A dropped width larger than the combo widens the list. A smaller one is expected to read
    // back as the combo's own 145.
    combo->Perform(CB_SETDROPPEDWIDTH, 260);
    combo->SetDroppedDown(true);
    Pump();
    EXPECT_EQ(combo->ListWindow()->Width(), 260);
    combo->Perform(CB_SETDROPPEDWIDTH, 50);
    EXPECT_EQ(combo->Perform(CB_GETDROPPEDWIDTH), 145) << "never narrower than the combo";
}

TEST_F(ComboBoxTest, FindStringIsACaseInsensitivePrefixSearchThatWraps)
{
    struct TCase {
        int32_t After;
        const char* Prefix;
        LRESULT Found;
    };
    // After is the index to search after, with -1 meaning from the start, and a search past the
    // end wraps: after 3, aa finds 0. Matching ignores case and compares prefixes: mp3 finds MP3
    // at 3, and A after 0 finds AC3.
    const TCase cases[] = {{-1, "a", 0}, {-1, "av", 2}, {0, "A", 1}, {3, "aa", 0}, {-1, "x", CB_ERR}, {-1, "mp3", 3}};
    for (const TCase& c : cases)
        EXPECT_EQ(combo->Perform(CB_FINDSTRING, static_cast<WPARAM>(c.After), reinterpret_cast<LPARAM>(c.Prefix)),
                  c.Found)
            << c.Prefix << " after " << c.After;
    // Exact search needs the whole text, so ac matches nothing although it is a prefix of AC3.
    EXPECT_EQ(combo->Perform(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ac")), CB_ERR);
}

TEST_F(ComboBoxTest, EditStyleTypesIntoItsEditAndPassesCharsThroughComboWndProc)
{
    combo->SetFocus();
    Pump();
    ASSERT_NE(combo->EditControl(), nullptr);
    EXPECT_TRUE(combo->EditControl()->Focused());
    log.clear();
    // The # is dropped before the edit sees it, so typing a#b leaves ab. All three characters are
    // counted in EditMessages, but only two edit changes are logged.
    combo->SwallowedChars = {U'#'};
    backend.TypeText("a#b");
    Pump();
    EXPECT_EQ(combo->Text(), "ab");
    EXPECT_EQ(combo->EditMessages.size(), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"editchange", "OnChange", "editchange", "OnChange"}));

    // Down selects item 0 and puts its whole text in the edit, selected, so later typing replaces
    // it.
    Press(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Text(), "AAC");
    EXPECT_EQ(combo->EditControl()->Text(), "AAC");
    EXPECT_EQ(combo->SelLength(), 3);

    // ecUpperCase makes the typed m replace the selected AAC as M.
    combo->SetCharCase(ecUpperCase);
    backend.TypeText("m");
    Pump();
    EXPECT_EQ(combo->Text(), "M") << "typing replaces the selected text, in the combo's case";
}

TEST_F(ComboBoxTest, SortedItemsInsertInOrderAndTheSelectionFollows)
{
    combo->Items()->Clear();
    // pear and Apple are stored as Apple, pear, so index 1 is pear. Inserting banana before pear
    // moves both pear and the selection to index 2.
    combo->SetSorted(true);
    combo->Items()->Add("pear");
    combo->Items()->Add("Apple");
    combo->SetItemIndex(1);
    combo->Items()->Add("banana");
    EXPECT_EQ(combo->Items()->CommaText(), "Apple,banana,pear");
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "pear");
}

TEST_F(ComboBoxTest, DeletingItemsWithDataAnnouncesEach)
{
    // Items 1 and 3 get data 7 and 9. Deleting item 1 announces 7, deleting item 0 (AAC, no data)
    // announces nothing, and Clear announces the remaining 9.
    combo->SetItemData(1, reinterpret_cast<TObject*>(uintptr_t{7}));
    combo->SetItemData(3, reinterpret_cast<TObject*>(uintptr_t{9}));
    log.clear();
    combo->Items()->Delete(1);
    combo->Items()->Delete(0);
    EXPECT_EQ(log, (std::vector<std::string>{"delete:7"}));
    combo->Items()->Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"delete:7", "delete:9"}));
}

TEST_F(ComboBoxTest, OwnerDrawFixedDrawsTheFaceThroughDrawItem)
{
    std::vector<std::string> drawn;
    combo->SetStyle(csOwnerDrawFixed);
    // With item height 20 the combo is expected to be 28 high and its face drawn in a 22-pixel
    // rect, while list rows keep 20.
    combo->SetItemHeight(20);
    combo->OnDrawItem = [&drawn](TWinControl*, int32_t index, const TRect& rect, TOwnerDrawState state) {
        drawn.push_back(std::to_string(index) + ((state & odComboBoxEdit) ? " face" : " list") + " h" +
                        std::to_string(rect.Height()));
    };
    EXPECT_EQ(combo->Height(), 28);
    combo->SetItemIndex(2);
    Pump();
    EXPECT_EQ(drawn, (std::vector<std::string>{"2 face h22"}));
    drawn.clear();
    combo->SetDroppedDown(true);
    Pump();
    std::vector<std::string> listRows;
    // Keeps only list rows, since opening the list may also redraw the face.
    std::copy_if(drawn.begin(), drawn.end(), std::back_inserter(listRows),
                 [](const std::string& s) { return s.find("list") != std::string::npos; });
    EXPECT_EQ(listRows,
              (std::vector<std::string>{"0 list h20", "1 list h20", "2 list h20", "3 list h20", "4 list h20"}));
}

TEST_F(ComboBoxTest, FocusedListFacePaintsTheSelectionInHighlight)
{
    UseListStyle();
    combo->SetItemIndex(0);
    Pump();
    // In the focused face, the selected text's background is the highlight colour, while the
    // combo's top-left corner shows the frame's shadow.
    EXPECT_EQ(StorePixel(*form, combo->Left() + 5, combo->Top() + 10), ColorToRGB(clHighlight));
    EXPECT_EQ(StorePixel(*form, combo->Left(), combo->Top()), ColorToRGB(clBtnShadow));
}

// The list's rows stand as tall as the faces that draw the items need: an
// ideograph that a Latin font lacks comes from a fallback face with more room
// above and below the baseline, and every row, the last one too, holds its
// glyphs.
TEST_F(ComboBoxTest, ListRowsFitTheFacesThatDrawTheItems)
{
    combo->Font()->SetName("Arial");
    combo->Font()->SetHeight(-16);
    // A 1x1 bitmap is enough for a canvas that only measures text in the combo's font.
    TBitmap scratch(1, 1, pf32bit);
    TCanvas measure(&scratch);
    measure.Font()->Assign(combo->Font());
    EXPECT_EQ(combo->ListItemHeight(), measure.TextHeight("Wg"));
    combo->Items()->Add("自动");
    const TTextCell cell = measure.TextCell("自动");
    // Row height follows the tallest cell among the faces that draw the items. Adding the
    // ideograph raises it from the height of Wg to the fallback face's cell height.
    ASSERT_GT(cell.Height(), measure.TextHeight("Wg")) << "the fallback face needs no more room at this size";
    EXPECT_EQ(combo->ListItemHeight(), cell.Height());

    combo->SetColor(clWhite);
    combo->Font()->SetColor(clBlack);
    combo->SetDroppedDown(true);
    Pump();
    TComboListWindow& list = *combo->ListWindow();
    // Six items, five from SetUp plus the ideograph, at the new row height, plus 2 pixels.
    ASSERT_EQ(list.Height(), 6 * cell.Height() + 2);
    const TRect last = list.ItemRect(5);
    EXPECT_EQ(last.Height(), cell.Height());
    // Ink only inside the last row, its frame aside.
    std::unique_ptr<TBitmap> screen = backend.ScreenImage(clWhite);
    const TPoint origin = list.ClientToScreen(TPoint{0, 0});
    int32_t inkTop = INT32_MAX;
    int32_t inkBottom = INT32_MIN;
    // Scans from the last row's top to the client bottom, leaving out the first and last columns.
    // It records the highest and lowest rows with non-white pixels, and all ink must lie inside
    // the last row.
    for (int32_t y = last.Top; y < list.ClientHeight(); ++y)
        for (int32_t x = 1; x < last.Width() - 1; ++x)
            if (screen->Canvas()->Pixels(origin.X + x, origin.Y + y) != clWhite) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
    ASSERT_NE(inkTop, INT32_MAX) << "the last row shows nothing";
    EXPECT_GE(inkTop, last.Top);
    EXPECT_LT(inkBottom, last.Bottom);
}

} // namespace
