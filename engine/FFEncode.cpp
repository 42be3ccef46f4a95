/*
 * Runs a list of conversion tasks for the encoder component and turns their callbacks into the
 * component's events. AddTask and SetOutput build each task. They copy the caller's option records
 * and wire handlers that capture the encoder, and both are refused once StartTask has begun a run.
 * StartTask either runs every task in turn on the calling thread or starts up to n of them on
 * workers. Each task's DoTerminate counts it under terminateLock_, starts the next task when
 * threaded, and announces the run's end once, with a notice of index -1. Hook, progress and
 * preview callbacks pass through Do* methods, each kind under its own lock, and can be moved to
 * the main thread.
 */
#include "engine/FFEncode.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/MyUtils.h"
#include "engine/binding/FFLoad.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Strings.h"

namespace {

// Floor for the progress interval: SetProgressInterval turns 50 into 100, while 500 stays 500.
constexpr int32_t MinProgressInterval = 100;

// One replacement pair for NormaliseHookWords: the lower-case spelling with its blanks, and the
// spelling it is rewritten to.
struct THookWord {
    const char* written;
    const char* known;
};

// Applied in this order.
constexpr THookWord HookWords[] = {
    {" -audioinputhook ", " -AudioInputHook "},
    {" -audiooutputhook ", " -AudioOutputHook "},
    {" -videoinputhook ", " -VideoInputHook "},
    {" -videooutputhook ", " -VideoOutputHook "},
    {" -frameinputhook ", " -FrameInputHook "},
    {" -frameoutputhook ", " -FrameOutputHook "},
    {" -join ", " -Join "},
};

// Packs the two preview switches into a task's flag byte: both on gives PreviewWindowFlag |
// PreviewBitmapFlag, both off gives 0.
uint8_t PreviewFlagsFor(bool preview, bool previewBitmap)
{
    return uint8_t((preview ? PreviewWindowFlag : 0) | (previewBitmap ? PreviewBitmapFlag : 0));
}

// Keeps termination notices back until the returned guard ends, while the list
// is being walked: waiting for a worker delivers main-thread calls, and a
// notice's handler may clear the list.
[[nodiscard]] auto HoldNotices(TNoticeQueue& queue)
{
    // Hold happens now and Release is left to the guard, so the caller must keep the guard for as
    // long as the walk lasts; the queue is captured by reference and must outlive it.
    queue.Hold();
    return TScopeExit([&queue] { queue.Release(); });
}

// Makes index k valid by growing the vector to k + 1 default records, leaving a large enough
// vector as it is: size 2 and k 4 give size 5.
template <class TRecord>
void GrowTo(std::vector<TRecord>& records, int32_t k)
{
    // A negative k is refused before size_t(k) could wrap to a huge size.
    if (k < 0)
        throw EListError(Format("List index out of bounds (%d)", k));
    if (size_t(k) >= records.size())
        records.resize(size_t(k) + 1);
}

} // namespace

// Resets to the struct's member defaults: empty strings and zero reserved values.
void InitInputOptions(TInputOptions& Options) { Options = TInputOptions{}; }

// Resets to the defaults: every hook switch off, VideoHookBitsPixel 32, Join off.
void InitOutputOptions(TOutputOptions& Options) { Options = TOutputOptions{}; }

std::string NormaliseHookWords(const std::string& Options)
{
    // The padding lets a word at the very start or end match a pattern that needs a blank on each
    // side: "-join" becomes " -join " and then " -Join ".
    std::string text = " " + Options + " ";
    // Case is ignored, so "-JOIN" is rewritten too; the pairs run in table order, each over the
    // whole string.
    for (const THookWord& word : HookWords)
        text = StringReplace(text, word.written, word.known, rfReplaceAll | rfIgnoreCase);
    // Trim drops the padding added above.
    return Trim(text);
}

// ---- TFFmpeg ----

TFFmpeg::~TFFmpeg()
{
    // The worker may still use the callbacks until it has ended.
    Stop(true);
    // Clearing the handlers drops the lambdas that hold the encoder's this pointer before the base
    // destructor runs.
    OnAudioInputHook = nullptr;
    OnAudioOutputHook = nullptr;
    OnVideoInputHook = nullptr;
    OnVideoOutputHook = nullptr;
    OnFrameInputHook = nullptr;
    OnFrameOutputHook = nullptr;
    OnPreviewBitmap = nullptr;
    OnProgress = nullptr;
    OnTerminate = nullptr;
}

// Stores a copy of the caller's record at slot k, growing the array first; later changes to the
// caller's record do not reach the task.
void TFFmpeg::SetInputOptions(int32_t k, const TInputOptions& Options)
{
    GrowTo(inputOptions_, k);
    inputOptions_[size_t(k)] = Options;
}

void TFFmpeg::SetOutputOptions(int32_t k, const TOutputOptions& Options)
{
    GrowTo(outputOptions_, k);
    outputOptions_[size_t(k)] = Options;
}

// Unlike the setters, Clear never grows the array: a negative index or one past the end is
// ignored, so AddTask's call for a task with no record there does nothing.
void TFFmpeg::ClearInputOptions(int32_t k)
{
    if (k >= 0 && size_t(k) < inputOptions_.size())
        InitInputOptions(inputOptions_[size_t(k)]);
}

// Same rule as ClearInputOptions; after a failed open, SetOutput uses it to reset a slot that may
// already hold the record.
void TFFmpeg::ClearOutputOptions(int32_t k)
{
    if (k >= 0 && size_t(k) < outputOptions_.size())
        InitOutputOptions(outputOptions_[size_t(k)]);
}

// Grows the array even for a read, so an output never set yields a default record (hooks off,
// VideoHookBitsPixel 32); a negative k raises EListError.
void TFFmpeg::GetOutputOptions(int32_t k, TOutputOptions& Options)
{
    GrowTo(outputOptions_, k);
    Options = outputOptions_[size_t(k)];
}

TFFDecoder* TFFmpeg::GetDecoder(int32_t k)
{
    // The slot array grows like the option arrays; the decoder gets a null owner and is freed with
    // the task through decoders_.
    GrowTo(decoders_, k);
    std::unique_ptr<TFFDecoder>& decoder = decoders_[size_t(k)];
    if (!decoder)
        decoder = std::make_unique<TFFDecoder>(nullptr);
    return decoder.get();
}

// ---- TFFmpegList ----

int32_t TFFmpegList::Add(std::unique_ptr<TFFmpeg> Task)
{
    tasks_.push_back(std::move(Task));
    // The new task is last, so its index is the count less one: the first task gets 0.
    return Count() - 1;
}

// Hands out a non-owning pointer, valid until the task is deleted or the list is cleared.
TFFmpeg* TFFmpegList::Items(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return tasks_[size_t(Index)].get();
}

// Linear search by address, giving -1 for a task not in the list. Events pass their task through
// here, so they report its current position, which shifts when an earlier task is removed.
int32_t TFFmpegList::IndexOf(const TCustomFFmpeg* Task) const
{
    for (size_t i = 0; i < tasks_.size(); ++i)
        if (tasks_[i].get() == Task)
            return int32_t(i);
    return -1;
}

void TFFmpegList::Delete(int32_t Index)
{
    // Called only for its bounds check: an invalid index raises EListError before anything
    // changes.
    Items(Index);
    // The task is destroyed with its slot already null but still in the vector; the erase that
    // follows moves later tasks down one index.
    tasks_[size_t(Index)].reset();
    tasks_.erase(tasks_.begin() + Index);
}

void TFFmpegList::Clear()
{
    // A worker waits for a handler this thread is running, so waiting for it here would never end;
    // the tasks are given up to the process rather than freed.
    if (WorkersWaitForCaller()) {
        LeaveToTheProcess();
        return;
    }
    // Every worker ends before any task is freed, so none of them looks a
    // task up in a list that is being emptied.
    for (auto& task : tasks_)
        task->Stop(true);
    // Only now, with every worker ended, are tasks destroyed; their slots go null one by one and
    // the vector is emptied after.
    for (auto& task : tasks_)
        task.reset();
    tasks_.clear();
}

bool TFFmpegList::WorkersWaitForCaller() const
{
    // True if any single task reports the case; an empty list gives false.
    return std::any_of(tasks_.begin(), tasks_.end(), [](const auto& task) { return task->WorkerWaitsForCaller(); });
}

void TFFmpegList::LeaveToTheProcess()
{
    // Each worker is asked to stop without waiting, and each task is then moved to
    // KeepForTheProcess, so none is destroyed here; the list ends empty while workers may still
    // run inside their tasks.
    for (auto& task : tasks_)
        task->Stop(false);
    for (auto& task : tasks_)
        KeepForTheProcess(std::move(task));
    tasks_.clear();
}

void TFFmpegList::TerminateAll(bool Wait)
{
    // Passes Wait through to each task in list order; the list itself is not changed.
    for (auto& task : tasks_)
        task->Terminate(Wait);
}

void TFFmpegList::SetPreviewAll(bool On) { SetPreviewFlagAll(PreviewWindowFlag, On); }

void TFFmpegList::SetPreviewBitmapAll(bool On) { SetPreviewFlagAll(PreviewBitmapFlag, On); }

void TFFmpegList::SetPreviewFlagAll(uint8_t Flag, bool On)
{
    // The worker clears the window bit when the user closes the window.
    TCriticalSectionGuard lock(PreviewFlagsLock);
    // Each task's byte is read and written back under PreviewFlagsLock, so changing one bit keeps
    // the other: with both set, turning the window off leaves PreviewBitmapFlag.
    for (auto& task : tasks_) {
        const uint8_t flags = task->PreviewFlags();
        task->SetPreviewFlags(On ? uint8_t(flags | Flag) : uint8_t(flags & ~Flag));
    }
}

// ---- TCustomEncoder: tasks ----

TCustomEncoder::TCustomEncoder(TComponent* AOwner) : TFFBaseComponent(AOwner) {}

TCustomEncoder::~TCustomEncoder()
{
    // Events of tasks still ending go nowhere, and no queued notice reaches
    // a freed encoder.
    destroying_ = true;
    notices_.Close();
    // Clearing here, rather than leaving it to tasks_'s own destructor, stops the workers while
    // notices_ and pauseGate_ still exist; both are declared after tasks_ and so are destroyed
    // before it.
    tasks_.Clear();
}

bool TCustomEncoder::LibrariesLoaded() const { return FFLoader.LibrariesLoaded(AllLibraries); }

bool TCustomEncoder::LoadLibraries(const std::string& Folder)
{
    // In design state (csDesigning) no library is loaded and true is returned.
    if (HasState(csDesigning))
        return true;
    // The folder is set on the shared loader, so it applies to later loads through FFLoader as
    // well.
    FFLoader.SetLibraryPath(Folder);
    if (FFLoader.LoadLibraries(AllLibraries))
        return true;
    LastErrorText = FFLoader.LastErrorText();
    return false;
}

// Owned by the encoder rather than by a task, so ClearTasks leaves it alone.
TFFDecoder* TCustomEncoder::Decoder()
{
    if (!decoder_)
        decoder_ = std::make_unique<TFFDecoder>(nullptr);
    return decoder_.get();
}

std::unique_ptr<TFFmpeg> TCustomEncoder::CreateTask() { return std::make_unique<TFFmpeg>(); }

void TCustomEncoder::CheckNotWorking(const char* Operation) const
{
    // working_ is set by StartTask and cleared by ClearTasks, so the message reads, e.g., "Cannot
    // AddTask while working."
    if (working_)
        throw Exception(Format("Cannot %s while working.", Operation));
}

// Gives a new task what it takes from the encoder at creation. The lambdas capture this, so the
// task must not outlive the encoder, whose destructor clears the tasks.
void TCustomEncoder::PrepareTask(TFFmpeg& Task)
{
    Task.BuildOptionTable();
    Task.OnBeforeFindStreamInfo = [this](TCustomFFmpegOpt* job, AVFormatContext* context) {
        DoBeforeFindStreamInfo(job, context);
    };
    Task.OnPreviewBitmap = [this](TCustomFFmpeg* job, TBitmap* bitmap, int32_t frame, int64_t pts) {
        DoPreviewBitmap(job, bitmap, frame, pts);
    };
    Task.Encoder = this;
    // Every task holds the same gate, so one Pause reaches them all, including tasks started
    // later.
    Task.SetPauseGate(pauseGate_);
    // The preview bits are copied in now; later SetPreview calls reach existing tasks through
    // SetPreviewAll.
    Task.SetPreviewFlags(PreviewFlagsFor(preview_, previewBitmap_));
    Task.LastErrorText.clear();
    Task.StrictOptions = StrictOptions;
    Task.ReadTimeout = ReadTimeout;
    Task.WriteTimeout = WriteTimeout;
}

int32_t TCustomEncoder::AddTask(const TPathFileName& FileName, TInputOptions* InputOptions)
{
    // Outside the try, so this refusal reaches the caller as an exception rather than -1.
    CheckNotWorking("AddTask");
    std::unique_ptr<TFFmpeg> task = CreateTask();
    try {
        PrepareTask(*task);
        // Index of the input about to be opened: the current count, e.g. 0 for a task with no
        // input yet.
        const int32_t inputIndex = task->InputFileCount();
        std::string options, presets;
        if (InputOptions) {
            // The caller's record is changed through the pointer: an empty FileName is filled in
            // with FileName.
            if (InputOptions->FileName.empty())
                InputOptions->FileName = FileName;
            task->SetInputOptions(inputIndex, *InputOptions);
            options = InputOptions->Options;
            presets = InputOptions->Presets;
        } else {
            task->ClearInputOptions(inputIndex);
        }
        // On a negative result nothing is added: the unique_ptr frees the task on return, and the
        // caller gets the code with the task's text in LastErrorText.
        const int32_t result = task->OpenInput(options, FileName, presets);
        if (result < 0) {
            LastErrorText = task->LastErrorText;
            return result;
        }
        // The input just opened is the last one, and its decoder is attached to that input's
        // format context.
        const int32_t newest = task->InputFileCount() - 1;
        task->GetDecoder(newest)->AttachFormatContext(task->InputFile(newest)->Ctx.get());
        // Progress and termination handlers are wired only after the open succeeds, so a task that
        // failed above reports neither.
        task->OnProgress = [this](TCustomFFmpeg* job, int32_t segment, int32_t frame, int32_t fps, float quality,
                                  float bitRate, int64_t size, int64_t time, int64_t duration) {
            DoProgress(job, segment, frame, fps, quality, bitRate, size, time, duration);
        };
        task->OnTerminate = [this](TCustomFFmpeg* job) { DoTerminate(job); };
        return tasks_.Add(std::move(task));
    } catch (const std::exception& e) {
        LastErrorText = e.what();
        return -1;
    }
}

void TCustomEncoder::WireOutputHooks(TFFmpeg& Task, const TOutputOptions& Options)
{
    // A handler is set only for a switch that is on; a switch that is off keeps a handler set for
    // an earlier output of the same task, so hooks add up across outputs.
    if (Options.AudioInputHook)
        Task.OnAudioInputHook = [this](TCustomFFmpeg* job, int64_t pts, uint8_t* sample, int32_t size, int32_t rate,
                                       int32_t channels, AVSampleFormat format) {
            DoAudioInputHook(job, pts, sample, size, rate, channels, format);
        };
    if (Options.AudioOutputHook)
        Task.OnAudioOutputHook = [this](TCustomFFmpeg* job, int64_t pts, uint8_t* sample, int32_t size, int32_t rate,
                                        int32_t channels, AVSampleFormat format) {
            DoAudioOutputHook(job, pts, sample, size, rate, channels, format);
        };
    if (Options.VideoInputHook)
        Task.OnVideoInputHook = [this](TCustomFFmpeg* job, TBitmap* bitmap, int32_t frame, int64_t pts, bool& update,
                                       bool& stopHook) { DoVideoInputHook(job, bitmap, frame, pts, update, stopHook); };
    if (Options.VideoOutputHook)
        Task.OnVideoOutputHook = [this](TCustomFFmpeg* job, TBitmap* bitmap, int32_t frame, int64_t pts, bool& update,
                                        bool& stopHook) {
            DoVideoOutputHook(job, bitmap, frame, pts, update, stopHook);
        };
    // Set on every call, so the last output added decides the bit depth for the task.
    Task.SetVideoHookBitsPixel(Options.VideoHookBitsPixel);
    if (Options.FrameInputHook)
        Task.OnFrameInputHook = [this](TCustomFFmpeg* job, PFFPicture picture, int32_t pixelFormat, int32_t frame,
                                       int32_t width, int32_t height, int64_t pts) {
            DoFrameInputHook(job, picture, pixelFormat, frame, width, height, pts);
        };
    if (Options.FrameOutputHook)
        Task.OnFrameOutputHook = [this](TCustomFFmpeg* job, PFFPicture picture, int32_t pixelFormat, int32_t frame,
                                        int32_t width, int32_t height, int64_t pts) {
            DoFrameOutputHook(job, picture, pixelFormat, frame, width, height, pts);
        };
}

int32_t TCustomEncoder::SetOutput(int32_t TaskIndex, const TPathFileName& FileName, TOutputOptions* OutputOptions)
{
    CheckNotWorking("SetOutput");
    // Outside the try: a bad TaskIndex raises EListError to the caller instead of returning -1.
    TFFmpeg* task = tasks_.Items(TaskIndex);
    try {
        task->LastErrorText.clear();
        // Copied again, so changes to the encoder's values since AddTask apply to this output.
        task->StrictOptions = StrictOptions;
        task->ReadTimeout = ReadTimeout;
        task->WriteTimeout = WriteTimeout;
        const int32_t outputIndex = task->OutputFileCount();
        std::string options, presets;
        bool join = false;
        if (OutputOptions) {
            if (OutputOptions->FileName.empty())
                OutputOptions->FileName = FileName;
            task->SetOutputOptions(outputIndex, *OutputOptions);
            WireOutputHooks(*task, *OutputOptions);
            options = OutputOptions->Options;
            presets = OutputOptions->Presets;
            join = OutputOptions->Join;
        } else {
            task->ClearOutputOptions(outputIndex);
        }
        // Hook words are normalised first, e.g. " -videoinputhook " becomes " -VideoInputHook ";
        // without a record, join is false and options are empty.
        const int32_t result = task->OpenOutput(NormaliseHookWords(options), join, FileName, presets);
        if (result < 0) {
            LastErrorText = task->LastErrorText;
            // If the failed open left the count unchanged, this resets the slot filled above, so
            // the next try at that index starts from defaults.
            task->ClearOutputOptions(task->OutputFileCount());
        }
        return result;
    } catch (const std::exception& e) {
        // The job's RaiseError already put this message into its text.
        const std::string message = e.what();
        const std::string& taskText = task->LastErrorText;
        // The texts are joined with CRLF only when they differ: task text "A" and message "B" give
        // "A\r\nB", while equal texts or an empty task text give the message alone.
        LastErrorText = taskText.empty() || taskText == message ? message : taskText + "\r\n" + message;
        return -1;
    }
}

void TCustomEncoder::GetOutputOptions(int32_t TaskIndex, int32_t OutputIndex, TOutputOptions& Options)
{
    // TaskIndex is bounds-checked; OutputIndex grows the task's array as TFFmpeg::GetOutputOptions
    // does.
    tasks_.Items(TaskIndex)->GetOutputOptions(OutputIndex, Options);
}

void TCustomEncoder::RemoveTask(int32_t Index)
{
    CheckNotWorking("RemoveTask");
    // The later tasks move down one index.
    tasks_.Delete(Index);
}

void TCustomEncoder::ClearTasks()
{
    // Allowed when idle, and during a run once allDone_ is set, e.g. from the handler of the final
    // notice.
    if (working_ && !allDone_)
        throw Exception("Cannot ClearTasks while working.");
    // Notices stay held while the tasks are freed and the state is reset, until the guard ends as
    // ClearTasks returns.
    const auto held = HoldNotices(notices_);
    tasks_.Clear();
    LastErrorText.clear();
    {
        // Taken because DoTerminate and StartNextTask read these counters under the same lock.
        TCriticalSectionGuard lock(terminateLock_);
        finishedCount_ = 0;
        nextTaskIndex_ = -1;
        pendingCount_ = 0;
        finalNoticeDue_ = false;
    }
    allDone_ = false;
    threaded_ = false;
    working_ = false;
    paused_ = false;
    // Later tasks receive this same gate, so they start unpaused.
    pauseGate_->Resume();
}

// ---- TCustomEncoder: running ----

void TCustomEncoder::StartTask(int32_t n)
{
    CheckNotWorking("StartTask");
    bool finalNoticeDue;
    {
        // The start loop runs under terminateLock_, which each DoTerminate also takes, so no
        // termination changes the counters halfway through the start.
        TCriticalSectionGuard lock(terminateLock_);
        finishedCount_ = 0;
        nextTaskIndex_ = 0;
        // Counts the tasks still to be started.
        pendingCount_ = tasks_.Count();
        finalNoticeDue_ = false;
        allDone_ = false;
        // n > 0 makes a threaded run with up to n workers started here; n <= 0 runs every task in
        // place.
        threaded_ = n > 0;
        working_ = true;
        paused_ = false;
        pauseGate_->Resume();
        // With no task the run is over at once: run in place, the final notice is left for after
        // the lock; threaded, it is queued.
        if (tasks_.Count() == 0)
            AnnounceAllDone();
        // Run in place, each start returns only after its task has ended, so the loop runs until
        // pendingCount_ is 0. Threaded, with n 2 and 5 tasks, tasks 0 and 1 start here and each
        // later task is started by a DoTerminate.
        while (pendingCount_ > 0) {
            StartNextTask();
            if (threaded_ && --n == 0)
                break;
        }
        // Read and cleared under the lock; only an in-place run sets it.
        finalNoticeDue = std::exchange(finalNoticeDue_, false);
    }
    // Delivered once every task's run has returned, so that its handler may
    // clear the tasks or free this encoder; nothing touches the encoder after it.
    if (finalNoticeDue)
        DeliverNotice(TTerminateInfo{-1, true, false, ""});
}

void TCustomEncoder::StartNextTask()
{
    TCriticalSectionGuard lock(terminateLock_);
    // Nothing left to start, e.g. after Stop set the count to 0, so a DoTerminate then starts
    // nothing.
    if (pendingCount_ <= 0)
        return;
    --pendingCount_;
    // Tasks start in list order, and nextTaskIndex_ only grows during a run.
    TFFmpeg* task = tasks_.Items(nextTaskIndex_++);
    // Read at each start, so a change during a threaded run reaches the tasks started later.
    task->ProgressIntervalUs = int64_t(progressInterval_) * 1000;
    task->Start(threaded_, threadPriority_);
}

void TCustomEncoder::DoTerminate(TCustomFFmpeg* Task)
{
    // While the encoder is being destroyed, the task's end is neither counted nor reported.
    if (destroying_)
        return;
    TCriticalSectionGuard lock(terminateLock_);
    // The run goes on past a notice that could not be sent (memory ran short) or whose handler
    // raised: the next task starts and the end is announced all the same.
    std::exception_ptr noticeFailure;
    try {
        ReportEnd(*Task);
    } catch (...) {
        noticeFailure = std::current_exception();
    }
    // Counted even when the notice failed, so the run still reaches its end.
    ++finishedCount_;
    // With nothing left to start, the last task to end announces: with 3 tasks, the third
    // DoTerminate brings finishedCount_ to 3. Run in place, the next task is started by
    // StartTask's loop rather than here.
    if (pendingCount_ < 1) {
        if (finishedCount_ >= tasks_.Count())
            AnnounceAllDone();
    } else if (threaded_) {
        StartNextTask();
    }
    // Rethrown only after the counting and the next start; the guard releases the lock as the
    // exception leaves.
    if (noticeFailure)
        std::rethrow_exception(noticeFailure);
}

void TCustomEncoder::ReportEnd(const TCustomFFmpeg& task)
{
    if (!OnTerminate)
        return;
    // Kept in a member; the index is the task's position at the time it ends.
    terminateInfo_ = TTerminateInfo{tasks_.IndexOf(&task), task.Finished, task.ExceptionRaised, task.ExceptionMessage};
    // A threaded run, or an end after working_ was cleared, queues the notice. An in-place run
    // calls the handler on this thread, still inside DoTerminate's lock.
    if (threaded_ || !working_)
        PostNotice(terminateInfo_);
    else
        OnTerminate(this, terminateInfo_);
}

void TCustomEncoder::AnnounceAllDone()
{
    // The exchange makes the announcement happen once per run; StartTask and ClearTasks reset the
    // flag.
    if (allDone_.exchange(true))
        return;
    // Run in place, the final notice waits for StartTask to deliver it after unlocking; otherwise
    // it is queued, and only if a handler is set.
    if (!threaded_ && working_)
        finalNoticeDue_ = true;
    else if (OnTerminate)
        PostNotice(TTerminateInfo{-1, true, false, ""});
}

void TCustomEncoder::PostNotice(const TTerminateInfo& Info)
{
    // The info is copied into the queued call, and the main-thread switch is passed to the queue
    // along with it.
    notices_.Post([this, Info] { DeliverNotice(Info); }, triggerEventInMainThread_);
}

void TCustomEncoder::DeliverNotice(const TTerminateInfo& Info)
{
    // A copy: the handler may free this encoder, and with it OnTerminate.
    const TTerminateEvent handler = OnTerminate;
    if (handler)
        handler(this, Info);
}

// The gate is shared by every task of the run, so a task that starts while
// the run is paused waits too. A run in place has no worker to hold: pausing
// it from one of its own events would stop the only thread that can resume it.
void TCustomEncoder::Pause()
{
    // In an in-place run only paused_ is set; the gate stays open.
    if (working_ && !paused_) {
        if (threaded_)
            pauseGate_->Pause();
        paused_ = true;
    }
}

void TCustomEncoder::Resume()
{
    if (working_ && paused_) {
        // In an in-place run Pause left the gate open, so opening it changes nothing there.
        pauseGate_->Resume();
        paused_ = false;
    }
}

void TCustomEncoder::Stop(bool Wait)
{
    // Inside a handler that a worker waits for, waiting for the workers would
    // wait for this very handler: the stop is asked for, and the run ends
    // (trailers written, notices sent) once the handler has returned.
    if (Wait && tasks_.WorkersWaitForCaller())
        Wait = false;
    // Notices stay held until Stop returns, so no handler changes the list while TerminateAll
    // walks it.
    const auto held = HoldNotices(notices_);
    {
        TCriticalSectionGuard lock(terminateLock_);
        // With the count at 0, no DoTerminate starts another task, and StartTask's loop stops.
        pendingCount_ = 0;
    }
    // Idle, Stop only clears the pending count; working_ stays as it is.
    if (working_)
        tasks_.TerminateAll(Wait);
}

// ---- TCustomEncoder: properties ----

void TCustomEncoder::SetPreview(bool Value)
{
    // Nothing changes, so the tasks are not walked.
    if (Value == preview_)
        return;
    tasks_.SetPreviewAll(Value);
    preview_ = Value;
}

void TCustomEncoder::SetPreviewBitmap(bool Value)
{
    if (Value == previewBitmap_)
        return;
    tasks_.SetPreviewBitmapAll(Value);
    previewBitmap_ = Value;
}

// Values below 100 are raised to 100 (20 becomes 100), and 500 stays 500.
void TCustomEncoder::SetProgressInterval(int32_t Value) { progressInterval_ = std::max(Value, MinProgressInterval); }

// ---- TCustomEncoder: events ----

void TCustomEncoder::CallInMainThreadIfAsked(const std::function<void()>& Call)
{
    // Read at each event, so a change takes effect from the next event.
    if (triggerEventInMainThread_)
        MainThreadCall(Call);
    else
        Call();
}

void TCustomEncoder::DoProgress(TCustomFFmpeg* Task, int32_t SegmentIndex, int32_t FrameNumber, int32_t Fps,
                                float Quality, float BitRate, int64_t TotalSize, int64_t CurrentTime, int64_t Duration)
{
    if (destroying_ || !OnProgress)
        return;
    // The handler reads progressInfo_, so the lock is held across the call to keep another worker
    // from overwriting the member meanwhile.
    TCriticalSectionGuard lock(progressLock_);
    progressInfo_ = TProgressInfo{tasks_.IndexOf(Task), SegmentIndex, FrameNumber, Fps, Quality, BitRate, TotalSize,
                                  CurrentTime,          Duration};
    CallInMainThreadIfAsked([this] {
        // Checked again inside the call, since destruction may have begun between the first check
        // and this one.
        if (!destroying_)
            OnProgress(this, &progressInfo_);
    });
}

void TCustomEncoder::DoPreviewBitmap(TCustomFFmpeg* Task, TBitmap* Bitmap, int32_t FrameNumber, int64_t PTS)
{
    if (destroying_ || !OnPreviewBitmap)
        return;
    // Same scheme as DoProgress: the lock guards previewInfo_, which the handler gets by const
    // reference.
    TCriticalSectionGuard lock(previewLock_);
    previewInfo_ = TPreviewInfo{tasks_.IndexOf(Task), Bitmap, FrameNumber, PTS};
    CallInMainThreadIfAsked([this] {
        if (!destroying_)
            OnPreviewBitmap(this, previewInfo_);
    });
}

void TCustomEncoder::DoBeforeFindStreamInfo(TCustomFFmpegOpt* Task, AVFormatContext* FormatContext)
{
    if (destroying_ || !OnBeforeFindStreamInfo)
        return;
    TCriticalSectionGuard lock(findStreamInfoLock_);
    // Captures by reference: Task and FormatContext live in this frame, and the handler gets the
    // task as its sender.
    CallInMainThreadIfAsked([&] {
        if (!destroying_)
            OnBeforeFindStreamInfo(Task, FormatContext);
    });
}

void TCustomEncoder::DoAudioInputHook(TCustomFFmpeg* Task, int64_t PTS, uint8_t* Sample, int32_t Size,
                                      int32_t SampleRate, int32_t Channels, AVSampleFormat SampleFormat)
{
    DoAudioHook(OnAudioInputHook, Task, PTS, Sample, Size, SampleRate, Channels, SampleFormat);
}

void TCustomEncoder::DoAudioOutputHook(TCustomFFmpeg* Task, int64_t PTS, uint8_t* Sample, int32_t Size,
                                       int32_t SampleRate, int32_t Channels, AVSampleFormat SampleFormat)
{
    DoAudioHook(OnAudioOutputHook, Task, PTS, Sample, Size, SampleRate, Channels, SampleFormat);
}

void TCustomEncoder::DoAudioHook(const TAudioHookEvent& Event, TCustomFFmpeg* Task, int64_t PTS, uint8_t* Sample,
                                 int32_t Size, int32_t SampleRate, int32_t Channels, AVSampleFormat SampleFormat)
{
    if (destroying_ || !Event)
        return;
    // Runs on the calling thread, never moved to the main thread; the input and output hooks share
    // this lock, so only one audio hook runs at a time across all tasks.
    TCriticalSectionGuard lock(audioHookLock_);
    Event(this, tasks_.IndexOf(Task), PTS, Sample, Size, SampleRate, Channels, SampleFormat);
}

void TCustomEncoder::DoVideoInputHook(TCustomFFmpeg* Task, TBitmap* Bitmap, int32_t FrameNumber, int64_t PTS,
                                      bool& Update, bool& StopHook)
{
    DoVideoHook(OnVideoInputHook, Task, Bitmap, FrameNumber, PTS, Update, StopHook);
}

void TCustomEncoder::DoVideoOutputHook(TCustomFFmpeg* Task, TBitmap* Bitmap, int32_t FrameNumber, int64_t PTS,
                                       bool& Update, bool& StopHook)
{
    DoVideoHook(OnVideoOutputHook, Task, Bitmap, FrameNumber, PTS, Update, StopHook);
}

void TCustomEncoder::DoVideoHook(const TVideoHookEvent& Event, TCustomFFmpeg* Task, TBitmap* Bitmap,
                                 int32_t FrameNumber, int64_t PTS, bool& Update, bool& StopHook)
{
    if (destroying_ || !Event)
        return;
    TCriticalSectionGuard lock(videoHookLock_);
    // The worker's Update and StopHook go in as starting values; the handler may change them in
    // hookInfo_, and they are copied back after it returns.
    hookInfo_ = THookInfo{tasks_.IndexOf(Task), Bitmap, FrameNumber, PTS, Update, StopHook};
    Event(this, &hookInfo_);
    Update = hookInfo_.Update;
    StopHook = hookInfo_.StopHook;
}

void TCustomEncoder::DoFrameInputHook(TCustomFFmpeg* Task, PFFPicture Picture, int32_t PixelFormat, int32_t FrameNumber,
                                      int32_t Width, int32_t Height, int64_t PTS)
{
    DoFrameHook(OnFrameInputHook, Task, Picture, PixelFormat, FrameNumber, Width, Height, PTS);
}

void TCustomEncoder::DoFrameOutputHook(TCustomFFmpeg* Task, PFFPicture Picture, int32_t PixelFormat,
                                       int32_t FrameNumber, int32_t Width, int32_t Height, int64_t PTS)
{
    DoFrameHook(OnFrameOutputHook, Task, Picture, PixelFormat, FrameNumber, Width, Height, PTS);
}

void TCustomEncoder::DoFrameHook(const TFrameHookEvent& Event, TCustomFFmpeg* Task, PFFPicture Picture,
                                 int32_t PixelFormat, int32_t FrameNumber, int32_t Width, int32_t Height, int64_t PTS)
{
    if (destroying_ || !Event)
        return;
    TCriticalSectionGuard lock(frameHookLock_);
    // Called directly, like the video hook; the picture pointer is passed through and nothing is
    // copied back.
    frameHookInfo_ = TFrameHookInfo{tasks_.IndexOf(Task), FrameNumber, Picture, PixelFormat, Width, Height, PTS};
    Event(this, &frameHookInfo_);
}

// ---- Published properties ----

namespace {

// The names under which the ThreadPriority property is published.
const TEnumInfo ThreadPriorityInfo{
    "TThreadPriority",
    {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical"}};

void RegisterEncoder()
{
    // Each Default matches the member's initial value in the class (Preview false,
    // ProgressInterval 500, TriggerEventInMainThread true); Version has only a getter and is
    // marked not stored.
    RegisterClass<VIDArarozo, TComponent>("VIDArarozo")
        .Property("About", &TFFBaseComponent::About, &TFFBaseComponent::SetAbout)
        .Property("Version", [](VIDArarozo& encoder) { return encoder.Version(); })
        .Stored(false)
        .Property("Preview", &TCustomEncoder::Preview, &TCustomEncoder::SetPreview)
        .Default(false)
        .Property("PreviewBitmap", &TCustomEncoder::PreviewBitmap, &TCustomEncoder::SetPreviewBitmap)
        .Default(false)
        .Property("ProgressInterval", &TCustomEncoder::ProgressInterval, &TCustomEncoder::SetProgressInterval)
        .Default(500)
        .Enum("ThreadPriority", &TCustomEncoder::ThreadPriority, &TCustomEncoder::SetThreadPriority, ThreadPriorityInfo)
        .Default(tpNormal)
        .Property("TriggerEventInMainThread", &TCustomEncoder::TriggerEventInMainThread,
                  &TCustomEncoder::SetTriggerEventInMainThread)
        .Default(true)
        .Event("OnAudioInputHook", &TCustomEncoder::OnAudioInputHook)
        .Event("OnAudioOutputHook", &TCustomEncoder::OnAudioOutputHook)
        .Event("OnBeforeFindStreamInfo", &TCustomEncoder::OnBeforeFindStreamInfo)
        .Event("OnVideoInputHook", &TCustomEncoder::OnVideoInputHook)
        .Event("OnVideoOutputHook", &TCustomEncoder::OnVideoOutputHook)
        .Event("OnPreviewBitmap", &TCustomEncoder::OnPreviewBitmap)
        .Event("OnProgress", &TCustomEncoder::OnProgress)
        .Event("OnTerminate", &TCustomEncoder::OnTerminate)
        .Event("OnFrameInputHook", &TCustomEncoder::OnFrameInputHook)
        .Event("OnFrameOutputHook", &TCustomEncoder::OnFrameOutputHook);
}

} // namespace

void RegisterEncoderClasses()
{
    // The static local's initializer runs once, on the first call, and C++ makes that run
    // thread-safe; later calls register nothing again.
    static const bool registered = [] {
        RegisterEncoder();
        return true;
    }();
    (void)registered;
}
