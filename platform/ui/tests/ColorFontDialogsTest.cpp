/*
 * Tests the colour and font dialogs by driving them through the headless backend. Each test sets
 * up a dialog and queues clicks and keys in OnShow, to be replayed while Execute runs. Field texts
 * are read in OnClose, and the test then checks what Execute returned and the value the dialog
 * holds. Two tests without the fixture check the RGB to HLS conversion on a 0 to 240 scale and the
 * table of basic colours.
 */
#include "UiTestSupport.h"

#include "DialogLabelShortcuts.h"

#include "platform/gfx/FontLookup.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/ListView.h"
#include "platform/ui/StdCtrls.h"

namespace {

TEST(ColorHlsTest, ConvertsOnTheDialogsScaleBothWays)
{
    // Hue, luminance and saturation run from 0 to 240. Pure red is hue 0, green 80 and blue 160, a
    // third of 240 apart; greys have saturation 0 and hue 0.
    struct TCase {
        TColor Rgb;
        THls Hls;
    };
    const TCase cases[] = {
        {RGB(255, 0, 0), {0, 120, 240}},     {RGB(0, 255, 0), {80, 120, 240}},   {RGB(0, 0, 255), {160, 120, 240}},
        {RGB(255, 255, 255), {0, 240, 0}},   {RGB(0, 0, 0), {0, 0, 0}},          {RGB(128, 128, 128), {0, 120, 0}},
        {RGB(255, 128, 128), {0, 180, 240}}, {RGB(128, 0, 128), {200, 60, 240}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ColorToHls(c.Rgb), c.Hls) << std::hex << c.Rgb;
        // Converting back may round each channel by one, so the three bytes at shifts 0, 8 and 16
        // are each compared within 1.
        const TColor back = HlsToColor(c.Hls);
        for (int shift : {0, 8, 16})
            EXPECT_LE(std::abs(int((back >> shift) & 0xFF) - int((c.Rgb >> shift) & 0xFF)), 1) << std::hex << c.Rgb;
    }
    // Out-of-range input is held to the range: luminance 500 becomes full luminance, which gives
    // white whatever the hue and saturation.
    EXPECT_EQ(HlsToColor({-5, 500, 120}), RGB(255, 255, 255)) << "held to the range";
}

TEST(ColorHlsTest, BasicColorsAreDistinctWithGreysLast)
{
    // Every pair is compared, so a duplicate anywhere in the table fails and reports both indices.
    const auto& colors = BasicColors();
    for (size_t i = 0; i < colors.size(); ++i)
        for (size_t j = i + 1; j < colors.size(); ++j)
            EXPECT_NE(colors[i], colors[j]) << i << " " << j;
    EXPECT_EQ(colors[40], RGB(0, 0, 0));
    EXPECT_EQ(colors[47], RGB(255, 255, 255));
    EXPECT_EQ(colors[16], RGB(255, 0, 0)) << "row 3 holds the pure hues";
}

class ColorFontDialogsTest : public UiTest {
protected:
    // Centre of a control in screen coordinates, which is where the backend's clicks are aimed.
    static TPoint Centre(TControl* control)
    {
        return control->ClientToScreen({control->Width() / 2, control->Height() / 2});
    }
    // Queues a click into an edit, a selection of all its text and typing.
    void QueueRetype(TControl* edit, const std::string& text)
    {
        // Home and then Shift+End select the whole text, so the typed text replaces it instead of
        // being inserted.
        backend.Click(Centre(edit));
        backend.PressKey(VK_HOME);
        backend.KeyDown(VK_SHIFT);
        backend.PressKey(VK_END);
        backend.KeyUp(VK_SHIFT);
        backend.TypeText(text);
    }
};

TEST_F(ColorFontDialogsTest, ColorDialogReturnsAClickedBasicColor)
{
    TColorDialog dialog(nullptr);
    dialog.SetColor(RGB(1, 2, 3));
    std::string red;
    dialog.OnShow = [&](TObject*) {
        TColorSwatches* swatches = dialog.Form()->Swatches();
        // Clicks cell 9, then Right moves the selection to cell 10, so the expected colour is
        // BasicColors()[10]; Enter accepts it.
        backend.Click(swatches->ClientToScreen(TColorSwatches::CellCentre(9)));
        backend.PressKey(VK_RIGHT);
        backend.PressKey(VK_RETURN);
    };
    // Reads the red field on close to check that it shows the chosen colour's red component.
    dialog.OnClose = [&](TObject*) { red = dialog.Form()->Field(TColorDialogForm::fdRed)->Text(); };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), BasicColors()[10]);
    EXPECT_EQ(red, std::to_string(GetRValue(BasicColors()[10])));
}

TEST_F(ColorFontDialogsTest, ColorDialogTakesTypedRgbAndShowsItsHls)
{
    TColorDialog dialog(nullptr);
    dialog.SetColor(BasicColors()[3]);
    int32_t selectedAtStart = -2;
    std::vector<std::string> hls;
    dialog.OnShow = [&](TObject*) {
        TColorDialogForm* form = dialog.Form();
        // The sentinel -2 keeps the check from passing if OnShow never runs. Swatch 3 is expected
        // because the starting colour is BasicColors()[3].
        selectedAtStart = form->Swatches()->Selected();
        QueueRetype(form->Field(TColorDialogForm::fdRed), "300");
        // Typing x into green must change nothing, so the 0 typed next is what sets green.
        QueueRetype(form->Field(TColorDialogForm::fdGreen), "x");
        QueueRetype(form->Field(TColorDialogForm::fdGreen), "0");
        QueueRetype(form->Field(TColorDialogForm::fdBlue), "0");
        backend.Click(Centre(form->OkButton()));
    };
    dialog.OnClose = [&](TObject*) {
        for (int32_t i : {TColorDialogForm::fdHue, TColorDialogForm::fdLum, TColorDialogForm::fdSat})
            hls.push_back(dialog.Form()->Field(i)->Text());
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(selectedAtStart, 3);
    // Red 300 is held to 255, and with green and blue 0 this is pure red, whose HLS is 0, 120, 240
    // as in the conversion cases.
    EXPECT_EQ(dialog.Color(), RGB(255, 0, 0)) << "300 is held to 255; \"x\" changes nothing";
    EXPECT_EQ(hls, (std::vector<std::string>{"0", "120", "240"}));
}

TEST_F(ColorFontDialogsTest, ColorDialogTakesTypedHls)
{
    TColorDialog dialog(nullptr);
    dialog.SetColor(RGB(255, 0, 0));
    dialog.OnShow = [&](TObject*) {
        // Changing only the hue of pure red to 160 keeps luminance 120 and saturation 240, which
        // is pure blue.
        QueueRetype(dialog.Form()->Field(TColorDialogForm::fdHue), "160");
        backend.Click(Centre(dialog.Form()->OkButton()));
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), RGB(0, 0, 255));
}

TEST_F(ColorFontDialogsTest, CancelChangesNothing)
{
    TColorDialog colors(nullptr);
    colors.SetColor(RGB(1, 2, 3));
    colors.OnShow = [&](TObject*) {
        // A swatch is chosen before Escape, so the unchanged colour shows that cancelling discards
        // a real choice.
        backend.Click(colors.Form()->Swatches()->ClientToScreen(TColorSwatches::CellCentre(0)));
        backend.PressKey(VK_ESCAPE);
    };
    EXPECT_FALSE(colors.Execute());
    EXPECT_EQ(colors.Color(), RGB(1, 2, 3));

    TFontDialog fonts(nullptr);
    fonts.Font()->SetName("DejaVu Sans");
    fonts.Font()->SetSize(11);
    fonts.OnShow = [&](TObject*) {
        // Bold and a new family are both set before Escape, so the name, size and empty style
        // checked afterwards prove that the cancel discarded them.
        backend.Click(Centre(fonts.Form()->StyleBox(fsBold)));
        QueueRetype(fonts.Form()->FamilyEdit(), "DejaVu Serif");
        backend.PressKey(VK_ESCAPE);
    };
    EXPECT_FALSE(fonts.Execute());
    EXPECT_EQ(fonts.Font()->Name(), "DejaVu Sans");
    EXPECT_EQ(fonts.Font()->Size(), 11);
    EXPECT_TRUE(fonts.Font()->Style().Empty());
}

// Each underlined letter of the dialogs' labels gives the keyboard to the
// control the label names.
TEST_F(ColorFontDialogsTest, EachLabelsShortcutFocusesItsControl)
{
    // Each entry names a form, a letter and its target control. Each form is shown and pumped
    // before Alt and the letter are pressed, then hidden again before the next entry.
    TShortcutDialogs dialogs;
    for (const TLabelShortcut& shortcut : dialogs.Shortcuts()) {
        shortcut.Form->Show();
        Pump();
        Press(uint16_t(shortcut.Letter), {VK_MENU});
        EXPECT_TRUE(HasKeyboard(shortcut)) << shortcut.Control->Name() << " by Alt+" << shortcut.Letter;
        shortcut.Form->Hide();
    }
}

// Alt+R, a number and Enter set the red of the colour; Alt+S, a size and
// Enter the font's size.
TEST_F(ColorFontDialogsTest, ALabelsShortcutThenTypingSetsTheValue)
{
    TColorDialog colors(nullptr);
    colors.SetColor(RGB(200, 100, 50));
    colors.OnShow = [&](TObject*) {
        backend.KeyDown(VK_MENU);
        backend.PressKey('R');
        backend.KeyUp(VK_MENU);
        backend.TypeText("10");
        backend.PressKey(VK_RETURN);
        // Should OK refuse, the dialog still ends.
        backend.PressKey(VK_ESCAPE);
    };
    // Execute returning true shows that Enter accepted the value. The queued Escape only guards
    // against a refused OK leaving the dialog open.
    ASSERT_TRUE(colors.Execute());
    Pump();
    EXPECT_EQ(colors.Color(), RGB(10, 100, 50));

    TFontDialog fonts(nullptr);
    fonts.Font()->SetName("DejaVu Sans");
    fonts.Font()->SetSize(11);
    fonts.OnShow = [&](TObject*) {
        backend.KeyDown(VK_MENU);
        backend.PressKey('S');
        backend.KeyUp(VK_MENU);
        backend.TypeText("9");
        backend.PressKey(VK_RETURN);
        backend.PressKey(VK_ESCAPE);
    };
    ASSERT_TRUE(fonts.Execute());
    EXPECT_EQ(fonts.Font()->Name(), "DejaVu Sans");
    EXPECT_EQ(fonts.Font()->Size(), 9);
    // No beep at all: both typed values were accepted the first time.
    EXPECT_EQ(Beeps(), 0u);
}

TEST_F(ColorFontDialogsTest, FontDialogReturnsTheChosenFaceSizeAndStyle)
{
    const std::vector<std::string> families = InstalledFontFamilies();
    // Requires DejaVu Serif to be installed, so that the final family checks test the dialog and
    // not the machine.
    ASSERT_NE(std::find(families.begin(), families.end(), "DejaVu Serif"), families.end());
    TFontDialog dialog(nullptr);
    dialog.Font()->SetColor(clRed);
    std::string selectedRow;
    dialog.OnShow = [&](TObject*) {
        TFontDialogForm* form = dialog.Form();
        QueueRetype(form->FamilyEdit(), "dejavu ser");
        QueueRetype(form->SizeBox(), "14");
        backend.Click(Centre(form->StyleBox(fsBold)));
        backend.Click(Centre(form->StyleBox(fsStrikeOut)));
        // "dejavu ser" selects the row but is no family: OK beeps and stays.
        backend.Click(Centre(form->OkButton()));
        QueueRetype(form->FamilyEdit(), "DejaVu Serif");
        backend.Click(Centre(form->OkButton()));
    };
    dialog.OnClose = [&](TObject*) {
        if (TListItem* row = dialog.Form()->FamilyList()->Selected())
            selectedRow = row->Caption();
    };
    ASSERT_TRUE(dialog.Execute());
    // Exactly one beep, from the first OK with the partial family; the second OK is accepted.
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(selectedRow, "DejaVu Serif");
    EXPECT_EQ(dialog.Font()->Name(), "DejaVu Serif");
    EXPECT_EQ(dialog.Font()->Size(), 14);
    EXPECT_EQ(dialog.Font()->Style(), (TFontStyles{fsBold, fsStrikeOut}));
    // clRed, set before Execute, must come back unchanged alongside the chosen face, size and
    // style.
    EXPECT_EQ(dialog.Font()->Color(), clRed) << "the colour passes through";
}

TEST_F(ColorFontDialogsTest, FontDialogKeepsAGivenFamilyThatIsNotInstalledAndRefusesABadSize)
{
    TFontDialog dialog(nullptr);
    // The family need not be installed. The dialog must keep it as the name rather than replace it
    // with a listed family.
    dialog.Font()->SetName("MS Sans Serif");
    dialog.Font()->SetStyle({fsItalic});
    bool italicShown = false;
    dialog.OnShow = [&](TObject*) {
        italicShown = dialog.Form()->StyleBox(fsItalic)->Checked();
        // Size 0 is refused with a beep and the dialog stays open; the 9 typed next is accepted by
        // the second OK.
        QueueRetype(dialog.Form()->SizeBox(), "0");
        backend.Click(Centre(dialog.Form()->OkButton()));
        QueueRetype(dialog.Form()->SizeBox(), "9");
        backend.Click(Centre(dialog.Form()->OkButton()));
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(italicShown);
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(dialog.Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(dialog.Font()->Size(), 9);
    EXPECT_EQ(dialog.Font()->Style(), TFontStyles{fsItalic});
}

} // namespace
