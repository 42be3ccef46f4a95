/*
 * Drives the watermark panel of the loaded converter window and checks two results: where the
 * preview shows the mark over the 640 x 480 clip, and the corner saved into the first row's record
 * for the overlay. The helpers set the controls and then call the change handlers themselves.
 * SavedPosition saves the record first, so each check reads the panel's current state; a mark that
 * cannot be shown saves 0, 0.
 */
#include <gtest/gtest.h>

#include "app/tests/LoadedWindow.h"
#include "controls/TarqBtnEdt.h"
#include "controls/TarqCmboBx.h"
#include "controls/TarqPageControl.h"
#include "controls/TarqPanel.h"
#include "controls/TarqRadChk.h"
#include "controls/TarqSpnEdt.h"
#include "platform/ui/Image.h"

using namespace preview_test;

class WatermarkPanelTest : public LoadedWindowTest {
protected:
    // Path, placement and margins are filled before the box is checked, so the click handler sees
    // all of them when it loads and places the mark.
    void Activate(const std::string& png, int32_t placement, int32_t marginX, int32_t marginY)
    {
        form->EditPathWatermark->SetText(png);
        form->ComboBoxPostion->SetItemIndex(placement);
        form->SpinEditX->SetValue(marginX);
        form->SpinEditY->SetValue(marginY);
        form->CheckBoxWatermark->SetChecked(true);
        form->CheckBoxWatermarkClick(form->CheckBoxWatermark);
    }
    void Rotate(const std::string& degrees)
    {
        Choose(*form->ComboBoxRotate, degrees);
        form->ComboBoxRotateChange(form->ComboBoxRotate);
    }
    // The position the saved record carries into the overlay filter.
    TPoint SavedPosition()
    {
        form->SaveFileSettings(Record(0));
        return {Record(0).WatermarkX, Record(0).WatermarkY};
    }
    TImage& Mark() { return *form->ImageWatermark; }
};

TEST_F(WatermarkPanelTest, SourcePositionForEveryPlacement)
{
    ChooseProfile(ProfileRow("AVI - AVI Movie"));
    Add(VideoClip);
    // For the 100 x 50 mark with margins 10, placement / 3 picks x: 10, (640 - 100) / 2 = 270 or
    // 640 - 100 - 10 = 530. Placement % 3 picks y: 10, (480 - 50) / 2 = 215 or 420. A centred axis
    // ignores its margin.
    const TPoint expected[9] = {{10, 10},   {10, 215}, {10, 420},  {270, 10}, {270, 215},
                                {270, 420}, {530, 10}, {530, 215}, {530, 420}};
    for (int32_t placement = 0; placement < 9; ++placement) {
        Activate(WatermarkPng, placement, 10, 10);
        ASSERT_TRUE(Mark().Visible());
        EXPECT_EQ(SavedPosition(), expected[placement]) << placement;
        EXPECT_TRUE(Record(0).WatermarkOn);
    }
    // Bottom right still subtracts the mark's size from the frame's, so a mark larger than the
    // picture gets a negative corner; it is not clamped to 0.
    Activate(LargeWatermarkPng, 8, 10, 10);
    EXPECT_EQ(SavedPosition(), (TPoint{-170, -130}));
}

TEST_F(WatermarkPanelTest, MarginsFollowThePlacement)
{
    Add(VideoClip);
    Activate(WatermarkPng, 0, 0, 0);
    // A margin is usable only on an axis where the mark sits against an edge: X is off for the
    // middle column (3 to 5), Y for the middle row (1, 4, 7).
    const struct {
        int32_t placement;
        bool x, y;
    } cases[] = {{0, true, true},  {1, true, false}, {2, true, true},  {3, false, true}, {4, false, false},
                 {5, false, true}, {6, true, true},  {7, true, false}, {8, true, true}};
    for (const auto& c : cases) {
        form->ComboBoxPostion->SetItemIndex(c.placement);
        form->ComboBoxPostionChange(form->ComboBoxPostion);
        EXPECT_EQ(form->SpinEditX->Enabled(), c.x) << c.placement;
        EXPECT_EQ(form->SpinEditY->Enabled(), c.y) << c.placement;
    }
    form->CheckBoxWatermark->SetChecked(false);
    form->CheckBoxWatermarkClick(form->CheckBoxWatermark);
    for (TControl* control : std::initializer_list<TControl*>{form->EditPathWatermark, form->ComboBoxPostion,
                                                              form->SpinEditX, form->SpinEditY})
        EXPECT_FALSE(control->Enabled()) << control->Name();
    EXPECT_FALSE(Mark().Visible());
}

// Switched on before any place was chosen, the list shows the place the mark
// takes, the picture's top left, and both its margins apply; the list was
// blank, both margins unusable.
TEST_F(WatermarkPanelTest, SwitchedOnItShowsThePlaceTheMarkTakes)
{
    // No placement or margin is set here, so the saved corner is 0, 0 and the preview mark sits on
    // ImagePlay's own corner.
    Add(VideoClip);
    form->EditPathWatermark->SetText(WatermarkPng);
    form->CheckBoxWatermark->SetChecked(true);
    form->CheckBoxWatermarkClick(form->CheckBoxWatermark);

    TTarqComboBox& places = *form->ComboBoxPostion;
    EXPECT_EQ(places.ItemIndex(), 0);
    EXPECT_EQ(places.Text(), places.Items()->Strings(0));
    EXPECT_TRUE(form->SpinEditX->Enabled());
    EXPECT_TRUE(form->SpinEditY->Enabled());
    ASSERT_TRUE(Mark().Visible());
    EXPECT_EQ(Mark().Left(), form->ImagePlay->Left());
    EXPECT_EQ(Mark().Top(), form->ImagePlay->Top());
    EXPECT_EQ(SavedPosition(), (TPoint{0, 0}));
}

TEST_F(WatermarkPanelTest, PreviewPlacesItAtThePreviewScale)
{
    ChooseProfile(ProfileRow("AVI - AVI Movie"));
    Add(VideoClip);
    // 640 x 480 shown as 239 x 180: 100 x 50 becomes 37 x 19, the margins 4.
    Activate(WatermarkPng, 8, 10, 10);
    EXPECT_EQ(form->PanelPlayBk->BoundsRect(), Rect(64, 0, 303, 180));
    // Counted inside the preview panel: 198 = 239 - 37 - 4 and 157 = 180 - 19 - 4.
    EXPECT_EQ(Mark().BoundsRect(), Bounds(198, 157, 37, 19));
    form->SpinEditX->SetValue(40);
    // A margin of 40 is shown as 40 * 239 / 640, about 14.9, which rounds to 15.
    EXPECT_EQ(Mark().Left(), 239 - 37 - 15);
    form->ComboBoxPostion->SetItemIndex(4);
    form->ComboBoxPostionChange(form->ComboBoxPostion);
    // Centred on both axes, margins ignored: (239 - 37) / 2 = 101 and (180 - 19) / 2 = 80.
    EXPECT_EQ(Mark().BoundsRect(), Bounds(101, 80, 37, 19));
}

TEST_F(WatermarkPanelTest, MarginsTakeTypedDigitsAndBlanks)
{
    ChooseProfile(ProfileRow("AVI - AVI Movie"));
    Add(VideoClip);
    Activate(WatermarkPng, 8, 10, 10);
    form->Show();
    Pump();
    TTarqPageControl& pages = *form->PageControlVideo;
    auto* sheet = dynamic_cast<TTarqTabSheet*>(form->FindComponent("TabSheetWaterMark"));
    ASSERT_NE(sheet, nullptr);
    const TRect tab = pages.GetTabControlRect(sheet->TabIndex());
    // Real clicks and keys reach the control under the pointer, so the watermark tab must be the
    // active page first.
    backend.Click(pages.ClientToScreen(TPoint{(tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2}));
    Pump();
    ASSERT_EQ(pages.ActivePage(), sheet);
    TTarqSpinEdit& margin = *form->SpinEditX;
    const auto typeInto = [&](TTarqSpinEdit& edit, const std::string& text) {
        backend.Click(edit.ClientToScreen(TPoint{8, edit.Height() / 2}));
        backend.PressKey(VK_END);
        // End followed by one Backspace per character empties the field, whatever it held.
        for (size_t i = edit.Text().size(); i > 0; --i)
            backend.PressKey(VK_BACK);
        backend.TypeText(text);
        Pump();
    };
    // 640 x 480 shown as 239 x 180: the 100 x 50 mark is 37 x 19 there.
    typeInto(margin, "40");
    EXPECT_EQ(margin.Text(), "40");
    EXPECT_EQ(Mark().Left(), 239 - 37 - 15);
    // Across, 640 - 100 - 40 = 500; down is still 480 - 50 - 10.
    EXPECT_EQ(SavedPosition(), (TPoint{500, 420}));

    typeInto(margin, "");
    EXPECT_EQ(margin.Text(), "");
    EXPECT_EQ(Mark().Left(), 239 - 37);
    // A blank margin counts as 0, both in the preview and in the saved corner: 640 - 100 = 540.
    EXPECT_EQ(SavedPosition(), (TPoint{540, 420}));

    // Only digits go in; leaving the margin keeps a blank and brings a number into range.
    typeInto(*form->SpinEditY, "2x0");
    // The x is refused, leaving 20, so y becomes 480 - 50 - 20 = 410.
    EXPECT_EQ(form->SpinEditY->Text(), "20");
    EXPECT_EQ(SavedPosition(), (TPoint{540, 410}));
    EXPECT_EQ(margin.Text(), "");
    typeInto(margin, "12000");
    // The value is clamped to 10000 only when focus leaves the field, hence the click on the other
    // margin.
    backend.Click(form->SpinEditY->ClientToScreen(TPoint{8, form->SpinEditY->Height() / 2}));
    Pump();
    EXPECT_EQ(margin.Text(), "10000");
}

TEST_F(WatermarkPanelTest, WatermarkAndRotationExcludeEachOther)
{
    Add(VideoClip);
    Rotate("90");
    // Turning the watermark on resets a chosen rotation to 0.
    Activate(WatermarkPng, 8, 10, 10);
    EXPECT_EQ(form->ComboBoxRotate->Text(), "0");
    EXPECT_TRUE(Mark().Visible());

    // Choosing a rotation instead unchecks the box without running its click handler.
    Rotate("180");
    EXPECT_FALSE(form->CheckBoxWatermark->Checked());
    EXPECT_FALSE(Mark().Visible());
    // Quietly unchecked: the watermark's controls keep their state.
    EXPECT_TRUE(form->EditPathWatermark->Enabled());
    EXPECT_EQ(SavedPosition(), (TPoint{0, 0}));
    EXPECT_FALSE(Record(0).WatermarkOn);
    EXPECT_EQ(Record(0).Rotation, "180");
}

TEST_F(WatermarkPanelTest, UnusableFilesHideItWithoutAMessage)
{
    Add(VideoClip);
    // The panel is re-activated each time so the mark is visible before the path goes bad. Setting
    // the text alone reloads the preview, and an empty path counts as unusable.
    for (const std::string& path : {MediaFolder + "missing.png", BogusPng, VideoClip, std::string()}) {
        Activate(WatermarkPng, 8, 10, 10);
        ASSERT_TRUE(Mark().Visible());
        form->EditPathWatermark->SetText(path);
        EXPECT_FALSE(Mark().Visible()) << path;
        EXPECT_FALSE(form->LoadWatermarkPreview(path)) << path;
        EXPECT_EQ(SavedPosition(), (TPoint{0, 0})) << path;
    }
}

// Typed key by key, the path shows the mark once it names the PNG, at the place chosen, and the
// position saved for the overlay is the one shown; a key more and it names no PNG.
TEST_F(WatermarkPanelTest, ATypedPathShowsTheMarkWhereChosen)
{
    ChooseProfile(ProfileRow("AVI - AVI Movie"));
    Add(VideoClip);
    // The path starts empty, at bottom right with margins 10, so only the typed text decides
    // whether a mark appears.
    Activate("", 8, 10, 10);
    form->Show();
    Pump();
    EXPECT_FALSE(Mark().Visible());
    TTarqButtonEdit& path = *form->EditPathWatermark;
    form->PageControlVideo->SetActivePage(dynamic_cast<TTarqTabSheet*>(form->FindComponent("TabSheetWaterMark")));
    Pump();
    backend.Click(path.ClientToScreen(TPoint{8, path.Height() / 2}));
    backend.TypeText(WatermarkPng);
    Pump();
    EXPECT_EQ(path.Text(), WatermarkPng);
    ASSERT_TRUE(Mark().Visible());
    EXPECT_EQ(Mark().BoundsRect(), Bounds(198, 157, 37, 19));
    EXPECT_EQ(SavedPosition(), (TPoint{530, 420}));

    // With one more character the path names no file, so the mark hides and the saved corner falls
    // back to 0, 0.
    backend.TypeText("x");
    Pump();
    EXPECT_FALSE(Mark().Visible());
    EXPECT_EQ(SavedPosition(), (TPoint{0, 0}));
}

TEST_F(WatermarkPanelTest, OpeningASourceShowsTheActiveWatermark)
{
    Activate(WatermarkPng, 8, 10, 10);
    // There is no frame to place the mark on until a source opens; adding one shows it and saves
    // 640 - 100 - 10, 480 - 50 - 10.
    EXPECT_FALSE(Mark().Visible()); // no preview yet
    Add(VideoClip);
    EXPECT_TRUE(Mark().Visible());
    EXPECT_EQ(SavedPosition(), (TPoint{530, 420}));
}
