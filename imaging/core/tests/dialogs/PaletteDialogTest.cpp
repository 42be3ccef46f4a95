/*
 * Drives the palette dialog through a headless UI backend. The fixture loads 256 distinct colours,
 * and input is replayed once the dialog is on screen, including during a modal Execute. The tests
 * then check the highlighted index, the painted pixels, the chosen colour and the modal result.
 * Mouse and key events use screen coordinates, so cell rectangles given in client coordinates are
 * converted first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/core/dialogs/QkPaletteDialog.h"
#include "imaging/core/tests/QkHeadlessUi.h"
#include "platform/ui/Application.h"

namespace {

std::vector<TRGBPixel> Colours()
{
    std::vector<TRGBPixel> colours;
    for (int32_t i = 0; i < 256; ++i)
        colours.push_back(MakeRGBPixel(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)));
    return colours;
}

// Integer division, so for even spans the centre lies one pixel past the middle towards the bottom
// right.
TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

class PaletteDialogTest : public HeadlessUiTest {
protected:
    // colours is declared before dialog, so both members exist when the constructor body passes
    // the pointer and count.
    PaletteDialogTest() { dialog.SetPalette(colours.data(), static_cast<int32_t>(colours.size())); }

    // Input that reaches the dialog once it is on the screen.
    void OnShowing(std::function<void()> input)
    {
        // The input callback is captured by value, so it outlives this call and runs when the
        // dialog shows, which for Execute happens inside the modal run.
        dialog.OnShow = [input](TObject*) { input(); };
    }
    // The backend takes screen positions while cell rectangles are client coordinates.
    TPoint OnScreen(TPoint client) { return dialog.ClientToScreen(client); }

    std::vector<TRGBPixel> colours = Colours();
    TBrelvixPaletteDialog dialog{nullptr};
};

TEST_F(PaletteDialogTest, ShowsEightRowsOfThirtyTwoAndHighlightsTheHoveredColour)
{
    EXPECT_EQ(dialog.Caption(), "Palette");
    EXPECT_EQ(dialog.Width(), 520);
    EXPECT_EQ(dialog.Height(), 199);
    EXPECT_EQ(dialog.CancelButton()->Caption(), "&Cancel");
    dialog.Show();
    // Cell 67 lies in row 2, column 3 of the 32-wide grid.
    backend.MouseMove(OnScreen(Centre(TBrelvixPaletteDialog::CellRect(67))));
    // Delivers the queued move so HighlightedIndex reflects it.
    Application()->ProcessMessages();
    EXPECT_EQ(dialog.HighlightedIndex(), 67);
    // Paints before capturing the screen so the highlight frame is in the image.
    dialog.PaintTree();
    const auto screen = backend.ScreenImage();
    auto pixel = [&](TPoint client) {
        const TPoint p = OnScreen(client);
        return screen->Canvas()->Pixels(p.X, p.Y);
    };
    // The hovered cell's top-left pixel is drawn black and a neighbouring cell's is drawn white,
    // while cell centres show their colours.
    EXPECT_EQ(pixel(TBrelvixPaletteDialog::CellRect(67).TopLeft()), clBlack);
    EXPECT_EQ(pixel(TBrelvixPaletteDialog::CellRect(66).TopLeft()), clWhite);
    EXPECT_EQ(pixel(Centre(TBrelvixPaletteDialog::CellRect(67))), RGBPixelToColor(colours[67]));
    // Cells are 16 pixels apart with a 1-pixel offset and 15 pixels wide: index 255 is column 31,
    // row 7, so it starts at 497,113.
    EXPECT_EQ(TBrelvixPaletteDialog::CellRect(255), Bounds(31 * 16 + 1, 7 * 16 + 1, 15, 15));
    EXPECT_EQ(pixel(Centre(TBrelvixPaletteDialog::CellRect(255))), RGBPixelToColor(colours[255]));
    // Past the last colour nothing is highlighted.
    dialog.SetPalette(colours.data(), 10);
    backend.MouseMove(OnScreen(Centre(TBrelvixPaletteDialog::CellRect(12))));
    Application()->ProcessMessages();
    EXPECT_EQ(dialog.HighlightedIndex(), -1);
    dialog.Close();
}

TEST_F(PaletteDialogTest, ClickingAColourChoosesItAndClosesWithOk)
{
    // The click lands on cell 200 while Execute runs, choosing that colour and ending the dialog
    // with mrOk.
    OnShowing([&] { backend.Click(OnScreen(Centre(TBrelvixPaletteDialog::CellRect(200)))); });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(dialog.ChosenColor(), RGBPixelToColor(colours[200]));
}

// Enter chooses the highlighted colour; with none highlighted it presses
// the Cancel button, which has the keyboard from the start (it is no
// default button).
TEST_F(PaletteDialogTest, EnterChoosesTheHighlightedColour)
{
    OnShowing([&] {
        backend.MouseMove(OnScreen(Centre(TBrelvixPaletteDialog::CellRect(40))));
        backend.PressKey(VK_RETURN);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.ChosenColor(), RGBPixelToColor(colours[40]));

    // The pointer still rests over cell 40, which lies past the 4 colours, so nothing is
    // highlighted and Enter goes to the Cancel button.
    dialog.SetPalette(colours.data(), 4);
    OnShowing([&] { backend.PressKey(VK_RETURN); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.ModalResult(), mrCancel);
}

TEST_F(PaletteDialogTest, CancelClosesWithTwo)
{
    OnShowing([&] { backend.Click(OnScreen(Centre(dialog.CancelButton()->BoundsRect()))); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.ModalResult(), mrCancel);
}

TEST_F(PaletteDialogTest, AClickWithNothingHighlightedChangesNothing)
{
    OnShowing([&] {
        // 300,150 lies below the eight rows of cells, which end at y 128, so the click picks
        // nothing; Escape then closes the dialog.
        backend.Click(OnScreen({300, 150}));
        backend.PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.HighlightedIndex(), -1);
    // ChosenColor keeps its initial clBlack when no colour was picked.
    EXPECT_EQ(dialog.ChosenColor(), clBlack);
}

} // namespace
