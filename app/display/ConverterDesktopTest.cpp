// Runs under a virtual X display (label "display"), bare and under the
// openbox window manager: the built converter driven with real X input as a
// user drives it. Its windows are the window manager's to list and stack:
// the main window is a program's window with its icon, every dialog and box
// comes up above the window it belongs to and takes clicks, and the window
// manager's close and a termination signal end the program in order.

#include <filesystem>
#include <fstream>

#include "app/tests/ConversionTestSupport.h"
#include "testing/RunningTest.h"

// Last: Xlib's macros (CurrentTime) clash with the engine's names.
#include "app/display/DesktopDriver.h"

namespace {

using namespace desktop_driver;
namespace fs = std::filesystem;

// 60 s of 640 x 480: a batch of it runs long enough to be paused by hand.
const std::string DesktopClip = conversion_test::MediaFolder + "desktop.avi";

// Client sizes that tell the program's windows apart.
constexpr TSize MainWindowSize{842, 544};
constexpr TSize ProgressWindowSize{312, 112};
constexpr TSize OpenDialogSize{440, 315};

// Centres of the buttons, in their windows.
constexpr TPoint AddButton{284, 52};
constexpr TPoint CloseButton{798, 11};
constexpr TPoint ClearButton{376, 52};
constexpr TPoint ConvertButton{785, 52};
constexpr TPoint PauseButton{132, 91};
constexpr TPoint CancelButton{237, 91};
// Cancel's face, which changes as Pause enables it.
constexpr TRect CancelFace{190, 80, 285, 102};
// Where the Clear button's menu opens, below it.
constexpr TRect BelowClear{340, 66, 420, 90};
// The output folder's field and the button that opens the folder browser.
constexpr TPoint OutputFolderField{680, 86};
constexpr TPoint OutputFolderButton{814, 86};
// In the progress window: where Pause shows until the batch is complete, a
// spot of the bare face beside the buttons, and the completion text.
constexpr TRect WherePauseShows{130, 84, 131, 85};
constexpr TRect ProgressFace{297, 90, 298, 91};
constexpr TPoint CompletionText{40, 60};
// In the main window: a spot of the still picture that shows while a batch
// runs, beside the progress window, and the output folder and format rows.
constexpr TPoint StillPicture{100, 300};
constexpr TRect OutputRows{430, 80, 830, 130};
// Inside the source list, where each row added shows, and the first row's
// "Progress" cell.
constexpr TRect SourceRows{10, 90, 410, 250};
constexpr TRect FirstRowProgress{356, 92, 400, 109};
// The Add button's face, which lights up under the pointer while the panels
// are live, and not in the still picture of a locked window.
constexpr TRect AddFace{244, 42, 324, 62};
// The "Water Mark" tab and its controls, once it shows.
constexpr TPoint WatermarkTab{499, 234};
constexpr TPoint WatermarkActive{499, 261};
constexpr TPoint WatermarkPath{669, 293};
constexpr TPoint WatermarkPlaces{592, 322};
constexpr TPoint WatermarkMargins[] = {{570, 353}, {670, 353}};
// Where the preview of a 640 x 480 source shows a 48 x 48 mark 10 pixels in
// from its right and bottom edges.
constexpr TPoint PreviewMarkRightBottom{318, 437};
// Enough of an output for a player to show something.
constexpr uintmax_t SomeOutput = 64 * 1024;

// A message box's buttons: a centred row of 75-pixel buttons 6 apart, their
// bottom 16 pixels above the box's.
TPoint BoxButton(const TRect& box, int32_t count, int32_t index)
{
    const int32_t row = count * 75 + (count - 1) * 6;
    return {(box.Width() - row) / 2 + index * 81 + 37, box.Height() - 16 - 12};
}

class ConverterDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.Ready()) << "No X server is reachable on this display";
        conversion_test::Generate(DesktopClip, conversion_test::ClipArguments(60));
        home = FreshFolderOfRunningTest(fs::path(TEST_BINARY_DIR) / "desktop" /
                                        (driver.WindowManagerRunning() ? "wm" : "bare"))
                   .string();
        options = fs::path(CONVERTER_PROGRAM).parent_path() / "Options.ini";
        fs::remove(options);
        // The output folder the program offers is the home folder.
        driver.Start(CONVERTER_PROGRAM, {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config"});
        ASSERT_TRUE(WaitUntil([this] {
            main = driver.WindowOfSize(MainWindowSize.cx, MainWindowSize.cy);
            return main != 0 || !driver.Running();
        }));
        ASSERT_NE(main, 0u) << "no main window appeared";
    }

    // A window of the program that belongs to `owner` and shows on top, in its
    // place and drawn: a window manager maps it before it has moved it there
    // and before the program paints it, and a screenshot then shows what lies
    // beneath.
    Window WaitForOwned(Window owner)
    {
        Window window = 0;
        WaitUntil([&] {
            return (window = driver.OwnedBy(owner)) != 0 && driver.Topmost() == window && driver.OnScreen(window);
        });
        if (window) {
            const TRect bounds = driver.Bounds(window);
            SettledPixels(window, Rect(0, 0, bounds.Width(), bounds.Height()));
        }
        return window;
    }

    // What a part of a window shows once two looks a moment apart agree.
    std::string SettledPixels(Window window, const TRect& part)
    {
        std::string shown;
        WaitUntil([&] {
            std::string now = driver.Pixels(window, part);
            const bool settled = now == shown;
            shown = std::move(now);
            return settled;
        });
        return shown;
    }

    // The Add button as it shows with the pointer away from it, as the still
    // picture of a locked window always shows it.
    std::string AddButtonAtRest()
    {
        driver.MoveTo(main, StillPicture);
        return SettledPixels(main, AddFace);
    }

    // The main window's panels are live again: the Add button lights up under
    // the pointer, nudged to and fro so that a window unlocked under it learns
    // of it.
    bool PanelsLive(const std::string& addAtRest)
    {
        int32_t nudge = 0;
        return WaitUntil([&] {
            driver.MoveTo(main, {AddButton.X + nudge++ % 2, AddButton.Y});
            return driver.Pixels(main, AddFace) != addAtRest;
        });
    }

    // Add, and the clip's path typed into the open-file dialog; a screenshot
    // of the dialog when named.
    void AddClip(const std::string& clip, const std::string& screenshot = "")
    {
        const std::string rows = driver.Pixels(main, SourceRows);
        driver.Click(main, AddButton);
        const Window dialog = WaitForOwned(main);
        ASSERT_NE(dialog, 0u) << "no open-file dialog above the main window";
        ASSERT_EQ(driver.Bounds(dialog).Width(), OpenDialogSize.cx);
        if (!screenshot.empty())
            driver.Screenshot(SCREENSHOT_DIR, screenshot);
        // The file-name edit has the focus, its proposed name selected.
        ASSERT_TRUE(WaitUntil([&] { return driver.HasFocus(dialog); })) << "the dialog has no keyboard focus";
        driver.Type(clip);
        driver.Key("Return");
        ASSERT_TRUE(WaitUntil([&] { return !driver.Shows(dialog); })) << "the typed path was not taken";
        // The row is in place once it shows.
        ASSERT_TRUE(WaitUntil([&] { return driver.Pixels(main, SourceRows) != rows; })) << "no row was added";
    }

    // Waits until the batch's first output holds something to play.
    void WaitForSomeOutput()
    {
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<fs::path> files = Outputs();
            return !files.empty() && fs::file_size(files.front()) > SomeOutput;
        })) << "nothing was written";
    }

    // Convert with rows added: the progress window above the main window.
    Window StartBatch()
    {
        driver.Click(main, ConvertButton);
        Window progress = 0;
        WaitUntil([&] { return (progress = driver.WindowOfSize(ProgressWindowSize.cx, ProgressWindowSize.cy)) != 0; },
                  10);
        return progress;
    }

    // The progress window shows the completion text: Pause is gone.
    bool Complete(Window progress) const
    {
        return driver.Pixels(progress, WherePauseShows) == driver.Pixels(progress, ProgressFace);
    }

    std::vector<fs::path> Outputs() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(home))
            if (entry.path().filename().string().find("_new") != std::string::npos)
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // What a stopped batch leaves: its first output playable, every picture
    // of it decoding without a complaint wherever the stop came, and no file
    // of a task that never started.
    void ExpectStoppedBatchOutputs()
    {
        EXPECT_TRUE(WaitUntil([&] { return Outputs().size() == 1; }, 10)) << "the second task left a file";
        const std::vector<fs::path> files = Outputs();
        ASSERT_FALSE(files.empty());
        const std::string file = files.front().string();
        EXPECT_GT(conversion_test::HeldSeconds(file), 0.0) << file;
        EXPECT_GT(fs::file_size(files.front()), 0u) << file;
        EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i \"" + file + "\" -f null - 2>&1"), "") << file;
    }

    // Clear's menu, once it shows below the button.
    void OpenClearMenu()
    {
        const std::string below = driver.Pixels(main, BelowClear);
        driver.Click(main, ClearButton);
        ASSERT_TRUE(WaitUntil([&] { return driver.Pixels(main, BelowClear) != below; })) << "no menu opened";
    }

    // Clear's "Remove All", then a short source converted to the end: its
    // progress window, showing the completion text.
    void CompleteAShortBatch(Window& progress)
    {
        ASSERT_NO_FATAL_FAILURE(OpenClearMenu());
        driver.Key("Down");
        driver.Key("Return");
        conversion_test::GenerateClip();
        ASSERT_NO_FATAL_FAILURE(AddClip(conversion_test::Clip));
        progress = StartBatch();
        ASSERT_NE(progress, 0u) << "no progress window for the second batch";
        ASSERT_TRUE(WaitUntil([&] { return Complete(progress); })) << "the batch did not complete";
    }

    void CloseByWindowManager(Window window) const
    {
        ASSERT_EQ(desktop_tools::CloseByWindowManager(driver.XDisplay(), window), 0);
    }

    // Another program destroys the window, as task switchers and scripts do.
    static void DestroyByOtherProgram(Window window) { ASSERT_EQ(TDesktopDriver::Destroy({window}), 0); }

    // The question a close asks, above `owner`, answered with Yes or No.
    void AnswerQuestion(Window owner, bool yes)
    {
        const Window question = WaitForOwned(owner);
        ASSERT_NE(question, 0u) << "no question";
        driver.Click(question, BoxButton(driver.Bounds(question), 2, yes ? 0 : 1));
        ASSERT_TRUE(WaitUntil([&] { return !driver.Shows(question); })) << "the answer was not taken";
    }

    void ExpectEndedInOrder()
    {
        EXPECT_EQ(driver.ExitStatus(), std::optional<int>(0));
        EXPECT_TRUE(fs::exists(options)) << "Options.ini was not written";
    }

    TDesktopDriver driver;
    std::string home;
    fs::path options;
    Window main = 0;
};

TEST_F(ConverterDesktopTest, DialogsComeUpAboveTheirWindowAndTakeClicks)
{
    if (driver.WindowManagerRunning()) {
        EXPECT_EQ(driver.IconSize(main), (TSize{48, 48}));
        EXPECT_EQ(driver.TransientFor(main), 0u);
    }
    driver.Screenshot(SCREENSHOT_DIR, "desktop-main");

    // Convert with nothing added: the box above the main window, OK clicked.
    driver.Click(main, ConvertButton);
    const Window box = WaitForOwned(main);
    ASSERT_NE(box, 0u) << "no message box above the main window";
    EXPECT_TRUE(driver.HasState(box, "_NET_WM_STATE_MODAL"));
    driver.Screenshot(SCREENSHOT_DIR, "desktop-message-box");
    driver.Click(box, BoxButton(driver.Bounds(box), 1, 0));
    ASSERT_TRUE(WaitUntil([&] { return !driver.Shows(box); })) << "OK did not take the click";

    // Two rows through the open-file dialog, then a batch: paused, cancelled,
    // and the question answered with a click on Yes.
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip, "desktop-open-dialog"));

    const Window progress = StartBatch();
    ASSERT_NE(progress, 0u) << "no progress window";
    EXPECT_EQ(driver.TransientFor(progress), main);
    ASSERT_NO_FATAL_FAILURE(WaitForSomeOutput());
    driver.Click(progress, PauseButton);
    driver.Screenshot(SCREENSHOT_DIR, "desktop-progress");
    driver.Click(progress, CancelButton);
    const Window question = WaitForOwned(progress);
    ASSERT_NE(question, 0u) << "no question above the progress window";
    driver.Screenshot(SCREENSHOT_DIR, "desktop-cancel-question");
    driver.Click(question, BoxButton(driver.Bounds(question), 2, 0));
    ASSERT_TRUE(WaitUntil([&] { return !driver.Shows(question) && !driver.Shows(progress); }))
        << "Yes did not take the click";
    ExpectStoppedBatchOutputs();

    // The window manager's close (wmctrl -c): the close button's way.
    if (!driver.WindowManagerRunning())
        return;
    ASSERT_NO_FATAL_FAILURE(CloseByWindowManager(main));
    ExpectEndedInOrder();
}

TEST_F(ConverterDesktopTest, TheWindowManagersCloseMidBatchAsksThenStops)
{
    if (!driver.WindowManagerRunning())
        GTEST_SKIP() << "no window manager runs on this display";
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    const Window progress = StartBatch();
    ASSERT_NE(progress, 0u) << "no progress window";
    ASSERT_NO_FATAL_FAILURE(WaitForSomeOutput());
    ASSERT_NO_FATAL_FAILURE(CloseByWindowManager(main));
    Window question = 0;
    ASSERT_TRUE(WaitUntil([&] {
        question = driver.Topmost();
        return question && question != main && question != progress;
    })) << "no question";
    EXPECT_EQ(driver.TransientFor(question), progress);
    driver.Click(question, BoxButton(driver.Bounds(question), 2, 0));
    ExpectEndedInOrder();
    ExpectStoppedBatchOutputs();
}

// After "show desktop" (wmctrl -k on) the task bar's close of the main window
// during a batch asks the Cancel question on top of the progress window, and a
// click on Yes stops the batch and ends the program. The question belonged to
// the main window, so the progress window, which stays on top, covered it: a
// click where Yes shows reached nothing and the batch went on.
TEST_F(ConverterDesktopTest, AfterShowDesktopTheTaskBarsCloseAsksOnTopAndYesStops)
{
    if (!ManagerTakesRequests(driver.XDisplay()))
        GTEST_SKIP() << "no window manager that shows the desktop runs on this display";
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    const Window progress = StartBatch();
    ASSERT_NE(progress, 0u) << "no progress window";
    ASSERT_NO_FATAL_FAILURE(WaitForSomeOutput());
    ASSERT_EQ(RunTool({"wmctrl", "-k", "on"}), 0);
    ASSERT_NO_FATAL_FAILURE(CloseByWindowManager(main));
    const Window question = WaitForOwned(progress);
    ASSERT_NE(question, 0u) << "no question on top of the progress window";
    driver.Click(question, BoxButton(driver.Bounds(question), 2, 0));
    ExpectEndedInOrder();
    ExpectStoppedBatchOutputs();
}

// The user clicked the still picture of the main window during the run, so
// the main window has the keyboard when the batch completes. A key there
// reaches no control behind the picture (Enter on Convert, the last button
// pressed, ran the whole batch again); once the completion window has the
// keyboard, Enter, Space and Escape each close it.
TEST_F(ConverterDesktopTest, KeysAfterABatchCloseTheCompletionWindowAndStartNoOther)
{
    conversion_test::GenerateClip();
    ASSERT_NO_FATAL_FAILURE(AddClip(conversion_test::Clip));
    ASSERT_NO_FATAL_FAILURE(AddClip(conversion_test::Clip));
    const std::string outputRows = driver.Pixels(main, OutputRows);
    size_t batches = 0;
    for (const char* key : {"Return", "space", "Escape"}) {
        SCOPED_TRACE(key);
        const Window progress = StartBatch();
        ASSERT_NE(progress, 0u) << "no progress window";
        ++batches;
        driver.Click(main, StillPicture);
        ASSERT_TRUE(WaitUntil([&] { return driver.HasFocus(main); })) << "the click left the keyboard elsewhere";
        ASSERT_TRUE(WaitUntil([&] { return Complete(progress); })) << "the batch did not complete";
        driver.Key(key);
        driver.Click(progress, CompletionText);
        ASSERT_TRUE(WaitUntil([&] { return driver.HasFocus(progress); })) << "the click gave the window no keyboard";
        if (batches == 1)
            driver.Screenshot(SCREENSHOT_DIR, "desktop-batch-complete");
        driver.Key(key);
        ASSERT_TRUE(WaitUntil([&] { return !driver.Shows(progress); })) << "the key left the completion window open";
        // Convert creates every output of its batch at once: had the key in the
        // main window started one, its files would be there by now.
        EXPECT_EQ(Outputs().size(), 2 * batches);
        EXPECT_TRUE(WaitUntil([&] { return driver.Pixels(main, OutputRows) == outputRows; }))
            << "the main window's panels did not come back";
    }
}

// The window manager's close on the progress window (Alt+F4, the task bar's
// close, wmctrl -c) acts as the window's buttons do: while the batch runs or
// is paused the Cancel question (No goes on as before, Yes stops the batch,
// which a close while paused used to leave paused for ever), and once it is
// complete the window closes as OK closes it. Each time the main window comes
// back and takes the next file and batch. Pause keeps the keyboard it has
// from the start, so Space pauses.
TEST_F(ConverterDesktopTest, TheWindowManagersCloseOnTheProgressWindowActsAsItsButtons)
{
    if (!driver.WindowManagerRunning())
        GTEST_SKIP() << "no window manager runs on this display";
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    const std::string addAtRest = AddButtonAtRest();
    const Window progress = StartBatch();
    ASSERT_NE(progress, 0u) << "no progress window";
    ASSERT_NO_FATAL_FAILURE(WaitForSomeOutput());
    const std::string running = driver.Pixels(progress, CancelFace);
    ASSERT_NO_FATAL_FAILURE(CloseByWindowManager(progress));
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(progress, false));
    EXPECT_TRUE(driver.Shows(progress));

    ASSERT_TRUE(WaitUntil([&] { return driver.HasFocus(progress); })) << "the progress window has no keyboard";
    driver.Key("space");
    ASSERT_TRUE(WaitUntil([&] { return driver.Pixels(progress, CancelFace) != running; })) << "Space did not pause";
    ASSERT_NO_FATAL_FAILURE(CloseByWindowManager(progress));
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(progress, true));
    ASSERT_TRUE(WaitUntil([&] { return !driver.Shows(progress); })) << "Yes left the progress window";
    ExpectStoppedBatchOutputs();
    ASSERT_TRUE(PanelsLive(addAtRest)) << "the main window stayed locked";

    Window again = 0;
    ASSERT_NO_FATAL_FAILURE(CompleteAShortBatch(again));
    ASSERT_NO_FATAL_FAILURE(CloseByWindowManager(again));
    ASSERT_TRUE(WaitUntil([&] { return !driver.Shows(again); })) << "the completion window stayed";
    EXPECT_EQ(driver.OwnedBy(main), 0u) << "a question came up for a complete batch";
    EXPECT_TRUE(PanelsLive(addAtRest)) << "the main window stayed locked";
    EXPECT_EQ(Outputs().size(), 2u);
}

// Another program destroying the progress window (a task switcher, xdotool
// windowclose) closes it, as nothing can be asked in it: a running batch stops
// as Yes to the Cancel question stops it, a complete one's window goes as OK
// closes it, and the main window comes back each time. The batch used to run
// on unseen behind a main window locked for good, and closing the program then
// hung in letting go of the destroyed window. Meanwhile the row's "Progress"
// cell shows what the batch reached, as the still picture of the locked window
// takes each report; it stayed empty until the window came back.
TEST_F(ConverterDesktopTest, AnotherProgramDestroyingTheProgressWindowClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    const std::string noProgress = driver.Pixels(main, FirstRowProgress);
    const std::string addAtRest = AddButtonAtRest();
    const Window progress = StartBatch();
    ASSERT_NE(progress, 0u) << "no progress window";
    ASSERT_NO_FATAL_FAILURE(WaitForSomeOutput());
    EXPECT_TRUE(WaitUntil([&] { return driver.Pixels(main, FirstRowProgress) != noProgress; }))
        << "the running row's progress does not show";
    ASSERT_NO_FATAL_FAILURE(DestroyByOtherProgram(progress));
    // The window unlocks once the stop is over and the output whole.
    ASSERT_TRUE(PanelsLive(addAtRest)) << "the main window stayed locked";
    ExpectStoppedBatchOutputs();
    EXPECT_EQ(driver.OwnedBy(main), 0u) << "a question came up for a destroyed window";

    Window again = 0;
    ASSERT_NO_FATAL_FAILURE(CompleteAShortBatch(again));
    EXPECT_TRUE(WaitUntil([&] { return driver.Pixels(main, FirstRowProgress) != noProgress; }, 10))
        << "the complete row's progress does not show";
    ASSERT_NO_FATAL_FAILURE(DestroyByOtherProgram(again));
    EXPECT_TRUE(PanelsLive(addAtRest)) << "the main window stayed locked";
    EXPECT_EQ(Outputs().size(), 2u);
    driver.Click(main, CloseButton);
    ExpectEndedInOrder();
}

// Another program destroying a message box, the open-file dialog or the
// folder browser cancels it, and the main window takes the next click; the
// modal loop used to wait for the gone window, behind a main window deaf even
// to close requests. Destroying the main window ends the program in order.
TEST_F(ConverterDesktopTest, AnotherProgramDestroyingABoxOrDialogCancelsItAndTheMainWindowEndsTheProgram)
{
    const std::pair<const char*, TPoint> opens[] = {{"message box", ConvertButton},
                                                    {"open-file dialog", AddButton},
                                                    {"folder browser", OutputFolderButton}};
    for (const auto& [name, button] : opens) {
        SCOPED_TRACE(name);
        driver.Click(main, button);
        const Window window = WaitForOwned(main);
        ASSERT_NE(window, 0u) << "nothing came up";
        ASSERT_NO_FATAL_FAILURE(DestroyByOtherProgram(window));
        ASSERT_TRUE(WaitUntil([&] { return driver.Topmost() == main; })) << "the main window stays behind";
    }
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    ASSERT_NO_FATAL_FAILURE(DestroyByOtherProgram(main));
    ExpectEndedInOrder();
}

// Another program destroys the main window and the Cancel question's box in
// one burst while the question is up (xdotool windowclose <main> windowclose
// <question>), the progress window with them or not: the program ends as the
// main window's destroy alone ends it, the batch stopped in order. It used to
// hang for good as it hid the destroyed box, waiting for the server's word
// that the box was unmapped, which a destroyed window never sends.
class ConverterQuestionDestroyedTest : public ConverterDesktopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConverterQuestionDestroyedTest, WithTheMainWindowEndsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    const Window progress = StartBatch();
    ASSERT_NE(progress, 0u) << "no progress window";
    ASSERT_NO_FATAL_FAILURE(WaitForSomeOutput());
    driver.Click(progress, PauseButton);
    driver.Click(progress, CancelButton);
    const Window question = WaitForOwned(progress);
    ASSERT_NE(question, 0u) << "no question above the progress window";
    std::vector<Window> destroyed{main, question};
    if (GetParam())
        destroyed.push_back(progress);
    ASSERT_EQ(TDesktopDriver::Destroy(destroyed), 0);
    ExpectEndedInOrder();
    ExpectStoppedBatchOutputs();
}

INSTANTIATE_TEST_SUITE_P(ProgressWindowToo, ConverterQuestionDestroyedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& withProgress) {
                             return withProgress.param ? "WithTheProgressWindow" : "WithoutTheProgressWindow";
                         });

// A termination signal while a popup menu is open closes the menu and the
// program in order, as it does with a dialog open; the menu used to swallow
// it, and only a second signal ended the program, at once.
TEST_F(ConverterDesktopTest, ATerminationSignalWithAMenuOpenEndsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(OpenClearMenu());
    kill(driver.Pid(), SIGTERM);
    ExpectEndedInOrder();
}

// Alt+U in the folder browser, whose list has the keyboard as it opens, goes
// up one folder, not two, also when the folder above fills the list beyond
// its height: the next batch writes into the folder one up.
TEST_F(ConverterDesktopTest, AltUInTheFolderBrowserGoesUpOneFolder)
{
    for (int i = 0; i < 30; ++i)
        fs::create_directories(home + "/up/folder-" + std::to_string(i));
    fs::create_directories(home + "/up/from");
    driver.Click(main, OutputFolderField);
    driver.Key("ctrl+a");
    driver.Type(home + "/up/from/");
    driver.Click(main, OutputFolderButton);
    const Window browser = WaitForOwned(main);
    ASSERT_NE(browser, 0u) << "no folder browser";
    ASSERT_TRUE(WaitUntil([&] { return driver.HasFocus(browser); })) << "the browser has no keyboard";
    driver.Key("alt+u");
    driver.Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return !driver.Shows(browser); })) << "the browser stayed open";

    conversion_test::GenerateClip();
    ASSERT_NO_FATAL_FAILURE(AddClip(conversion_test::Clip));
    const Window progress = StartBatch();
    ASSERT_NE(progress, 0u) << "no progress window";
    ASSERT_TRUE(WaitUntil([&] { return Complete(progress); })) << "the batch did not complete";
    EXPECT_TRUE(fs::exists(home + "/up/clip_new001.mp4"));
    EXPECT_TRUE(Outputs().empty()) << "the browser went up two folders";
}

// The desktop's background, white: a root pixmap a compositing manager
// paints (and the root window shows without one).
class TWhiteDesktop {
public:
    explicit TWhiteDesktop(Display* display) : display_(display)
    {
        const Window root = DefaultRootWindow(display_);
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, root, &attributes);
        pixmap_ = XCreatePixmap(display_, root, attributes.width, attributes.height, attributes.depth);
        GC gc = XCreateGC(display_, pixmap_, 0, nullptr);
        XSetForeground(display_, gc, WhitePixel(display_, DefaultScreen(display_)));
        XFillRectangle(display_, pixmap_, gc, 0, 0, attributes.width, attributes.height);
        XFreeGC(display_, gc);
        XChangeProperty(display_, root, XInternAtom(display_, "_XROOTPMAP_ID", False), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pixmap_), 1);
        XSetWindowBackgroundPixmap(display_, root, pixmap_);
        XClearWindow(display_, root);
        XSync(display_, False);
    }
    ~TWhiteDesktop()
    {
        const Window root = DefaultRootWindow(display_);
        XDeleteProperty(display_, root, XInternAtom(display_, "_XROOTPMAP_ID", False));
        XSetWindowBackground(display_, root, BlackPixel(display_, DefaultScreen(display_)));
        XClearWindow(display_, root);
        XFreePixmap(display_, pixmap_);
        XSync(display_, False);
    }

private:
    Display* display_;
    Pixmap pixmap_ = 0;
};

// A pixel of the screen as shown now.
TColor ScreenPixelAt(TDesktopDriver& driver, TPoint point)
{
    std::unique_ptr<TBitmap> screen = driver.X11().CaptureScreen();
    const uint8_t* p = screen->ScanLine(point.Y) + 4 * point.X;
    return RGB(p[2], p[1], p[0]);
}

// Under a compositing manager the main window's drop shadow darkens the
// desktop beside it and moves with it; without one nothing shows there.
TEST_F(ConverterDesktopTest, TheShadowShowsUnderACompositorAndFollowsTheWindow)
{
    TWhiteDesktop white(driver.XDisplay());
    const bool compositing = driver.X11().CompositorRunning();
    auto besideRightEdge = [&] {
        const TRect bounds = driver.Bounds(main);
        return TPoint{bounds.Right + 5, bounds.Top + bounds.Height() / 2};
    };
    auto shaded = [&](TPoint point) { return GetRValue(ScreenPixelAt(driver, point)) < 0xF0; };
    const TPoint before = besideRightEdge();
    if (!compositing) {
        EXPECT_TRUE(WaitUntil([&] { return ScreenPixelAt(driver, before) == clWhite; }, 10));
        return;
    }
    EXPECT_TRUE(WaitUntil([&] { return shaded(before); }, 10)) << "no shadow beside the window";
    driver.Screenshot(SCREENSHOT_DIR, "desktop-shadow");
    ASSERT_EQ(RunTool({"wmctrl", "-i", "-r", Format("0x%lx", main), "-e", "0,60,60,-1,-1"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return driver.Bounds(main).Left != before.X - 5 - MainWindowSize.cx; }, 10));
    const TPoint after = besideRightEdge();
    EXPECT_TRUE(WaitUntil([&] { return shaded(after) && !shaded(before); }, 10)) << "the shadow stayed behind";
}

// A watermark path typed into its field, key by key, shows the mark in the
// preview, and the output has it where the preview showed it: at the
// right-bottom place, 10 pixels in from both edges.
TEST_F(ConverterDesktopTest, ATypedWatermarkPathPutsTheMarkWhereChosen)
{
    conversion_test::GenerateClip();
    conversion_test::GenerateGreenMarks();
    ASSERT_NO_FATAL_FAILURE(AddClip(conversion_test::Clip));
    driver.Click(main, WatermarkTab);
    driver.Click(main, WatermarkActive);
    driver.Click(main, WatermarkPath);
    driver.Type(conversion_test::GreenMarkPng);
    // The list of places opened, and its last place, right-bottom, taken by the keys.
    driver.Click(main, WatermarkPlaces);
    driver.Key("End");
    driver.Key("Return");
    for (const TPoint margin : WatermarkMargins) {
        driver.Click(main, margin);
        driver.Key("End");
        driver.Key("BackSpace");
        driver.Type("10");
    }
    const TPoint preview{driver.Bounds(main).Left + PreviewMarkRightBottom.X,
                         driver.Bounds(main).Top + PreviewMarkRightBottom.Y};
    EXPECT_TRUE(WaitUntil(
        [&] {
            const TColor shown = ScreenPixelAt(driver, preview);
            return conversion_test::IsMarkGreen({GetRValue(shown), GetGValue(shown), GetBValue(shown)});
        },
        10))
        << "the preview shows no mark at the right-bottom place";
    driver.Screenshot(SCREENSHOT_DIR, "desktop-watermark");

    driver.Click(main, ConvertButton);
    fs::path output;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<fs::path> files = Outputs();
        return !files.empty() && conversion_test::HeldSeconds((output = files.front()).string()) > 0;
    })) << "no output was written";
    // The 640 x 480 output has the mark from 582, 422 to 630, 470.
    const conversion_test::TFirstPicture picture(output.string(), 640, 480);
    EXPECT_TRUE(conversion_test::IsMarkGreen(picture.BlockColour(598, 438)));
    for (const TPoint beside : {TPoint{570, 438}, TPoint{632, 438}, TPoint{598, 410}, TPoint{598, 472}})
        EXPECT_FALSE(conversion_test::IsMarkGreen(picture.BlockColour(beside.X, beside.Y)))
            << beside.X << ", " << beside.Y;
}

// SIGTERM, or SIGHUP as the terminal the program was started from closes,
// mid-batch: the batch stops as Cancel stops it (the running output gets its
// index, the tasks not started leave no file) and the program closes
// as its close button closes it. A hang-up used to end it at once, with no
// Options.ini, an output without its index and the later outputs empty.
class ConverterSignalTest : public ConverterDesktopTest, public ::testing::WithParamInterface<int> {};

TEST_P(ConverterSignalTest, MidBatchStopsItAndEndsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    ASSERT_NE(StartBatch(), 0u) << "no progress window";
    ASSERT_NO_FATAL_FAILURE(WaitForSomeOutput());
    kill(driver.Pid(), GetParam());
    ExpectEndedInOrder();
    ExpectStoppedBatchOutputs();
}

INSTANTIATE_TEST_SUITE_P(TerminationAndHangUp, ConverterSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             return signal.param == SIGHUP ? "SIGHUP" : "SIGTERM";
                         });

// Whether the process catches `signal`: the program stops catching SIGINT
// and SIGTERM once it has taken one and ends in order, so that the next ends
// it at once. False once it is gone.
bool CatchesSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("SigCgt:"))
            return std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1;
    return false;
}

// Two signals mid-batch, the second as the program ends in order after the
// first, which then ends it at once: only the file the running task wrote to
// remains. A row not started holds its name with an empty file while the
// batch runs, which goes as the first signal comes: a program ended at once
// left it behind.
TEST_F(ConverterDesktopTest, TwoSignalsMidBatchLeaveNoEmptyFile)
{
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    ASSERT_NE(StartBatch(), 0u) << "no progress window";
    ASSERT_NO_FATAL_FAILURE(WaitForSomeOutput());
    const std::vector<fs::path> held = Outputs();
    ASSERT_EQ(held.size(), 2u) << "the row not started holds no name";
    EXPECT_EQ(fs::file_size(held.back()), 0u);
    const pid_t pid = driver.Pid();
    kill(pid, SIGTERM);
    for (int tick = 0; tick < WaitSeconds * 1000 && CatchesSignal(pid, SIGINT); ++tick)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, SIGINT);
    driver.ExitStatus();
    ASSERT_FALSE(driver.Running()) << "the program still runs";
    const std::vector<fs::path> files = Outputs();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GT(fs::file_size(files.front()), SomeOutput);
}

// What comes at once, within the moment a stop takes, after Yes to the
// Cancel question (the window manager's close of the progress window): the
// main window's close, SIGTERM, SIGHUP; or, with no question, another
// program destroying the progress window and then the main window. The
// program ends in order once the stop is over. The close used to wait inside
// the stop for the notices the stop held back: both windows stayed, the main
// window locked, until SIGKILL, and the empty file of the row never started
// stayed behind.
// Or another program destroys the progress window (a task switcher, a
// script), alone or with the main window, while Yes is clicked, with the batch
// running or paused before the Cancel: the program learns of the destroy
// before the answer, and its close waits for the Cancel's. The stop ends in
// order, and so does the program, by itself or by the main window's close.
// The destroyed window's close used to run inside the stop and free the
// window, which the Cancel's close then went on closing: the program crashed,
// leaving the empty file and no Options.ini.
enum class TEndDuringStop {
    MainWindowClose,
    Terminate,
    HangUp,
    WindowsDestroyed,
    ProgressDestroyed,
    PausedProgressDestroyed,
    ProgressAndMainDestroyed
};

class ConverterEndDuringStopTest : public ConverterDesktopTest, public ::testing::WithParamInterface<TEndDuringStop> {};

TEST_P(ConverterEndDuringStopTest, EndsInOrderOnceTheStopIsOver)
{
    if (!driver.WindowManagerRunning())
        GTEST_SKIP() << "no window manager runs on this display";
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    ASSERT_NO_FATAL_FAILURE(AddClip(DesktopClip));
    const Window progress = StartBatch();
    ASSERT_NE(progress, 0u) << "no progress window";
    ASSERT_NO_FATAL_FAILURE(WaitForSomeOutput());
    const TEndDuringStop end = GetParam();
    if (end == TEndDuringStop::WindowsDestroyed) {
        ASSERT_NO_FATAL_FAILURE(DestroyByOtherProgram(progress));
        ASSERT_NO_FATAL_FAILURE(DestroyByOtherProgram(main));
        ExpectEndedInOrder();
        ExpectStoppedBatchOutputs();
        return;
    }
    if (end == TEndDuringStop::PausedProgressDestroyed)
        driver.Click(progress, PauseButton);
    ASSERT_NO_FATAL_FAILURE(CloseByWindowManager(progress));
    const Window question = WaitForOwned(progress);
    ASSERT_NE(question, 0u) << "no question";
    const TPoint yes = BoxButton(driver.Bounds(question), 2, 0);
    switch (end) {
    case TEndDuringStop::MainWindowClose:
        driver.Click(question, yes);
        ASSERT_NO_FATAL_FAILURE(CloseByWindowManager(main));
        break;
    case TEndDuringStop::Terminate:
    case TEndDuringStop::HangUp:
        driver.Click(question, yes);
        kill(driver.Pid(), end == TEndDuringStop::Terminate ? SIGTERM : SIGHUP);
        break;
    case TEndDuringStop::ProgressAndMainDestroyed:
        ASSERT_EQ(driver.ClickAroundDestroys(question, yes, {progress, main}), 0);
        break;
    default:
        ASSERT_EQ(driver.ClickAroundDestroys(question, yes, {progress}), 0);
        ASSERT_TRUE(WaitUntil([&] { return !driver.Shows(progress) && driver.Topmost() == main; }))
            << "the main window did not come back";
        ASSERT_NO_FATAL_FAILURE(CloseByWindowManager(main));
        break;
    }
    ExpectEndedInOrder();
    ExpectStoppedBatchOutputs();
}

INSTANTIATE_TEST_SUITE_P(Ends, ConverterEndDuringStopTest,
                         ::testing::Values(TEndDuringStop::MainWindowClose, TEndDuringStop::Terminate,
                                           TEndDuringStop::HangUp, TEndDuringStop::WindowsDestroyed,
                                           TEndDuringStop::ProgressDestroyed, TEndDuringStop::PausedProgressDestroyed,
                                           TEndDuringStop::ProgressAndMainDestroyed),
                         [](const ::testing::TestParamInfo<TEndDuringStop>& end) {
                             switch (end.param) {
                             case TEndDuringStop::MainWindowClose: return "MainWindowClose";
                             case TEndDuringStop::Terminate: return "SIGTERM";
                             case TEndDuringStop::HangUp: return "SIGHUP";
                             case TEndDuringStop::WindowsDestroyed: return "WindowsDestroyed";
                             case TEndDuringStop::ProgressDestroyed: return "ProgressDestroyed";
                             case TEndDuringStop::PausedProgressDestroyed: return "PausedProgressDestroyed";
                             default: return "ProgressAndMainDestroyed";
                             }
                         });

} // namespace
