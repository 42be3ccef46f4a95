/*
 * Exercises the main window built by the MainWindowTest fixture, using its form, the simulated
 * input backend, Pump to deliver events, and the ChooseProfile and Choose helpers. The tests cover
 * the window's start-up state, how a profile change rebuilds, keeps or resets the option lists and
 * lays out the panels, and how a language change replaces texts but keeps each choice by index,
 * falling back to the current language when the file is missing. They also cover window-manager
 * behaviour: dragging, the shadow and closing. On close the language index is recorded in
 * Options.ini under ApplicationFolder, and the window must still close when that write fails.
 * Tests that make the form the application's main form clear it and the terminated flag
 * afterwards, so later tests start from a plain application.
 */
#include "app/UnitQuorvid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/ApplicationGlobals.h"
#include "app/FormatTable.h"
#include "app/LanguageFiles.h"
#include "app/Messages.h"
#include "app/OpenDocument.h"
#include "app/tests/MainWindowFixture.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqBtnEdt.h"
#include "controls/TarqCmboBx.h"
#include "controls/TarqListVw.h"
#include "controls/TarqPanel.h"
#include "controls/aa/AACtrls.h"
#include "controls/ufrmShadowFrame.h"
#include "engine/FFEncode.h"
#include "platform/core/IniFile.h"
#include "platform/gfx/FontLookup.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/WindowSystem.h"
#include "testing/FileSizeLimit.h"

namespace fs = std::filesystem;

TEST_F(MainWindowTest, StartsWithTheDefaultProfileAndAutomaticChoices)
{
    EXPECT_EQ(form->ClientWidth(), 842);
    EXPECT_EQ(form->ClientHeight(), 544);
    EXPECT_EQ(form->ComboBoxFormat->Items()->Count(), FormatTableRows);
    EXPECT_EQ(form->ComboBoxFormat->Text(), "MP4 - MPEG-4 Video");
    // Each option list starts at index 0. The format list is checked separately, by the text of
    // its MP4 row.
    for (TTarqComboBox* list : {form->ComboBoxEncoder, form->ComboBoxFrameSize, form->ComboBoxVideoBitRate,
                                form->ComboBoxFrameRate, form->ComboBoxAspectRatio, form->ComboBoxAudioEncoder,
                                form->ComboBoxAudioBitRate, form->ComboBoxAudioSR, form->ComboBoxAudioChannel})
        EXPECT_EQ(list->ItemIndex(), 0) << list->Name();
    EXPECT_EQ(form->ComboBoxVideoBitRate->Items()->Count(), 30);
    EXPECT_EQ(form->ComboBoxEncoder->Items()->Count(), 4);
    EXPECT_FALSE(form->LabelLanguage->Visible());
    EXPECT_EQ(form->ImageList16->Count(), 4); // the four source-kind icons
    EXPECT_EQ(form->ImageListLanguage->Count(), 0); // flags are never shown
    // The background picture is as wide as the 842-pixel client area checked above.
    EXPECT_EQ(form->ImageBk->Picture()->Width(), 842);
    EXPECT_TRUE(form->WindowRgn().has_value());
    // Both the application folder and the default output path end in a slash, so file names are
    // appended directly, as this file does with ApplicationFolder + "Options.ini".
    EXPECT_EQ(ApplicationFolder.back(), '/');
    EXPECT_EQ(form->EditPath->Text().back(), '/');
}

TEST_F(MainWindowTest, ProfileChangeKeepsChoicesTheNewProfileOffers)
{
    // A frame size survives a profile switch only if the new profile lists it. 640x480 is kept
    // going from row 6 to row 7, while 720x480 falls back to index 0.
    ChooseProfile(6); // iPhone H.264
    Choose(*form->ComboBoxFrameSize, "640x480");
    ChooseProfile(7); // iPhone MPEG-4
    EXPECT_EQ(form->ComboBoxFrameSize->Text(), "640x480");
    ChooseProfile(6);
    Choose(*form->ComboBoxFrameSize, "720x480");
    ChooseProfile(7);
    EXPECT_EQ(form->ComboBoxFrameSize->ItemIndex(), 0);

    // The encoder list keeps the same rule: H.264 survives the switch from MKV to FLV, while XviD
    // falls back to index 0.
    ChooseProfile(3); // MKV
    Choose(*form->ComboBoxEncoder, "H.264");
    ChooseProfile(2); // FLV
    EXPECT_EQ(form->ComboBoxEncoder->Text(), "H.264");
    ChooseProfile(3);
    Choose(*form->ComboBoxEncoder, "XviD");
    ChooseProfile(2);
    EXPECT_EQ(form->ComboBoxEncoder->ItemIndex(), 0);
}

TEST_F(MainWindowTest, ProfileKindLaysOutThePanels)
{
    // The audio-only profile hides the video panel and lifts the audio panel to 155. Both encoder
    // lists shrink to one entry, though the frame rate list still holds 7.
    ChooseProfile(16); // MP3
    EXPECT_FALSE(form->PanelVideo->Visible());
    EXPECT_TRUE(form->PanelAudio->Visible());
    EXPECT_EQ(form->PanelAudio->Top(), 155);
    EXPECT_EQ(form->ComboBoxEncoder->Items()->Count(), 1);
    EXPECT_EQ(form->ComboBoxAudioEncoder->Items()->Count(), 1);
    EXPECT_EQ(form->ComboBoxFrameRate->Items()->Count(), 7);

    // A video profile puts the audio panel back at AudioPanelTop. Index 1 of 3GP's audio bit rates
    // is "4.75", after the entry at index 0.
    ChooseProfile(0); // 3GP
    EXPECT_TRUE(form->PanelVideo->Visible());
    EXPECT_EQ(form->PanelAudio->Top(), AudioPanelTop);
    EXPECT_FALSE(form->ComboBoxRotate->Enabled());
    EXPECT_EQ(form->ComboBoxAudioBitRate->Items()->Strings(1), "4.75");

    ChooseProfile(1); // AVI
    EXPECT_TRUE(form->ComboBoxRotate->Enabled());
}

TEST_F(MainWindowTest, ProfileChangeWhileSuppressedChangesNothing)
{
    // With SuppressEvents set, row 16 leaves the video panel visible and all 4 encoders listed,
    // where the previous test saw the panel hidden and one encoder.
    form->SuppressEvents = true;
    ChooseProfile(16);
    EXPECT_TRUE(form->PanelVideo->Visible());
    EXPECT_EQ(form->ComboBoxEncoder->Items()->Count(), 4);
}

TEST_F(MainWindowTest, ResetOutputChoicesLeavesProfileAndEncoders)
{
    ChooseProfile(1);
    for (TTarqComboBox* list :
         {form->ComboBoxFrameSize, form->ComboBoxVideoBitRate, form->ComboBoxFrameRate, form->ComboBoxRotate,
          form->ComboBoxAudioBitRate, form->ComboBoxAudioSR, form->ComboBoxAudioChannel, form->ComboBoxEncoder})
        list->SetItemIndex(2);
    // Every size, rate, rotation and audio list goes back to 0, while the encoder stays at 2 and
    // the format stays on row 1 as chosen.
    form->ResetOutputChoices();
    for (TTarqComboBox* list :
         {form->ComboBoxFrameSize, form->ComboBoxVideoBitRate, form->ComboBoxFrameRate, form->ComboBoxRotate,
          form->ComboBoxAudioBitRate, form->ComboBoxAudioSR, form->ComboBoxAudioChannel})
        EXPECT_EQ(list->ItemIndex(), 0) << list->Name();
    EXPECT_EQ(form->ComboBoxEncoder->ItemIndex(), 2);
    EXPECT_EQ(form->ComboBoxFormat->ItemIndex(), 1);
}

TEST_F(MainWindowTest, ChineseReplacesTextsAndKeepsEveryChoice)
{
    // English is applied first so the Chinese texts below cannot be left over from start-up.
    // Choices made in English must survive by index: Stereo, at index 2, reads 立体声 afterwards.
    form->ApplyLanguage(1); // English
    EXPECT_EQ(form->ComboBoxEncoder->Items()->Strings(0), "Auto");
    EXPECT_EQ(form->BtnSave->Caption(), "Convert");
    Choose(*form->ComboBoxFrameSize, "640x360");
    Choose(*form->ComboBoxAudioChannel, "Stereo");
    form->ComboBoxPostion->SetItemIndex(4);
    form->ApplyLanguage(StartLanguage);

    // The start language is index 6, the value later written to Options.ini as "6".
    EXPECT_EQ(LanguageIndex, 6);
    EXPECT_EQ(form->BtnSave->Caption(), "转换");
    EXPECT_EQ(form->LabelFile->Caption(), "就绪");
    EXPECT_EQ(form->BtnPreview->Caption(), "预览 - 输出视频");
    EXPECT_EQ(MS_ErrorLib, "无法加载库！");
    for (TTarqComboBox* list : {form->ComboBoxEncoder, form->ComboBoxFrameSize, form->ComboBoxVideoBitRate,
                                form->ComboBoxFrameRate, form->ComboBoxAspectRatio, form->ComboBoxAudioEncoder,
                                form->ComboBoxAudioBitRate, form->ComboBoxAudioSR, form->ComboBoxAudioChannel})
        EXPECT_EQ(list->Items()->Strings(0), "自动") << list->Name();
    EXPECT_EQ(form->ComboBoxFrameSize->Text(), "640x360");
    EXPECT_EQ(form->ComboBoxAudioChannel->ItemIndex(), 2);
    EXPECT_EQ(form->ComboBoxAudioChannel->Text(), "立体声");
    EXPECT_EQ(form->ComboBoxPostion->ItemIndex(), 4);
    EXPECT_EQ(form->ComboBoxPostion->Text(), "中 - 中");
    EXPECT_EQ(form->LabelTitle->Caption(), "Vardeno视频转换器 - 2.2.0.0");
    // The form's font must resolve to a font file whose path contains "wqy-microhei".
    EXPECT_NE(FindFontFile(form->Font()->Name(), false, false).Path.find("wqy-microhei"), std::string::npos)
        << form->Font()->Name();
    EXPECT_EQ(form->Font()->Size(), 9);
    EXPECT_EQ(form->LabelTitle->Font()->Size(), 11);
}

// In the Chinese fonts and in the English ones: every column shows whole at
// the window's size, a vertical scroll bar included, and each time fits.
TEST_F(MainWindowTest, TheSourceColumnsFitTheList)
{
    // Both English (1) and the start language are checked, since the widths follow the text
    // measured in each language's font.
    for (uint8_t language : {uint8_t{1}, StartLanguage}) {
        form->ApplyLanguage(language);
        form->FitSourceColumns();
        TListColumns& columns = *form->ListViewFiles->Columns();
        int32_t total = 0;
        for (int32_t column = 0; column < columns.Count(); ++column)
            total += columns.Items(column)->Width();
        // ScrollBarSize is subtracted so the columns still fit when a vertical scroll bar takes
        // part of the client width.
        EXPECT_LE(total, form->ListViewFiles->ClientWidth() - ScrollBarSize) << int(language);
        // Column 2 must be wider than a full time stamp, and column 4 wider than "100%", both
        // measured in the list's own font.
        const int32_t time = MeasureText(*form->ListViewFiles->Font(), "00:00:00.000").cx;
        EXPECT_GT(columns.Items(2)->Width(), time) << int(language);
        EXPECT_GT(columns.Items(4)->Width(), MeasureText(*form->ListViewFiles->Font(), "100%").cx);
        EXPECT_GT(columns.Items(0)->Width(), columns.Items(1)->Width());
    }
}

// On the desktop the main window is a program's window with the program's
// icon, borderless but managed; the window manager's close takes the close
// button's way and records the language.
TEST_F(MainWindowTest, TheDesktopKnowsTheWindowAndItsCloseClosesIt)
{
    // The form is the main form here so that its closing terminates the application. The main
    // form, the icon and the terminated flag are cleared at the end.
    Application()->SetMainForm(form.get());
    form->Show();
    Pump();
    // The headless backend records the window's parameters: the window is neither a popup nor
    // decorated, and it carries an icon.
    auto* native = static_cast<THeadlessWindow*>(form->NativeWindow());
    EXPECT_FALSE(native->Params().Popup);
    EXPECT_FALSE(native->Params().Decorated);
    EXPECT_TRUE(native->HasIcon());
    // The window manager's close request must end as the close button does: application
    // terminated, shadow destroyed, and "6" written.
    backend.RequestClose(native);
    Pump();
    EXPECT_TRUE(Application()->Terminated());
    EXPECT_EQ(form->Shadow(), nullptr);
    EXPECT_EQ(TIniFile(ApplicationFolder + "Options.ini").ReadString("LANGUAGE", "Default", ""), "6");
    Application()->SetMainForm(nullptr);
    Application()->SetIcon(nullptr);
    Application()->ResetTerminated();
}

// A language file may ask for a window of any size: the window is held so that it and its shadow
// fit the largest top-level window, and it shows. (One side only: both at the largest take
// gigabytes.)
TEST_F(MainWindowTest, ALanguageFileAskingForAHugeWindowStillShowsIt)
{
    // This overwrites the start language's file with a single Width key. The form width and the
    // shadow bitmap width are then expected at two different limits.
    std::ofstream(ApplicationFolder + LanguageFileName(StartLanguage)) << "[FrmQuorvid]\nWidth=16384\n";
    form->ApplyLanguage(StartLanguage);
    form->Show();
    Pump();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Width(), TFormShadow::MaxFormExtent);
    EXPECT_EQ(form->Shadow()->ShadowBitmap().Width(), TWinControl::MaxTopLevelExtent);
}

TEST_F(MainWindowTest, MissingLanguageFileLeavesEverythingAsItIs)
{
    // English is applied and the messages restored before the Languages folder is removed.
    // Applying the start language then finds no file, so LanguageIndex stays 1 and every text
    // stays English.
    form->ApplyLanguage(1);
    RestoreDefaultMessages();
    fs::remove_all(ApplicationFolder + "Languages");
    form->ApplyLanguage(StartLanguage);
    EXPECT_EQ(LanguageIndex, 1);
    EXPECT_EQ(form->BtnSave->Caption(), "Convert");
    EXPECT_EQ(MS_InfoNoFile, "Please add and select video files.");
    EXPECT_EQ(form->ComboBoxEncoder->Items()->Strings(0), "Auto");
}

TEST_F(MainWindowTest, DraggingTheTopStripMovesTheWindow)
{
    form->Show();
    Pump();
    const int32_t left = form->Left();
    const int32_t top = form->Top();
    // The point (400, 12) lies in the top strip. A drag of 30 by 20 pixels must move the window by
    // exactly that much.
    const TPoint grip = form->ClientToScreen(Point(400, 12));
    backend.MouseDown(grip);
    backend.MouseMove(Point(grip.X + 30, grip.Y + 20));
    backend.MouseUp(Point(grip.X + 30, grip.Y + 20));
    Pump();
    EXPECT_EQ(form->Left(), left + 30);
    EXPECT_EQ(form->Top(), top + 20);
}

TEST_F(MainWindowTest, ShadowFollowsMinimisingAndRestoring)
{
    Application()->SetMainForm(form.get());
    form->Show();
    Pump();
    ASSERT_NE(form->Shadow(), nullptr);
    EXPECT_TRUE(form->Shadow()->Visible());
    // Minimising hides the shadow and Restore shows it again. Hiding the form is checked with
    // ShadowVisible rather than Visible.
    form->BtnSysMinSize->Click();
    EXPECT_FALSE(form->Shadow()->Visible());
    Application()->Restore();
    EXPECT_TRUE(form->Shadow()->Visible());
    form->Hide();
    EXPECT_FALSE(form->Shadow()->ShadowVisible());
    Application()->SetMainForm(nullptr);
}

TEST_F(MainWindowTest, TitleClickOpensTheDocumentBesideTheProgram)
{
    std::vector<std::vector<std::string>> launched;
    // A recorder replaces the launcher so no process starts. It is reset before the ASSERT, which
    // could otherwise return early and leave the recorder installed.
    SetDocumentLauncher([&](const std::vector<std::string>& command) { launched.push_back(command); });
    const int32_t row = form->ComboBoxFormat->ItemIndex();
    form->LabelTitle->Click();
    SetDocumentLauncher(nullptr);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", ApplicationFolder + "README.md"}));
    // The format row is unchanged, so the title click changes no choice.
    EXPECT_EQ(form->ComboBoxFormat->ItemIndex(), row);
}

TEST_F(MainWindowTest, ClosingRecordsTheLanguage)
{
    form->Show();
    // With no main form set, the close button still destroys the shadow and records the language.
    form->BtnSysClose->Click();
    Pump();
    EXPECT_EQ(form->Shadow(), nullptr);
    TIniFile options(ApplicationFolder + "Options.ini");
    EXPECT_EQ(options.ReadString("LANGUAGE", "Default", ""), "6");
}

// The language setting is only a record: when it cannot be written as the window closes (a folder
// in its place, a full disk), the window closes all the same, by its close button or on a
// termination signal, letting its rows go, and the old file stays as it was. The failure is told
// once.
TEST_F(MainWindowTest, AFailedSettingsWriteOnCloseIsToldOnceAndTheWindowStillCloses)
{
    const std::string options = ApplicationFolder + "Options.ini";
    const std::string old = "[LANGUAGE]\nDefault=1\n";
    // Each case makes Options.ini unwritable: either a directory stands in its place, or the file
    // keeps its old content under a size limit.
    const struct {
        const char* Name;
        bool FullDisk;
        bool BySignal;
    } cases[] = {{"folder, close button", false, false},
                 {"full disk, close button", true, false},
                 {"full disk, signal", true, true}};
    for (const auto& c : cases) {
        fs::remove_all(options);
        if (c.FullDisk)
            std::ofstream(options) << old;
        else
            fs::create_directory(options);
        // Each case builds a fresh window with its libraries loaded and one row, so the close has
        // a row to release.
        form.reset(CreateMainWindow());
        form->DIVidirov->LoadLibraries(ApplicationFolder + "LibAV");
        form->AddSourceFile("/nowhere/kept.mp4", "");
        Application()->SetMainForm(form.get());
        form->Show();
        Pump();
        // The report would meet the full disk in a capture file; it is read where there is none.
        if (!c.FullDisk)
            testing::internal::CaptureStderr();
        {
            std::optional<TFileSizeLimit> fullDisk;
            // The limit is one byte below old's length, the case the table calls a full disk.
            if (c.FullDisk)
                fullDisk.emplace(old.size() - 1);
            // The signal case injects a QuitRequested event instead of clicking close, and Pump
            // delivers it.
            if (c.BySignal) {
                TInputEvent signal;
                signal.Kind = TInputKind::QuitRequested;
                WindowSystem().InjectInput(signal);
            } else {
                form->BtnSysClose->Click();
            }
            Pump();
        }
        if (!c.FullDisk) {
            const std::string told = testing::internal::GetCapturedStderr();
            const std::string report = "the language setting was not recorded";
            EXPECT_NE(told.find(report), std::string::npos) << told;
            // The first and last positions being equal means the report appears exactly once.
            EXPECT_EQ(told.find(report), told.rfind(report)) << told;
            // The directory still stands, so nothing replaced it.
            EXPECT_TRUE(fs::is_directory(options));
        } else {
            std::ifstream file(options);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), old) << c.Name;
        }
        EXPECT_TRUE(Application()->Terminated()) << c.Name;
        // In every case the rows are released, the shadow is gone and no .part file is left in the
        // application folder.
        EXPECT_EQ(form->ListViewFiles->Items()->Count(), 0) << c.Name;
        EXPECT_EQ(form->Shadow(), nullptr) << c.Name;
        for (const auto& entry : fs::directory_iterator(ApplicationFolder))
            EXPECT_NE(entry.path().extension(), ".part") << c.Name;
        // The main form and the terminated flag are reset each iteration, so the next case starts
        // unterminated.
        Application()->SetMainForm(nullptr);
        Application()->ResetTerminated();
    }
}

TEST_F(MainWindowTest, FolderButtonTakesTheChosenFolder)
{
    // The fresh folder holds only "sub", listed after "..", so two Down keys reach it.
    const std::string start = FreshTestFolder("main-window");
    fs::create_directory(start + "sub");
    form->EditPath->SetText(start);
    // Down to "sub" (under ".."), then confirm; the keys wait for the dialog.
    backend.PressKey(VK_DOWN);
    backend.PressKey(VK_DOWN);
    backend.PressKey(VK_RETURN);
    form->EditPathButtonClick(form->EditPath);
    EXPECT_EQ(form->EditPath->Text(), start + "sub");

    // Escape cancels the dialog, and the path keeps "sub" from the first pass.
    backend.PressKey(VK_ESCAPE);
    form->EditPathButtonClick(form->EditPath);
    EXPECT_EQ(form->EditPath->Text(), start + "sub");
}
