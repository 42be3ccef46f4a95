/*
 * Tests the single-line edit on a headless window system. Each test gets a shown form holding one
 * focused TAlignedEdit and drives it with the UiTest fixture's Type, Press, Pump and backend mouse
 * and clock calls. The checks cover text, selection, caret, clipboard, beeps and painted pixels.
 * OnChange appends "change:" plus the current text to `log`, so a test can compare the exact
 * sequence of changes. CharPoint turns a character index into a screen point for the mouse tests.
 */
#include "UiTestSupport.h"

#include "platform/ui/Caret.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Edit.h"

namespace {

// An edit whose text can be right-aligned through its window style, as the
// framed edits do it.
class TAlignedEdit : public TEdit {
public:
    using TEdit::TEdit;
    // Read only when the window is created, so a change takes effect only after RecreateWnd.
    bool RightAligned = false;

protected:
    // The base parameters are filled first, so ES_RIGHT is added to its style bits rather than
    // replacing them.
    void CreateParams(TCreateParams& params) override
    {
        TEdit::CreateParams(params);
        if (RightAligned)
            params.Style |= ES_RIGHT;
    }
};

class EditTest : public UiTest {
protected:
    // The edit is focused and messages are pumped before each test, so typed keys reach it without
    // a click.
    void SetUp() override
    {
        form = MakeForm(100, 100, 300, 100);
        edit = new TAlignedEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 150, 21);
        // The handler reads Text() at the moment it fires, so each log entry is the text right
        // after that change.
        edit->OnChange = [this](TObject*) { log.push_back("change:" + edit->Text()); };
        form->Show();
        edit->SetFocus();
        Pump();
    }

    // Screen point of the boundary before character `index`.
    TPoint CharPoint(int32_t index)
    {
        // EM_POSFROMCHAR packs client coordinates into its result. The extra 3 pixels move the
        // point down from the top of the character cell, so a click lands on the row rather than
        // on its edge.
        TPoint p = LParamToPoint(edit->Perform(EM_POSFROMCHAR, static_cast<WPARAM>(index)));
        return edit->ClientToScreen({p.X, p.Y + 3});
    }

    std::unique_ptr<TForm> form;
    TAlignedEdit* edit = nullptr;
    std::vector<std::string> log;
};

// "hé€" is three code points but six UTF-8 bytes, so a caret index of 3 shows that positions count
// code points. From index 3, two Lefts put the caret at 1, so "x" goes in after "h" and the caret
// ends at 2.
TEST_F(EditTest, TypingInsertsAtTheCaretCountingCodePointsAndFiresOnChangePerCharacter)
{
    Type("hé€");
    EXPECT_EQ(edit->Text(), "hé€");
    EXPECT_EQ(edit->CaretIndex(), 3);
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"change:h", "change:hé", "change:hé€"}));
    EXPECT_TRUE(edit->Modified());

    Press(VK_LEFT);
    Press(VK_LEFT);
    Type("x");
    EXPECT_EQ(edit->Text(), "hxé€");
    EXPECT_EQ(edit->CaretIndex(), 2);
}

// The second SetText with the same text must not add a log entry, so the log holds exactly one
// change.
TEST_F(EditTest, SettingTheTextResetsCaretUndoAndModifiedAndFiresOnceOnlyOnAChange)
{
    Type("ab");
    log.clear();
    edit->SetText("hello");
    edit->SetText("hello");
    EXPECT_EQ(log, (std::vector<std::string>{"change:hello"}));
    EXPECT_EQ(edit->CaretIndex(), 0);
    EXPECT_FALSE(edit->Modified());
    EXPECT_FALSE(edit->CanUndo());
}

// One key case: the caret before the key, the key pressed with the listed modifiers held, and the
// selection and text expected afterwards.
struct TKeyCase {
    const char* Name;
    int32_t StartCaret;
    uint16_t Key;
    std::vector<uint16_t> Modifiers;
    int32_t SelStart;
    int32_t SelLength;
    std::string Text;
};

TEST_F(EditTest, NavigationAndDeletionKeys)
{
    // In "one two three", "two" starts at 4 and "three" at 8. Ctrl+Left from 9 lands on 8,
    // Ctrl+Right from 1 lands on 4, and Shift+End from 4 selects 9 characters up to 13. Delete at
    // 3 removes the space, while Backspace at 3 removes the 'e'.
    const std::vector<TKeyCase> cases = {
        {"home", 5, VK_HOME, {}, 0, 0, "one two three"},
        {"shift end", 4, VK_END, {VK_SHIFT}, 4, 9, "one two three"},
        {"shift left", 4, VK_LEFT, {VK_SHIFT}, 3, 1, "one two three"},
        {"ctrl left", 9, VK_LEFT, {VK_CONTROL}, 8, 0, "one two three"},
        {"ctrl right", 1, VK_RIGHT, {VK_CONTROL}, 4, 0, "one two three"},
        {"ctrl shift right", 0, VK_RIGHT, {VK_CONTROL, VK_SHIFT}, 0, 4, "one two three"},
        {"delete", 3, VK_DELETE, {}, 3, 0, "onetwo three"},
        {"backspace", 3, VK_BACK, {}, 2, 0, "on two three"},
        {"delete at end", 13, VK_DELETE, {}, 13, 0, "one two three"},
        {"backspace at start", 0, VK_BACK, {}, 0, 0, "one two three"},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Text and caret are reset for every case, so no case depends on the one before it.
        edit->SetText("one two three");
        edit->SetSelStart(c.StartCaret);
        Press(c.Key, c.Modifiers);
        EXPECT_EQ(edit->Text(), c.Text);
        EXPECT_EQ(edit->SelStart(), c.SelStart);
        EXPECT_EQ(edit->SelLength(), c.SelLength);
    }
}

// The selection covers 1 to 4. Right without Shift lands on its end, 4, rather than moving one
// past it to 5.
TEST_F(EditTest, ArrowWithoutShiftCollapsesTheSelectionToItsEdge)
{
    edit->SetText("abcdef");
    edit->SetSelStart(1);
    edit->SetSelLength(3);
    Press(VK_RIGHT);
    EXPECT_EQ(edit->SelStart(), 4);
    EXPECT_EQ(edit->SelLength(), 0);
}

// Cut leaves " world", and End then Ctrl+V appends "hello". The first Ctrl+Z takes the paste out,
// and the second puts it back. Shift+Insert pastes too, and only up to the line break.
TEST_F(EditTest, ClipboardShortcutsAndUndoRedo)
{
    edit->SetText("hello world");
    edit->SetSelStart(0);
    edit->SetSelLength(5);
    Press('C', {VK_CONTROL});
    EXPECT_EQ(Clipboard()->AsText(), "hello");

    Press('X', {VK_CONTROL});
    EXPECT_EQ(edit->Text(), " world");
    Press(VK_END);
    Press('V', {VK_CONTROL});
    EXPECT_EQ(edit->Text(), " worldhello");

    Press('Z', {VK_CONTROL});
    EXPECT_EQ(edit->Text(), " world");
    Press('Z', {VK_CONTROL});
    EXPECT_EQ(edit->Text(), " worldhello") << "undoing the undo redoes";

    Clipboard()->SetAsText("first\nsecond");
    edit->SelectAll();
    Press(VK_INSERT, {VK_SHIFT});
    EXPECT_EQ(edit->Text(), "first") << "a paste stops at the line break";
}

// "abc" replaces the selected "x". One Ctrl+Z brings back both "x" and its selection.
TEST_F(EditTest, ConsecutiveTypingIsUndoneAsOneStep)
{
    edit->SetText("x");
    edit->SelectAll();
    Type("abc");
    Press('Z', {VK_CONTROL});
    EXPECT_EQ(edit->Text(), "x");
    EXPECT_EQ(edit->SelLength(), 1);
}

// The limit counts code points, so "abc€" fills all four and only the 'x' is refused, with a
// single beep. The paste replaces the two selected characters "bc", which leaves room for just
// "12" of "123456".
TEST_F(EditTest, MaxLengthRefusesTypingWithABeepAndCutsPastes)
{
    edit->SetMaxLength(4);
    Type("abc€x");
    EXPECT_EQ(edit->Text(), "abc€");
    EXPECT_EQ(backend.Beeps().size(), 1u);

    Clipboard()->SetAsText("123456");
    edit->SetSelStart(1);
    edit->SetSelLength(2);
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->Text(), "a12€");
}

// Typing, Delete and Ctrl+X each beep, which makes three beeps. Ctrl+C adds no beep and still
// copies.
TEST_F(EditTest, ReadOnlyRefusesChangesButCopies)
{
    edit->SetText("fixed");
    edit->SetReadOnly(true);
    edit->SelectAll();
    Type("z");
    Press(VK_DELETE);
    Press('X', {VK_CONTROL});
    Press('C', {VK_CONTROL});
    EXPECT_EQ(edit->Text(), "fixed");
    EXPECT_EQ(backend.Beeps().size(), 3u);
    EXPECT_EQ(Clipboard()->AsText(), "fixed");
}

// Copying with a password character set leaves the clipboard's earlier text in place.
TEST_F(EditTest, PasswordCharHidesTheTextFromTheClipboard)
{
    Clipboard()->SetAsText("before");
    edit->SetPasswordChar(U'*');
    edit->SetText("secret");
    edit->SelectAll();
    edit->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "before");
}

// Setting the case converts the existing text, é included, and the characters typed afterwards.
TEST_F(EditTest, CharCaseConvertsTypedAndExistingText)
{
    edit->SetText("Mixed é");
    edit->SetCharCase(ecUpperCase);
    EXPECT_EQ(edit->Text(), "MIXED É");
    edit->SetSelStart(7);
    Type("ab");
    EXPECT_EQ(edit->Text(), "MIXED ÉAB");
}

// The drag from 6 to 9 sets the anchor at 6. A Shift-click at 1 then selects 1 to 6, which is 5
// characters.
TEST_F(EditTest, MouseClickDragShiftClickAndDoubleClickSelect)
{
    edit->SetText("alpha beta gamma");
    backend.Click(CharPoint(2));
    Pump();
    EXPECT_EQ(edit->CaretIndex(), 2);
    EXPECT_EQ(edit->SelLength(), 0);

    backend.MouseDown(CharPoint(6));
    backend.MouseMove(CharPoint(9));
    backend.MouseUp(CharPoint(9));
    Pump();
    EXPECT_EQ(edit->SelStart(), 6);
    EXPECT_EQ(edit->SelLength(), 3);

    backend.KeyDown(VK_SHIFT);
    backend.Click(CharPoint(1));
    backend.KeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(edit->SelStart(), 1);
    EXPECT_EQ(edit->SelLength(), 5) << "shift-click extends from the anchor";

    // Advancing the clock a second keeps the next two clicks from joining the earlier ones.
    // Together they make one double click, which selects the word under the point.
    backend.TestClock().AdvanceMs(1000);
    TPoint inBeta = CharPoint(8);
    backend.Click(inBeta);
    backend.Click(inBeta);
    Pump();
    EXPECT_EQ(edit->SelText(), "beta");
}

// Sixty W's overflow the 150-pixel edit. End must scroll until index 60 falls inside the format
// rectangle, and Home scrolls back to 0.
TEST_F(EditTest, LongTextScrollsToKeepTheCaretVisible)
{
    edit->SetText(std::string(60, 'W'));
    EXPECT_EQ(edit->ScrollOffset(), 0);
    Press(VK_END);
    TRect format;
    edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    TPoint caret = LParamToPoint(edit->Perform(EM_POSFROMCHAR, 60));
    EXPECT_GT(edit->ScrollOffset(), 0);
    EXPECT_GE(caret.X, format.Left);
    EXPECT_LT(caret.X, format.Right);
    Press(VK_HOME);
    EXPECT_EQ(edit->ScrollOffset(), 0);
}

TEST_F(EditTest, MarginsMoveTheTextAndRightAlignmentFollowsTheWindowStyle)
{
    edit->SetText("ab");
    int32_t plain = LParamToPoint(edit->Perform(EM_POSFROMCHAR, 0)).X;
    // EM_SETMARGINS takes the left margin in the low word and the right one in the high word: here
    // 7 and 20. EM_GETMARGINS must hand back the same packed value.
    edit->Perform(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, static_cast<LPARAM>(MakeWParam(7, 20)));
    EXPECT_EQ(LParamToPoint(edit->Perform(EM_POSFROMCHAR, 0)).X, plain + 6);
    EXPECT_EQ(edit->Perform(EM_GETMARGINS), static_cast<LRESULT>(MakeWParam(7, 20)));

    // The style bit is read only when the window is made, hence the recreate before checking that
    // the end of the text sits at the format rectangle's right edge.
    edit->RightAligned = true;
    edit->RecreateWnd();
    TRect format;
    edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(LParamToPoint(edit->Perform(EM_POSFROMCHAR, 2)).X, format.Right - 1);
}

// Turning Ctl3D off makes a new window. The checks that follow show the text, selection, modified
// flag and maximum length carried over to it.
TEST_F(EditTest, RecreatingTheWindowKeepsTextSelectionAndState)
{
    edit->SetText("keep me");
    edit->SetSelStart(2);
    edit->SetSelLength(3);
    edit->SetModified(true);
    edit->SetMaxLength(9);
    int32_t clientWidth = edit->ClientWidth();
    edit->SetCtl3D(false);
    EXPECT_EQ(edit->ClientWidth(), clientWidth + 2) << "a one-pixel border replaces the 2-pixel edge";
    EXPECT_EQ(edit->Text(), "keep me");
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_EQ(edit->SelLength(), 3);
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(edit->MaxLength(), 9);
}

TEST_F(EditTest, AutoSelectSelectsAllOnKeyboardEntryOnly)
{
    auto* other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 50, 100, 21);
    edit->SetText("select me");
    other->SetFocus();
    Pump();
    // Shift+Tab from the other edit is keyboard entry, so the whole 9-character text is selected.
    // Focus taken by a click instead puts the caret at the click with nothing selected.
    Press(VK_TAB, {VK_SHIFT});
    ASSERT_TRUE(edit->Focused());
    EXPECT_EQ(edit->SelLength(), 9);

    other->SetFocus();
    Pump();
    backend.Click(CharPoint(3));
    Pump();
    EXPECT_EQ(edit->SelLength(), 0);
    EXPECT_EQ(edit->CaretIndex(), 3);
}

// Each BlinkMs on the test clock toggles the caret: shown, hidden, shown, then hidden again before
// the Left press. The press must show it at once.
TEST_F(EditTest, CaretBlinksOnTheClockAndShowsAgainAfterAMove)
{
    edit->SetText("abc");
    EXPECT_TRUE(edit->CaretShown());
    backend.TestClock().AdvanceMs(TCaretService::BlinkMs);
    Pump();
    EXPECT_FALSE(edit->CaretShown());
    backend.TestClock().AdvanceMs(TCaretService::BlinkMs);
    Pump();
    EXPECT_TRUE(edit->CaretShown());
    backend.TestClock().AdvanceMs(TCaretService::BlinkMs);
    Pump();
    Press(VK_LEFT);
    EXPECT_TRUE(edit->CaretShown());

    auto* other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetTop(50);
    other->SetFocus();
    Pump();
    EXPECT_FALSE(edit->CaretShown()) << "no caret without the focus";
}

// The caret belongs to the window system's caret service, not to the edit. Its owner is the
// focused edit's handle, and its position is the boundary before index 2 once Left has moved it
// back from 3.
TEST_F(EditTest, TheCaretIsTheWindowSystemsBarAtTheCaretIndexAndGoesWithTheFocus)
{
    Type("abc");
    Press(VK_LEFT);
    const TCaretService& caret = WindowSystem().Caret();
    EXPECT_EQ(caret.Owner(), edit->Handle());
    const TPoint expected = LParamToPoint(edit->Perform(EM_POSFROMCHAR, 2));
    EXPECT_EQ(caret.Pos().X, expected.X);
    EXPECT_EQ(caret.Pos().Y, expected.Y);
    EXPECT_GT(caret.Size().cy, 10);

    // Inverted in what the desktop is shown, never in the edit's own paint.
    Pump();
    // Four pixels below the caret's top lands inside the bar, in form coordinates.
    const TPoint bar = edit->ClientToParent({expected.X, expected.Y + 4});
    const auto* native = static_cast<THeadlessWindow*>(form->NativeWindow());
    // Four bytes per pixel, read as blue, green, red. The desktop image shows the bar inverted to
    // black, while the form's stored paint under it stays white.
    const uint8_t* shown = native->Image().ScanLine(bar.Y) + 4 * bar.X;
    EXPECT_EQ(RGB(shown[2], shown[1], shown[0]), RGB(0, 0, 0));
    EXPECT_EQ(StorePixel(*form, bar.X, bar.Y), RGB(255, 255, 255));

    // Focus moves caret ownership to the other edit. Freeing that edit clears the owner to 0.
    auto* other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetTop(50);
    Focus(*other);
    EXPECT_EQ(caret.Owner(), other->Handle());
    delete other;
    EXPECT_EQ(caret.Owner(), 0u);
}

// Enter with no handler beeps once. A handler that sets character 13 to 0 swallows it, so the
// count stays at one.
TEST_F(EditTest, EnterBeepsUnlessKeyPressTakesIt)
{
    Press(VK_RETURN);
    EXPECT_EQ(backend.Beeps().size(), 1u);
    edit->OnKeyPress = [](TObject*, char32_t& key) {
        if (key == 13)
            key = 0;
    };
    Press(VK_RETURN);
    EXPECT_EQ(backend.Beeps().size(), 1u);
}

// The sunken edge is drawn as button shadow at the outer pixel and 3D dark shadow one pixel in. At
// Top+3 the first character's cell shows highlight while selected and window colour once the
// selection is cleared.
TEST_F(EditTest, PaintsSelectionInHighlightInsideTheSunkenEdge)
{
    edit->SetText("WWWW");
    edit->SelectAll();
    Pump();
    TPoint inside = form->ScreenToClient(CharPoint(1));
    EXPECT_EQ(StorePixel(*form, edit->Left(), edit->Top()), ColorToRGB(clBtnShadow));
    EXPECT_EQ(StorePixel(*form, edit->Left() + 1, edit->Top() + 1), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(StorePixel(*form, inside.X, edit->Top() + 3), ColorToRGB(clHighlight));
    edit->SetSelLength(0);
    Pump();
    EXPECT_EQ(StorePixel(*form, inside.X, edit->Top() + 3), ColorToRGB(clWindow));
}

} // namespace
