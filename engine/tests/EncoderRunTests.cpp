// Running the task list: order and thread of the termination notices, several
// tasks at once, stopping, pausing, and freeing the encoder from a notice.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/tests/FakeJobs.h"

namespace {

// Each test owns a fresh fake encoder with a recorder attached in SetUp, so every notice the run
// delivers is kept in order for the checks.
class EncoderRun : public TJobTest {
protected:
    TFakeEncoder encoder;
    TNoticeRecorder notices;

    void SetUp() override { notices.Attach(encoder); }
    void TearDown() override
    {
        // Pumps until CheckSynchronize has nothing more to run, so calls that a test's workers
        // queued for the main thread run before the encoder and recorder are destroyed.
        PumpUntil([] { return !CheckSynchronize(); });
    }

    bool AwaitFinal()
    {
        // True once the recorder has seen the final notice, task index -1; false if the wait ends
        // without it, which the tests turn into a fatal assertion.
        return PumpUntil([this] { return notices.FinalSeen(); });
    }
};

TEST_F(EncoderRun, OneAtATimeGivesTaskNoticesInOrderThenTheFinalOneInTheMainThread)
{
    for (int i = 0; i < 3; ++i)
        encoder.AddFakeTask();

    // Passing 1 runs the tasks one at a time, which the expected peak concurrency of 1 checks.
    encoder.StartTask(1);
    ASSERT_TRUE(AwaitFinal());

    // Task notices come in list order, and -1 marks the end of the whole run and comes last.
    EXPECT_EQ(notices.Indices(), (std::vector<int32_t>{0, 1, 2, -1}));
    for (const TSeenNotice& notice : notices.Seen()) {
        EXPECT_TRUE(notice.InMainThread);
        EXPECT_TRUE(notice.Finished);
        EXPECT_FALSE(notice.Exception);
    }
    EXPECT_EQ(encoder.Concurrency.Peak, 1);
    EXPECT_TRUE(encoder.AllDone());
    // Working stays true after a run that ended with all tasks done; the empty-list test shows it
    // false only after ClearTasks.
    EXPECT_TRUE(encoder.Working());
}

// Until a thread is joined it keeps its stack and its allocator's arena: a task started by the
// end of the one before runs once that one's thread has gone, so that the next task has that
// room, under an address-space limit too.
TEST_F(EncoderRun, OneAtATimeRunsEachTaskOnceTheThreadBeforeItHasGone)
{
    std::vector<std::shared_ptr<TFakeTaskScript>> scripts;
    for (int i = 0; i < 4; ++i) {
        scripts.push_back(encoder.AddFakeTask());
        // Each thread lingers 50 ms after its task, so a next task started before the join would
        // still find that thread's entry under /proc.
        scripts.back()->ThreadLingers = std::chrono::milliseconds(50);
    }
    int startedBesideTheThreadBefore = 0;
    for (size_t i = 1; i < scripts.size(); ++i)
        scripts[i]->AtStart = [&, before = scripts[i - 1]] {
            // On Linux a thread id is listed under /proc/self/task only while the thread lives, so
            // a hit means the two threads overlapped.
            if (std::filesystem::exists("/proc/self/task/" + std::to_string(before->Thread.load())))
                ++startedBesideTheThreadBefore;
        };

    encoder.StartTask(1);
    ASSERT_TRUE(AwaitFinal());

    EXPECT_EQ(notices.Indices(), (std::vector<int32_t>{0, 1, 2, 3, -1}));
    EXPECT_EQ(startedBesideTheThreadBefore, 0);
}

TEST_F(EncoderRun, InPlaceRunDeliversEveryNoticeBeforeStartTaskReturns)
{
    for (int i = 0; i < 3; ++i)
        encoder.AddFakeTask();

    // With 0, StartTask runs the tasks in the calling thread, so every notice has arrived by the
    // time it returns and no pumping is needed.
    encoder.StartTask(0);

    EXPECT_EQ(notices.Indices(), (std::vector<int32_t>{0, 1, 2, -1}));
    for (const TSeenNotice& notice : notices.Seen())
        EXPECT_TRUE(notice.InMainThread);
}

TEST_F(EncoderRun, SeveralAtOnceRunsAtMostThatManyAndAnnouncesTheEndOnce)
{
    // The first two tasks hold after starting until they are released, so both run at once and
    // fill both slots.
    auto first = encoder.AddFakeTask(2, true);
    auto second = encoder.AddFakeTask(2, true);
    auto third = encoder.AddFakeTask();

    encoder.StartTask(2);
    ASSERT_TRUE(PumpUntil([&] { return first->Holding && second->Holding; }));
    // With both slots full, the third task may not start yet.
    EXPECT_FALSE(third->Started);

    first->Release();
    second->Release();
    ASSERT_TRUE(AwaitFinal());

    EXPECT_EQ(encoder.Concurrency.Peak, 2);
    const std::vector<int32_t> indices = notices.Indices();
    ASSERT_EQ(indices.size(), 4u);
    EXPECT_EQ(indices.back(), -1);
    // Two workers end, yet the end is announced exactly once, after the three task notices.
    EXPECT_EQ(std::count(indices.begin(), indices.end(), -1), 1);
}

TEST_F(EncoderRun, EmptyListAnnouncesTheEndAtOnceSoTheListCanBeCleared)
{
    // With no tasks the end notice still arrives, through pumping, so a handler waiting for it can
    // clear the list.
    encoder.StartTask(1);
    ASSERT_TRUE(AwaitFinal());
    EXPECT_EQ(notices.Indices(), (std::vector<int32_t>{-1}));
    EXPECT_NO_THROW(encoder.ClearTasks());
    EXPECT_FALSE(encoder.Working());
}

TEST_F(EncoderRun, StopEndsTheRunningTaskAndReportsThePendingOnesUnfinished)
{
    auto running = encoder.AddFakeTask(3, true);
    auto pending1 = encoder.AddFakeTask();
    auto pending2 = encoder.AddFakeTask();

    encoder.StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return running->Holding.load(); }));
    // Stop without waiting; the run still ends with every task reported.
    encoder.Stop(false);
    ASSERT_TRUE(AwaitFinal());

    const std::vector<TSeenNotice> seen = notices.Seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.back().TaskIndex, -1);
    // Neither the stopped task nor the ones never started count as finished, and a stop is not
    // reported as an error.
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_FALSE(seen[i].Finished) << "task " << seen[i].TaskIndex;
        EXPECT_FALSE(seen[i].Exception) << "task " << seen[i].TaskIndex;
    }
    EXPECT_FALSE(pending1->Started);
    EXPECT_FALSE(pending2->Started);
    // The stop reached the held task after its first step, so it did none of its remaining two.
    EXPECT_EQ(running->StepsDone, 1);
}

TEST_F(EncoderRun, PausedRunMakesNoProgressAndCompletesAfterResume)
{
    auto first = encoder.AddFakeTask(3, true);
    auto second = encoder.AddFakeTask(2);
    std::atomic<int32_t> reports{0};
    encoder.OnProgress = [&](TObject*, PProgressInfo) { ++reports; };

    encoder.StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return first->Holding.load(); }));
    encoder.Pause();
    // Pausing twice acts like pausing once: the single Resume below is enough for the run to go
    // on.
    encoder.Pause();
    EXPECT_TRUE(encoder.Paused());
    first->Release();
    // The worker now waits at the gate, before its next report.
    ASSERT_TRUE(PumpUntil([&] { return first->Gate->Waiting() == 1; }));
    // Runs any queued progress call so the count is complete: one report, from the step taken
    // before the pause.
    CheckSynchronize();
    EXPECT_EQ(reports, 1);

    encoder.Resume();
    EXPECT_FALSE(encoder.Paused());
    ASSERT_TRUE(AwaitFinal());
    // Five is the three steps of the first task plus the two of the second, one report each.
    EXPECT_EQ(reports, 5);
    EXPECT_EQ(notices.Indices(), (std::vector<int32_t>{0, 1, -1}));
    EXPECT_TRUE(notices.Seen()[1].Finished);
}

TEST_F(EncoderRun, TaskStartedWhilePausedWaitsForResume)
{
    auto first = encoder.AddFakeTask(1, true);
    auto second = encoder.AddFakeTask(2);

    encoder.StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return first->Holding.load(); }));
    encoder.Pause();
    first->Release();
    // A task that starts while the run is paused waits at its gate before its first step.
    ASSERT_TRUE(PumpUntil([&] { return second->Started && second->Gate->Waiting() == 1; }));
    EXPECT_EQ(second->StepsDone, 0);

    encoder.Resume();
    ASSERT_TRUE(AwaitFinal());
    EXPECT_EQ(second->StepsDone, 2);
}

TEST_F(EncoderRun, StopEndsAPausedRun)
{
    auto task = encoder.AddFakeTask(3, true);
    encoder.StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return task->Holding.load(); }));
    encoder.Pause();
    task->Release();
    ASSERT_TRUE(PumpUntil([&] { return task->Gate->Waiting() == 1; }));

    // Stop with wait also ends a worker waiting at the pause gate; the task is reported unfinished
    // after one step.
    encoder.Stop(true);
    ASSERT_TRUE(AwaitFinal());
    EXPECT_EQ(notices.Indices(), (std::vector<int32_t>{0, -1}));
    EXPECT_FALSE(notices.Seen()[0].Finished);
    EXPECT_EQ(task->StepsDone, 1);
}

TEST_F(EncoderRun, PausingAnInPlaceRunFromItsOwnEventDoesNotHangIt)
{
    encoder.AddFakeTask(3);
    // The pause comes from inside the in-place run's own progress event; StartTask(0) still
    // returns, after only task 0 and the end have been reported, and the encoder stays paused.
    encoder.OnProgress = [&](TObject*, PProgressInfo) { encoder.Pause(); };
    encoder.StartTask(0);
    EXPECT_EQ(notices.Indices(), (std::vector<int32_t>{0, -1}));
    EXPECT_TRUE(encoder.Paused());
}

TEST_F(EncoderRun, ResumeWithoutPauseDoesNothing)
{
    auto task = encoder.AddFakeTask(1, true);
    encoder.StartTask(1);
    // Resume while not paused leaves the paused state off, and the held task still finishes once
    // released.
    encoder.Resume();
    EXPECT_FALSE(encoder.Paused());
    task->Release();
    ASSERT_TRUE(AwaitFinal());
}

TEST_F(EncoderRun, StopWithWaitRightAfterStartReturnsOnlyOnceTheWorkerEnded)
{
    // A task of 1000 steps that does not hold: Stop(true) straight after the start must wait until
    // the worker has ended, so nothing is running on return and the script counts one release.
    auto task = encoder.AddFakeTask(1000);
    encoder.StartTask(1);
    encoder.Stop(true);
    EXPECT_EQ(encoder.Concurrency.Running, 0);
    EXPECT_EQ(task->Releases, 1);
    ASSERT_TRUE(AwaitFinal());
}

TEST_F(EncoderRun, FailingTaskIsReportedWithItsErrorAndTheRunGoesOn)
{
    auto failing = encoder.AddFakeTask();
    // The first task's transcode raises; its notice carries the message, and the second task still
    // finishes.
    failing->TranscodeRaises = "Transcode failed";
    encoder.AddFakeTask();

    encoder.StartTask(1);
    ASSERT_TRUE(AwaitFinal());

    const std::vector<TSeenNotice> seen = notices.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].Exception);
    EXPECT_EQ(seen[0].Message, "Transcode failed");
    EXPECT_FALSE(seen[1].Exception);
    EXPECT_TRUE(seen[1].Finished);
}

// Memory runs short for one task: in its run, or for its worker as the run starts (in
// StartTask) or as the task before it ends (on that task's worker); or its worker's maker raises
// no standard exception. That task fails alone, with the reason; the others run, the end is
// announced, and the list clears and frees at once. A task without a worker used to raise out of
// StartTask, or out of the ending task's notice, and the run never ended: a stop or a close then
// waited for good for the worker that never was.
TEST_F(EncoderRun, ATaskShortOfMemoryOrWorkerFailsAloneAndTheRunGoesOn)
{
    // Failing is the index of the task that fails, NoWorker how making its worker fails (None: the
    // transcode itself runs out of memory instead), and Reason the message expected in its notice.
    struct TCase {
        const char* Name;
        int32_t Failing;
        TWorkerFault NoWorker;
        const char* Reason;
    };
    const TCase cases[] = {
        {"the run", 1, TWorkerFault::None, "std::bad_alloc"},
        {"the first worker", 0, TWorkerFault::OutOfMemory, "std::bad_alloc"},
        {"a later worker", 1, TWorkerFault::OutOfMemory, "std::bad_alloc"},
        {"the last worker", 2, TWorkerFault::OutOfMemory, "std::bad_alloc"},
        {"a worker's maker raising no standard exception", 1, TWorkerFault::NonStandard, "Unknown error"}};
    for (const TCase& failure : cases) {
        SCOPED_TRACE(failure.Name);
        // Each case uses its own encoder and recorder, so no state from the fixture or from
        // earlier cases carries over.
        TFakeEncoder run;
        TNoticeRecorder seen;
        seen.Attach(run);
        for (int32_t task = 0; task < 3; ++task) {
            auto script = run.AddFakeTask();
            if (task != failure.Failing)
                continue;
            script->NoWorker = failure.NoWorker;
            // The transcode runs out of memory only when there is no worker fault, so each case
            // fails its task in exactly one way.
            script->TranscodeRunsOutOfMemory = failure.NoWorker == TWorkerFault::None;
        }

        run.StartTask(1);
        ASSERT_TRUE(PumpUntil([&] { return seen.FinalSeen(); }));

        // Every task gets one notice in list order, even one whose worker was never made.
        ASSERT_EQ(seen.Indices(), (std::vector<int32_t>{0, 1, 2, -1}));
        for (int32_t task = 0; task < 3; ++task) {
            const TSeenNotice notice = seen.Seen()[task];
            const bool failed = task == failure.Failing;
            EXPECT_EQ(notice.Exception, failed) << "task " << task;
            EXPECT_EQ(notice.Finished, !failed) << "task " << task;
            EXPECT_EQ(notice.Message, failed ? failure.Reason : "") << "task " << task;
        }
        // The list clears, with the failed task in it, without raising.
        EXPECT_NO_THROW(run.ClearTasks());
    }
}

TEST_F(EncoderRun, NoticesOffTheMainThreadKeepTheirOrder)
{
    // Notices now run on worker threads, but the recorder must still see them in list order.
    encoder.SetTriggerEventInMainThread(false);
    for (int i = 0; i < 3; ++i)
        encoder.AddFakeTask();

    encoder.StartTask(1);
    ASSERT_TRUE(AwaitFinal());

    EXPECT_EQ(notices.Indices(), (std::vector<int32_t>{0, 1, 2, -1}));
    for (const TSeenNotice& notice : notices.Seen())
        EXPECT_FALSE(notice.InMainThread);
}

TEST_F(EncoderRun, ProgressReachesTheMainThreadWithTheTaskIndex)
{
    encoder.AddFakeTask(1);
    encoder.AddFakeTask(1);
    std::vector<std::pair<int32_t, bool>> reports;
    encoder.OnProgress = [&](TObject* sender, PProgressInfo info) {
        // The sender is the encoder itself; the handler records the task index and whether it ran
        // in the main thread.
        EXPECT_EQ(sender, &encoder);
        reports.emplace_back(info->TaskIndex, IsMainThread());
    };

    encoder.StartTask(1);
    ASSERT_TRUE(AwaitFinal());
    // One step per task gives one report each, both delivered in the main thread.
    EXPECT_EQ(reports, (std::vector<std::pair<int32_t, bool>>{{0, true}, {1, true}}));
}

// The worker waits for the progress handler, so a stop asked for inside it
// cannot wait for the worker: it asks and returns, and the run ends after.
TEST_F(EncoderRun, StopWithWaitFromAProgressHandlerReturnsAndTheRunEnds)
{
    auto task = encoder.AddFakeTask(5);
    encoder.AddFakeTask();
    int32_t reports = 0;
    bool stopReturned = false;
    encoder.OnProgress = [&](TObject*, PProgressInfo) {
        if (++reports == 1) {
            // This runs inside the progress handler that the worker is waiting on, so Stop(true)
            // must return without waiting for that worker, or both would block.
            encoder.Stop(true);
            stopReturned = true;
        }
    };

    encoder.StartTask(1);
    ASSERT_TRUE(AwaitFinal());
    EXPECT_TRUE(stopReturned);
    EXPECT_EQ(task->StepsDone, 1);
    // The pending task is reported as the stop walks the list, the running one as its worker ends.
    const std::vector<TSeenNotice> seen = notices.Seen();
    ASSERT_EQ(seen.size(), 3u);
    // The two task notices may come in either order, so only the sum of their indices, 0 + 1, is
    // checked.
    EXPECT_EQ(seen[0].TaskIndex + seen[1].TaskIndex, 1);
    EXPECT_EQ(seen[2].TaskIndex, -1);
    EXPECT_FALSE(seen[0].Finished);
    EXPECT_FALSE(seen[1].Finished);
}

// The application clears the list, or frees the encoder, from the final notice.
class EncoderLifetime : public TJobTest {};

TEST_F(EncoderLifetime, FreeingTheEncoderFromTheFinalNoticeIsSafe)
{
    auto encoder = std::make_unique<TFakeEncoder>();
    for (int i = 0; i < 2; ++i)
        encoder->AddFakeTask();
    bool freed = false;
    encoder->OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex == -1) {
            // Destroys the encoder from inside its own final notice; the pumping and
            // CheckSynchronize after it then run with the encoder gone.
            encoder.reset();
            freed = true;
        }
    };

    encoder->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
    // Runs anything still queued, so a call the freed encoder had posted would run here.
    CheckSynchronize();
}

// The other task is held between steps, outside any event it waits for.
TEST_F(EncoderLifetime, FreeingTheEncoderFromATaskNoticeStopsTheOthers)
{
    auto encoder = std::make_unique<TFakeEncoder>();
    encoder->AddFakeTask();
    auto second = encoder->AddFakeTask(3, true);
    bool freed = false;
    encoder->OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex == 0) {
            // The encoder is freed on task 0's notice while the second task, in the other slot, is
            // held; its script must count exactly one release.
            encoder.reset();
            freed = true;
        }
    };

    encoder->StartTask(2);
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
    EXPECT_EQ(second->Releases, 1);
    CheckSynchronize();
}

TEST_F(EncoderLifetime, ClearingTheTasksFromTheFinalNoticeIsSafeInBothModes)
{
    // With n = 0 the run is in place and with n = 1 it is on a worker; in both modes the final
    // notice clears the list it belongs to.
    for (int32_t n : {0, 1}) {
        TFakeEncoder encoder;
        encoder.AddFakeTask();
        encoder.AddFakeTask();
        bool cleared = false;
        encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
            if (info.TaskIndex == -1) {
                encoder.ClearTasks();
                cleared = true;
            }
        };
        encoder.StartTask(n);
        ASSERT_TRUE(PumpUntil([&] { return cleared; })) << "n = " << n;
        EXPECT_EQ(encoder.GetTaskCount(), 0);
        EXPECT_FALSE(encoder.Working());
    }
}

TEST_F(EncoderLifetime, StopWithWaitDeliversNoNoticeWhileItWalksTheList)
{
    TFakeEncoder encoder;
    auto first = encoder.AddFakeTask(3, true);
    auto second = encoder.AddFakeTask(3, true);
    std::vector<int32_t> seen;
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        seen.push_back(info.TaskIndex);
        if (info.TaskIndex == -1)
            encoder.ClearTasks();
    };
    encoder.StartTask(2);
    ASSERT_TRUE(PumpUntil([&] { return first->Holding && second->Holding; }));

    // Stop(true) walks the two held tasks without delivering a notice; the three notices, two
    // tasks and the end, come only through later pumping.
    encoder.Stop(true);
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty() && seen.back() == -1; }));
    EXPECT_EQ(seen.size(), 3u);
    // The final notice's handler cleared the list.
    EXPECT_EQ(encoder.GetTaskCount(), 0);
}

TEST_F(EncoderLifetime, FreeingTheEncoderMidRunStopsItsTasks)
{
    std::shared_ptr<TFakeTaskScript> task;
    {
        // Leaving this scope destroys the encoder while its task holds; the script outlives it
        // through the shared pointer, so its release count can still be checked.
        TFakeEncoder encoder;
        task = encoder.AddFakeTask(3, true);
        encoder.StartTask(1);
        ASSERT_TRUE(PumpUntil([&] { return task->Holding.load(); }));
    }
    EXPECT_EQ(task->Releases, 1);
    CheckSynchronize();
}

} // namespace
