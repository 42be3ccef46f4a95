#include "imaging/views/textedit/QkEdit.h"
#include "imaging/views/textedit/QkTextControl.h"

#include <gtest/gtest.h>

#include "imaging/core/render/QkCanvas.h"
#include "imaging/views/tests/StoredBytes.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Form.h"
#include "platform/ui/Messages.h"

namespace {

// Every character 10 pixels wide (CJK 20, the full block 1000) in lines 16
// high with a leading of 2 and a descent of 3.
class FixedWidthMeasurer : public TQkTextMeasurer {
public:
    TQkCharMetrics Measure(char32_t c, const TFont&) override
    {
        const int32_t width = c == U'\u2588' ? 1000 : c >= 0x2E80 ? 20 : 10;
        return {width, 16, 2, 3};
    }
};

class TextControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        TextControlShortcuts = BuildTextControlShortcuts();
        TextControlStaticInit();
        form.SetBounds(0, 0, 400, 300);
        control = new TQkTextControl(&form);
        control->SetParent(&form);
        control->SetBounds(10, 10, 200, 100);
        control->SetMeasurer(std::make_unique<FixedWidthMeasurer>());
        form.Show();
        desktop.Pump();
        Click(5, 5);
    }

    TPoint Screen(int32_t x, int32_t y) { return control->ClientToScreen({x, y}); }
    void Click(int32_t x, int32_t y)
    {
        desktop.Backend().Click(Screen(x, y));
        desktop.Pump();
    }
    void Type(const std::string& text)
    {
        desktop.Backend().TypeText(text);
        desktop.Pump();
    }
    void Press(uint16_t key, uint16_t modifier = 0)
    {
        if (modifier != 0)
            desktop.Backend().KeyDown(modifier);
        desktop.Backend().PressKey(key);
        if (modifier != 0)
            desktop.Backend().KeyUp(modifier);
        desktop.Pump();
    }
    // Lays the text out in a box of the given size without a window.
    void LayOut(TQkTextControl& text, int32_t width, int32_t height)
    {
        TBitmap bitmap(width + 2, height + 2, pf24bit);
        TQkCanvas canvas(*bitmap.Canvas(), true, false);
        text.RenderText(canvas, 0, 0, width, height);
    }
    bool Bold(int32_t index) { return (control->CharRun(index).FontStyle & qkBold) != 0; }

    THeadlessDesktop desktop;
    TForm form{nullptr};
    TQkTextControl* control = nullptr;
};

TEST_F(TextControl, BoldFollowsTheSelectionsFirstCharacter)
{
    Type("ab");
    Press(VK_LEFT, VK_SHIFT);
    EXPECT_EQ(control->SelStart(), 1);
    EXPECT_EQ(control->SelEnd(), 2);
    Press('B', VK_CONTROL);
    EXPECT_FALSE(Bold(0));
    EXPECT_TRUE(Bold(1));
    Press('B', VK_CONTROL);
    EXPECT_FALSE(Bold(1));

    // "a" regular and "b" bold: the first character decides, both become bold.
    Press('B', VK_CONTROL);
    control->SetSelection(0, 2);
    Press('B', VK_CONTROL);
    EXPECT_TRUE(Bold(0));
    EXPECT_TRUE(Bold(1));
    control->PackFontRuns();
    EXPECT_EQ(control->FontRuns().size(), 1u);
}

// The block stores each format once, with the spans of characters that
// carry it.
TEST_F(TextControl, CopyWritesCrLfTextAndThePrivateBlock)
{
    Type("a");
    Press(VK_RETURN);
    Type("bc");
    control->SetSelection(2, 4);
    Press('B', VK_CONTROL);
    control->SetSelection(0, 4);
    Press('C', VK_CONTROL);
    EXPECT_EQ(Clipboard()->AsText(), "a\r\nbc");
    const std::vector<uint8_t> block = Clipboard()->FormatData(TextMemoClipboardFormat);
    EXPECT_EQ(block.size(), 12 + 4 * 4 + 2 * FormatRunRecordSize + 2 * 8);
    const std::optional<TQkTextMemo> memo = ReadTextMemoBlock(block);
    ASSERT_TRUE(memo.has_value());
    EXPECT_EQ(memo->Text, U"a\nbc");
    ASSERT_EQ(memo->Spans.size(), 2u);
    EXPECT_EQ(memo->Spans[0].Length, 2);
    EXPECT_EQ(memo->Spans[1].Length, 2);
    EXPECT_TRUE(SameFormat(memo->Spans[1].Run, control->CharRun(2)));
    EXPECT_TRUE(Bold(2));
    EXPECT_FALSE(SameFormat(memo->Spans[0].Run, memo->Spans[1].Run));
}

// Long copies and cuts paste back whole with their formats: the block takes
// a few bytes a character, far inside the paste limit.
TEST_F(TextControl, LongCopiesAndCutsPasteBackWhole)
{
    const TQkFormatRun plain = control->CurrentRun();
    TQkFormatRun bold = plain;
    bold.FontStyle = qkBold;
    for (const int32_t length : {60000, 100000}) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (cut ? " cut" : " copied"));
            TQkTextContent content{std::string(size_t(length), 'x'), {plain, bold}, {}};
            for (int32_t i = 0; i < length; ++i)
                content.CharRuns.push_back(i / 1000 % 2);
            control->SetContent(content);
            control->SetSelection(0, length);
            Press(cut ? 'X' : 'C', VK_CONTROL);
            EXPECT_EQ(control->TextLength(), cut ? 0 : length);
            Press(VK_END, VK_CONTROL);
            Press('V', VK_CONTROL);
            const int32_t start = cut ? 0 : length;
            ASSERT_EQ(control->TextLength(), start + length);
            for (int32_t i = 0; i < length; i += 500)
                EXPECT_EQ(Bold(start + i), i / 1000 % 2 == 1) << i;
        }
    }
}

TEST_F(TextControl, PasteRoundTripsRunsAndCjkText)
{
    Type("x中文");
    control->SetSelection(1, 2);
    Press('B', VK_CONTROL);
    control->SetSelection(0, 3);
    Press('C', VK_CONTROL);
    Press(VK_LEFT);
    Press(VK_END, VK_CONTROL);
    Press('V', VK_CONTROL);
    EXPECT_EQ(control->Text(), "x中文x中文");
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameFormat(control->CharRun(i), control->CharRun(i + 3))) << i;
    EXPECT_TRUE(Bold(4));

    // Without the private block the desktop text is pasted with CR dropped.
    Clipboard()->ClearFormats();
    Clipboard()->SetAsText("1\r\n2");
    Press('V', VK_CONTROL);
    EXPECT_EQ(control->Text(), "x中文x中文1\n2");
}

// The private block goes with the control's own copy: what another program copied later is what
// a paste gives.
TEST_F(TextControl, PasteAfterAnotherProgramsCopyGivesItsText)
{
    Type("ab");
    control->SetSelection(0, 2);
    Press('C', VK_CONTROL);
    desktop.Backend().CopyFromOtherProgram("fresh");
    Press(VK_LEFT);
    Press(VK_END, VK_CONTROL);
    Press('V', VK_CONTROL);
    EXPECT_EQ(control->Text(), "abfresh");
}

// A text longer than the paste limit pastes nothing, and the selection it would have replaced
// stays; the paste says why.
TEST_F(TextControl, ATextPastThePasteLimitPastesNothingAndSaysWhy)
{
    Type("keep");
    control->SetSelection(1, 3);
    std::vector<std::string> reported;
    Application()->OnException = [&](TObject*, const std::exception& e) { reported.push_back(e.what()); };
    desktop.Backend().CopyFromOtherProgram(std::string(TextPasteLimit + 1, 'x'));
    Press('V', VK_CONTROL);
    Application()->OnException = nullptr;
    EXPECT_EQ(control->Text(), "keep");
    EXPECT_EQ(control->SelStart(), 1);
    EXPECT_EQ(control->SelEnd(), 3);
    const std::string why = "Cannot paste the clipboard's text: it is longer than 16 MiB";
    EXPECT_EQ(reported, std::vector<std::string>({why}));
}

// A block the control could not have written, or one past the paste limit,
// is not pasted; the text of the same copy is.
TEST_F(TextControl, RefusedPrivateBlocksPasteTheCopysText)
{
    Type("keep");
    const std::vector<TQkFormatRun> runs{control->CharRun(0)};
    const auto block = [&](char32_t c, auto tamper) {
        std::vector<uint8_t> bytes = TextMemoBlock(std::u32string(1, c), std::vector<int32_t>{0}, runs, 1000);
        tamper(bytes);
        return bytes;
    };
    const auto none = [](std::vector<uint8_t>&) {};
    // One character: its count, code point, one format record at 12, then
    // one span of a length and a format at 296.
    constexpr size_t record = 12;
    const std::vector<std::vector<uint8_t>> cases = {
        {1, 0}, // shorter than its count
        block('z', [](std::vector<uint8_t>& b) { b[0] = 2; }), // count beyond the data
        block('z', [](std::vector<uint8_t>& b) { b.push_back(0); }), // a byte too many
        block(U'\xD800', none), // a surrogate
        block(U'\x110000', none), // beyond Unicode
        block(0, none), // a zero character
        block('z', [](std::vector<uint8_t>& b) { b[record + 277] = 4; }), // alignment
        block('z', [](std::vector<uint8_t>& b) { b[record + 276] = 8; }), // back style
        block('z', [](std::vector<uint8_t>& b) { b[record + 5 + b[record + 4]] = 'x'; }), // bytes after the name
        block('z', [](std::vector<uint8_t>& b) { b[record + 5] = 0xC3; }), // name not UTF-8
        block('z', [](std::vector<uint8_t>& b) { b[296] = 0; }), // a span of no character
        block('z', [](std::vector<uint8_t>& b) { b[296] = 2; }), // a span past the text
        block('z', [](std::vector<uint8_t>& b) { b[300] = 1; }), // a format past the list
        block('z', [](std::vector<uint8_t>& b) { b[292] = 0; }), // no span for the text
    };
    std::string expected = "keep";
    for (size_t i = 0; i < cases.size(); ++i) {
        Clipboard()->SetAsText("-");
        Clipboard()->SetFormatData(TextMemoClipboardFormat, cases[i]);
        Press('V', VK_CONTROL);
        expected += "-";
        EXPECT_EQ(control->Text(), expected) << i;
    }
    // A block the control would not have put on the clipboard, past the limit.
    const std::u32string longText(TextPasteLimit / 4, U'y');
    Clipboard()->SetAsText("+");
    Clipboard()->SetFormatData(TextMemoClipboardFormat,
                               TextMemoBlock(longText, std::vector<int32_t>(longText.size(), 0), runs, SIZE_MAX));
    Press('V', VK_CONTROL);
    EXPECT_EQ(control->Text(), expected + "+");
    EXPECT_TRUE(TextMemoBlock(longText, std::vector<int32_t>(longText.size(), 0), runs, TextPasteLimit).empty());

    Clipboard()->SetFormatData(TextMemoClipboardFormat, block(U'\u00e9', none));
    Press('V', VK_CONTROL);
    EXPECT_EQ(control->Text(), expected + "+é");
}

TEST_F(TextControl, OverwriteAtTheEndAppendsAndFontSizeSteps)
{
    Type("ab");
    Press(VK_INSERT);
    Press(VK_HOME, VK_CONTROL);
    Type("x");
    EXPECT_EQ(control->Text(), "xb");
    Press(VK_END, VK_CONTROL);
    Type("c");
    EXPECT_EQ(control->Text(), "xbc");

    struct Case {
        int32_t height;
        uint16_t key;
        int32_t expected;
    };
    const Case cases[] = {{-1, VK_F1 + 1, -2}, {1, VK_F1 + 1, 2}, {-1, VK_F1, 1}, {5, VK_F1, 4}};
    for (const Case& c : cases) {
        TFont font;
        font.SetHeight(c.height);
        control->SetSelection(0, 1);
        control->SetSelectionFont(font);
        Press(c.key, VK_SHIFT);
        EXPECT_EQ(control->CharRun(0).FontHeight, c.expected) << c.height;
    }
}

// The text area of a 100-pixel box is 98 wide: 9 characters of 10 fit
// (x + width + 2 < 98).
TEST_F(TextControl, WrapsInsideLongWordsAfterSpacesAndStopsAtATooWideCharacter)
{
    struct Case {
        const char* text;
        const char* laidOut;
    };
    const Case cases[] = {
        {"abcdefghijklmnop", "abcdefghi\njklmnop\n"},
        {"abc defg hijk", "abc defg \nhijk\n"},
        {"ab\xE2\x96\x88"
         "cd",
         "ab\n"},
        {"\xE2\x96\x88"
         "cd",
         ""},
    };
    for (const Case& c : cases) {
        TQkTextControl text(nullptr);
        text.SetMeasurer(std::make_unique<FixedWidthMeasurer>());
        text.SetContent({c.text, {}, {}});
        text.SetCollectText(true);
        LayOut(text, 100, 200);
        EXPECT_EQ(text.CollectedText(), c.laidOut) << c.text;
    }
}

TEST_F(TextControl, JustifyStretchesAllButTheParagraphsLastLine)
{
    TQkTextControl text(nullptr);
    text.SetMeasurer(std::make_unique<FixedWidthMeasurer>());
    text.SetDefaultAlignment(paJustify);
    text.SetContent({"aaa bbb ccc dd", {}, {}});
    LayOut(text, 100, 200);
    // First line "aaa bbb " ends at 70 and is stretched by 98 / 71.
    EXPECT_EQ(text.CharX(4), 1 + static_cast<int32_t>(40 * 98.0 / 71));
    // The last line "ccc dd" keeps its widths.
    EXPECT_EQ(text.CharX(9), 1 + 10);
    EXPECT_EQ(text.CharX(13), 1 + 50);
}

TEST_F(TextControl, CaretMovesByCharacterWordLineAndClick)
{
    Type("one two three four five six");
    // Lines of 9 characters: "one two " / "three " / "four five " / "six".
    Press(VK_HOME, VK_CONTROL);
    Press(VK_RIGHT);
    EXPECT_EQ(control->CaretIndex(), 1);
    Press(VK_RIGHT, VK_CONTROL);
    EXPECT_EQ(control->CaretIndex(), 3);
    Press(VK_RIGHT, VK_CONTROL);
    EXPECT_EQ(control->CaretIndex(), 7);
    Press(VK_LEFT, VK_CONTROL);
    EXPECT_EQ(control->CaretIndex(), 4);
    Press(VK_END);
    const int32_t lineEnd = control->CaretIndex();
    EXPECT_EQ(control->CharLineY(lineEnd - 1), control->CharLineY(0));
    Press(VK_DOWN);
    EXPECT_GT(control->CaretY(), control->CharLineY(0));
    Press(VK_UP);
    EXPECT_EQ(control->CaretY(), control->CharLineY(0));
    Press(VK_HOME);
    EXPECT_EQ(control->CaretIndex(), 0);
    // A click on the middle of "two"'s w.
    Click(control->CharX(5) + 3, control->CharLineY(5) + 5);
    EXPECT_EQ(control->CaretIndex(), 5);
    // Shift+Right extends, then a double click selects the word.
    Press(VK_RIGHT, VK_SHIFT);
    EXPECT_EQ(control->SelStart(), 5);
    EXPECT_EQ(control->SelEnd(), 6);
    desktop.Backend().TestClock().AdvanceMs(2000);
    desktop.Backend().Click(Screen(control->CharX(5) + 3, control->CharLineY(5) + 5));
    desktop.Backend().Click(Screen(control->CharX(5) + 3, control->CharLineY(5) + 5));
    desktop.Pump();
    EXPECT_EQ(control->SelStart(), 4);
    EXPECT_EQ(control->SelEnd(), 7);
}

// A click right of the last line or below the text puts the caret at the
// end, where typing appends; it went before the last character.
TEST_F(TextControl, AClickPastTheTextsLastCharacterPlacesTheCaretAtTheEnd)
{
    for (const char* text : {"one two three four five six", "one two\n"}) {
        SCOPED_TRACE(text);
        control->SetContent({text, {}, {}});
        control->Update();
        desktop.Pump();
        const int32_t end = control->TextLength();
        const int32_t lastLineY = control->CharLineY(end);
        Click(control->CharX(end) + 20, lastLineY + 5);
        EXPECT_EQ(control->CaretIndex(), end);
        Press(VK_HOME, VK_CONTROL);
        Click(control->CharX(end) + 5, lastLineY + 25);
        EXPECT_EQ(control->CaretIndex(), end);
    }
    // Right of a line with a line after it, the caret goes before the break.
    Click(control->CharX(6) + 40, control->CharLineY(0) + 5);
    EXPECT_EQ(control->CaretIndex(), 7);
}

TEST_F(TextControl, DownReachesTheEndOfTheLastLineAndAnEmptyLastLine)
{
    struct TCase {
        std::string Text;
        int32_t From;
        int32_t To;
    };
    // From the end of a longer line to the end of a shorter last one; onto
    // the empty line after a final break, from the line above it too.
    for (const TCase& c : {TCase{"abc\nde", 3, 6}, TCase{"abc\nde", 1, 5}, TCase{"ab\n", 1, 3}, TCase{"ab\n\n", 1, 3},
                           TCase{"ab\n\n", 3, 4}, TCase{"ab\n\n", 4, 4}}) {
        SCOPED_TRACE(testing::Message() << c.Text.size() << " characters from " << c.From);
        control->SetContent({c.Text, {}, {}});
        control->SetCaretIndex(c.From);
        control->Update();
        desktop.Pump();
        Press(VK_DOWN);
        EXPECT_EQ(control->CaretIndex(), c.To);
    }
    // Up comes back from the empty last line.
    Press(VK_UP);
    EXPECT_EQ(control->CaretIndex(), 3);
}

TEST_F(TextControl, PastesAndDeletionsInsideTheTextKeepTheRunsCounted)
{
    Type("abc");
    control->SetSelection(1, 2);
    Press('B', VK_CONTROL);
    control->SetSelection(0, 3);
    Press('C', VK_CONTROL);
    // Pasted between "a" and "b": "a" "abc" "bc", the copied bold "b" too.
    control->ClearSelection();
    control->SetCaretIndex(1);
    Press('V', VK_CONTROL);
    EXPECT_EQ(control->Text(), "aabcbc");
    EXPECT_EQ(control->CaretIndex(), 4);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Bold(i), i == 2 || i == 4) << i;
    // Deleting both bold characters frees their run.
    control->SetSelection(2, 5);
    Press(VK_DELETE);
    EXPECT_EQ(control->Text(), "aac");
    EXPECT_EQ(control->CaretIndex(), 2);
    control->PackFontRuns();
    EXPECT_EQ(control->FontRuns().size(), 1u);
    EXPECT_EQ(control->FontRuns()[0].RefCount, 3);
}

TEST_F(TextControl, AutoHeightGrowsTheControl)
{
    control->SetAutoHeight(true);
    const int32_t before = control->Height();
    for (int i = 0; i < 3; ++i)
        Type("one two three four five six seven eight nine ten eleven twelve ");
    desktop.Pump();
    EXPECT_GT(control->Height(), before);
    EXPECT_GE(control->Height(), control->CaretY() + control->CaretHeight());
}

TEST_F(TextControl, TheWindowSystemsCaretFollowsTheTextCaret)
{
    const TCaretService& caret = WindowSystem().Caret();
    Type("ab\ncd");
    ASSERT_EQ(caret.Owner(), control->Handle());
    EXPECT_TRUE(caret.Shown());
    EXPECT_EQ(caret.Pos(), (TPoint{control->CaretX(), control->CaretY()}));
    EXPECT_EQ(caret.Size().cy, control->CaretHeight());
    Press(VK_HOME, VK_CONTROL);
    EXPECT_EQ(caret.Pos(), (TPoint{control->CharX(0), control->CharLineY(0)}));

    auto* other = new TQkEdit(&form);
    other->SetParent(&form);
    other->SetBounds(10, 200, 100, 24);
    other->SetFocus();
    desktop.Pump();
    EXPECT_EQ(caret.Owner(), other->Handle()) << "the caret goes with the focus";
}

TEST_F(TextControl, CtrlFAndCtrlGOpenTheFontAndColourDialogs)
{
    Type("ab");
    Press(VK_LEFT, VK_SHIFT);
    auto& backend = desktop.Backend();
    backend.KeyDown(VK_CONTROL);
    backend.PressKey('F');
    backend.KeyUp(VK_CONTROL);
    backend.PressKey(VK_HOME);
    backend.KeyDown(VK_SHIFT);
    backend.PressKey(VK_END);
    backend.KeyUp(VK_SHIFT);
    backend.TypeText("DejaVu Serif");
    backend.PressKey(VK_RETURN);
    desktop.Pump();
    EXPECT_EQ(control->CharRun(1).FontName, "DejaVu Serif");
    EXPECT_NE(control->CharRun(0).FontName, "DejaVu Serif");

    backend.KeyDown(VK_CONTROL);
    backend.PressKey('G');
    backend.KeyUp(VK_CONTROL);
    // Tab from the swatches through hue, lum and sat to red, green and blue.
    for (const char* value : {"", "", "", "12", "34", "56"}) {
        backend.PressKey(VK_TAB);
        if (*value)
            backend.TypeText(value);
    }
    backend.PressKey(VK_RETURN);
    desktop.Pump();
    EXPECT_EQ(control->CharRun(1).BackColor, RGB(12, 34, 56));
    EXPECT_NE(control->CharRun(0).BackColor, RGB(12, 34, 56));
}

// The one-line editor keeps Tab for itself and never types it.
TEST(QkEdit, ClaimsTabAndDoesNotTypeIt)
{
    THeadlessDesktop desktop;
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* edit = new TQkEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 100, 24);
    form.Show();
    desktop.Pump();
    edit->SetFocus();
    desktop.Backend().TypeText("a\tb");
    desktop.Pump();
    EXPECT_EQ(edit->Text(), "ab");
    EXPECT_NE(edit->Perform(WM_GETDLGCODE) & DLGC_WANTTAB, 0);
}

TEST(FormatRun, RecordMatchesTheGoldenFileAndComparesFillers)
{
    TQkFormatRun run;
    run.RefCount = 7;
    run.FontName = "Arial";
    run.FontHeight = -13;
    run.FontStyle = qkBold;
    run.FontColor = 0x0000FF;
    run.BackColor = 0xFFFFFF;
    run.BackStyle = bsClear;
    run.Alignment = paJustify;
    const std::vector<uint8_t> golden = FixtureBytes("textedit", "run-arial-bold.bin");
    const TQkFormatRunRecord record = SerializeFormatRun(run);
    ASSERT_EQ(golden.size(), record.size());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), golden.begin()));

    std::vector<uint8_t> tampered = golden;
    tampered[265] = 1;
    const std::optional<TQkFormatRun> loaded = DeserializeFormatRun(tampered.data());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(SameFormat(*loaded, run));
    TQkFormatRun counted = run;
    counted.RefCount = 1;
    EXPECT_TRUE(SameFormat(counted, run));
}

TEST(FormatRun, LongFontNamesAreCutAtACodePoint)
{
    TQkFormatRun run;
    run.FontName = std::string(254, 'a') + "é";
    const TQkFormatRunRecord record = SerializeFormatRun(run);
    EXPECT_EQ(record[4], 254);
    const std::optional<TQkFormatRun> loaded = DeserializeFormatRun(record.data());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->FontName, std::string(254, 'a'));
}

} // namespace
