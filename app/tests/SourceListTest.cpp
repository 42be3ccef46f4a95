/*
 * Tests of the converter's source list. The first two tests check pure helpers: one picks a row's
 * icon from its extension, the other computes the seek offset. The rest run on a loaded main
 * window and show how adding, selecting, checking and removing rows drive the preview, the play
 * bar and each row's own settings. A row's record is saved when another row is added or selected,
 * and restored when its row is shown again. CurrentRow follows the row shown and is null once no
 * row stays.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "app/ApplicationGlobals.h"
#include "app/ClipTiming.h"
#include "app/CusOutputOptions.h"
#include "app/FormatTable.h"
#include "app/Messages.h"
#include "app/PreviewGeometry.h"
#include "app/SourceKinds.h"
#include "app/UnitQuorvid.h"
#include "app/tests/LoadedWindow.h"
#include "app/tests/PreviewMedia.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqBtnEdt.h"
#include "controls/TarqCmboBx.h"
#include "controls/TarqListVw.h"
#include "controls/TarqPanel.h"
#include "controls/TarqRadChk.h"
#include "controls/TarqSpnEdt.h"
#include "controls/TarqTrkBar.h"
#include "engine/FFEncode.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menus.h"

using namespace preview_test;

// The extension is compared upper-cased, so "TS" and "ts" give the same icon. No extension, a dot
// only in a folder name ("/v.d/plain") and a trailing dot each give IconOther.
TEST(SourceKindIconTest, FollowsTheUpperCasedExtension)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"/v/a.TS", IconVideo},    {"/v/a.ts", IconVideo},    {"/v/a.Mkv", IconVideo},    {"/v/a.mp3", IconAudio},
        {"/v/a.FLAC", IconAudio},  {"/v/a.png", IconPicture}, {"/v/a.jpeg", IconPicture}, {"/v/noextension", IconOther},
        {"/v.d/plain", IconOther}, {"/v/a.txt", IconOther},   {"/v/a.", IconOther},
    };
    for (const auto& [path, icon] : cases)
        EXPECT_EQ(SourceKindIcon(path), icon) << path;
}

TEST(SeekOffsetTest, ShiftsByANegativeFirstTimeStampAndTheVideosDelay)
{
    // The largest int64 stands for a time stamp that is not set.
    const int64_t unset = std::numeric_limits<int64_t>::max();
    const struct {
        int64_t FirstPTS, ClipStart, VideoDelay, Offset;
    } cases[] = {
        {0, 5'000'000, 0, 5'000'000},       {-80'000, 5'000'000, 0, 5'080'000},
        {120'000, 5'000'000, 0, 5'000'000}, {unset, 5'000'000, 0, 5'000'000},
        {0, 5'000'000, 490'911, 5'490'911}, {-80'000, 5'000'000, 490'911, 5'570'911},
        {-80'000, unset, 490'911, 0},       {unset, unset, 0, 0},
    };
    // A negative first time stamp is added back (-80,000 gives 5,080,000 from 5,000,000); a
    // positive one is not taken off. The video delay is added on top: -80,000 and 490,911 give
    // 5,570,911. An unset clip start gives 0 whatever the rest holds.
    for (const auto& c : cases)
        EXPECT_EQ(SeekOffset(c.FirstPTS, c.ClipStart, c.VideoDelay), c.Offset)
            << c.FirstPTS << " " << c.ClipStart << " " << c.VideoDelay;
}

using SourceListTest = LoadedWindowTest;

TEST_F(SourceListTest, AddingThroughTheDialogChecksFillsAndOpensTheRow)
{
    // The dialog is answered from inside BtnAddClick: as it shows, the path is typed and Return
    // pressed.
    form->OpenDialogVideo->OnShow = [this](TObject*) {
        backend.TypeText(VideoClip);
        backend.PressKey(VK_RETURN);
    };
    form->BtnAddClick(form->BtnAdd);

    ASSERT_EQ(Rows().Count(), 1);
    TListItem& row = Row(0);
    EXPECT_EQ(row.Caption(), "preview.mp4");
    // Four sub-items; the first is the format shown in the combo box.
    EXPECT_EQ(row.SubItems()->Count(), 4);
    EXPECT_EQ(row.SubItems()->Strings(0), form->ComboBoxFormat->Text());
    EXPECT_TRUE(row.Checked());
    EXPECT_TRUE(row.Selected());
    EXPECT_EQ(row.ImageIndex(), IconVideo);
    EXPECT_TRUE(Record(0).Valid);
    EXPECT_EQ(Record(0).SourceFile, VideoClip);
    EXPECT_EQ(form->CurrentRow, &row);
    EXPECT_EQ(form->LabelFile->Caption(), VideoClip);
}

// The list's keyboard position follows Add to the new row, also away from a
// row clicked before: Up and Down go on from the row shown, not from the
// first or the clicked one.
TEST_F(SourceListTest, UpAndDownAfterAddMoveFromTheAddedRow)
{
    // Showing and pumping gives the list real row rectangles, so the click lands on the first
    // row's label.
    form->Show();
    Pump();
    Add(VideoClip);
    Add(VideoClip);
    const TRect first = Row(0).DisplayRect(drLabel);
    backend.Click(form->ListViewFiles->ClientToScreen({first.Left + 4, first.Top + first.Height() / 2}));
    Pump();
    ASSERT_TRUE(Row(0).Focused());
    Add(VideoClip);
    // After the third Add, row 2 is current. Up must reach row 1 and Down row 2, which is only so
    // if the keys go on from the added row, not from the clicked row 0.
    for (const auto& [key, row] : {std::pair{VK_UP, 1}, std::pair{VK_DOWN, 2}}) {
        form->ListViewFiles->SetFocus();
        backend.PressKey(key);
        Pump();
        EXPECT_TRUE(Row(row).Selected()) << key;
        EXPECT_EQ(form->CurrentRow, &Row(row)) << key;
    }
}

TEST_F(SourceListTest, RejectedSourcesTakeIconThreeAndStayInert)
{
    // An audio file, a picture sequence and a broken video. Each round first adds a good clip, so
    // there is a row to select besides the rejected one.
    for (const std::string& path : {AudioFile, PictureSequence, BogusVideo}) {
        SCOPED_TRACE(path);
        Add(VideoClip);
        Add(path);
        TListItem& rejected = Row(Rows().Count() - 1);
        EXPECT_EQ(rejected.ImageIndex(), IconOther);
        EXPECT_FALSE(TFrmQuorvid::RecordOf(rejected).Valid);
        EXPECT_FALSE(TFrmQuorvid::RecordOf(rejected).Saved);

        Select(0);
        EXPECT_NE(form->CurrentRow, &rejected);
        TListItem* shown = form->CurrentRow;
        // Selecting the rejected row leaves the shown row as it was.
        form->ListViewFiles->SetSelected(&rejected);
        EXPECT_EQ(form->CurrentRow, shown);
        // The list is emptied, so each path starts from a list of two.
        form->PM_RemoveallClick(form->PM_Removeall);
    }
}

TEST_F(SourceListTest, RemoveCommandsFollowTheCheckMarks)
{
    // The command is a pointer to a member, so one body clicks each menu item. RemoveSelected
    // drops the checked rows and RemoveUnselected the unchecked ones, so with nothing checked the
    // second empties the list.
    const struct {
        TMenuItem* TFrmQuorvid::*command;
        std::vector<bool> checks;
        std::vector<std::string> kept;
    } cases[] = {
        {&TFrmQuorvid::PM_RemoveSelected, {true, false, true, false}, {"b.mp4", "d.mp4"}},
        {&TFrmQuorvid::PM_RemoveUnselected, {true, false, true, false}, {"a.mp4", "c.mp4"}},
        {&TFrmQuorvid::PM_RemoveSelected, {false, false, false, false}, {"a.mp4", "b.mp4", "c.mp4", "d.mp4"}},
        {&TFrmQuorvid::PM_RemoveUnselected, {false, false, false, false}, {}},
    };
    for (const auto& c : cases) {
        // Text rows: kept out of the decoder, they still own their records.
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"})
            form->AddSourceFile(std::string("/nowhere/") + name, "");
        for (int32_t index = 0; index < 4; ++index)
            Row(index).SetChecked(c.checks[static_cast<size_t>(index)]);
        // Clicks the menu item the case names on this form.
        TMenuItem* item = form.get()->*c.command;
        item->Click();
        std::vector<std::string> kept;
        for (int32_t index = 0; index < Rows().Count(); ++index)
            kept.push_back(Row(index).Caption());
        EXPECT_EQ(kept, c.kept);
        // Remove all between cases, so each case starts from the same four rows.
        item = form->PM_Removeall;
        item->Click();
        EXPECT_EQ(Rows().Count(), 0);
    }
}

TEST_F(SourceListTest, PreviewResetsOnlyWhenNoRowStaysSelected)
{
    Add(VideoClip);
    Add(VideoClip);
    form->CurrentPTS = 40'000;
    // The selected second row stays: nothing resets.
    Row(0).SetChecked(true);
    // The first row is checked and goes; the second stays and is still the row shown.
    Row(1).SetChecked(false);
    Choose(*form->ComboBoxFrameRate, "25");
    form->PM_RemoveSelected->Click();
    ASSERT_EQ(Rows().Count(), 1);
    EXPECT_EQ(form->CurrentPTS, 40'000);
    EXPECT_EQ(form->ComboBoxFrameRate->Text(), "25");

    // The row left is unchecked, so it goes too. With no row left the preview resets: time 0,
    // frame rate back to its first item and the time label at zero.
    form->PM_RemoveUnselected->Click();
    EXPECT_EQ(Rows().Count(), 0);
    EXPECT_EQ(form->CurrentRow, nullptr);
    EXPECT_EQ(form->CurrentPTS, 0);
    EXPECT_EQ(form->ComboBoxFrameRate->ItemIndex(), 0);
    EXPECT_EQ(form->LabelPTS->Caption(), "00:00:00.000");
}

TEST_F(SourceListTest, EachRowKeepsItsOwnSettings)
{
    // The profile is chosen before the first Add, so the first row takes MKV.
    ChooseProfile(ProfileRow("MKV - MKV Video"));
    Add(VideoClip);
    Choose(*form->ComboBoxEncoder, "XviD");
    Choose(*form->ComboBoxFrameRate, "25");

    // Adding the second row saves the first.
    Add(VideoClip);
    // Only the row left behind is saved; the new row has no record until it too is left.
    EXPECT_TRUE(Record(0).Saved);
    EXPECT_EQ(Record(0).VideoEncoder, "XviD");
    EXPECT_FALSE(Record(1).Saved);
    ChooseProfile(ProfileRow("FLV - Flash Video"));
    EXPECT_EQ(Row(1).SubItems()->Strings(0), "FLV - Flash Video");
    // FLV has no XviD: the encoder falls back to automatic.
    EXPECT_EQ(form->ComboBoxEncoder->ItemIndex(), 0);
    Choose(*form->ComboBoxEncoder, "H.264");

    // Selecting row 0 saves row 1's H.264 and FLV, then restores row 0's MKV, XviD and 25.
    Select(0);
    EXPECT_EQ(form->ComboBoxFormat->Text(), "MKV - MKV Video");
    EXPECT_EQ(form->ComboBoxEncoder->Text(), "XviD");
    EXPECT_EQ(form->ComboBoxFrameRate->Text(), "25");
    Select(1);
    EXPECT_EQ(form->ComboBoxFormat->Text(), "FLV - Flash Video");
    EXPECT_EQ(form->ComboBoxEncoder->Text(), "H.264");
    EXPECT_EQ(Record(1).FormatIndex, ProfileRow("FLV - Flash Video"));
}

TEST_F(SourceListTest, RestoringAVideoRowAfterAnAudioRowShowsTheVideoPanel)
{
    Add(VideoClip);
    Add(VideoClip);
    ChooseProfile(ProfileRow("MP3 - MPEG Layer-3 Audio"));
    // Row 1, the one shown, now has an audio-only profile, so the video panel is hidden.
    ASSERT_FALSE(form->PanelVideo->Visible());
    Select(0);
    EXPECT_TRUE(form->PanelVideo->Visible());
    EXPECT_EQ(form->PanelAudio->Top(), AudioPanelTop);
    Select(1);
    EXPECT_FALSE(form->PanelVideo->Visible());
    // With the video panel hidden, the audio panel moves up to the video panel's top; row 0's
    // restore puts it back at AudioPanelTop.
    EXPECT_EQ(form->PanelAudio->Top(), form->PanelVideo->Top());
}

TEST_F(SourceListTest, EverySavedFieldComesBack)
{
    Add(VideoClip);
    Add(VideoClip);
    Select(0);
    // Each change, and the field that must carry it back.
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool()> restored;
    } fields[] = {
        {"OutputFolder", [&] { form->EditPath->SetText("/tmp/out"); },
         [&] { return form->EditPath->Text() == "/tmp/out/"; }},
        {"FrameSize", [&] { form->ComboBoxFrameSize->SetItemIndex(1); },
         [&] { return form->ComboBoxFrameSize->ItemIndex() == 1; }},
        {"Stretch", [&] { form->CheckBoxStretch->SetChecked(true); }, [&] { return form->CheckBoxStretch->Checked(); }},
        {"VideoBitRate", [&] { form->ComboBoxVideoBitRate->SetItemIndex(2); },
         [&] { return form->ComboBoxVideoBitRate->ItemIndex() == 2; }},
        {"AspectRatio", [&] { Choose(*form->ComboBoxAspectRatio, "16:9"); },
         [&] { return form->ComboBoxAspectRatio->Text() == "16:9"; }},
        {"AudioEncoder", [&] { form->ComboBoxAudioEncoder->SetItemIndex(1); },
         [&] { return form->ComboBoxAudioEncoder->ItemIndex() == 1; }},
        {"AudioBitRate", [&] { form->ComboBoxAudioBitRate->SetItemIndex(3); },
         [&] { return form->ComboBoxAudioBitRate->ItemIndex() == 3; }},
        {"SampleRate", [&] { form->ComboBoxAudioSR->SetItemIndex(1); },
         [&] { return form->ComboBoxAudioSR->ItemIndex() == 1; }},
        {"Channels", [&] { form->ComboBoxAudioChannel->SetItemIndex(2); },
         [&] { return form->ComboBoxAudioChannel->ItemIndex() == 2; }},
        {"Rotation", [&] { Choose(*form->ComboBoxRotate, "90"); },
         [&] { return form->ComboBoxRotate->Text() == "90"; }},
        {"WatermarkFile", [&] { form->EditPathWatermark->SetText("/tmp/mark.png"); },
         [&] { return form->EditPathWatermark->Text() == "/tmp/mark.png"; }},
        {"WatermarkPosition", [&] { form->ComboBoxPostion->SetItemIndex(8); },
         [&] { return form->ComboBoxPostion->ItemIndex() == 8; }},
        {"Margins",
         [&] {
             form->SpinEditX->SetValue(12);
             form->SpinEditY->SetValue(7);
         },
         [&] { return form->SpinEditX->IntValue() == 12 && form->SpinEditY->IntValue() == 7; }},
        {"CurrentPTS", [&] { form->CurrentPTS = 1'200'000; }, [&] { return form->CurrentPTS == 1'200'000; }},
        {"Clip",
         [&] {
             form->ClipStart = 400'000;
             form->ClipEnd = 800'000;
         },
         [&] { return form->ClipStart == 400'000 && form->ClipEnd == 800'000; }},
        // The position follows the picture the restore seeks to; the range and the marks stay.
        {"Bar",
         [&] {
             form->TrackBarPlay->SetMax(50);
             form->TrackBarPlay->SetSelStart(10);
             form->TrackBarPlay->SetSelEnd(40);
         },
         [&] {
             return form->TrackBarPlay->Max() == 50 && form->TrackBarPlay->SelStart() == 10 &&
                 form->TrackBarPlay->SelEnd() == 40;
         }},
    };
    // Every change lands on row 0 before it is left.
    for (const auto& field : fields)
        field.change();
    // Leaving row 0 saves it. Resetting the choices and the time then wipes the window, so
    // whatever comes back on Select(0) can only come from row 0's record.
    Select(1);
    form->ResetOutputChoices();
    form->CurrentPTS = 0;
    Select(0);
    for (const auto& field : fields)
        EXPECT_TRUE(field.restored()) << field.name;
    // The source's own properties are recorded from the opened clip: 640 by 480, 25 pictures a
    // second, 44,100 Hz.
    EXPECT_EQ(Record(0).SourceWidth, 640);
    EXPECT_EQ(Record(0).SourceHeight, 480);
    EXPECT_DOUBLE_EQ(Record(0).SourceFrameRate, 25.0);
    EXPECT_EQ(Record(0).SourceSampleRate, 44100);
}

TEST_F(SourceListTest, ClosingWithRowsReleasesThem)
{
    Add(VideoClip);
    Add("/nowhere/b.mp4");
    // The close releases every row, including the text row that was never opened, and clears
    // CurrentRow.
    TCloseAction action = caFree;
    form->FormClose(form.get(), action);
    EXPECT_EQ(Rows().Count(), 0);
    EXPECT_EQ(form->CurrentRow, nullptr);
}

TEST_F(SourceListTest, OpeningAVideoFillsItsTimesAndTheBar)
{
    Add(VideoClip);
    // Times here are in microseconds, as the clip marks below show (400,000 reads "00:00:00.400").
    EXPECT_GT(form->Duration, 1'900'000);
    EXPECT_EQ(Row(0).SubItems()->Strings(1), FormatTimeStamp(form->Duration));
    // With no clip marked, the clip-time column repeats the total.
    EXPECT_EQ(Row(0).SubItems()->Strings(2), Row(0).SubItems()->Strings(1));
    EXPECT_EQ(form->FrameCount, 50);
    EXPECT_EQ(form->TrackBarPlay->Max(), 50);
    EXPECT_EQ(form->TrackBarPlay->PageSize(), 5);
    EXPECT_TRUE(form->TrackBarPlay->Enabled());
    EXPECT_TRUE(form->CheckBoxCut->Enabled());
    EXPECT_TRUE(form->BtnNextFrame->Enabled());

    // Removing all rows disables the play controls, and the file label goes back to MS_Ready.
    form->PM_RemoveallClick(form->PM_Removeall);
    EXPECT_FALSE(form->TrackBarPlay->Enabled());
    EXPECT_FALSE(form->CheckBoxCut->Enabled());
    EXPECT_FALSE(form->BtnNextFrame->Enabled());
    EXPECT_EQ(form->LabelFile->Caption(), MS_Ready);
}

TEST_F(SourceListTest, BarRangeFollowsThePictureCount)
{
    const struct {
        int64_t frames;
        int32_t max, page;
    } cases[] = {
        {600, 600, 30},
        {0, 600, 30}, // unknown: the range stays
        {100'000, 32767, 1638},
        {7, 7, 2},
    };
    // Cases run in order on one window, so the zero case keeps the 600 range set before it.
    // 100,000 pictures clamp to 32,767 with a page of 1,638, and 7 pictures give a page of 2.
    for (const auto& c : cases) {
        form->FrameCount = c.frames;
        form->UpdateTrackBarRange();
        EXPECT_EQ(form->TrackBarPlay->Max(), c.max) << c.frames;
        EXPECT_EQ(form->TrackBarPlay->PageSize(), c.page) << c.frames;
    }
}

TEST_F(SourceListTest, ClipMarksSetTheClipTimeColumn)
{
    Add(VideoClip);
    const std::string total = Row(0).SubItems()->Strings(1);
    form->CheckBoxCut->SetChecked(true);
    form->CheckBoxCutClick(form->CheckBoxCut);
    EXPECT_TRUE(form->BtnSetStart->Enabled());
    // Sets start then end through CurrentPTS and the two buttons, and returns the row's clip-time
    // column.
    const auto mark = [&](int64_t start, int64_t end) {
        form->CurrentPTS = start;
        form->BtnSetStartClick(form->BtnSetStart);
        form->CurrentPTS = end;
        form->BtnSetEndClick(form->BtnSetEnd);
        return Row(0).SubItems()->Strings(2);
    };
    // 400,000 to 1,000,000 gives 0.600 s. Equal marks give zero. An end before the start falls
    // back to the whole length.
    EXPECT_EQ(mark(400'000, 1'000'000), "00:00:00.600");
    EXPECT_EQ(form->LabelStart->Caption(), "00:00:00.400");
    EXPECT_EQ(form->LabelEnd->Caption(), "00:00:01.000");
    EXPECT_EQ(mark(800'000, 800'000), "00:00:00.000");
    EXPECT_EQ(mark(1'000'000, 400'000), total);

    mark(400'000, 1'000'000);
    // Unchecking cut puts the whole length back in the column, even with marks set, and disables
    // the mark buttons.
    form->CheckBoxCut->SetChecked(false);
    form->CheckBoxCutClick(form->CheckBoxCut);
    EXPECT_EQ(Row(0).SubItems()->Strings(2), total);
    EXPECT_FALSE(form->BtnSetStart->Enabled());
}
