/*
 * Tests the file-mask matcher and filter-string parser directly, then the open-file dialog, the
 * folder browser and SelectDirectory on a headless backend. Each fixture test gets a fresh
 * temporary folder holding a sub-folder and five files, one of them hidden, and removes it
 * afterwards. The dialogs run modally inside Execute, so keys and clicks are sent from their
 * OnShow, OnFolderChange and OnTypeChange handlers while the form is up, and results are checked
 * once Execute returns. Rows, RowPoint and Centre turn list rows and controls into captions and
 * screen points.
 */
#include "UiTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <type_traits>

#include "platform/core/Files.h"
#include "platform/gfx/DrawText.h"
#include "platform/ui/BrowseFolderForm.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DialogIcons.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/FileMasks.h"
#include "platform/ui/ListView.h"
#include "platform/ui/OpenFileForm.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Matching ignores case beyond ASCII ("été" against "ÉTÉ.*"). "*.*" matches a name with no dot at
// all. "?" needs exactly one character, so "b.png" is one character short for "?b.png". "*.mp4"
// must reach the end of the name, so "clip.mp4.part" fails.
TEST(FileMasksTest, MasksMatchWithoutRegardToCase)
{
    struct TCase {
        const char* Name;
        const char* Mask;
        bool Matches;
    };
    const TCase cases[] = {
        {"clip.MP4", "*.mp4", true}, {"clip.mp4.part", "*.mp4", false},
        {"a.b.png", "*.png", true},  {"noext", "*.*", true},
        {"ab.png", "?b.png", true},  {"b.png", "?b.png", false},
        {"été.png", "ÉTÉ.*", true},  {"x", "*", true},
        {"clip.mp", "*.mp4", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Matches) << c.Name << " ~ " << c.Mask;
}

// Parts alternate name and masks. Masks split on ';' with spaces dropped, and "PNG(*.png)" is only
// a name. A trailing name without masks gets "*".
TEST(FileMasksTest, FilterStringsSplitIntoNamesAndMasks)
{
    std::vector<TFileFilter> filters = ParseFileFilter("Video|*.mp4; *.avi|PNG(*.png)|*.png|Rest");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].Name, "Video");
    EXPECT_EQ(filters[0].Masks, (std::vector<std::string>{"*.mp4", "*.avi"}));
    EXPECT_EQ(filters[1].Masks, (std::vector<std::string>{"*.png"}));
    EXPECT_EQ(filters[2].Masks, (std::vector<std::string>{"*"}));
    EXPECT_TRUE(ParseFileFilter("").empty());
    // A string whose first name is empty gives no filters at all, not merely one pair fewer.
    EXPECT_TRUE(ParseFileFilter("|*.x|Name|").empty());
}

// A folder with a sub-folder and a few files, made for each test.
class FileDialogsTest : public UiTest {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test processes apart. remove_all clears whatever an
        // earlier run may have left, and ForceDirectories makes the root and "sub" together.
        root = IncludeTrailingPathDelimiter(GetTempDir()) + "file-dialogs-" + std::to_string(::getpid()) + "/";
        std::filesystem::remove_all(root);
        ForceDirectories(root + "sub");
        for (const char* name : {"a.mp4", "b.PNG", "notes.txt", "sub/c.png", ".hidden.png"})
            std::ofstream(root + name) << name;
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Captions in list order, so tests can compare the whole listing, ".." and folders included.
    static std::vector<std::string> Rows(TListView* list)
    {
        std::vector<std::string> rows;
        for (int32_t i = 0; i < list->Items()->Count(); ++i)
            rows.push_back(list->Items()->Item(i)->Caption());
        return rows;
    }
    // Screen point of a row of a file list.
    static TPoint RowPoint(TListView* list, const std::string& caption)
    {
        // The point is 5 pixels into the row's label and halfway down it. A missing row fails the
        // test but returns a zero point so the caller can carry on.
        for (int32_t i = 0; i < list->Items()->Count(); ++i)
            if (list->Items()->Item(i)->Caption() == caption) {
                TRect r = list->Items()->Item(i)->DisplayRect(drLabel);
                return list->ClientToScreen({r.Left + 5, r.Top + r.Height() / 2});
            }
        ADD_FAILURE() << "no row " << caption;
        return {};
    }
    static TPoint Centre(TControl* control)
    {
        return control->ClientToScreen({control->Width() / 2, control->Height() / 2});
    }

    std::string root;
};

// Execute returns true with the full path. Form() is null afterwards, so the form lives only while
// Execute runs.
TEST_F(FileDialogsTest, TypingAnExistingNameChoosesIt)
{
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(root);
    dialog.OnShow = [this](TObject*) {
        backend.TypeText("a.mp4");
        backend.PressKey(VK_RETURN);
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), root + "a.mp4");
    EXPECT_EQ(dialog.Form(), nullptr);
}

TEST_F(FileDialogsTest, TheFilterDecidesWhichFilesAreListed)
{
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(root);
    dialog.SetFilter("PNG(*.png)|*.png");
    dialog.SetFileName(root + "proposed.png");
    std::vector<std::string> rows;
    std::string proposed;
    dialog.OnShow = [&](TObject*) {
        rows = Rows(dialog.Form()->FileList());
        proposed = dialog.Form()->FileNameEdit()->Text();
        backend.PressKey(VK_ESCAPE);
    };
    EXPECT_FALSE(dialog.Execute());
    // "*.png" lists "b.PNG" whatever its case, but not the hidden ".hidden.png". ".." and "sub"
    // are listed first even though no mask matches them.
    EXPECT_EQ(rows, (std::vector<std::string>{"..", "sub", "b.PNG"}));
    EXPECT_EQ(proposed, "proposed.png");
    // Escape makes Execute return false and leaves the name set before it unchanged.
    EXPECT_EQ(dialog.FileName(), root + "proposed.png") << "cancelling keeps the old name";
}

// The hidden file gets no row. ".." and "sub" get the folder icon, ".mp4" the video icon, and the
// rest the plain file icon.
TEST_F(FileDialogsTest, RowsShowFolderFileAndVideoIcons)
{
    TOpenFileForm dialog(nullptr, ParseFileFilter("All|*"), 1);
    dialog.ShowFolder(root);
    dialog.Show();
    Pump();
    TListView* list = dialog.FileList();
    std::map<std::string, int32_t> icons;
    for (int32_t i = 0; i < list->Items()->Count(); ++i)
        icons[list->Items()->Item(i)->Caption()] = list->Items()->Item(i)->ImageIndex();
    EXPECT_EQ(icons,
              (std::map<std::string, int32_t>{{"..", fiFolder},
                                              {"sub", fiFolder},
                                              {"a.mp4", fiVideo},
                                              {"b.PNG", fiFile},
                                              {"notes.txt", fiFile}}));
    // The folder icon is drawn, in its yellow.
    const TRect icon = list->Items()->Item(1)->DisplayRect(drIcon);
    // Row 1 is "sub". The sample sits 8 pixels into its icon, just below the middle.
    const TPoint middle = list->ClientToScreen({icon.Left + 8, icon.Top + icon.Height() / 2 + 1});
    const TColor folder = StorePixel(dialog, middle.X - dialog.Left(), middle.Y - dialog.Top());
    // Red more than 100 above blue is the yellow of the folder icon.
    EXPECT_GT(GetRValue(folder), GetBValue(folder) + 100);
    // The icon follows the extension without regard to case. "mkv" alone has no extension, so it
    // is a plain file.
    EXPECT_EQ(FileIconFor("CLIP.MKV"), fiVideo);
    EXPECT_EQ(FileIconFor("mkv"), fiFile);
}

// '#' where a pixel is not the background, cut to the ink's bounding box, so
// that text drawn at different places compares.
std::string InkShape(const std::function<TColor(int32_t x, int32_t y)>& pixel, const TRect& area, TColor background)
{
    // The box starts inverted, so the first ink pixel sets all four edges. With no ink, Top stays
    // above Bottom and the shape is empty. A single ink pixel anywhere gives "#\n".
    TRect ink{area.Right, area.Bottom, area.Left, area.Top};
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x)
            if (pixel(x, y) != background)
                ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
                       std::max(ink.Bottom, y + 1)};
    std::string shape;
    for (int32_t y = ink.Top; y < ink.Bottom; ++y) {
        for (int32_t x = ink.Left; x < ink.Right; ++x)
            shape += pixel(x, y) != background ? '#' : '.';
        shape += '\n';
    }
    return shape;
}

// A file name is data: its "&" shows, where a caption would underline the
// letter after it.
TEST_F(FileDialogsTest, AnAmpersandInAFileNameShowsAsItIs)
{
    // The expected bitmap draws the name with DT_NOPREFIX on the background colour sampled from
    // the row. Cut to their ink, the two shapes compare even though the text sits at different
    // offsets in each.
    const std::string name = "a&b.mp4";
    std::ofstream(root + name) << name;
    TOpenFileForm dialog(nullptr, ParseFileFilter("All|*"), 1);
    dialog.ShowFolder(root);
    dialog.Show();
    Pump();
    TListView* list = dialog.FileList();
    TListItem* row = nullptr;
    for (int32_t i = 0; i < list->Items()->Count(); ++i)
        if (list->Items()->Item(i)->Caption() == name)
            row = list->Items()->Item(i);
    ASSERT_NE(row, nullptr);
    const TRect label = row->DisplayRect(drLabel);
    const TPoint corner = list->ClientToScreen({label.Left, label.Top});
    const auto shown = [&](int32_t x, int32_t y) {
        return StorePixel(dialog, corner.X - dialog.Left() + x, corner.Y - dialog.Top() + y);
    };
    const TRect cell{0, 0, label.Width(), label.Height()};

    TBitmap expected(label.Width(), label.Height(), pf24bit);
    TCanvas& canvas = *expected.Canvas();
    canvas.Brush()->SetColor(shown(0, 0));
    canvas.FillRect(cell);
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->Assign(list->Font());
    TRect text = cell;
    DrawText(canvas, name, text, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const auto drawn = [&](int32_t x, int32_t y) { return canvas.Pixels(x, y); };
    EXPECT_EQ(InkShape(shown, cell, shown(0, 0)), InkShape(drawn, cell, shown(0, 0)));
}

// Enter on a name that does not exist beeps and leaves the dialog up, so the Escape after it
// cancels and Execute returns false.
TEST_F(FileDialogsTest, AMissingNameBeepsAndKeepsTheDialogOpen)
{
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(root);
    dialog.OnShow = [this](TObject*) {
        backend.TypeText("missing.mp4");
        backend.PressKey(VK_RETURN);
        backend.PressKey(VK_ESCAPE);
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(backend.Beeps().size(), 1u);
}

// Filter index 2 is "Pictures", so "c.png" is listed in "sub". Two clicks on "sub" open it.
// OnFolderChange fires first for the starting folder and again for "sub".
TEST_F(FileDialogsTest, MouseOpensAFolderAndPicksAFileThere)
{
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(root);
    dialog.SetFilter("Video|*.mp4|Pictures|*.png");
    dialog.SetFilterIndex(2);
    std::vector<std::string> folders;
    dialog.OnShow = [&](TObject*) {
        TPoint sub = RowPoint(dialog.Form()->FileList(), "sub");
        backend.Click(sub);
        backend.Click(sub);
    };
    dialog.OnFolderChange = [&](TObject*) {
        TOpenFileForm* form = dialog.Form();
        folders.push_back(form->Folder());
        // Only on the second folder change, and only while the form is still shown, does the test
        // pick "c.png" and press OK. The clock advance keeps that click from pairing with the
        // earlier ones into a double click.
        if (folders.size() == 2 && form->Showing()) {
            backend.TestClock().AdvanceMs(1000);
            backend.Click(RowPoint(form->FileList(), "c.png"));
            backend.Click(Centre(form->OkButton()));
        }
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), root + "sub/c.png");
    EXPECT_EQ(dialog.FilterIndex(), 2);
    EXPECT_EQ(folders.back(), root + "sub/");
}

// Clicking the combo and pressing Down picks "Pictures", which refills the list and fires
// OnTypeChange. Enter closes the drop-down, and two clicks on "b.PNG" choose it.
TEST_F(FileDialogsTest, ChangingTheFileTypeListsOtherFiles)
{
    TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(root);
    dialog.SetFilter("Video|*.mp4|Pictures|*.png");
    std::vector<std::string> before;
    std::vector<std::string> after;
    dialog.OnShow = [&](TObject*) {
        before = Rows(dialog.Form()->FileList());
        backend.Click(Centre(dialog.Form()->TypeCombo()));
        backend.PressKey(VK_DOWN);
    };
    dialog.OnTypeChange = [&](TObject*) {
        after = Rows(dialog.Form()->FileList());
        backend.PressKey(VK_RETURN);
        backend.Click(RowPoint(dialog.Form()->FileList(), "b.PNG"));
        backend.Click(RowPoint(dialog.Form()->FileList(), "b.PNG"));
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(before, (std::vector<std::string>{"..", "sub", "a.mp4"}));
    EXPECT_EQ(after, (std::vector<std::string>{"..", "sub", "b.PNG"}));
    EXPECT_EQ(dialog.FileName(), root + "b.PNG");
    EXPECT_EQ(dialog.FilterIndex(), 2);
}

// The browser lists only ".." and folders. Two Downs and Enter answer "sub", with no trailing
// delimiter.
TEST_F(FileDialogsTest, FolderBrowserAnswersTheSelectedOrTheShownFolder)
{
    TFolderBrowser browser(nullptr);
    browser.SetFolder(root);
    std::vector<std::string> rows;
    browser.OnShow = [&](TObject*) {
        rows = Rows(browser.Form()->FileList());
        backend.PressKey(VK_DOWN);
        backend.PressKey(VK_DOWN);
        backend.PressKey(VK_RETURN);
    };
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(rows, (std::vector<std::string>{"..", "sub"})) << "no files in a folder browser";
    EXPECT_EQ(browser.Folder(), root + "sub");

    std::string directory = root;
    // The key is pressed before SelectDirectory opens. Enter answers the shown folder, returned
    // without its trailing delimiter.
    backend.PressKey(VK_RETURN);
    ASSERT_TRUE(SelectDirectory("", "/", directory));
    EXPECT_EQ(directory, ExcludeTrailingPathDelimiter(root));

    directory = root + "gone";
    // Escape returns false and leaves the variable's earlier text, though that names a folder that
    // does not exist.
    backend.PressKey(VK_ESCAPE);
    EXPECT_FALSE(SelectDirectory("Pick", root + "sub", directory));
    EXPECT_EQ(directory, root + "gone");
}

// A folder typed into the folder edit, absolute, relative to the one shown
// or from the home folder, is the browser's answer; a name that is no
// folder beeps and keeps the dialog open.
TEST_F(FileDialogsTest, FolderBrowserTakesATypedFolder)
{
    // HOME is pointed at the root so "~/sub/" resolves inside it, and restored at the end.
    const std::string home = GetEnvironmentVariable("HOME");
    ::setenv("HOME", root.c_str(), 1);
    struct TCase {
        std::string Typed;
        std::string Answer;
    };
    // An absolute path, a path relative to the shown folder, a path under HOME, and the
    // file-system root.
    const TCase cases[] = {{root + "sub", root + "sub"}, {"sub", root + "sub"}, {"~/sub/", root + "sub"}, {"/", "/"}};
    for (const TCase& c : cases) {
        TFolderBrowser browser(nullptr);
        browser.SetFolder(root);
        browser.OnShow = [&](TObject*) {
            TEdit* edit = browser.Form()->FolderEdit();
            browser.Form()->SetActiveControl(edit);
            edit->SetText("");
            backend.TypeText("notes.txt");
            // The refused file name costs exactly one beep per case, hence the expected count of
            // one more.
            backend.PressKey(VK_RETURN); // a file: refused, and the text selected
            backend.TypeText(c.Typed);
            backend.PressKey(VK_RETURN);
        };
        const size_t beeps = Beeps();
        ASSERT_TRUE(browser.Execute()) << c.Typed;
        EXPECT_EQ(browser.Folder(), c.Answer) << c.Typed;
        EXPECT_EQ(Beeps(), beeps + 1) << c.Typed;
    }
    ::setenv("HOME", home.c_str(), 1);
}

// With no folder of its own, the open-file dialog starts where the last one
// of the process found its file.
TEST_F(FileDialogsTest, AnOpenDialogWithoutAFolderStartsInTheLastOneUsed)
{
    // The first dialog chooses a file in "sub". The second is given no folder, so it must open in
    // "sub/", with the trailing delimiter Folder() reports.
    TOpenDialog first(nullptr);
    first.SetInitialDir(root + "sub");
    first.OnShow = [this](TObject*) {
        backend.TypeText("c.png");
        backend.PressKey(VK_RETURN);
    };
    ASSERT_TRUE(first.Execute());
    TOpenDialog second(nullptr);
    std::string startedIn;
    second.OnShow = [&](TObject*) {
        startedIn = second.Form()->Folder();
        backend.PressKey(VK_ESCAPE);
    };
    EXPECT_FALSE(second.Execute());
    EXPECT_EQ(startedIn, root + "sub/");
}

// The dialogs and boxes take their words from the texts the program set.
TEST_F(FileDialogsTest, DialogsSpeakTheProgramsLanguage)
{
    // The texts are copied before the change and restored before any assertion. Captions set while
    // the forms were made keep the changed texts, and "No", left unchanged, keeps the English
    // default.
    const TDialogTexts english = DialogTexts();
    DialogTexts().OpenButton = "打开(&O)";
    DialogTexts().LookIn = "查找范围：";
    DialogTexts().Cancel = "取消";
    DialogTexts().Yes = "是(&Y)";
    DialogTexts().BrowseForFolder = "浏览文件夹";
    TOpenFileForm open(nullptr, {}, 1);
    TBrowseFolderForm browse(nullptr, "");
    std::unique_ptr<TForm> box = CreateMessageDialog("?", "", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, mbYes);
    DialogTexts() = english;
    EXPECT_EQ(open.OkButton()->Caption(), "打开(&O)");
    EXPECT_EQ(open.CancelButton()->Caption(), "取消");
    EXPECT_EQ(browse.Caption(), "浏览文件夹");
    EXPECT_EQ(dynamic_cast<TButton*>(box->FindComponent("Yes"))->Caption(), "是(&Y)");
    EXPECT_EQ(dynamic_cast<TButton*>(box->FindComponent("No"))->Caption(), "&No");
}

// The browser lists no files, so "sub" shows only "..". Down then Enter goes up to the root. The
// second folder change cancels, so Execute returns false.
TEST_F(FileDialogsTest, EnterOnTheParentRowGoesUp)
{
    TFolderBrowser browser(nullptr);
    browser.SetFolder(root + "sub");
    std::vector<std::string> folders;
    browser.OnShow = [&](TObject*) {
        backend.PressKey(VK_DOWN);
        backend.PressKey(VK_RETURN);
    };
    browser.OnFolderChange = [&](TObject*) {
        folders.push_back(browser.Form()->Folder());
        if (folders.size() == 2)
            backend.PressKey(VK_ESCAPE);
    };
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(folders, (std::vector<std::string>{root + "sub/", root}));
}

// Alt and the Up button's letter as the desktop sends them (the key, then
// its text) go up one folder from either dialog's list, and the list keeps
// the keyboard though the longer folder above brings its scroll bar.
template <class TDialog>
void ExpectAltUGoesUpOnce(THeadlessBackend& backend, const std::string& root)
{
    TDialog dialog(nullptr);
    std::vector<std::string> folders;
    bool listKeptTheKeyboard = false;
    dialog.OnShow = [&](TObject*) {
        // The list gets the keyboard first, so the keys go to it and not to the file-name or
        // folder edit.
        dialog.Form()->SetActiveControl(dialog.Form()->FileList());
        // The Alt and U key-downs are followed by the typed "u", as the desktop sends them.
        backend.KeyDown(VK_MENU);
        backend.KeyDown('U');
        backend.TypeText("u");
        backend.KeyUp('U');
        backend.KeyUp(VK_MENU);
    };
    // The first change is the starting folder. The second is the one after going up, where focus
    // is sampled before Escape closes the dialog.
    dialog.OnFolderChange = [&](TObject*) {
        folders.push_back(dialog.Form()->Folder());
        if (folders.size() < 2)
            return;
        listKeptTheKeyboard = dialog.Form()->FileList()->Focused();
        backend.PressKey(VK_ESCAPE);
    };
    // The open dialog takes its starting folder through SetInitialDir and the browser through
    // SetFolder, so the call is picked at compile time.
    if constexpr (std::is_same_v<TDialog, TOpenDialog>)
        dialog.SetInitialDir(root + "sub");
    else
        dialog.SetFolder(root + "sub");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(folders, (std::vector<std::string>{root + "sub/", root}));
    EXPECT_TRUE(listKeptTheKeyboard);
}

TEST_F(FileDialogsTest, AltAndTheUpLetterFromTheListGoUpOneFolder)
{
    // Thirty folders make the root's listing long enough to need the list's scroll bar.
    for (int i = 0; i < 30; ++i)
        ForceDirectories(root + "folder-" + std::to_string(i));
    {
        SCOPED_TRACE("folder browser");
        ExpectAltUGoesUpOnce<TFolderBrowser>(backend, root);
    }
    {
        SCOPED_TRACE("open dialog");
        ExpectAltUGoesUpOnce<TOpenDialog>(backend, root);
    }
}

} // namespace
