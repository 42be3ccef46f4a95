// One conversion job on its own: starting, the steps of a run, terminating a
// job that never started, the interrupt callbacks and the pause gate.

#include <gtest/gtest.h>

#include "engine/FFLog.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/tests/FakeJobs.h"

namespace {

// Fixture of the job tests: a fake job run by a script the test also holds, so counters such as
// Releases and StepsDone stay readable after the run; notices is atomic because a threaded run
// reports its end on the worker while the test polls the count.
class Job : public TJobTest {
protected:
    std::shared_ptr<TFakeTaskScript> script = std::make_shared<TFakeTaskScript>();
    TConcurrency concurrency;
    TFakeJob job{script, concurrency};
    std::atomic<int32_t> notices{0};

    void SetUp() override
    {
        // Counts each end-of-job report; the tests expect exactly one per job, however it ends.
        job.OnTerminate = [this](TCustomFFmpeg*) { ++notices; };
    }
    // One input and one output, the least a start needs, as the missing-file cases below show.
    void OpenOneInputAndOutput()
    {
        ASSERT_EQ(job.OpenInput("", "in.avi", ""), 0);
        ASSERT_EQ(job.OpenOutput("", false, "out.mp4", ""), 0);
    }
};

TEST_F(Job, RunsInPlaceOnceAndReportsItsEnd)
{
    OpenOneInputAndOutput();
    // Run in place, Start returns no worker; by the time it returns the end was reported once, the
    // job is finished and terminated, and the script was released once.
    EXPECT_EQ(job.Start(false, tpNormal), nullptr);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(job.Finished);
    EXPECT_TRUE(job.Terminated);
    EXPECT_FALSE(job.Running);
    EXPECT_EQ(script->Releases, 1);

    // A job that already ran does nothing more.
    EXPECT_EQ(job.Start(true, tpNormal), nullptr);
    EXPECT_EQ(notices, 1);
    // Both steps come from the first run; the second Start, threaded or not, added none.
    EXPECT_EQ(script->StepsDone, 2);
}

TEST_F(Job, ThreadedRunEndsOnItsWorker)
{
    OpenOneInputAndOutput();
    // A threaded start hands back its worker; the test polls until the notice arrives, then
    // Stop(true) waits for the worker before the job is checked.
    TConvertThread* worker = job.Start(true, tpNormal);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return notices == 1; }));
    job.Stop(true);
    EXPECT_TRUE(job.Finished);
}

TEST_F(Job, MissingOutputOrInputEndsTheJobAtOnceWithTheError)
{
    // Each case leaves out one side of the job, so Start fails at once with that message, returns
    // no worker though a thread was asked for, and the script never starts.
    const struct {
        bool input, output;
        const char* message;
    } cases[] = {
        {true, false, "At least one output file must be specified"},
        {false, true, "At least one input file must be specified"},
    };
    for (const auto& c : cases) {
        auto caseScript = std::make_shared<TFakeTaskScript>();
        // A fresh script and job per case, so no case sees another's counters.
        TFakeJob caseJob(caseScript, concurrency);
        int32_t caseNotices = 0;
        caseJob.OnTerminate = [&](TCustomFFmpeg*) { ++caseNotices; };
        if (c.input)
            caseJob.OpenInput("", "in.avi", "");
        if (c.output)
            caseJob.OpenOutput("", false, "out.mp4", "");

        EXPECT_EQ(caseJob.Start(true, tpNormal), nullptr);
        EXPECT_EQ(caseNotices, 1);
        EXPECT_TRUE(caseJob.ExceptionRaised);
        EXPECT_EQ(caseJob.ExceptionMessage, c.message);
        EXPECT_FALSE(caseJob.Finished);
        EXPECT_FALSE(caseScript->Started);
    }
}

// Transcode raises "first" and release raises "second", yet release still runs; ExceptionMessage
// keeps the later error while LastErrorText keeps the first.
TEST_F(Job, EveryStepOfARunRunsAndTheLastErrorWins)
{
    OpenOneInputAndOutput();
    script->TranscodeRaises = "first";
    script->ReleaseRaises = "second";
    job.Start(false, tpNormal);
    EXPECT_TRUE(job.ExceptionRaised);
    EXPECT_EQ(job.ExceptionMessage, "second");
    EXPECT_EQ(job.LastErrorText, "first");
    EXPECT_EQ(script->Releases, 1);
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(job.Finished);
}

TEST_F(Job, TerminatingAJobThatNeverStartedReportsItOnceUnfinished)
{
    // Two terminations before any start give a single notice; a threaded start afterwards makes no
    // worker.
    job.Terminate(true);
    job.Terminate(true);
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(job.Finished);
    EXPECT_FALSE(job.ExceptionRaised);
    OpenOneInputAndOutput();
    EXPECT_EQ(job.Start(true, tpNormal), nullptr);
}

TEST_F(Job, StopWithoutWaitWakesASuspendedJob)
{
    // Three steps, the script holds after the first; suspending while it holds makes the worker
    // block at the pause gate, which Waiting() == 1 confirms. Stop(false) must still wake it, and
    // the job ends unfinished with one step done.
    script->Steps = 3;
    script->HoldAfterFirstStep = true;
    OpenOneInputAndOutput();
    job.Start(true, tpNormal);
    ASSERT_TRUE(PumpUntil([&] { return script->Holding.load(); }));
    job.Suspend();
    script->Release();
    ASSERT_TRUE(PumpUntil([&] { return job.PauseGate()->Waiting() == 1; }));

    job.Stop(false);
    ASSERT_TRUE(PumpUntil([&] { return notices == 1; }));
    EXPECT_FALSE(job.Finished);
    EXPECT_EQ(script->StepsDone, 1);
}

TEST_F(Job, WakingFromAPauseRefreshesTheTimeoutStamps)
{
    // 30000 ms timeout against a stamp 60,000,000 µs (60 s) old, so the read check fires.
    job.ReadTimeout = 30000;
    job.ReadStartTime = av::av_gettime() - 60000000;
    ASSERT_EQ(TCustomFFmpegOpt::ReadInterrupt(&job), 1);

    job.ReadStartTime = av::av_gettime() - 60000000;
    job.PauseGate()->Pause();
    // Resumes only once PausePoint is blocked, so the wake is the path being measured; afterwards
    // the same old stamp no longer times out, so waking renewed it.
    std::thread resumer([&] {
        while (job.PauseGate()->Waiting() == 0)
            std::this_thread::yield();
        job.PauseGate()->Resume();
    });
    job.PausePoint();
    resumer.join();
    EXPECT_EQ(TCustomFFmpegOpt::ReadInterrupt(&job), 0);
}

class InterruptCallbacks : public Job {
protected:
    std::vector<std::string> lines;

    // Keeps only info lines, the level the checks log at; TearDown drops the handler so later
    // logging never touches this fixture's vector.
    void SetUp() override
    {
        Logger()->SetOnLog([this](TObject*, int32_t, TLogLevel level, const std::string& msg) {
            if (level == llInfo)
                lines.push_back(msg);
        });
    }
    void TearDown() override { Logger()->SetOnLog(nullptr); }
};

TEST_F(InterruptCallbacks, Table)
{
    const int64_t now = av::av_gettime();
    const int64_t unset = INT64_MAX;
    const int64_t longAgo = now - 60000000;
    // A stop breaks a read, never a write: it ends the files in order.
    const struct {
        bool Aborted;
        int32_t TimeoutMs;
        int64_t Stamp;
        int Read;
        const char* ReadText;
        int Write;
        const char* WriteText;
    } cases[] = {
        {true, 30000, unset, 1, "reading/writing broken", 0, ""},
        {true, 30000, longAgo, 1, "reading/writing broken", 1, "connecting/writing timeout"},
        {false, 30000, unset, 0, "", 0, ""},
        {false, 0, longAgo, 0, "", 0, ""},
        {false, -1, 0, 0, "", 0, ""},
        {false, 30000, now, 0, "", 0, ""},
        {false, 30000, longAgo, 1, "connecting/reading timeout", 1, "connecting/writing timeout"},
        {false, 30000, 0, 1, "connecting/reading canceled", 1, "connecting/writing canceled"},
    };
    // Row by row: an abort breaks reads only; a stamp of INT64_MAX or one taken now never times
    // out; a timeout of 0 or -1 turns the check off; a stamp of 0 reports a cancel; a stamp 60 s
    // old against 30000 ms reports a timeout.
    for (const auto& c : cases) {
        job.Aborted = c.Aborted;
        job.ReadTimeout = job.WriteTimeout = c.TimeoutMs;
        job.ReadStartTime = job.WriteStartTime = c.Stamp;

        lines.clear();
        EXPECT_EQ(TCustomFFmpegOpt::ReadInterrupt(&job), c.Read) << c.ReadText;
        // An empty text means no line may be logged.
        EXPECT_EQ(lines, c.ReadText[0] ? std::vector<std::string>{c.ReadText} : std::vector<std::string>{});
        lines.clear();
        EXPECT_EQ(TCustomFFmpegOpt::WriteInterrupt(&job), c.Write) << c.WriteText;
        EXPECT_EQ(lines, c.WriteText[0] ? std::vector<std::string>{c.WriteText} : std::vector<std::string>{});
    }
}

// FFmpeg calls the checks from C: a raising OnLog handler must not unwind into it.
TEST_F(InterruptCallbacks, RaisingLogHandlerDoesNotEscape)
{
    // The throwing handler runs for an aborted read and a canceled write (stamp 0); both checks
    // still return 1.
    Logger()->SetOnLog([](TObject*, int32_t, TLogLevel, const std::string&) { throw Exception("handler failed"); });
    job.Aborted = true;
    int result = -1;
    EXPECT_NO_THROW(result = TCustomFFmpegOpt::ReadInterrupt(&job));
    EXPECT_EQ(result, 1);
    job.Aborted = false;
    job.WriteTimeout = 30000;
    job.WriteStartTime = 0;
    EXPECT_NO_THROW(result = TCustomFFmpegOpt::WriteInterrupt(&job));
    EXPECT_EQ(result, 1);
}

TEST_F(Job, VideoHookBitsPixelOption)
{
    EXPECT_EQ(job.OptVideoHookBitsPixel(nullptr, "VideoHookBitsPixel", "24"), 0);
    EXPECT_EQ(job.VideoHookBitsPixel(), 24);
    // A value that is not a number gives -22, the negated EINVAL, keeps the earlier 24 and leaves
    // an error text.
    EXPECT_EQ(job.OptVideoHookBitsPixel(nullptr, "VideoHookBitsPixel", "deep"), -22);
    EXPECT_EQ(job.VideoHookBitsPixel(), 24);
    EXPECT_FALSE(OptionErrorText.empty());
}

} // namespace
