// The batch's handlers, fed engine records directly, on a batch built from
// real rows; the engine's own notices wait in the queue until a test pumps
// them at its end.

#include "app/ConversionRun.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "ClipRow.h"
#include "ConversionTestSupport.h"
#include "app/FrmPress.h"
#include "app/Messages.h"
#include "app/tests/AppTestSupport.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqProgressBar.h"
#include "platform/core/Files.h"
#include "platform/ui/Label.h"

using namespace conversion_test;

namespace {

struct TRow {
    TCusOutputOptions Settings;
    bool Checked = true;
    std::string Progress;
};

class TFakeHost : public TConversionHost {
public:
    int32_t RowCount() override { return static_cast<int32_t>(Rows.size()); }
    const TCusOutputOptions* RowToConvert(int32_t row) override
    {
        const TRow& r = Rows.at(row);
        return r.Checked && r.Settings.Valid && r.Settings.Saved ? &r.Settings : nullptr;
    }
    void SetRowProgress(int32_t row, const std::string& text) override { Rows.at(row).Progress = text; }
    void SaveSelectedRow() override { ++Saves; }
    void LockMainWindow() override { Locked = true; }
    void UnlockMainWindow() override
    {
        Locked = false;
        ++Unlocks;
    }
    void CloseMainWindow() override
    {
        if (OnCloseMainWindow)
            OnCloseMainWindow();
    }

    std::vector<TRow> Rows;
    std::function<void()> OnCloseMainWindow;
    int32_t Saves = 0;
    bool Locked = false;
    int32_t Unlocks = 0;
};

struct TBox {
    std::string Text;
    std::string Caption;
    uint32_t Flags;
};

TProgressInfo Report(int32_t task, int64_t current, int64_t duration, int32_t fps = 25)
{
    TProgressInfo info{};
    info.TaskIndex = task;
    info.Fps = fps;
    info.CurrentTime = current;
    info.Duration = duration;
    return info;
}

class ConversionRunTest : public AppUiTest {
protected:
    static void SetUpTestSuite()
    {
        LoadEngineLibraries();
        GenerateClip();
    }

    ConversionRunTest()
    {
        folder = FreshTestFolder("runs");
        run.MessageBox = [this](const std::string& text, const std::string& caption, uint32_t flags) {
            boxes.push_back({text, caption, flags});
            return answer;
        };
        encoder.OnProgress = [this](TObject* sender, PProgressInfo info) { run.Progress(sender, info); };
        encoder.OnTerminate = [this](TObject* sender, const TTerminateInfo& info) { run.Terminate(sender, info); };
    }

    ~ConversionRunTest() override
    {
        if (run.Running())
            encoder.Stop(true);
        while (run.Running())
            CheckSynchronize(20);
        CloseProgressWindow();
        Pump();
    }

    void AddRow(const std::string& source = Clip)
    {
        TRow row;
        row.Settings = ClipRow(source, folder, 5);
        host.Rows.push_back(row);
    }

    void StartLongRun()
    {
        GenerateLongClip();
        AddRow(LongClip);
        run.Convert();
        ASSERT_TRUE(run.Running());
    }

    // Pause, then Cancel answered with Yes: the window goes at once and the
    // batch's last notices follow.
    void PauseAndCancel()
    {
        ASSERT_NE(FrmPress, nullptr);
        FrmPress->BtnPause->Click();
        answer = IDYES;
        FrmPress->BtnCancel->Click();
        EXPECT_EQ(FrmPress, nullptr);
        EXPECT_FALSE(host.Locked);
        PumpToEnd();
    }

    void PumpToEnd()
    {
        while (run.Running())
            CheckSynchronize(20);
    }

    void Feed(TProgressInfo info) { run.Progress(&encoder, &info); }
    void End(int32_t task, bool finished, bool exception)
    {
        run.Terminate(&encoder, TTerminateInfo{task, finished, exception, ""});
    }

    std::string folder;
    VIDArarozo encoder{nullptr};
    TFakeHost host;
    TConversionRun run{encoder, host};
    std::vector<TBox> boxes;
    int32_t answer = IDOK;
};

TEST_F(ConversionRunTest, ReportsSetRowsAndTheAverageOfEveryTask)
{
    AddRow();
    AddRow();
    AddRow();
    run.Convert();
    ASSERT_TRUE(boxes.empty());
    ASSERT_TRUE(run.Running());
    EXPECT_TRUE(host.Locked);
    EXPECT_EQ(host.Saves, 1);
    ASSERT_NE(FrmPress, nullptr);
    EXPECT_FALSE(FrmPress->BtnCancel->Enabled());

    Feed(Report(1, 500000, 1000000, 31));
    EXPECT_EQ(host.Rows[1].Progress, "50%");
    EXPECT_EQ(run.AverageProgress(), 16);
    EXPECT_EQ(FrmPress->ProgressBarTotal->Percent(), 16);
    EXPECT_EQ(FrmPress->LabelOutPut->Caption(), "clip_new002.mp4");
    EXPECT_EQ(FrmPress->LabelSpeed->Caption(), "31FPS");
    EXPECT_TRUE(FrmPress->LabelSpeedTitle->Visible());

    const std::tuple<int64_t, int64_t, const char*> reports[] = {
        {123, -1, "100%"}, // unknown duration
        {123, 0, "100%"},         {3000000, 1000000, "100%"}, // past the estimated duration
        {-400000, 1000000, "0%"}, {INT64_MAX / 2, INT64_MAX, "50%"}, {250000, 1000000, "25%"},
    };
    for (const auto& [current, duration, text] : reports) {
        Feed(Report(0, current, duration));
        EXPECT_EQ(host.Rows[0].Progress, text) << current << " of " << duration;
    }
    EXPECT_EQ(run.AverageProgress(), (25 + 50 + 0) / 3);

    Feed(Report(7, 1, 2));
    Feed(Report(-1, 1, 2));
    host.Rows.resize(1);
    Feed(Report(2, 1, 2));
    End(2, true, false);
    EXPECT_EQ(run.TaskPercents(), (std::vector<int64_t>{25, 50, 100}));
}

// The rate is measured after a task's first second, and a task of sound alone
// has none: no speed shows then, rather than "0FPS" or "-1FPS".
TEST_F(ConversionRunTest, TheSpeedShowsOnceTheEngineHasMeasuredIt)
{
    AddRow();
    run.Convert();
    ASSERT_NE(FrmPress, nullptr);
    for (const auto& [fps, speed] : std::vector<std::pair<int32_t, std::string>>{{0, ""},
                                                                                 {1, "1FPS"},
                                                                                 {-1, ""},
                                                                                 {250, "250FPS"},
                                                                                 {INT32_MIN, ""}}) {
        Feed(Report(0, 100000, 1000000, fps));
        EXPECT_EQ(FrmPress->LabelSpeed->Caption(), speed) << fps;
        EXPECT_TRUE(FrmPress->LabelSpeedTitle->Visible());
    }
}

TEST_F(ConversionRunTest, FailedTasksShowErrorAndCountInTheCompletionText)
{
    for (int i = 0; i < 3; ++i)
        AddRow();
    run.Convert();
    End(0, true, true);
    End(1, false, true);
    End(2, false, false);
    EXPECT_EQ(host.Rows[0].Progress, "Error");
    EXPECT_EQ(host.Rows[1].Progress, "Error");
    EXPECT_EQ(host.Rows[2].Progress, "");
    End(2, false, true);
    EXPECT_EQ(run.FailedCount(), 3);
    PumpToEnd();
    ASSERT_NE(FrmPress, nullptr);
    EXPECT_EQ(FrmPress->LabelOutPut->Caption(), "Completed all the tasks. (3 Error)");
    EXPECT_EQ(FrmPress->ProgressBarTotal->Percent(), 100);
    EXPECT_FALSE(FrmPress->BtnPause->Visible());
    EXPECT_FALSE(FrmPress->LabelSpeed->Visible());
    EXPECT_EQ(FrmPress->BtnCancel->Caption(), "Ok");
    EXPECT_TRUE(FrmPress->BtnCancel->Enabled());
    EXPECT_FALSE(encoder.Working());

    FrmPress->BtnCancel->Click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(FrmPress, nullptr);
    EXPECT_FALSE(host.Locked);
}

TEST_F(ConversionRunTest, RealRunCompletesWithoutErrors)
{
    AddRow();
    run.Convert();
    PumpToEnd();
    EXPECT_EQ(host.Rows[0].Progress, "100%");
    ASSERT_NE(FrmPress, nullptr);
    EXPECT_EQ(FrmPress->LabelOutPut->Caption(), "Completed all the tasks. (0 Error)");
    EXPECT_TRUE(std::filesystem::exists(folder + "clip_new001.mp4"));
}

// Written through, the link would have created its target, and dropping the
// task would have deleted the link.
TEST_F(ConversionRunTest, ANameHeldByADanglingLinkIsSkippedAndTheLinkSurvives)
{
    std::filesystem::create_symlink(folder + "gone.mp4", folder + "clip_new001.mp4");
    AddRow();
    run.Convert();
    PumpToEnd();
    EXPECT_EQ(host.Rows[0].Progress, "100%");
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "clip_new001.mp4"));
    EXPECT_FALSE(std::filesystem::exists(folder + "gone.mp4"));
    EXPECT_GT(std::filesystem::file_size(folder + "clip_new002.mp4"), 0u);
}

// With the outputs' folder gone mid-batch, the running task writes into a
// lost file and each later one finds no folder to make its file in, and each
// says so. A task not started holds its name with an empty file.
TEST_F(ConversionRunTest, OutputFolderRemovedMidBatchCountsEveryTask)
{
    const std::string outputs = folder + "outputs/";
    std::filesystem::create_directories(outputs);
    for (int i = 0; i < 3; ++i) {
        AddRow();
        host.Rows.back().Settings.OutputFolder = outputs;
    }
    run.Convert();
    ASSERT_NE(FrmPress, nullptr);
    FrmPress->BtnPause->Click();
    EXPECT_EQ(FileSizeOf(outputs + "clip_new003.mp4"), 0);
    std::filesystem::remove_all(outputs);
    FrmPress->BtnPause->Click();
    PumpToEnd();
    for (const TRow& row : host.Rows)
        EXPECT_EQ(row.Progress, "Error");
    ASSERT_NE(FrmPress, nullptr);
    EXPECT_EQ(FrmPress->LabelOutPut->Caption(), "Completed all the tasks. (3 Error)");
}

TEST_F(ConversionRunTest, PauseThenCancelThenNoLeavesTheBatchPaused)
{
    AddRow();
    run.Convert();
    ASSERT_NE(FrmPress, nullptr);
    FrmPress->BtnPause->Click();
    EXPECT_TRUE(encoder.Paused());
    EXPECT_TRUE(FrmPress->BtnCancel->Enabled());
    EXPECT_EQ(FrmPress->BtnPause->Caption(), "Resume");

    answer = IDNO;
    FrmPress->BtnCancel->Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Really want to cancel all the tasks?");
    EXPECT_EQ(boxes[0].Caption, "Information");
    EXPECT_EQ(boxes[0].Flags, static_cast<uint32_t>(MB_YESNO | MB_ICONQUESTION));
    ASSERT_NE(FrmPress, nullptr);
    EXPECT_TRUE(encoder.Paused());
    EXPECT_TRUE(host.Locked);

    FrmPress->BtnPause->Click();
    EXPECT_FALSE(encoder.Paused());
    EXPECT_FALSE(FrmPress->BtnCancel->Enabled());
    EXPECT_EQ(FrmPress->BtnPause->Caption(), "Pause");

    PauseAndCancel();
    EXPECT_FALSE(encoder.Working());
}

// The window manager's close (Alt+F4, the task bar) acts as the window's own
// buttons do: while the batch runs or is paused it asks, No leaves all as it
// was and Yes stops the batch, also a paused one; once the batch is complete
// it closes as OK does. The main window is unlocked as the window goes.
TEST_F(ConversionRunTest, TheWindowManagersCloseActsAsTheWindowsButtons)
{
    const auto requestClose = [this] {
        backend.RequestClose(FrmPress->NativeWindow());
        Pump();
    };
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        host.Rows.clear();
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(StartLongRun());
        if (paused)
            FrmPress->BtnPause->Click();
        answer = IDNO;
        requestClose();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, "Really want to cancel all the tasks?");
        EXPECT_EQ(boxes[0].Flags, static_cast<uint32_t>(MB_YESNO | MB_ICONQUESTION));
        ASSERT_NE(FrmPress, nullptr);
        EXPECT_TRUE(run.Running());
        EXPECT_EQ(encoder.Paused(), paused);
        EXPECT_TRUE(host.Locked);

        answer = IDYES;
        requestClose();
        EXPECT_EQ(FrmPress, nullptr);
        EXPECT_FALSE(host.Locked);
        PumpToEnd();
        EXPECT_FALSE(encoder.Working());
    }

    host.Rows.clear();
    boxes.clear();
    AddRow();
    run.Convert();
    PumpToEnd();
    ASSERT_NE(FrmPress, nullptr);
    requestClose();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(FrmPress, nullptr);
    EXPECT_FALSE(host.Locked);
}

// Another program destroying the window (a task switcher, xdotool
// windowclose) closes it with nothing asked, as there is no window to ask in:
// a running or paused batch stops as Yes to Cancel's question stops it, a
// complete one closes as OK closes it, and the main window is unlocked. The
// batch used to run on unseen behind a main window locked for good.
TEST_F(ConversionRunTest, AWindowAnotherProgramDestroysStopsTheBatchUnasked)
{
    const auto destroy = [this] {
        backend.DestroyByOtherProgram(FrmPress->NativeWindow());
        Pump();
    };
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        host.Rows.clear();
        ASSERT_NO_FATAL_FAILURE(StartLongRun());
        if (paused)
            FrmPress->BtnPause->Click();
        destroy();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(FrmPress, nullptr);
        EXPECT_FALSE(host.Locked);
        PumpToEnd();
        EXPECT_FALSE(encoder.Working());
        EXPECT_NE(host.Rows[0].Progress, "100%");
    }

    host.Rows.clear();
    AddRow();
    run.Convert();
    PumpToEnd();
    ASSERT_NE(FrmPress, nullptr);
    destroy();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(FrmPress, nullptr);
    EXPECT_FALSE(host.Locked);
}

// Pause has the keyboard as the window opens: Space pauses and Enter resumes
// with no Tab first.
TEST_F(ConversionRunTest, SpaceAndEnterPressPauseAsSoonAsTheWindowOpens)
{
    ASSERT_NO_FATAL_FAILURE(StartLongRun());
    Pump();
    backend.PressKey(VK_SPACE);
    Pump();
    EXPECT_TRUE(encoder.Paused());
    EXPECT_EQ(FrmPress->BtnPause->Caption(), "Resume");
    backend.PressKey(VK_RETURN);
    Pump();
    EXPECT_FALSE(encoder.Paused());
    EXPECT_EQ(FrmPress->BtnPause->Caption(), "Pause");
}

TEST_F(ConversionRunTest, NothingToConvertOrStillWorkingOnlyInforms)
{
    AddRow();
    host.Rows[0].Checked = false;
    AddRow();
    host.Rows[1].Settings.Saved = false;
    AddRow();
    host.Rows[2].Settings.Valid = false;
    run.Convert();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Please add and select video files.");
    EXPECT_EQ(boxes[0].Caption, "Information");
    EXPECT_FALSE(host.Locked);
    EXPECT_EQ(FrmPress, nullptr);

    host.Rows[0].Checked = true;
    run.Convert();
    ASSERT_TRUE(run.Running());
    run.Convert();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, "Please wait for the last task to complete");
    EXPECT_EQ(boxes[1].Caption, "Information");
}

TEST_F(ConversionRunTest, RefusedRowsGiveOneBoxAndNoStart)
{
    AddRow(folder + "missing-1.avi");
    AddRow();
    AddRow(folder + "missing-2.avi");
    run.Convert();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Error");
    EXPECT_EQ(boxes[0].Flags, static_cast<uint32_t>(MB_OK | MB_ICONEXCLAMATION));
    const std::string& text = boxes[0].Text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const size_t firstEnd = text.find("\r\n");
    EXPECT_EQ(text.rfind("File open error: ", 0), 0u);
    EXPECT_EQ(text.find("File open error: ", firstEnd), firstEnd + 2);
    EXPECT_EQ(text.find("\r\n", firstEnd + 2), text.size() - 2);
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(host.Locked);
    EXPECT_FALSE(encoder.Working());
    EXPECT_EQ(encoder.GetTaskCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "clip_new001.mp4")) << "the accepted row's output";
}

TEST_F(ConversionRunTest, ClosingMidRunAsksAndYesStopsFirst)
{
    StartLongRun();
    while (host.Rows[0].Progress.empty())
        CheckSynchronize(20);

    answer = IDNO;
    bool canClose = true;
    run.CloseQuery(nullptr, canClose);
    EXPECT_FALSE(canClose);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Really want to cancel all the tasks?");
    EXPECT_EQ(boxes[0].Flags, static_cast<uint32_t>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(run.Running());

    answer = IDYES;
    canClose = true;
    run.CloseQuery(nullptr, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(encoder.Working());
    EXPECT_EQ(FrmPress, nullptr);
    // A stop is no failure: the row keeps the share it reached.
    EXPECT_NE(host.Rows[0].Progress, "Error");
    EXPECT_GT(HeldSeconds(folder + "long_new001.mp4"), 0.0);
}

// The main window's close while Cancel's stop waits for the task (the window
// manager's close or a termination signal, delivered by that wait as the
// task's last report is): the close is kept, asking nothing, and carried out
// once the progress window has gone; the batch's last notices come then and
// the window closes. The close used to wait inside the stop for the notices
// that the stop held back, and the program hung for good.
TEST_F(ConversionRunTest, ACloseWhileCancelStopsIsCarriedOutOnceTheStopIsOver)
{
    StartLongRun();
    while (host.Rows[0].Progress.empty())
        CheckSynchronize(20);
    std::vector<bool> closesDuringStop;
    encoder.OnProgress = [&](TObject* sender, PProgressInfo info) {
        run.Progress(sender, info);
        if (info->SegmentIndex != -1)
            return;
        bool canClose = true;
        run.CloseQuery(nullptr, canClose);
        closesDuringStop.push_back(canClose);
    };
    int32_t closes = 0;
    host.OnCloseMainWindow = [&] {
        ++closes;
        EXPECT_EQ(FrmPress, nullptr);
        bool canClose = true;
        run.CloseQuery(nullptr, canClose);
        EXPECT_TRUE(canClose);
        EXPECT_FALSE(run.Running());
    };

    PauseAndCancel();
    EXPECT_EQ(closesDuringStop, std::vector<bool>{false});
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(boxes.size(), 1u) << "the close asked again";
    EXPECT_FALSE(encoder.Working());
    EXPECT_GT(HeldSeconds(folder + "long_new001.mp4"), 0.0);
}

// Another program destroying the progress window while Cancel's stop waits for the task (a task
// switcher, a script; the task's last report comes in that wait): the Cancel's close carries on
// and the window goes once, with nothing asked again. The destroy's close used to run inside the
// stop and free the window, which the Cancel's close then went on closing.
TEST_F(ConversionRunTest, AWindowDestroyedWhileCancelStopsGoesOnce)
{
    StartLongRun();
    while (host.Rows[0].Progress.empty())
        CheckSynchronize(20);
    int32_t destroys = 0;
    encoder.OnProgress = [&](TObject* sender, PProgressInfo info) {
        run.Progress(sender, info);
        if (info->SegmentIndex != -1 || !FrmPress || !FrmPress->NativeWindow())
            return;
        ++destroys;
        backend.DestroyByOtherProgram(FrmPress->NativeWindow());
    };

    PauseAndCancel();
    EXPECT_EQ(destroys, 1);
    EXPECT_EQ(host.Unlocks, 1);
    EXPECT_EQ(boxes.size(), 1u) << "the destroyed window asked";
    EXPECT_FALSE(encoder.Working());
    EXPECT_GT(HeldSeconds(folder + "long_new001.mp4"), 0.0);
}

TEST_F(ConversionRunTest, CancelAfterTheFirstReportLeavesAPlayablePart)
{
    StartLongRun();
    while (host.Rows[0].Progress.empty())
        CheckSynchronize(20);
    PauseAndCancel();

    // Playable: the container is whole. How much of each stream it holds
    // depends on how far the engine got, so only the length is bounded.
    const std::string output = folder + "long_new001.mp4";
    const auto audio = Probe(output, "a:0");
    EXPECT_EQ(audio.count("codec_name") ? audio.at("codec_name") : "", "aac");
    const double seconds = HeldSeconds(output);
    EXPECT_GT(seconds, 0.0);
    EXPECT_LT(seconds, 20.0);
}

} // namespace
